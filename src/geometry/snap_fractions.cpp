// Halves, corners and the fraction actions, with their repeat cycles.

#include <cmath>

#include "geometry/snap_calculator.h"
#include "geometry/snap_geometry.h"
#include "geometry/snap_placement.h"

namespace kesta {

using platform::Rect;
using platform::floorWhole;
using platform::roundHalfAwayFromZero;
using A = WindowAction;
using S = SubAction;

namespace {

// The size cycle's thirds, exactly as single-precision values: floor(1440 × 2/3) must be
// 960 and floor(3 × 2/3) must be 2.
constexpr float kTwoThirds = 0.6666667f;
constexpr float kOneThird = 0.33333334f;

// A placement in its landscape and portrait forms.
struct Pair {
    S::Value landscape;
    S::Value portrait;
    bool has(const std::optional<SubAction>& sub) const {
        return sub && (*sub == landscape || *sub == portrait);
    }
    SubAction pick(bool isLandscape) const { return isLandscape ? landscape : portrait; }
};

constexpr Pair kFirstThird{S::leftThird, S::topThird};
constexpr Pair kCentreThird{S::centerVerticalThird, S::centerHorizontalThird};
constexpr Pair kLastThird{S::rightThird, S::bottomThird};
constexpr Pair kFirstTwoThirds{S::leftTwoThirds, S::topTwoThirds};
constexpr Pair kLastTwoThirds{S::rightTwoThirds, S::bottomTwoThirds};
constexpr Pair kFourths[4] = {{S::leftFourth, S::topFourth},
                              {S::centerLeftFourth, S::centerTopFourth},
                              {S::centerRightFourth, S::centerBottomFourth},
                              {S::rightFourth, S::bottomFourth}};
constexpr Pair kFirstThreeFourths{S::leftThreeFourths, S::topThreeFourths};
constexpr Pair kLastThreeFourths{S::rightThreeFourths, S::bottomThreeFourths};
constexpr Pair kCentreThreeFourths{S::centerVerticalThreeFourths, S::centerHorizontalThreeFourths};
constexpr Pair kCentreHalf{S::centerVerticalHalf, S::centerHorizontalHalf};

constexpr Pair kTopLeftTwoSixths{S::topLeftTwoSixthsLandscape, S::topLeftTwoSixthsPortrait};
constexpr Pair kTopRightTwoSixths{S::topRightTwoSixthsLandscape, S::topRightTwoSixthsPortrait};
constexpr Pair kBottomLeftTwoSixths{S::bottomLeftTwoSixthsLandscape,
                                    S::bottomLeftTwoSixthsPortrait};
constexpr Pair kBottomRightTwoSixths{S::bottomRightTwoSixthsLandscape,
                                     S::bottomRightTwoSixthsPortrait};

// The six sixth positions; a portrait area has two columns and three rows, so the centre
// positions are the middle row there.
Pair sixth(A::Value position) {
    switch (position) {
        case A::topLeftSixth:
            return {S::topLeftSixthLandscape, S::topLeftSixthPortrait};
        case A::topCenterSixth:
            return {S::topCenterSixthLandscape, S::leftCenterSixthPortrait};
        case A::topRightSixth:
            return {S::topRightSixthLandscape, S::topRightSixthPortrait};
        case A::bottomLeftSixth:
            return {S::bottomLeftSixthLandscape, S::bottomLeftSixthPortrait};
        case A::bottomCenterSixth:
            return {S::bottomCenterSixthLandscape, S::rightCenterSixthPortrait};
        default:
            return {S::bottomRightSixthLandscape, S::bottomRightSixthPortrait};
    }
}

// The next corner-sixth position after a last sub-action: forwards for the left corners,
// backwards for the right ones. None for a sub-action that is not a sixth.
struct SixthStep {
    S::Value last;
    A::Value forward;
    A::Value backward;
};
constexpr SixthStep kSixthSteps[] = {
    {S::topLeftSixthLandscape, A::topCenterSixth, A::bottomRightSixth},
    {S::topCenterSixthLandscape, A::topRightSixth, A::topLeftSixth},
    {S::topRightSixthLandscape, A::bottomLeftSixth, A::topCenterSixth},
    {S::bottomLeftSixthLandscape, A::bottomCenterSixth, A::topRightSixth},
    {S::bottomCenterSixthLandscape, A::bottomRightSixth, A::bottomLeftSixth},
    {S::bottomRightSixthLandscape, A::topLeftSixth, A::bottomCenterSixth},
    {S::topLeftSixthPortrait, A::topRightSixth, A::bottomRightSixth},
    {S::topRightSixthPortrait, A::topCenterSixth, A::topLeftSixth},
    {S::leftCenterSixthPortrait, A::bottomCenterSixth, A::topRightSixth},
    {S::rightCenterSixthPortrait, A::bottomLeftSixth, A::topCenterSixth},
    {S::bottomLeftSixthPortrait, A::bottomRightSixth, A::bottomCenterSixth},
    {S::bottomRightSixthPortrait, A::topLeftSixth, A::bottomLeftSixth},
};

// The centre sixths step through two-sixths, chosen by the last sub-action alone.
struct TwoSixthStep {
    A::Value action;
    S::Value last;
    Pair next;
};
constexpr TwoSixthStep kTwoSixthSteps[] = {
    {A::topCenterSixth, S::topCenterSixthLandscape, kTopRightTwoSixths},
    {A::topCenterSixth, S::topRightTwoSixthsLandscape, kTopLeftTwoSixths},
    {A::topCenterSixth, S::leftCenterSixthPortrait, kBottomLeftTwoSixths},
    {A::topCenterSixth, S::bottomLeftTwoSixthsPortrait, kTopLeftTwoSixths},
    {A::bottomCenterSixth, S::bottomCenterSixthLandscape, kBottomRightTwoSixths},
    {A::bottomCenterSixth, S::bottomRightTwoSixthsLandscape, kBottomLeftTwoSixths},
    {A::bottomCenterSixth, S::rightCenterSixthPortrait, kBottomRightTwoSixths},
    {A::bottomCenterSixth, S::bottomRightTwoSixthsPortrait, kTopRightTwoSixths},
};

std::optional<std::size_t> fourthIndex(const std::optional<SubAction>& sub) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (kFourths[i].has(sub)) return i;
    }
    return std::nullopt;
}

