#include "engine/animation_pacing.h"

#include <algorithm>
#include <cmath>

namespace kesta {

AnimationPacing::AnimationPacing(int maximum, std::optional<int> preferred)
    : maximumRate(maximum >= 1 ? maximum : kDefaultRate) {
    const int target = std::min(preferred.value_or(maximumRate), maximumRate);
    for (;;) {
        const double r = static_cast<double>(maximumRate) / divisor;
        if (r <= kHighestRate && (r <= target || r <= kLowestSlowedRate)) break;
        divisor *= 2;
    }
}

double AnimationPacing::rate() const {
    return static_cast<double>(maximumRate) / divisor;
}

double AnimationPacing::interval() const {
    return static_cast<double>(divisor) / maximumRate;
}

void AnimationPacing::record(double cost) {
    costs.push_back(cost);
    if (costs.size() > kCostWindow) costs.erase(costs.begin());
    std::vector<double> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    const auto index = static_cast<std::size_t>(
        std::max(0.0, std::floor((static_cast<double>(sorted.size()) - 1) * 0.9)));
    const double p90 = sorted[index];
    const double frameInterval = interval();

    if (cost > frameInterval) {
        ++slow;
        fast = 0;
        if (slow >= kSlowFramesToHalve && rate() > kLowestSlowedRate) {
            divisor *= 2;
            slow = 0;
            costs.clear();
        }
        return;
    }
    slow = 0;
    if (divisor >= 2 && rate() * 2 <= kHighestRate && p90 < frameInterval * kHeadroom * 0.5) {
        ++fast;
        if (fast >= kFastFramesToDouble) {
            divisor /= 2;
            fast = 0;
            costs.clear();
        }
    } else {
        fast = 0;
    }
}

std::ostream& operator<<(std::ostream& os, const AnimationPacing& p) {
    os << "AnimationPacing(maximum " << p.maximumRate << ", divisor " << p.divisor << ", slow "
       << p.slow << ", fast " << p.fast << ", costs [";
    for (std::size_t i = 0; i < p.costs.size(); ++i) os << (i ? ", " : "") << p.costs[i];
    return os << "])";
}

}  // namespace kesta
