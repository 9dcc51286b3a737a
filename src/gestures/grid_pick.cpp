// The pick: a selection of cells turned into where the window goes. Kept apart from the
// grid model because it is the one part that asks the snap calculator.

#include <algorithm>
#include <cmath>

#include "geometry/snap_calculator.h"
#include "gestures/picker_grid.h"

namespace kesta {

using platform::Rect;
using platform::roundHalfAwayFromZero;

namespace {

bool within(const Rect& a, const Rect& b, double tolerance) {
    const Rect s = a.standardized(), t = b.standardized();
    return std::fabs(s.origin.x - t.origin.x) <= tolerance &&
           std::fabs(s.origin.y - t.origin.y) <= tolerance &&
           std::fabs(s.size.width - t.size.width) <= tolerance &&
           std::fabs(s.size.height - t.size.height) <= tolerance;
}

// One axis of the cells' span with the gap: a whole gap in from the area's border, half a
// gap in from a neighbouring cell. Where that inset would leave no length at all (cells
// narrower than their gaps), the axis keeps the cells' own span: a window of zero or
// negative size cannot be placed, and the cells are the nearest thing the user chose.
void gapAxis(double& origin, double& length, double gap, bool innerLow, bool innerHigh) {
    double o = origin + gap, l = length - 2 * gap;
    if (innerLow) {
        o -= gap / 2;
        l += gap / 2;
    }
    if (innerHigh) l += gap / 2;
    if (l > 0) {
        origin = o;
        length = l;
    }
}

std::optional<GridPick> actionPick(const GridSelection& selection, const Rect& cells,
                                   SnapRequest request, const SnapSettings& settings,
                                   int screenIndex, const std::optional<SizeLimits>& limits,
                                   bool resizable) {
    for (WindowAction action : SizeGrid::candidateActions()) {
        request.action = action;
        auto probe = SnapCalculator::calculate(request);
        if (!probe || !within(probe->calculated, cells, SizeGrid::matchTolerance)) continue;
        // The first match decides; when the real request gives nothing the cells are
        // placed as they are.
        request.settings.gap = settings.gap;
        request.limits = limits;
        request.resizable = resizable;
        auto result = SnapCalculator::calculate(request);
        if (!result) return std::nullopt;
        return GridPick{selection,      result->rect,      result->calculated,
                        result->action, result->subAction, std::string(result->title()),
                        screenIndex,    result->bounds};
    }
    return std::nullopt;
}

GridPick cellPick(const GridSelection& s, const PickerGrid& grid, const Rect& cells,
                  const Rect& usable, const Rect& window, double gap,
                  const std::optional<SizeLimits>& limits, bool resizable, int screenIndex) {
    Rect r = cells.standardized();
    if (gap > 0) {
        gapAxis(r.origin.x, r.size.width, gap, s.minColumn() > 0, s.maxColumn() < grid.columns - 1);
        // Rows count from the top: the bottom edge is inner below the last row.
        gapAxis(r.origin.y, r.size.height, gap, s.maxRow() < grid.rows - 1, s.minRow() > 0);
    }

    const Rect w = window.standardized();
    double width = resizable ? r.width() : w.width();
    double height = resizable ? r.height() : w.height();
    if (limits) {
        width = std::max(width, limits->minimum.width);
        height = std::max(height, limits->minimum.height);
        if (limits->maximum) {
            if (limits->maximum->width > 0) width = std::min(width, limits->maximum->width);
            if (limits->maximum->height > 0) height = std::min(height, limits->maximum->height);
        }
    }

    double x = r.minX(), y = r.minY();
    if (std::fabs(width - r.width()) > 0.5) {
        x = r.minX() + roundHalfAwayFromZero((r.width() - width) / 2);
    } else {
        width = r.width();
    }
    if (std::fabs(height - r.height()) > 0.5) {
        y = r.minY() + roundHalfAwayFromZero((r.height() - height) / 2);
    } else {
        height = r.height();
    }

    const double g = std::max(gap, 0.0);
    if (x < usable.minX()) {
        x = usable.minX();
    } else if (x + width > usable.maxX()) {
        x = std::max(usable.minX(), usable.maxX() - width - g);
    }
    if (y < usable.minY()) {
        y = usable.minY();
    } else if (y + height > usable.maxY()) {
        y = std::max(usable.minY(), usable.maxY() - height - g);
    }

    return GridPick{
        s,     Rect{x, y, width, height}, r, std::nullopt, std::nullopt, s.sizeText(), screenIndex,
        usable};
}

}  // namespace

std::optional<GridPick> PickerGrid::pick(const GridSelection& selection, const Rect& window,
                                         const SnapSettings& settings,
                                         std::span<const SnapScreen> screens, int screenIndex,
                                         const std::optional<SizeLimits>& limits,
                                         bool resizable) const {
    if (screenIndex < 0 || static_cast<std::size_t>(screenIndex) >= screens.size()) {
        return std::nullopt;
    }
    const Rect usable = screens[screenIndex].usableArea();
    const PickerGrid grid = oriented(usable);
    if (grid.columns < 1 || grid.rows < 1) return std::nullopt;
    const GridSelection s = selection.clamped(grid.columns, grid.rows);
    const Rect cells = SizeGrid::cellsRect(s, grid.columns, grid.rows, usable);

    SnapRequest probe{
        WindowAction::leftHalf,
        window,
        std::vector<SnapScreen>(screens.begin(), screens.end()),
        screenIndex,
        std::nullopt,
        std::nullopt,
        std::nullopt,
        true,
        SnapSettings{0, settings.repeatMode, settings.almostMaximizeShare, settings.sizeStep}};
    if (auto picked = actionPick(s, cells, probe, settings, screenIndex, limits, resizable)) {
        return picked;
    }
    return cellPick(s, grid, cells, usable, window, settings.gap, limits, resizable, screenIndex);
}

}  // namespace kesta
