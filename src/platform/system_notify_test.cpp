#include "platform/system_notify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/duration_format.h"
#include "platform/notifications.h"
#include "platform/process_info.h"
#include "platform/run_loop.h"

namespace platform {
namespace {

TEST(SystemNotifyTest, PostsReachTheirNameInRegistrationOrder) {
    SystemNotify notify;
    std::vector<std::string> calls;
    auto a = notify.registerDispatch("one", mainQueue(), [&](int) { calls.push_back("a"); });
    auto b = notify.registerDispatch("one", mainQueue(), [&](int) { calls.push_back("b"); });
    auto c = notify.registerDispatch("two", mainQueue(), [&](int) { calls.push_back("c"); });
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(*a, *b);
    notify.post("one");
    EXPECT_TRUE(calls.empty()) << "delivered on the queue";
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    notify.post("one");
    EXPECT_EQ(notify.cancel(*a), 0u) << "cancelled before its block ran";
    EXPECT_NE(notify.cancel(*a), 0u);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(notify.registrationCount("one"), 1u);

    notify.failRegistrationsForTesting(1000000);
    auto refused = notify.registerDispatch("one", mainQueue(), [](int) {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), 1000000u);
    notify.failRegistrationsForTesting(std::nullopt);
    EXPECT_TRUE(notify.registerDispatch("one", mainQueue(), [](int) {}));
}

TEST(SystemNotifyTest, BlocksOutliveTheirCentreSafely) {
    int calls = 0;
    {
        SystemNotify notify;
        ASSERT_TRUE(notify.registerDispatch("x", mainQueue(), [&](int) { ++calls; }));
        notify.post("x");
    }
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST(ProcessInfoTest, LowPowerModeAndItsNotice) {
    int told = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        ProcessInfo::powerStateDidChangeNotification, std::nullopt, DeliveryTarget::postingThread(),
        [&](const Notification&) { ++told; });
    EXPECT_FALSE(ProcessInfo::isLowPowerModeEnabled());
    ProcessInfo::setLowPowerModeEnabledForTesting(true);
    ProcessInfo::setLowPowerModeEnabledForTesting(true);
    EXPECT_TRUE(ProcessInfo::isLowPowerModeEnabled());
    EXPECT_EQ(told, 1) << "only a change is announced";
    ProcessInfo::setLowPowerModeEnabledForTesting(false);
    EXPECT_EQ(told, 2);
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_GT(ProcessInfo::physicalMemory(), 0u);
    EXPECT_GE(ProcessInfo::processorCount(), 1);
    EXPECT_EQ(ProcessInfo::thermalState(), ProcessInfo::ThermalState::nominal);
}

TEST(DurationFormatTest, PositionalAndAbbreviated) {
    struct Case {
        double minutes;
        const char* locale;
        const char* positional;
        const char* abbreviated;
    };
    const Case cases[] = {
        {125, "en_US", "2:05", "2 hr, 5 min"}, {120, "en_US", "2:00", "2 hr"},
        {5, "en_US", "0:05", "5 min"},         {0, "en_US", "0:00", "0 min"},
        {-10, "en_US", "0:00", "0 min"},       {125.9, "en_US", "2:05", "2 hr, 5 min"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(formatDurationPositional(c.minutes * 60, c.locale), c.positional);
        EXPECT_EQ(formatDurationAbbreviated(c.minutes * 60, c.locale), c.abbreviated);
    }
    EXPECT_NE(formatDurationAbbreviated(125 * 60, "de_DE"), "2 hr, 5 min")
        << "the locale's own units";
}

}  // namespace
}  // namespace platform
