#include "desktop/stage_manager.h"

#include <cmath>
#include <vector>

#include "desktop/other_domain.h"
#include "geometry/snap_geometry.h"
#include "platform/defaults.h"
#include "platform/locale.h"

namespace kesta {

namespace {

constexpr std::string_view kWindowManagerDomain = "com.apple.WindowManager";
constexpr std::string_view kDockDomain = "com.apple.dock";

}  // namespace

StageStrip::Side stageStripSide() {
    auto dock = currentOtherDomain(kDockDomain);
    auto orientation = dock ? dock->stringValue("orientation") : std::nullopt;
    if (orientation == "left") return StageStrip::Side::right;
    if (orientation == "right") return StageStrip::Side::left;
    return platform::currentLanguageIsRightToLeft() ? StageStrip::Side::right : StageStrip::Side::left;
}

std::map<int, StageStrip> stageStrips(std::span<const WindowServerWindow> windows,
                                      std::span<const platform::Rect> frames, double primaryHeight,
                                      StageStrip::Side side) {
    std::vector<int> counts(frames.size(), 0);
    for (const auto& w : windows) {
        if (!w.onScreen || w.ownerName != "WindowManager") continue;
        const platform::Rect b = SnapGeometry::flipped(w.bounds, primaryHeight);
        std::optional<int> best;
        double bestDistance = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const platform::Rect& f = frames[i];
            if (!(f.minY() <= b.minY() && b.maxY() <= f.maxY())) continue;
            const double distance = side == StageStrip::Side::right ? std::fabs(f.maxX() - b.maxX())
                                                                    : std::fabs(f.minX() - b.minX());
            if (!best || distance < bestDistance) {
                best = static_cast<int>(i);
                bestDistance = distance;
            }
        }
        if (best) ++counts[*best];
    }
    std::map<int, StageStrip> strips;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 1) strips[static_cast<int>(i)] = StageStrip{side, StageStrip::defaultSize};
    return strips;
}

std::map<int, StageStrip> buildScreenAreas(std::span<const platform::Rect> screenFrames, double primaryHeight) {
    auto windowManager = currentOtherDomain(kWindowManagerDomain);
    if (!windowManager || windowManager->boolValue("GloballyEnabled") != true) return {};
    if (windowManager->boolValue("AutoHide") == true) return {};
    const StageStrip::Side side = stageStripSide();
    return stageStrips(onScreenWindowServerWindows(), screenFrames, primaryHeight, side);
}

}  // namespace kesta
