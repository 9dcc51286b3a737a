#include "ui/settings/window/size_picker_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/snap_screen.h"
#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "ui/panel/pictograms.h"
#include "view/animation.h"

namespace kesta {

using namespace view;
using platform::Rect;

namespace {
constexpr double kSampleWidth = 1600;
}  // namespace

SizePickerSample sizePickerSample(PickerGrid grid, double aspect) {
    const double H = rounded(kSampleWidth / std::max(aspect, 0.1));
    SnapScreen screen;
    screen.id = "sample";
    screen.frame = screen.visibleFrame = Rect{0, 0, kSampleWidth, H};
    const PickerGrid oriented = grid.oriented(screen.frame);
    const int g = std::max(1, oriented.columns * 2 / 3);
    const GridSelection selection{{0, 0}, {g - 1, oriented.rows - 1}};
    const SnapSettings settings{.gap = 0, .almostMaximizeShare = 0.9, .sizeStep = 30};
    const std::vector<SnapScreen> screens{screen};
    const auto pick = grid.pick(selection, screen.frame, settings, screens, 0, std::nullopt, true);
    if (!pick) return {oriented, Rect{0, 0, 1, 1}, selection.sizeText()};
    const Rect& r = pick->rect;
    return {
        oriented,
        Rect{r.minX() / kSampleWidth, (H - r.maxY()) / H, r.width() / kSampleWidth, r.height() / H},
        pick->title};
}

Path sizePickerGridLines(PickerGrid oriented, Size size) {
    const double w = size.width, h = size.height;
    const double t = std::max(0.035 * h, 6.0);
    Path path;
    for (int i = 1; i < oriented.columns; ++i) {
        const double x = rounded(i * w / oriented.columns) + 0.5;
        path.moveTo({x, t});
        path.lineTo({x, h});
    }
    for (int j = 1; j < oriented.rows; ++j) {
        const double y = rounded(j * (h - t) / oriented.rows + t) + 0.5;
        path.moveTo({0, y});
        path.lineTo({w, y});
    }
    return path;
}

StrokeStyle sizePickerGridStroke() {
    return {.lineWidth = 1,
            .cap = CAIRO_LINE_CAP_BUTT,
            .join = CAIRO_LINE_JOIN_MITER,
            .miterLimit = 10,
            .dash = {3, 3}};
}

View SizePickerScene(PickerGrid grid, double aspect) {
    const SizePickerSample sample = sizePickerSample(grid, aspect);
    const PickerGrid oriented = sample.grid;
    View lines = PathShape([oriented](Rect r) {
                     return sizePickerGridLines(oriented, {r.width(), r.height()})
                         .transformed(1, 1, r.minX(), r.minY());
                 })
                     .stroke(ColorValue(Color::white(0.42)), sizePickerGridStroke())
                     .allowsHitTesting(false);
    View scene = ui::ScreenScene({.places = {sample.place},
                                  .aspect = aspect,
                                  .label = sample.label,
                                  .gap = 10,
                                  .cornerRadius = 14})
                     .overlay(lines);
    return animation(scene, house::animation(house::OrrinvelMotion::standard()),
                     grid.storageText());
}

}  // namespace kesta
