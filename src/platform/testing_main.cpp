// Entry point of every test program: each case starts on a fresh virtual
// clock with an empty main run loop, so no state leaks between cases.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/run_loop.h"

namespace {

class FreshWorld : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        platform::RunLoop::main().resetForTesting();
        platform::VirtualClock::install();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        platform::RunLoop::main().resetForTesting();
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshWorld);
    return RUN_ALL_TESTS();
}
