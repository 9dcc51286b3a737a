#include "platform/clock_change.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/notifications.h"

namespace platform {
namespace {

TEST(ClockChange, SettingTheVirtualWallClockPostsTimePassingDoesNot) {
    VirtualClock::install();
    startClockChangeNotifications();
    startClockChangeNotifications();  // once per process, however often asked
    int heard = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        NSSystemClockDidChangeNotification, std::nullopt, DeliveryTarget::postingThread(),
        [&](const Notification&) { ++heard; });
    VirtualClock::advanceBy(30);
    EXPECT_EQ(heard, 0);
    VirtualClock::setWallTime(wallTime() + 3600);
    EXPECT_EQ(heard, 1);
    VirtualClock::setWallTime(wallTime() - 7200);
    EXPECT_EQ(heard, 2);
    VirtualClock::setWallTime(wallTime());  // the same time: no change
    EXPECT_EQ(heard, 2);
    NotificationCenter::defaultCenter().removeObserver(token);
    VirtualClock::uninstall();
}

}  // namespace
}  // namespace platform
