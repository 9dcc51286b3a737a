#include "kit/media/now_playing_source.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orrinvel {

namespace {
bool holds(const std::set<std::int64_t>& commands, std::int64_t a, std::int64_t b) {
    return commands.contains(a) || commands.contains(b);
}
}  // namespace

std::string NowPlayingSource::id() const {
    if (origin.kind() == Origin::Kind::player) return origin.payload();
    if (appID) return *appID;
    if (appName) return *appName;
    return title;
}

bool NowPlayingSource::hasTrackCommands() const {
    return holds(commands, 4, 5);
}
bool NowPlayingSource::hasSkipCommands() const {
    return holds(commands, 17, 18);
}
bool NowPlayingSource::canSeek() const {
    return commands.contains(24) && duration && *duration > 0;
}
bool NowPlayingSource::seeksOnly() const {
    return !hasTrackCommands() && !hasSkipCommands() && canSeek();
}

bool NowPlayingSource::canGoBackward() const {
    return commands.empty() || seeksOnly() || holds(commands, 5, 18);
}
bool NowPlayingSource::canGoForward() const {
    return commands.empty() || seeksOnly() || holds(commands, 4, 17);
}

std::string skipSymbolName(const std::string& base, double interval) {
    // Intervals without a nearest 64-bit whole number get the plain name.
    if (!std::isfinite(interval) || std::fabs(interval) >= 9.2e18) return base;
    const auto whole = static_cast<std::int64_t>(std::round(interval));
    for (std::int64_t known : {5, 10, 15, 30, 45, 60, 75, 90})
        if (whole == known) return base + "." + std::to_string(whole);
    return base;
}

std::string NowPlayingSource::backwardSymbol() const {
    if (hasTrackCommands()) return "backward.fill";
    if (hasSkipCommands() || canSeek()) return skipSymbolName("gobackward", skipInterval);
    return "backward.fill";
}

std::string NowPlayingSource::forwardSymbol() const {
    if (hasTrackCommands()) return "forward.fill";
    if (hasSkipCommands() || canSeek()) return skipSymbolName("goforward", skipInterval);
    return "forward.fill";
}

std::string NowPlayingSource::subtitle() const {
    std::string text;
    if (artist) text = *artist;
    if (appName) text += (artist ? " \u00B7 " : "") + *appName;
    return text;
}

std::optional<double> NowPlayingSource::position(double date) const {
    if (!duration || !(*duration > 0) || !elapsed) return std::nullopt;
    double value = *elapsed;
    if (isPlaying) {
        const double effective = rate > 0 ? rate : 0;
        const double reference = stamp.value_or(date);
        value = *elapsed + (date - reference) * effective;
    }
    if (!(value > 0)) value = 0;
    return std::min(value, *duration);
}

bool NowPlayingSource::showsSame(const NowPlayingSource& other, double now) const {
    if (!(origin == other.origin && appID == other.appID && title == other.title &&
          artist == other.artist && isPlaying == other.isPlaying && duration == other.duration &&
          rate == other.rate && commands == other.commands && skipInterval == other.skipInterval &&
          artworkKey == other.artworkKey))
        return false;
    const auto mine = position(now);
    const auto theirs = other.position(now);
    if (!mine && !theirs) return true;
    return mine && theirs && std::fabs(*mine - *theirs) < 2.0;
}

namespace {
template <class T>
void field(std::ostream& os, const char* name, const std::optional<T>& value) {
    if (value) os << ' ' << name << '=' << *value;
}
}  // namespace

