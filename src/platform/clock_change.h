#pragma once
// The system clock-change notification: posted on NotificationCenter::defaultCenter()
// (no object, no user info) whenever the wall clock is set, as opposed to running on.
//
// - The real source is a timerfd on CLOCK_REALTIME armed with TFD_TIMER_CANCEL_ON_SET,
//   read on the main run loop; every setting of the clock cancels it, which posts the
//   notification and arms it again.
// - Under the virtual clock, VirtualClock::setWallTime posts it (on the thread that
//   set the time), and the real source stays quiet.
//
// startClockChangeNotifications() is called once by each client that observes the
// notification; the first call (on the main thread) starts both sources, later calls
// do nothing. The sources live until the process ends.

#include <string_view>

namespace platform {

inline constexpr std::string_view NSSystemClockDidChangeNotification =
    "NSSystemClockDidChangeNotification";

void startClockChangeNotifications();

}  // namespace platform
