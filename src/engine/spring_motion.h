#pragma once
// The motion behind every glide of a window: a critically damped spring and one
// spring-driven move of a window's top-left corner. Pure values: every time is passed in
// (media-clock seconds), nothing here reads a clock.

#include <cstddef>
#include <functional>
#include <ostream>

#include "platform/geometry.h"

namespace kesta {

// A spring that arrives without overshoot. Its angular frequency is 2π / response.
struct CriticalSpring {
    // The response every window glide uses.
    static const CriticalSpring standard;

    static constexpr double kMinimumResponse = 0.01;

    // A response below 0.01 s (or not a number) is taken as 0.01 s.
    constexpr explicit CriticalSpring(double response)
        : response_(response >= kMinimumResponse ? response : kMinimumResponse) {}

    double response() const { return response_; }
    double omega() const;

    struct State {
        double displacement = 0;
        double velocity = 0;
        friend bool operator==(const State&, const State&) = default;
    };
    // Displacement from the target and velocity after `elapsed` seconds; unchanged for an
    // elapsed time of 0 or less.
    State state(double displacement, double velocity, double elapsed) const;
    // The share of a move from rest completed after `elapsed` seconds, 0 to 1.
    double progress(double elapsed) const;
    // Seconds after which a move of `distance`, started at rest, stays within `threshold`
    // of its target; 0 when it already is or the threshold is not positive.
    double settleTime(double distance, double threshold) const;

    friend bool operator==(const CriticalSpring&, const CriticalSpring&) = default;

  private:
    double response_;
};

inline constexpr CriticalSpring CriticalSpring::standard{0.24};

// One move of a window's corner towards a target, driven by a spring.
struct SpringMove {
    // Arrival: within `tolerance` of the target and slower than this many tolerances per
    // second, on each axis.
    static constexpr double kSettledSpeedFactor = 30;

    SpringMove(platform::Point start, platform::Point target, double startTime,
               platform::Vector velocity, CriticalSpring spring);

    struct Sample {
        platform::Point position;
        platform::Vector velocity;
        friend bool operator==(const Sample&, const Sample&) = default;
    };
    // Position and velocity at `time`; before the start time, the start and its velocity.
    Sample sample(double time) const;
    // Aims at a new target from `time` on, keeping position and velocity continuous.
    void retarget(platform::Point newTarget, double time);
    bool isSettled(double time, double tolerance) const;
    // The same for a sample already taken of this move.
    bool isSettled(const Sample& at, double tolerance) const;

    CriticalSpring spring;
    platform::Point target;
    platform::Point start;
    platform::Vector velocity;
    double startTime;

    friend bool operator==(const SpringMove&, const SpringMove&) = default;
};

std::ostream& operator<<(std::ostream& os, const CriticalSpring& s);
std::ostream& operator<<(std::ostream& os, const CriticalSpring::State& s);
std::ostream& operator<<(std::ostream& os, const SpringMove::Sample& s);
std::ostream& operator<<(std::ostream& os, const SpringMove& m);

}  // namespace kesta

template <>
struct std::hash<kesta::CriticalSpring> {
    std::size_t operator()(const kesta::CriticalSpring& s) const {
        // +0.0 for -0.0, so that equal springs hash alike.
        return std::hash<double>{}(s.response() + 0.0);
    }
};
