#include <gtest/gtest.h>

#include "platform/accessibility.h"
#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/thread.h"

namespace platform {
namespace {

using sim::SimApp;
using sim::SimDesktop;

// A test that moves the clock for a thread sending several messages in a row must know
// when one message is over and the next one waits: the count of waiting messages alone
// cannot tell the two apart.
TEST(AnsweredMessagesTest, WaitsUntilMessagesHaveBeenAnswered) {
    auto desktop = SimDesktop::reset();
    const pid_t pid = desktop->launch({.localizedName = "Slow", .hung = true});
    auto app = AXElement::application(pid);
    (void)app.setMessagingTimeout(1.0);
    std::vector<double> endedAt;
    Thread t("hung", QualityOfService::userInteractive, [&] {
        for (int i = 0; i < 2; ++i) {
            (void)app.copyAttributeValue(AXAttribute::role);
            endedAt.push_back(mediaTime());
        }
    });
    const double start = mediaTime();
    t.start();
    desktop->waitUntilMessagesWait(1);
    RunLoop::main().advance(1.0);
    desktop->waitUntilMessagesAnswered(1);
    desktop->waitUntilMessagesWait(1);  // the second one, now
    EXPECT_EQ(desktop->axMessages().size(), 1u);
    RunLoop::main().advance(1.0);
    desktop->waitUntilMessagesAnswered(2);
    t.join();
    EXPECT_EQ(endedAt, (std::vector<double>{start + 1.0, start + 2.0}));
    EXPECT_EQ(desktop->axMessages().back().result, AXError::cannotComplete);
}

}  // namespace
}  // namespace platform