// What the rules below know of the request.
struct Context {
    const snap_detail::Input& in;
    int screen;
    Rect area;
    bool landscape;

    const SnapRecord* last() const { return in.last; }
    bool repeatsAllowed() const { return in.mode != RepeatMode::off && in.last; }
    bool sizeCyclingAllowed() const { return in.last && in.mode.cyclesSizes(); }
    bool lastActionIs(A::Value a) const { return in.last && in.last->action == a; }
    std::optional<SubAction> lastSub() const { return in.last ? in.last->subAction : std::nullopt; }
    // The share in force for a size-cycling action.
    double cycledShare(bool allowed) const {
        return allowed && lastActionIs(in.action) ? SnapCalculator::share(in.last->count) : 0.5;
    }

    snap_detail::Placement sub(SubAction s, double share = 0.5) const {
        return {SnapCalculator::subActionRect(s, area, share), screen, in.action, s};
    }
    snap_detail::Placement plain(const Rect& r) const {
        return {r, screen, in.action, std::nullopt};
    }
};

Rect half(A::Value side, const Rect& a, double share) {
    const double w = floorWhole(a.width() * share);
    const double x = side == A::leftHalf ? a.minX() : a.maxX() - w;
    return Rect{x, a.minY(), w, a.height()};
}

snap_detail::Placement placeHalf(const Context& c) {
    const A::Value side = c.in.action;
    const RepeatMode mode = c.in.mode;
    const std::size_t count = c.in.screens.size();
    const auto cycled = [&] { return c.plain(half(side, c.area, c.cycledShare(true))); };

    if (mode == RepeatMode::cycleSizes || (mode == RepeatMode::acrossAndCycle && count == 1)) {
        return cycled();
    }
    if (mode == RepeatMode::off || !c.lastActionIs(side)) return c.plain(half(side, c.area, 0.5));

    // Across displays: the repeated half goes on to the neighbour in its direction.
    const auto neighbours = SnapGeometry::neighbours(c.screen, c.in.screens);
    if (!neighbours) return c.plain(half(side, c.area, 0.5));
    const int target = side == A::rightHalf ? neighbours->next : neighbours->previous;
    if (mode == RepeatMode::acrossAndCycle) {
        // At the last display in the direction of travel the size cycles instead.
        const ScreenOrder order(c.in.screens);
        const auto indices = order.indices();
        const int wrapped = side == A::rightHalf ? indices.front() : indices.back();
        if (target == wrapped) return cycled();
    }
    const A::Value opposite = side == A::rightHalf ? A::leftHalf : A::rightHalf;
    const Rect area = c.in.screens[target].usableArea();
    return {half(opposite, area, 0.5), target, opposite, std::nullopt};
}

