#include "platform/signals.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/process.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing_support::helperPath;
using testing_support::readLine;

// The helper installs a source for the termination signals on a serial queue;
// its handler exits with 40 + the signal's number when it runs on that queue.
TEST(SignalSourceTest, TerminationSignalRunsTheHandlerOnItsQueueAndSetsTheExitStatus) {
    for (int signal : terminationSignals) {
        SCOPED_TRACE(strsignal(signal));
        auto output = makePipe();
        ASSERT_TRUE(output);
        auto child = ChildProcess::spawn(
            {.executable = helperPath(),
             .arguments = {helperPath(), "signal-source", "40"},
             .environment = {},
             .standardInput = StandardStream::null(),
             .standardOutput = StandardStream::descriptor(output->writeEnd.get())});
        ASSERT_TRUE(child) << child.error();
        output->writeEnd.reset();
        ASSERT_EQ(readLine(output->readEnd.get()), "ready");
        ASSERT_EQ(::kill(child->pid(), signal), 0);
        EXPECT_EQ(child->waitOrTerminate(30), ExitStatus::exited(40 + signal));
    }
}

}  // namespace
}  // namespace platform
