#include "geometry/size_limits.h"

#include <algorithm>
#include <cmath>

#include "geometry/hashing.h"

namespace kesta {

using platform::Rect;
using platform::roundHalfAwayFromZero;
using platform::Size;

namespace {

// One axis of the fit: centres the length on the wanted span, unless it hardly changed.
void centre(double wantedMin, double wantedLength, double& length, double& origin) {
    if (std::fabs(length - wantedLength) > 0.5) {
        origin = wantedMin + roundHalfAwayFromZero((wantedLength - length) * 0.5);
    } else {
        length = wantedLength;
        origin = wantedMin;
    }
}

// One axis of keeping inside the bounds.
double keepInside(double origin, double length, double low, double high, double gap) {
    if (origin < low) return low;
    if (origin + length > high) return std::max(low, high - length - gap);
    return origin;
}

}  // namespace

Rect SizeLimits::fit(const std::optional<SizeLimits>& limits, bool keepSize, const Rect& rect,
                     Size keep, const Rect& bounds, double gap) {
    const Rect r = rect.standardized();
    double w = keepSize ? keep.width : r.width();
    double h = keepSize ? keep.height : r.height();

    if (limits) {
        if (w <= limits->minimum.width) w = limits->minimum.width;
        if (h <= limits->minimum.height) h = limits->minimum.height;
        if (limits->maximum) {
            const Size max = *limits->maximum;
            if (max.width > 0 && max.width < w) w = max.width;
            if (max.height > 0) h = std::min(max.height, h);
        }
    }

    double x = 0;
    double y = 0;
    centre(r.minX(), r.width(), w, x);
    centre(r.minY(), r.height(), h, y);

    if (!bounds.isNull()) {
        const Rect b = bounds.standardized();
        x = keepInside(x, w, b.minX(), b.maxX(), gap);
        y = keepInside(y, h, b.minY(), b.maxY(), gap);
    }
    return Rect{x, y, w, h};
}

std::optional<SizeLimits> SizeLimits::learn(const std::optional<SizeLimits>& current, Size asked,
                                            Size got, Size area) {
    const double cw = got.width > asked.width + 2 ? std::ceil(got.width) : 0;
    const double ch = got.height > asked.height + 2 ? std::ceil(got.height) : 0;
    if (!(cw > 0) && !(ch > 0)) return std::nullopt;

    const auto fillsArea = [&](double w, double h) {
        return w >= 0.9 * area.width && h >= 0.9 * area.height;
    };
    if (fillsArea(cw, ch)) return std::nullopt;
    if (!current) return SizeLimits{Size{cw, ch}, std::nullopt};

    const Size merged{std::max(current->minimum.width, cw), std::max(current->minimum.height, ch)};
    if (fillsArea(merged.width, merged.height)) return std::nullopt;
    if (merged == current->minimum) return std::nullopt;
    return SizeLimits{merged, current->maximum};
}

nlohmann::ordered_json SizeLimits::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["minimum"] = platform::toJson(minimum);
    if (maximum) j["maximum"] = platform::toJson(*maximum);
    return j;
}

std::optional<SizeLimits> SizeLimits::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    auto minimumField = j.find("minimum");
    if (minimumField == j.end()) return std::nullopt;
    auto minimum = platform::sizeFromJson(*minimumField);
    if (!minimum) return std::nullopt;
    SizeLimits limits{*minimum, std::nullopt};
    // An absent or null maximum is no maximum.
    if (auto maximumField = j.find("maximum");
        maximumField != j.end() && !maximumField->is_null()) {
        limits.maximum = platform::sizeFromJson(*maximumField);
        if (!limits.maximum) return std::nullopt;
    }
    return limits;
}

std::ostream& operator<<(std::ostream& os, const SizeLimits& l) {
    os << "SizeLimits(minimum " << l.minimum;
    if (l.maximum) os << ", maximum " << *l.maximum;
    return os << ")";
}

}  // namespace kesta

std::size_t std::hash<kesta::SizeLimits>::operator()(const kesta::SizeLimits& l) const {
    std::size_t seed = 0;
    kesta::hashField(seed, l.minimum.width);
    kesta::hashField(seed, l.minimum.height);
    kesta::hashField(seed, l.maximum.has_value());
    if (l.maximum) {
        kesta::hashField(seed, l.maximum->width);
        kesta::hashField(seed, l.maximum->height);
    }
    return seed;
}