snap_detail::Placement placeHalfOrCorner(const Context& c) {
    const double s = c.cycledShare(c.sizeCyclingAllowed());
    const Rect& a = c.area;
    const double w = floorWhole(a.width() * s);
    const double h = floorWhole(a.height() * s);
    const double h2 = floorWhole(a.height() * 0.5);
    const double top = a.maxY();
    const double right = a.maxX();
    switch (c.in.action) {
        case A::centerHalf:
            return c.sub(kCentreHalf.pick(c.landscape), s);
        case A::topHalf:
            return c.plain({a.minX(), top - h, a.width(), h});
        case A::bottomHalf:
            return c.plain({a.minX(), a.minY(), a.width(), h});
        case A::topLeft:
            return c.plain({a.minX(), top - h2, w, h2});
        case A::topRight:
            return c.plain({right - w, top - h2, w, h2});
        case A::bottomLeft:
            return c.plain({a.minX(), a.minY(), w, h2});
        default:
            return c.plain({right - w, a.minY(), w, h2});
    }
}

snap_detail::Placement placeThird(const Context& c) {
    const bool ra = c.repeatsAllowed();
    const auto ls = c.lastSub();
    const bool eitherThird = c.lastActionIs(A::firstThird) || c.lastActionIs(A::lastThird);
    const bool first = c.in.action == A::firstThird;
    const Pair& own = first ? kFirstThird : kLastThird;
    const Pair& other = first ? kLastThird : kFirstThird;
    if (ra && eitherThird && own.has(ls)) return c.sub(kCentreThird.pick(c.landscape));
    if (ra && c.lastActionIs(c.in.action) && kCentreThird.has(ls)) {
        return c.sub(other.pick(c.landscape));
    }
    return c.sub(own.pick(c.landscape));
}

// The two-thirds and three-fourths toggle between first and last.
snap_detail::Placement placeToggle(const Context& c, const Pair& own, const Pair& other) {
    if (c.repeatsAllowed() && own.has(c.lastSub())) return c.sub(other.pick(c.landscape));
    return c.sub(own.pick(c.landscape));
}

snap_detail::Placement placeCentreTwoThirds(const Context& c) {
    const Rect& a = c.area;
    if (c.landscape) {
        const double c3 = floorWhole(a.width() / 3);
        const Rect r{a.minX() + c3 * 0.5, a.minY(), a.width() / 3 * 2, a.height()};
        return {r, c.screen, c.in.action, S::centerVerticalThird};
    }
    const double r3 = floorWhole(a.height() / 3);
    const Rect r{a.minX(), a.minY() + r3 * 0.5, a.width(), a.height() / 3 * 2};
    return {r, c.screen, c.in.action, S::centerHorizontalThird};
}

snap_detail::Placement placeOuterFourth(const Context& c) {
    const bool ra = c.repeatsAllowed();
    const auto index = fourthIndex(c.lastSub());
    if (c.in.action == A::firstFourth) {
        if (ra && c.lastActionIs(A::lastFourth) && index == 0u) {
            return c.sub(kFourths[1].pick(c.landscape));
        }
        if (ra && c.lastActionIs(A::firstFourth) && index && *index < 3) {
            return c.sub(kFourths[*index + 1].pick(c.landscape));
        }
        return c.sub(kFourths[0].pick(c.landscape));
    }
    if (ra && c.lastActionIs(A::firstFourth) && index == 3u) {
        return c.sub(kFourths[2].pick(c.landscape));
    }
    if (ra && c.lastActionIs(A::lastFourth) && index && *index > 0) {
        return c.sub(kFourths[*index - 1].pick(c.landscape));
    }
    return c.sub(kFourths[3].pick(c.landscape));
}

// Second fourth → last three-fourths → centre half; third fourth → first three-fourths →
// centre half. The follow-up is named by the last sub-action alone, whatever the current
// orientation.
snap_detail::Placement placeInnerFourth(const Context& c) {
    const bool second = c.in.action == A::secondFourth;
    if (c.repeatsAllowed() && c.lastActionIs(c.in.action) && c.lastSub()) {
        const S::Value ls = *c.lastSub();
        if (second) {
            if (ls == S::centerLeftFourth) return c.sub(S::rightThreeFourths);
            if (ls == S::centerTopFourth) return c.sub(S::bottomThreeFourths);
            if (ls == S::rightThreeFourths) return c.sub(S::centerVerticalHalf, 0.5);
            if (ls == S::bottomThreeFourths) return c.sub(S::centerHorizontalHalf, 0.5);
        } else {
            if (ls == S::centerRightFourth) return c.sub(S::leftThreeFourths);
            if (ls == S::centerBottomFourth) return c.sub(S::topThreeFourths);
            if (ls == S::leftThreeFourths) return c.sub(S::centerVerticalHalf, 0.5);
            if (ls == S::topThreeFourths) return c.sub(S::centerHorizontalHalf, 0.5);
        }
    }
    return c.sub(kFourths[second ? 1 : 2].pick(c.landscape));
}

