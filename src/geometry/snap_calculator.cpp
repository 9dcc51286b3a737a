// The calculator's entry: the choice of screen, restore, the size and place actions, the
// display jumps, and the gap and fit steps every result goes through.

#include "geometry/snap_calculator.h"

#include <algorithm>
#include <cmath>

#include "geometry/snap_geometry.h"
#include "geometry/snap_placement.h"

namespace kesta {

using platform::Rect;
using platform::floorWhole;
using platform::roundHalfAwayFromZero;
using snap_detail::Input;
using snap_detail::Placement;
using A = WindowAction;
using S = SubAction;

namespace {

// A window centred in an area, cut down to it where it is larger. `maximized` when it is
// larger in both directions: the area itself, reported as maximize.
struct Centred {
    Rect rect;
    bool maximized = false;
};

Centred centreIn(const Rect& c, double w, double h) {
    if (h > c.height() && w > c.width()) return {c, true};
    if (h > c.height()) {
        return {{c.minX() + roundHalfAwayFromZero((c.width() - w) * 0.5), c.minY(), w, c.height()}};
    }
    const double y = c.minY() + roundHalfAwayFromZero((c.height() - h) * 0.5);
    if (w > c.width()) return {{c.minX(), y, c.width(), h}};
    return {{c.minX() + roundHalfAwayFromZero((c.width() - w) * 0.5), y, w, h}};
}

// Across a nudge the window is centred and cut down to the area.
void centreAcross(double low, double span, double length, double& origin, double& size) {
    if (length >= span) {
        origin = low;
        size = span;
    } else {
        origin = low + roundHalfAwayFromZero((span - length) * 0.5);
        size = length;
    }
}

Rect nudge(A::Value action, const Rect& a, const Rect& window) {
    const double w = window.width(), h = window.height();
    double x = 0, width = 0, y = 0, height = 0;
    switch (action) {
        case A::moveUp:
        case A::moveDown:
            centreAcross(a.minX(), a.width(), w, x, width);
            return {x, action == A::moveUp ? a.maxY() - h : a.minY(), width, h};
        default:
            centreAcross(a.minY(), a.height(), h, y, height);
            return {action == A::moveLeft ? a.minX() : a.maxX() - w, y, w, height};
    }
}

Rect almostMaximized(const Rect& a, double share) {
    const double e = share > 0 && share <= 1 ? share : 0.9;
    const double w = roundHalfAwayFromZero(a.width() * e);
    const double h = roundHalfAwayFromZero(a.height() * e);
    return {a.minX() + roundHalfAwayFromZero((a.width() - w) * 0.5),
            a.minY() + roundHalfAwayFromZero((a.height() - h) * 0.5), w, h};
}

// Larger and smaller: edges within the tolerance of the area's edges stay against them
// (a gap inside); a free window grows or shrinks about its centre.
Rect resized(const Input& in, const Rect& a, bool larger) {
    const Rect& win = in.window;
    const double g = in.gap;
    const double s = (in.sizeStep > 0 ? in.sizeStep : 30) * (larger ? 1 : -1);
    const double t = g > 0 ? g : 5;
    const double d = floorWhole(s * 0.5);
    const double wx = win.minX(), wy = win.minY(), w = win.width(), h = win.height();
    const double x = a.minX(), y = a.minY(), W = a.width(), H = a.height();
    const double right = a.maxX(), top = a.maxY();

    const bool touchesLeft = std::fabs(wx - x) <= t;
    const bool touchesRight = std::fabs(wx + w - right) <= t;
    const bool touchesBottom = std::fabs(wy - y) <= t;
    const bool touchesTop = std::fabs(wy + h - top) <= t;

    double w2 = w + s;
    double x2 = 0;
    if (touchesRight) {
        if (touchesLeft) {
            w2 = W - 2 * g;
            x2 = x + g;
        } else {
            x2 = right - w2 - g;
        }
    } else if (touchesLeft) {
        x2 = x + g;
    } else {
        x2 = wx - d;
    }
    if (w2 >= W) w2 = W;

    double h2 = h + s;
    double y2 = 0;
    if (touchesTop) {
        if (touchesBottom) {
            h2 = H - 2 * g;
            y2 = y + g;
        } else {
            y2 = top - h2 - g;
        }
    } else if (touchesBottom) {
        y2 = y + g;
    } else {
        y2 = wy - d;
    }
    if (h2 >= H) {
        h2 = H;
        y2 = wy;
    }

    Rect result{x2, y2, w2, h2};
    if (s < 0 && touchesLeft && touchesRight && touchesBottom && touchesTop) {
        result = Rect{wx - d, wy - d, w + s, h + s};
    }
    // Never below a quarter of the area, judged on the rectangle that would be given (also
    // the one a maximised window shrinks to), so no step ever gives a negative size.
    if (!larger && (result.size.width <= floorWhole(W * 0.25) ||
                    result.size.height <= floorWhole(H * 0.25)))
        return win;
    return result;
}

// Nothing to do: `run` gives no result for a null rectangle.
Placement nothing(const Input& in, int screen) {
    return Placement{Rect::null(), screen, in.action, std::nullopt};
}

Placement placeDisplayJump(const Input& in, int screen) {
    if (in.screens.size() < 2) return nothing(in, screen);
    const auto neighbours = SnapGeometry::neighbours(screen, in.screens);
    if (!neighbours) return nothing(in, screen);
    const int target = in.action == A::nextDisplay ? neighbours->next : neighbours->previous;
    const Rect area = in.screens[target].usableArea();
    // A maximised window stays maximised on the new display.
    if (in.last && in.last->action == A::maximize) {
        return Placement{area, target, A::maximize, std::nullopt};
    }
    const Centred c = centreIn(area, in.window.width(), in.window.height());
    return Placement{c.rect, target, c.maximized ? WindowAction(A::maximize) : in.action,
                     std::nullopt};
}

Placement placeSideNudge(const Input& in, int screen, const Rect& area) {
    const bool repeated = in.mode.goesAcrossDisplays() && in.last && in.last->action == in.action &&
                          in.screens.size() > 1;
    if (repeated) {
        if (const auto neighbours = SnapGeometry::neighbours(screen, in.screens)) {
            // On to the neighbour, against its far edge, reported as the opposite nudge.
            const bool left = in.action == A::moveLeft;
            const int target = left ? neighbours->previous : neighbours->next;
            const A::Value reported = left ? A::moveRight : A::moveLeft;
            const Rect next = in.screens[target].usableArea();
            return Placement{nudge(reported, next, in.window), target, reported, std::nullopt};
        }
    }
    return Placement{nudge(in.action, area, in.window), screen, in.action, std::nullopt};
}

Placement dispatch(const Input& in, int screen, const Rect& area) {
    const Rect& win = in.window;
    const auto here = [&](const Rect& r) {
        return Placement{r, screen, in.action, std::nullopt};
    };
    switch (in.action) {
        case A::maximize:
            return here(area);
        case A::almostMaximize:
            return here(almostMaximized(area, in.almostMaximizeShare));
        case A::maximizeHeight:
            return here({win.minX(), area.minY(), win.width(), area.height()});
        case A::maximizeWidth:
            return here({area.minX(), win.minY(), area.width(), win.height()});
        case A::larger:
            return here(resized(in, area, true));
        case A::smaller:
            return here(resized(in, area, false));
        case A::moveUp:
        case A::moveDown:
            return here(nudge(in.action, area, win));
        case A::moveLeft:
        case A::moveRight:
            return placeSideNudge(in, screen, area);
        case A::center: {
            const Rect c = in.screens[screen].usableArea({.leavesStageStripIn = true});
            const Centred centred = centreIn(c, win.width(), win.height());
            return Placement{centred.rect, screen, centred.maximized ? A::maximize : A::center,
                             std::nullopt, c};
        }
        case A::nextDisplay:
        case A::previousDisplay:
            return placeDisplayJump(in, screen);
        case A::restore:
            return nothing(in, screen);
        default:
            return snap_detail::placeFraction(in, screen, area);
    }
}

// The edges of a sub-action that face a neighbouring window.
GapEdges innerEdges(SubAction sub) {
    const GapEdges l = GapEdges::left, r = GapEdges::right, t = GapEdges::top, b = GapEdges::bottom;
    switch (sub) {
        case S::leftThird:
        case S::leftTwoThirds:
        case S::leftFourth:
        case S::leftThreeFourths:
            return r;
        case S::rightThird:
        case S::rightTwoThirds:
        case S::rightFourth:
        case S::rightThreeFourths:
            return l;
        case S::centerVerticalThird:
        case S::centerLeftFourth:
        case S::centerRightFourth:
        case S::centerVerticalThreeFourths:
        case S::centerVerticalHalf:
            return l | r;
        case S::topThird:
        case S::topTwoThirds:
        case S::topFourth:
        case S::topThreeFourths:
            return b;
        case S::bottomThird:
        case S::bottomTwoThirds:
        case S::bottomFourth:
        case S::bottomThreeFourths:
            return t;
        case S::centerHorizontalThird:
        case S::centerTopFourth:
        case S::centerBottomFourth:
        case S::centerHorizontalThreeFourths:
        case S::centerHorizontalHalf:
            return t | b;
        case S::topLeftSixthLandscape:
        case S::topLeftSixthPortrait:
        case S::topLeftTwoSixthsLandscape:
        case S::topLeftTwoSixthsPortrait:
            return r | b;
        case S::topRightSixthLandscape:
        case S::topRightSixthPortrait:
        case S::topRightTwoSixthsLandscape:
        case S::topRightTwoSixthsPortrait:
            return l | b;
        case S::bottomLeftSixthLandscape:
        case S::bottomLeftSixthPortrait:
        case S::bottomLeftTwoSixthsLandscape:
        case S::bottomLeftTwoSixthsPortrait:
            return r | t;
        case S::bottomRightSixthLandscape:
        case S::bottomRightSixthPortrait:
        case S::bottomRightTwoSixthsLandscape:
        case S::bottomRightTwoSixthsPortrait:
            return l | t;
        case S::topCenterSixthLandscape:
            return l | r | b;
        case S::bottomCenterSixthLandscape:
            return l | r | t;
        case S::leftCenterSixthPortrait:
            return r | t | b;
        case S::rightCenterSixthPortrait:
            return l | t | b;
    }
    return GapEdges{};
}

// The gap by the reported action: fractions keep half a gap on their inner edges, the
// maximise family a whole gap on its dimensions, everything else none.
Rect withGap(const Placement& p, double gap) {
    if (!(gap > 0)) return p.rect;
    const GapDimension dimensions = p.action.gapDimensions();
    if (dimensions.isEmpty()) return p.rect;
    const GapEdges edges = p.action.number() < A::maximize
                               ? (p.subAction ? innerEdges(*p.subAction) : p.action.innerEdges())
                               : GapEdges{};
    return SnapGeometry::applyGap(p.rect, dimensions, edges, gap);
}

// Actions that place the window without setting its size.
bool keepsItsSize(A::Value action) {
    switch (action) {
        case A::center:
        case A::restore:
        case A::moveLeft:
        case A::moveRight:
        case A::moveUp:
        case A::moveDown:
        case A::nextDisplay:
        case A::previousDisplay:
            return true;
        default:
            return false;
    }
}

std::optional<SnapResult> run(const Input& in, std::optional<int> requestedScreen,
                              const std::optional<Rect>& restoreRect,
                              const std::optional<SizeLimits>& limits, bool resizable) {
    if (in.screens.empty() || in.window.isNull()) return std::nullopt;
    const int count = static_cast<int>(in.screens.size());

    if (in.action == A::restore) {
        if (!restoreRect) return std::nullopt;
        const int screen = SnapGeometry::screenIndex(in.screens, *restoreRect);
        return std::optional<SnapResult>(std::in_place, *restoreRect, *restoreRect, screen,
                                         A::restore, std::nullopt,
                                         in.screens[screen].usableArea());
    }

    const int screen = requestedScreen ? std::clamp(*requestedScreen, 0, count - 1)
                                       : SnapGeometry::screenIndex(in.screens, in.window);
    const Rect area = in.screens[screen].usableArea();

    const Placement placed = dispatch(in, screen, area);
    if (placed.rect.isNull()) return std::nullopt;

    const Rect bounds = !placed.bounds.isNull() ? placed.bounds
                        : placed.screen == screen ? area
                                                  : in.screens[placed.screen].usableArea();
    // Strips from other programs' settings can leave no room at all: nothing to do then.
    if (bounds.isEmpty()) return std::nullopt;

    const Rect calculated = withGap(placed, in.gap);
    if (calculated.isNull()) return std::nullopt;

    const bool keepSize = !keepsItsSize(in.action) && !resizable;
    const Rect rect = SizeLimits::fit(limits, keepSize, calculated, in.window.size, bounds, in.gap);
    // Built in place: the result is large, and a copy of it cost more than the placing.
    return std::optional<SnapResult>(std::in_place, rect, calculated, placed.screen,
                                     placed.action, placed.subAction, bounds);
}

}  // namespace

std::optional<SnapResult> SnapCalculator::calculate(const SnapRequest& request) {
    const SnapSettings& s = request.settings;
    const Input in{request.action,        request.window.standardized(),
                   request.screens,       request.last ? &*request.last : nullptr,
                   s.repeatMode,          s.gap > 0 ? s.gap : 0,
                   s.almostMaximizeShare, s.sizeStep};
    return run(in, request.screenIndex, request.restoreRect, request.limits, request.resizable);
}

std::optional<SnapResult> SnapCalculator::calculateWithoutHistory(
    WindowAction action, std::span<const SnapScreen> screens, int screenIndex,
    const std::optional<SizeLimits>& limits, bool resizable, RepeatMode repeatMode,
    const Rect& window, double gap, double almostMaximizeShare, double sizeStep) {
    const Input in{action,
                   window.standardized(),
                   screens,
                   nullptr,
                   repeatMode,
                   gap > 0 ? gap : 0,
                   almostMaximizeShare,
                   sizeStep};
    return run(in, screenIndex, std::nullopt, limits, resizable);
}

}  // namespace kesta
