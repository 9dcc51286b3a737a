#include "desktop/tessel_room.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/other_domain.h"
#include "geometry/hashing.h"
#include "geometry/snap_geometry.h"
#include "desktop/window_server_window.h"
#include "kit/services/brand.h"
#include "platform/defaults.h"
#include "platform/window_server.h"

namespace kesta {

namespace {

using Edge = TesselStrip::Edge;

bool withinRange(double v, double lo, double hi) { return lo <= v && v <= hi; }

bool fits(const platform::Rect& b, Edge edge, const platform::Rect& f) {
    switch (edge) {
        case Edge::bottom:
            return std::fabs(b.minY() - f.minY()) <= TesselRoom::tolerance && withinRange(b.midX(), f.minX(), f.maxX());
        case Edge::left:
            return std::fabs(b.minX() - f.minX()) <= TesselRoom::tolerance && withinRange(b.midY(), f.minY(), f.maxY());
        case Edge::right:
            return std::fabs(b.maxX() - f.maxX()) <= TesselRoom::tolerance && withinRange(b.midY(), f.minY(), f.maxY());
    }
    return false;
}

}  // namespace

std::optional<std::pair<int, Edge>> TesselRoom::screenAndEdge(const platform::Rect& b, std::optional<Edge> settingsEdge,
                                                              std::span<const platform::Rect> frames) {
    std::vector<Edge> candidates;
    if (b.width() >= b.height()) candidates = {Edge::bottom};
    else if (settingsEdge == Edge::right) candidates = {Edge::right, Edge::left};
    else candidates = {Edge::left, Edge::right};
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (Edge e : candidates)
            if (fits(b, e, frames[i])) return std::pair{static_cast<int>(i), e};
    return std::nullopt;
}

std::map<int, TesselStrip> TesselRoom::strips(std::span<const TesselBarWindow> windows, const TesselBarSettings& settings,
                                              std::span<const platform::Rect> frames, std::int64_t barLevel) {
    std::map<int, TesselStrip> out;
    if (settings.autohide) return out;
    const double thickest = settings.iconSize.value_or(defaultIconSize) + margin;
    for (const auto& w : windows) {
        if (w.level != barLevel || !(w.alpha > 0.01) || !(w.bounds.width() > 1) || !(w.bounds.height() > 1)) continue;
        auto place = screenAndEdge(w.bounds, settings.edge, frames);
        if (!place) continue;
        const auto [screen, edge] = *place;
        const double across = edge == Edge::bottom ? w.bounds.height() : w.bounds.width();
        const double band = platform::roundHalfAwayFromZero(std::min(across, thickest));
        auto it = out.find(screen);
        if (it == out.end() || it->second.inset < band) out[screen] = TesselStrip{edge, band};
    }
    return out;
}

TesselBarSettings readTesselBarSettings(const std::string& bundleIdentifier) {
    TesselBarSettings s;
    auto domain = currentOtherDomain(bundleIdentifier);
    if (!domain) return s;
    if (auto edge = domain->stringValue("edge")) s.edge = Edge::parse(*edge);
    s.iconSize = domain->realValue("iconSize");
    if (auto v = domain->object("autohide")) {
        if (auto b = v->boolValue()) s.autohide = *b;
        else if (auto r = v->realValue()) s.autohide = *r != 0;
    }
    return s;
}

std::map<int, TesselStrip> readTesselStrips(std::span<const platform::Rect> screenFrames, double primaryHeight) {
    auto app = orrinvel::FamilyApp::running("tessel");
    if (!app || !app->bundleIdentifier) return {};
    std::vector<TesselBarWindow> windows;
    for (const auto& w : onScreenWindowServerWindows())
        if (w.pid == app->processIdentifier)
            windows.push_back({SnapGeometry::flipped(w.bounds, primaryHeight), w.level, w.alpha});
    const TesselBarSettings settings = readTesselBarSettings(*app->bundleIdentifier);
    const std::int64_t barLevel = platform::windowLevelForKey(platform::WindowLevelKey::dock) + 1;
    return TesselRoom::strips(windows, settings, screenFrames, barLevel);
}

std::ostream& operator<<(std::ostream& os, const TesselBarWindow& w) {
    return os << "TesselBarWindow(" << w.bounds << ", level " << w.level << ", alpha " << w.alpha << ")";
}

std::ostream& operator<<(std::ostream& os, const TesselBarSettings& s) {
    os << "TesselBarSettings(edge ";
    if (s.edge) os << s.edge->rawValue();
    else os << "none";
    os << ", icon size ";
    if (s.iconSize) os << *s.iconSize;
    else os << "none";
    return os << (s.autohide ? ", autohide)" : ")");
}

}  // namespace kesta

std::size_t std::hash<kesta::TesselBarWindow>::operator()(const kesta::TesselBarWindow& w) const {
    std::size_t seed = kesta::hashRect(w.bounds.standardized());
    kesta::hashField(seed, w.level);
    kesta::hashField(seed, w.alpha);
    return seed;
}

std::size_t std::hash<kesta::TesselBarSettings>::operator()(const kesta::TesselBarSettings& s) const {
    std::size_t seed = 0;
    kesta::hashField(seed, s.edge ? static_cast<int>(*s.edge) : -1);
    kesta::hashField(seed, s.iconSize.has_value());
    kesta::hashField(seed, s.iconSize.value_or(0));
    kesta::hashField(seed, s.autohide);
    return seed;
}