snap_detail::Placement placeCornerSixth(const Context& c) {
    const A::Value own = c.in.action;
    const auto ls = c.lastSub();
    const bool forward = own == A::topLeftSixth || own == A::bottomLeftSixth;
    A::Value position = own;
    if (c.repeatsAllowed() && ls && (c.lastActionIs(own) || sixth(own).has(ls))) {
        for (const auto& step : kSixthSteps) {
            if (*ls == step.last) {
                position = forward ? step.forward : step.backward;
                break;
            }
        }
    }
    return c.sub(sixth(position).pick(c.landscape));
}

snap_detail::Placement placeCentreSixth(const Context& c) {
    const auto ls = c.lastSub();
    if (c.repeatsAllowed() && ls) {
        for (const auto& step : kTwoSixthSteps) {
            if (step.action == c.in.action && *ls == step.last) {
                return c.sub(step.next.pick(c.landscape));
            }
        }
    }
    return c.sub(sixth(c.in.action).pick(c.landscape));
}

}  // namespace

double SnapCalculator::share(std::int64_t count) {
    std::int64_t m = count % 3;
    if (m < 0) m += 3;
    if (m == 1) return static_cast<double>(kTwoThirds);
    if (m == 2) return static_cast<double>(kOneThird);
    return 0.5;
}

Rect SnapCalculator::subActionRect(SubAction sub, const Rect& area, double share) {
    const Rect a = area.standardized();
    const double x = a.minX(), y = a.minY(), W = a.width(), H = a.height();
    const double right = x + W, top = y + H;
    // Each case rounds only the lengths it uses.
    const auto c3 = [&] { return floorWhole(W / 3); };
    const auto c23 = [&] { return floorWhole((W + W) / 3); };
    const auto r3 = [&] { return floorWhole(H / 3); };
    const auto r23 = [&] { return floorWhole((H + H) / 3); };
    const auto q = [&] { return floorWhole(W * 0.25); };
    const auto rq = [&] { return floorWhole(H * 0.25); };
    const auto t = [&] { return floorWhole(W * 3 * 0.25); };
    const auto rt = [&] { return floorWhole(H * 3 * 0.25); };
    const auto h2 = [&] { return floorWhole(H * 0.5); };
    const auto c2 = [&] { return floorWhole(W * 0.5); };
    switch (sub) {
        case S::leftThird:
            return {x, y, c3(), H};
        case S::centerVerticalThird:
            return {x + c3(), y, W / 3, H};
        case S::rightThird:
            return {right - c3(), y, c3(), H};
        case S::leftTwoThirds:
            return {x, y, c23(), H};
        case S::rightTwoThirds:
            return {right - c23(), y, c23(), H};
        case S::topThird:
            return {x, top - r3(), W, r3()};
        case S::centerHorizontalThird:
            return {x, y + r3(), W, H / 3};
        case S::bottomThird:
            return {x, y, W, r3()};
        case S::topTwoThirds:
            return {x, top - r23(), W, r23()};
        case S::bottomTwoThirds:
            return {x, y, W, r23()};
        case S::leftFourth:
            return {x, y, q(), H};
        case S::centerLeftFourth:
            return {x + q(), y, q(), H};
        case S::centerRightFourth:
            return {x + 2 * q(), y, q(), H};
        case S::rightFourth:
            return {right - q(), y, q(), H};
        case S::topFourth:
            return {x, top - rq(), W, rq()};
        case S::centerTopFourth:
            return {x, top - 2 * rq(), W, rq()};
        case S::centerBottomFourth:
            return {x, top - 3 * rq(), W, rq()};
        case S::bottomFourth:
            return {x, y, W, rq()};
        case S::rightThreeFourths:
            return {right - t(), y, t(), H};
        case S::bottomThreeFourths:
            return {x, y, W, rt()};
        case S::leftThreeFourths:
            return {x, y, t(), H};
        case S::topThreeFourths:
            return {x, top - rt(), W, rt()};
        case S::centerVerticalThreeFourths:
            return {x + q() * 0.5, y, W * 0.25 * 3, H};
        case S::centerHorizontalThreeFourths:
            return {x, y + rq() * 0.5, W, H * 0.25 * 3};
        case S::centerVerticalHalf: {
            const double w = roundHalfAwayFromZero(W * share);
            return {x + roundHalfAwayFromZero((W - w) * 0.5), y, w, H};
        }
        case S::centerHorizontalHalf: {
            const double h = roundHalfAwayFromZero(H * share);
            return {x, y + roundHalfAwayFromZero((H - h) * 0.5), W, h};
        }
        case S::topLeftSixthLandscape:
            return {x, top - h2(), c3(), h2()};
        case S::topCenterSixthLandscape:
            return {x + c3(), top - h2(), c3(), h2()};
        case S::topRightSixthLandscape:
            return {right - c3(), top - h2(), c3(), h2()};
        case S::bottomLeftSixthLandscape:
            return {x, y, c3(), h2()};
        case S::bottomCenterSixthLandscape:
            return {x + c3(), y, c3(), h2()};
        case S::bottomRightSixthLandscape:
            return {right - c3(), y, c3(), h2()};
        case S::topLeftSixthPortrait:
            return {x, top - r3(), c2(), r3()};
        case S::topRightSixthPortrait:
            return {x + c2(), top - r3(), c2(), r3()};
        case S::leftCenterSixthPortrait:
            return {x, y + r3(), c2(), r3()};
        case S::rightCenterSixthPortrait:
            return {x + c2(), y + r3(), c2(), r3()};
        case S::bottomLeftSixthPortrait:
            return {x, y, c2(), r3()};
        case S::bottomRightSixthPortrait:
            return {right - c2(), y, c2(), r3()};
        case S::topLeftTwoSixthsLandscape:
            return {x, top - h2(), c23(), h2()};
        case S::topRightTwoSixthsLandscape:
            return {right - c23(), top - h2(), c23(), h2()};
        case S::bottomLeftTwoSixthsLandscape:
            return {x, y, c23(), h2()};
        case S::bottomRightTwoSixthsLandscape:
            return {right - c23(), y, c23(), h2()};
        case S::topLeftTwoSixthsPortrait:
            return {x, top - r23(), c2(), r23()};
        case S::topRightTwoSixthsPortrait:
            return {right - c2(), top - r23(), c2(), r23()};
        case S::bottomLeftTwoSixthsPortrait:
            return {x, y, c2(), r23()};
        case S::bottomRightTwoSixthsPortrait:
            return {right - c2(), y, c2(), r23()};
    }
    return Rect::null();
}

