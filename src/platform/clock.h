#pragma once
// The platform clock: wall time, media time and uptime.
//
// Library code reads time only through these functions. Tests install the
// virtual clock, which moves only when told to; every run loop, timer and
// timed wait of the process then follows it, so no test waits on real time.

#include <cstdint>

namespace platform {

// Seconds since 2001-01-01 00:00:00 UTC (the reference date of stored times).
double wallTime();
// Monotonic seconds from an arbitrary origin; timers and animations use it.
double mediaTime();
// Seconds since the machine (or the virtual clock) started.
double uptime();

// Seconds between the Unix epoch and the reference date.
inline constexpr double kReferenceDateUnixOffset = 978307200.0;

// Something that waits on the clock and must be woken when virtual time moves.
// Observers are called on the thread that moves the clock, with no clock lock
// ordering requirement other than: never register or remove an observer while
// holding a lock that `clockDidChange` takes.
class ClockObserver {
public:
    virtual void clockDidChange() = 0;

protected:
    ~ClockObserver() = default;
};

// Process-wide virtual time. While installed, wallTime(), mediaTime() and
// uptime() advance only through setTime/advanceBy.
class VirtualClock {
public:
    // 2026-01-01 00:00:00 UTC as seconds since the reference date.
    static constexpr double kDefaultWallStart = 788918400.0;

    static void install(double wallStart = kDefaultWallStart);
    static void uninstall();
    static bool isInstalled();

    // Elapsed virtual seconds since install.
    static double elapsed();
    // Moves media time forward to `media` exactly (never backwards) and wakes every observer.
    static void setMediaTime(double media);
    static void advanceBy(double seconds);
    // Sets the wall clock without moving media time (a user changing the date).
    static void setWallTime(double wall);

    static void addObserver(ClockObserver* observer);
    static void removeObserver(ClockObserver* observer);
};

}  // namespace platform
