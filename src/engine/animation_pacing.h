#pragma once
// Frame pacing of window glides: frames are written on every divisor-th display frame, at
// most 120 per second, and the rate halves when the target application takes longer than
// a frame to accept one and doubles again once it keeps up comfortably.

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

namespace kesta {

struct AnimationPacing {
    static constexpr int kDefaultRate = 60;
    static constexpr int kHighestRate = 120;
    static constexpr int kLowestSlowedRate = 30;
    static constexpr std::size_t kCostWindow = 8;
    static constexpr int kSlowFramesToHalve = 3;
    static constexpr int kFastFramesToDouble = 12;
    // Share of the halved interval that the 90th-percentile cost must stay under.
    static constexpr double kHeadroom = 0.65;

    // A maximum rate below 1 counts as 60; the preferred rate (none: the maximum) caps the
    // starting rate.
    explicit AnimationPacing(int maximumRate, std::optional<int> preferredRate = std::nullopt);

    // Frames written per second, and seconds between written frames.
    double rate() const;
    double interval() const;

    // Takes one written frame's write cost (seconds) and adapts the divisor.
    void record(double cost);

    int maximumRate;
    int divisor = 1;
    int slow = 0;
    int fast = 0;
    std::vector<double> costs;  // oldest first, at most kCostWindow

    friend bool operator==(const AnimationPacing&, const AnimationPacing&) = default;
};

std::ostream& operator<<(std::ostream& os, const AnimationPacing& p);

}  // namespace kesta