namespace snap_detail {

Placement placeFraction(const Input& in, int screen, const Rect& area) {
    const Context c{in, screen, area, area.width() > area.height()};
    switch (in.action) {
        case A::leftHalf:
        case A::rightHalf:
            return placeHalf(c);
        case A::centerHalf:
        case A::topHalf:
        case A::bottomHalf:
        case A::topLeft:
        case A::topRight:
        case A::bottomLeft:
        case A::bottomRight:
            return placeHalfOrCorner(c);
        case A::firstThird:
        case A::lastThird:
            return placeThird(c);
        case A::centerThird:
            return c.sub(kCentreThird.pick(c.landscape));
        case A::firstTwoThirds:
            return placeToggle(c, kFirstTwoThirds, kLastTwoThirds);
        case A::centerTwoThirds:
            return placeCentreTwoThirds(c);
        case A::lastTwoThirds:
            return placeToggle(c, kLastTwoThirds, kFirstTwoThirds);
        case A::firstFourth:
        case A::lastFourth:
            return placeOuterFourth(c);
        case A::secondFourth:
        case A::thirdFourth:
            return placeInnerFourth(c);
        case A::firstThreeFourths:
            return placeToggle(c, kFirstThreeFourths, kLastThreeFourths);
        case A::centerThreeFourths:
            return c.sub(kCentreThreeFourths.pick(c.landscape));
        case A::lastThreeFourths:
            return placeToggle(c, kLastThreeFourths, kFirstThreeFourths);
        case A::topLeftSixth:
        case A::topRightSixth:
        case A::bottomLeftSixth:
        case A::bottomRightSixth:
            return placeCornerSixth(c);
        case A::topCenterSixth:
        case A::bottomCenterSixth:
            return placeCentreSixth(c);
        default:
            return c.plain(Rect::null());
    }
}

}  // namespace snap_detail
}  // namespace kesta
