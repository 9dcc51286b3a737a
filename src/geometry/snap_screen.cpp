#include "geometry/snap_screen.h"

#include <algorithm>

#include "geometry/hashing.h"

namespace kesta {

using platform::Rect;

namespace {
constexpr std::array<std::string_view, 2> kStageSideRaw = {"left", "right"};
constexpr std::array<std::string_view, 3> kTesselEdgeRaw = {"bottom", "left", "right"};

// Takes the Tessel bar's band off the visible frame, only as far as it reaches past it.
Rect withoutTesselBar(const Rect& frame, const Rect& visible, const TesselStrip& bar) {
    Rect a = visible;
    if (!(bar.inset > 0)) return a;
    switch (bar.edge) {
        case TesselStrip::Edge::bottom: {
            double limit = frame.minY() + bar.inset;
            if (limit > visible.minY()) {
                a.origin.y = limit;
                a.size.height = visible.height() - (limit - visible.minY());
            }
            break;
        }
        case TesselStrip::Edge::left: {
            double limit = frame.minX() + bar.inset;
            if (limit > visible.minX()) {
                a.origin.x = limit;
                a.size.width = visible.width() - (limit - visible.minX());
            }
            break;
        }
        case TesselStrip::Edge::right: {
            double limit = frame.maxX() - bar.inset;
            if (visible.maxX() > limit) {
                a.size.width = visible.width() - (visible.maxX() - limit);
            }
            break;
        }
    }
    return a;
}

void takeOffSide(Rect& a, bool fromLeft, double amount) {
    if (fromLeft) a.origin.x += amount;
    a.size.width -= amount;
}
}  // namespace

std::optional<StageStrip::Side> StageStrip::Side::parse(std::string_view raw) {
    if (raw == kStageSideRaw[left]) return Side::left;
    if (raw == kStageSideRaw[right]) return Side::right;
    return std::nullopt;
}

std::string_view StageStrip::Side::rawValue() const {
    return kStageSideRaw[value_];
}

const std::array<TesselStrip::Edge, 3>& TesselStrip::Edge::allCases() {
    static constexpr std::array<Edge, 3> cases = {Edge::bottom, Edge::left, Edge::right};
    return cases;
}

std::optional<TesselStrip::Edge> TesselStrip::Edge::parse(std::string_view raw) {
    for (Edge e : allCases()) {
        if (e.rawValue() == raw) return e;
    }
    return std::nullopt;
}

std::string_view TesselStrip::Edge::rawValue() const {
    return kTesselEdgeRaw[value_];
}

bool SnapScreen::landscape() const {
    return frame.width() > frame.height();
}

Rect SnapScreen::usableArea(UsableAreaOptions options) const {
    const Rect visible = visibleFrame.standardized();
    if (visible.isNull()) return visible;
    Rect a = tessel ? withoutTesselBar(frame.standardized(), visible, *tessel) : visible;

    if (stage && !options.leavesStageStripIn && stage->size > 0) {
        double s = stage->size < 1 ? stage->size * a.size.width : stage->size;
        takeOffSide(a, stage->side == StageStrip::Side::left, s);
    }
    if (todo && !options.leavesTodoStripIn) {
        double w = todo->points(visible.width());
        takeOffSide(a, todo->side == TodoStrip::Side::left, w);
    }
    // Strip sizes partly come from other programs' settings; an odd one must not turn the
    // area inside out.
    a.size.width = std::max(0.0, a.size.width);
    a.size.height = std::max(0.0, a.size.height);
    return a;
}

std::ostream& operator<<(std::ostream& os, const StageStrip& s) {
    return os << "StageStrip(" << s.side.rawValue() << ", " << s.size << ")";
}

std::ostream& operator<<(std::ostream& os, const TesselStrip& s) {
    return os << "TesselStrip(" << s.edge.rawValue() << ", " << s.inset << ")";
}

std::ostream& operator<<(std::ostream& os, const SnapScreen& s) {
    os << "SnapScreen(" << s.id << ", frame " << s.frame << ", visible " << s.visibleFrame;
    if (s.stage) os << ", " << *s.stage;
    if (s.tessel) os << ", " << *s.tessel;
    if (s.todo) os << ", " << *s.todo;
    return os << ")";
}

}  // namespace kesta

std::size_t std::hash<kesta::StageStrip>::operator()(const kesta::StageStrip& s) const {
    std::size_t seed = 0;
    kesta::hashField(seed, static_cast<int>(s.side));
    kesta::hashField(seed, s.size);
    return seed;
}

std::size_t std::hash<kesta::TesselStrip>::operator()(const kesta::TesselStrip& s) const {
    std::size_t seed = 0;
    kesta::hashField(seed, static_cast<int>(s.edge));
    kesta::hashField(seed, s.inset);
    return seed;
}

std::size_t std::hash<kesta::SnapScreen>::operator()(const kesta::SnapScreen& s) const {
    std::size_t seed = 0;
    kesta::hashField(seed, s.id);
    kesta::hashCombine(seed, kesta::hashRect(s.frame));
    kesta::hashCombine(seed, kesta::hashRect(s.visibleFrame));
    kesta::hashCombine(seed, s.stage ? std::hash<kesta::StageStrip>{}(*s.stage) : 1);
    kesta::hashCombine(seed, s.tessel ? std::hash<kesta::TesselStrip>{}(*s.tessel) : 2);
    kesta::hashCombine(seed, s.todo ? std::hash<kesta::TodoStrip>{}(*s.todo) : 3);
    return seed;
}