std::ostream& operator<<(std::ostream& os, const NowPlayingSource& s) {
    static constexpr const char* kinds[] = {"player", "script", "system"};
    os << "NowPlayingSource(" << kinds[static_cast<int>(s.origin.kind())] << ':'
       << s.origin.payload() << " \"" << s.title << '"';
    field(os, "appID", s.appID);
    field(os, "appName", s.appName);
    field(os, "artist", s.artist);
    os << (s.isPlaying ? " playing" : " paused");
    field(os, "duration", s.duration);
    field(os, "elapsed", s.elapsed);
    field(os, "stamp", s.stamp);
    os << " rate=" << s.rate << " skip=" << s.skipInterval << " commands={";
    for (auto c : s.commands) os << c << (c == *s.commands.rbegin() ? "" : ",");
    os << '}';
    field(os, "artworkKey", s.artworkKey);
    return os << ')';
}

namespace ArtworkTint {

std::optional<RGBColor> average(const Image& image) {
    constexpr int side = 12;
    cairo_surface_t* bitmap = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    if (cairo_surface_status(bitmap) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(bitmap);
        return std::nullopt;
    }
    if (image.width() > 0 && image.height() > 0) {
        cairo_t* cr = cairo_create(bitmap);
        cairo_scale(cr, static_cast<double>(side) / image.width(),
                    static_cast<double>(side) / image.height());
        cairo_set_source_surface(cr, image.surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_flush(bitmap);
    const unsigned char* data = cairo_image_surface_get_data(bitmap);
    const int stride = cairo_image_surface_get_stride(bitmap);
    double weightSum = 0, rs = 0, gs = 0, bs = 0;
    for (int y = 0; y < side; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < side; ++x) {
            const std::uint32_t px = row[x];
            const double a = ((px >> 24) & 0xFF) / 255.0;
            if (!(a > 0.05)) continue;
            const double r = ((px >> 16) & 0xFF) / 255.0 / a;
            const double g = ((px >> 8) & 0xFF) / 255.0 / a;
            const double b = (px & 0xFF) / 255.0 / a;
            const double hi = std::max({r, g, b});
            const double lo = std::min({r, g, b});
            const double w = (hi * 0.2 + (hi - lo) * 2 + 0.08) * a;
            weightSum += w;
            rs += w * r;
            gs += w * g;
            bs += w * b;
        }
    }
    cairo_surface_destroy(bitmap);
    if (!(weightSum > 0)) return std::nullopt;
    return RGBColor{std::min(rs / weightSum, 1.0), std::min(gs / weightSum, 1.0),
                    std::min(bs / weightSum, 1.0), 1.0};
}

namespace {
struct HSB {
    double hue, saturation, brightness;
};

HSB toHSB(const RGBColor& c) {
    const double hi = std::max({c.red, c.green, c.blue});
    const double lo = std::min({c.red, c.green, c.blue});
    const double delta = hi - lo;
    double hue = 0;
    if (delta > 0) {
        if (hi == c.red)
            hue = std::fmod((c.green - c.blue) / delta, 6.0);
        else if (hi == c.green)
            hue = (c.blue - c.red) / delta + 2;
        else
            hue = (c.red - c.green) / delta + 4;
        hue /= 6;
        if (hue < 0) hue += 1;
    }
    return {hue, hi > 0 ? delta / hi : 0, hi};
}

RGBColor fromHSB(const HSB& c) {
    const double h = c.hue * 6;
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double v = c.brightness, s = c.saturation;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}
}  // namespace

std::optional<RGBColor> tint(const RGBColor& colour, bool brightBand) {
    const auto in = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : -1.0; };
    RGBColor c{in(colour.red), in(colour.green), in(colour.blue), 1};
    if (c.red < 0 || c.green < 0 || c.blue < 0) return std::nullopt;
    HSB hsb = toHSB(c);
    if (hsb.saturation < 0.18 || hsb.brightness < 0.12) return std::nullopt;
    hsb.saturation = std::clamp(hsb.saturation, 0.45, 0.8);
    hsb.brightness =
        brightBand ? std::clamp(hsb.brightness, 0.82, 0.95) : std::clamp(hsb.brightness, 0.5, 0.72);
    return fromHSB(hsb);
}

}  // namespace ArtworkTint
}  // namespace orrinvel
