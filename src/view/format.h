#pragma once
// Numbers as the layout dumps write them: whole numbers without a point, others
// with at most three decimals, "inf" for an infinite size.

#include <cmath>
#include <string>

#include <fmt/format.h>

namespace view {

inline std::string formatNumber(double v) {
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (std::fabs(v - std::round(v)) < 1e-6)
        return fmt::format("{}", static_cast<long long>(std::round(v)));
    std::string s = fmt::format("{:.3f}", v);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

}  // namespace view
