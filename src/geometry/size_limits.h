#pragma once
// What a window has shown it accepts: the smallest size it takes (learned from what it
// really did after a write) and, when known, the largest. The engine keeps one per window
// in memory; fit() turns a wanted rectangle into the rectangle to write.

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/geometry.h"

namespace kesta {

struct SizeLimits {
    // 0 in a direction means no known minimum there.
    platform::Size minimum;
    // A component of 0 or less means no maximum in that direction.
    std::optional<platform::Size> maximum;

    // The rectangle to write for the wanted rectangle `rect`: its size (or `keep` when
    // keepSize is set) brought within the limits, centred on `rect` (a change of half a
    // point or less is not acted on), then moved inside `bounds`: flush on the low side, a
    // whole gap in from the high side, from the low edge when larger than the bounds. The
    // size is never cut down to fit. A null `bounds` keeps nothing inside.
    static platform::Rect fit(const std::optional<SizeLimits>& limits, bool keepSize,
                              const platform::Rect& rect, platform::Size keep,
                              const platform::Rect& bounds, double gap);

    // New limits learned from a write that asked for `asked` and got `got` on an area of
    // `area`; none when nothing changes. Only growth of more than 2 points teaches, and a
    // window that simply filled the area teaches nothing.
    static std::optional<SizeLimits> learn(const std::optional<SizeLimits>& current,
                                           platform::Size asked, platform::Size got,
                                           platform::Size area);

    // {"minimum": [w, h], "maximum": [w, h]}, the maximum left out when absent.
    nlohmann::ordered_json toJson() const;
    static std::optional<SizeLimits> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const SizeLimits&, const SizeLimits&) = default;
};

std::ostream& operator<<(std::ostream& os, const SizeLimits& l);

}  // namespace kesta

template <>
struct std::hash<kesta::SizeLimits> {
    std::size_t operator()(const kesta::SizeLimits& l) const;
};
