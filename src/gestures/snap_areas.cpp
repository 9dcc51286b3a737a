#include "gestures/snap_areas.h"

#include <cmath>
#include <initializer_list>

#include "geometry/hashing.h"

namespace kesta {

using platform::Point;
using platform::Rect;

namespace {

using D = SnapDirectional;
using O = ScreenOrientation;
using A = WindowAction;
using C = CompoundSnapArea;

struct DirectionalRow {
    std::string_view raw;
    std::string_view title;
    bool corner;
};

constexpr std::array<DirectionalRow, D::count> kDirectionals = {{
    {"topLeft", "Top left corner", true},
    {"top", "Top edge", false},
    {"topRight", "Top right corner", true},
    {"left", "Left edge", false},
    {"right", "Right edge", false},
    {"bottomLeft", "Bottom left corner", true},
    {"bottom", "Bottom edge", false},
    {"bottomRight", "Bottom right corner", true},
}};

constexpr std::array<std::string_view, 2> kOrientationRaw = {"landscape", "portrait"};
constexpr std::array<std::string_view, 2> kOrientationTitle = {"Landscape", "Portrait"};

// The compound areas' tables, in case order.
constexpr D kLeft[] = {D::left};
constexpr D kRight[] = {D::right};
constexpr D kTop[] = {D::top};
constexpr D kBottom[] = {D::bottom};
constexpr D kTopBottom[] = {D::top, D::bottom};
constexpr D kLeftRight[] = {D::left, D::right};
constexpr O kBoth[] = {O::portrait, O::landscape};
constexpr O kLandscape[] = {O::landscape};
constexpr O kPortrait[] = {O::portrait};
constexpr A kLeftTopBottomHalf[] = {A::leftHalf, A::topHalf, A::bottomHalf};
constexpr A kRightTopBottomHalf[] = {A::rightHalf, A::topHalf, A::bottomHalf};
constexpr A kThirds[] = {A::firstThird, A::centerThird, A::lastThird, A::firstTwoThirds,
                         A::lastTwoThirds};
constexpr A kPortraitThirdsSide[] = {A::firstThird, A::centerThird, A::lastThird, A::topHalf,
                                     A::bottomHalf};
constexpr A kHalves[] = {A::leftHalf, A::rightHalf};
constexpr A kTopSixths[] = {A::maximize, A::topLeftSixth, A::topCenterSixth, A::topRightSixth};
constexpr A kBottomSixths[] = {A::firstThird,      A::centerThird,       A::lastThird,
                               A::bottomLeftSixth, A::bottomCenterSixth, A::bottomRightSixth};
constexpr A kFourths[] = {A::firstFourth,       A::secondFourth,     A::thirdFourth, A::lastFourth,
                          A::firstThreeFourths, A::lastThreeFourths, A::centerHalf};
constexpr A kPortraitTopBottomHalves[] = {A::topHalf, A::bottomHalf};

struct CompoundRow {
    std::string_view raw;
    std::string_view title;
    std::string_view detail;
    std::span<const D> directionals;
    std::span<const O> orientations;
    std::span<const A> actions;
};

const std::array<CompoundRow, C::count> kCompounds = {{
    {"leftTopBottomHalf", "Halves near corners", "Left half, top or bottom half near the corners",
     kLeft, kBoth, kLeftTopBottomHalf},
    {"rightTopBottomHalf", "Halves near corners", "Right half, top or bottom half near the corners",
     kRight, kBoth, kRightTopBottomHalf},
    {"thirds", "Thirds", "Thirds, two-thirds toward the middle", kTopBottom, kLandscape, kThirds},
    {"portraitThirdsSide", "Thirds and halves", "Thirds, top or bottom half near the corners",
     kLeftRight, kPortrait, kPortraitThirdsSide},
    {"halves", "Left or right half", "Left or right half", kTopBottom, kBoth, kHalves},
    {"topSixths", "Top sixths", "Top sixths from the corners, else maximise", kTop, kLandscape,
     kTopSixths},
    {"bottomSixths", "Bottom sixths", "Bottom sixths from the corners, else thirds", kBottom,
     kLandscape, kBottomSixths},
    {"fourths", "Fourths", "Fourths", kTopBottom, kLandscape, kFourths},
    {"portraitTopBottomHalves", "Top or bottom half", "Top or bottom half", kLeftRight, kPortrait,
     kPortraitTopBottomHalves},
}};

constexpr std::string_view kActionPrefix = "action:";
constexpr std::string_view kCompoundPrefix = "compound:";
constexpr std::string_view kNone = "none";

// The actions that do not place a window at a fixed spot: never offered at an edge.
bool offeredAtEdges(A a) {
    switch (a) {
        case A::larger:
        case A::smaller:
        case A::restore:
        case A::moveLeft:
        case A::moveRight:
        case A::moveUp:
        case A::moveDown:
        case A::nextDisplay:
        case A::previousDisplay:
            return false;
        default:
            return true;
    }
}

bool isOneOf(std::optional<A> p, std::initializer_list<A::Value> among) {
    if (!p) return false;
    for (A::Value a : among) {
        if (*p == a) return true;
    }
    return false;
}

// Near the top or bottom end of a side edge.
std::optional<A> endBand(const SnapMargins& m, Point pt, const Rect& f) {
    if (pt.y <= f.minY() + m.bottom + m.shortEdge) return A::bottomHalf;
    if (pt.y >= f.maxY() - m.top - m.shortEdge) return A::topHalf;
    return std::nullopt;
}

// Sliding from an outer third toward the middle widens to two-thirds on that side.
A middleRule(std::optional<A> p) {
    if (isOneOf(p, {A::firstThird, A::firstTwoThirds})) return A::firstTwoThirds;
    if (isOneOf(p, {A::lastThird, A::lastTwoThirds})) return A::lastTwoThirds;
    return A::centerThird;
}

A thirds(std::optional<A> p, Point pt, const Rect& f) {
    const double t = std::floor(f.width() / 3);
    if (pt.x <= f.minX() + t) return A::firstThird;
    if (pt.x >= f.minX() + t && pt.x <= f.maxX() - t) return middleRule(p);
    return A::lastThird;
}

std::optional<A> portraitThirdsSide(std::optional<A> p, const SnapMargins& m, Point pt,
                                    const Rect& f) {
    if (auto end = endBand(m, pt, f)) return end;
    const double t = std::floor(f.height() / 3);
    if (pt.y >= f.minY() && pt.y <= f.minY() + t) return A::lastThird;
    if (pt.y >= f.minY() + t && pt.y <= f.maxY() - t) return middleRule(p);
    if (pt.y >= f.minY() + t && pt.y <= f.maxY()) return A::firstThird;
    return std::nullopt;
}

std::optional<A> portraitTopBottomHalves(const SnapMargins& m, Point pt, const Rect& f) {
    if (auto end = endBand(m, pt, f)) return end;
    const double h = std::floor(f.height() * 0.5);
    if (pt.y >= f.minY() && pt.y <= f.minY() + h) return A::bottomHalf;
    if (pt.y > f.minY() + h && pt.y <= f.maxY()) return A::topHalf;
    return std::nullopt;
}

A topSixths(std::optional<A> p, Point pt, const Rect& f) {
    if (!p) return A::maximize;
    const double t = std::floor(f.width() / 3);
    if (pt.x <= f.minX() + t && isOneOf(p, {A::topLeft, A::topLeftSixth, A::topCenterSixth})) {
        return A::topLeftSixth;
    }
    if (pt.x >= f.maxX() - t && isOneOf(p, {A::topRight, A::topRightSixth, A::topCenterSixth})) {
        return A::topRightSixth;
    }
    if (isOneOf(p, {A::topLeftSixth, A::topRightSixth, A::topCenterSixth})) {
        return A::topCenterSixth;
    }
    return A::maximize;
}

A bottomSixths(std::optional<A> p, Point pt, const Rect& f) {
    if (!p) return thirds(std::nullopt, pt, f);
    const double t = std::floor(f.width() / 3);
    if (pt.x <= f.minX() + t &&
        isOneOf(p, {A::bottomLeft, A::bottomLeftSixth, A::bottomCenterSixth})) {
        return A::bottomLeftSixth;
    }
    if (pt.x >= f.minX() + t && pt.x <= f.maxX() - t &&
        isOneOf(p, {A::bottomRightSixth, A::bottomLeftSixth, A::bottomCenterSixth})) {
        return A::bottomCenterSixth;
    }
    if (pt.x >= f.maxX() - t &&
        isOneOf(p, {A::bottomRight, A::bottomRightSixth, A::bottomCenterSixth})) {
        return A::bottomRightSixth;
    }
    return thirds(p, pt, f);
}

std::optional<A> fourths(std::optional<A> p, Point pt, const Rect& f) {
    const double q = std::floor(f.width() * 0.25);
    if (pt.x <= f.minX() + q) return A::firstFourth;
    // The two middle bands overlap around the centre line; there the second one wins.
    if (pt.x >= f.minX() + q && pt.x <= f.maxX() - 2 * q) {
        if (isOneOf(p, {A::centerHalf, A::thirdFourth, A::lastThreeFourths})) {
            return A::centerHalf;
        }
        if (isOneOf(p, {A::firstFourth, A::firstThreeFourths})) return A::firstThreeFourths;
        return A::secondFourth;
    }
    if (pt.x >= f.minX() + 2 * q && pt.x <= f.maxX() - q) {
        if (isOneOf(p, {A::centerHalf, A::secondFourth, A::firstThreeFourths})) {
            return A::centerHalf;
        }
        if (isOneOf(p, {A::lastFourth, A::lastThreeFourths})) return A::lastThreeFourths;
        return A::thirdFourth;
    }
    if (pt.x >= f.minX() + 2 * q) return A::lastFourth;
    return std::nullopt;
}

SnapAreaLayout makeLayout(std::initializer_list<std::pair<D, SnapAreaChoice>> entries) {
    SnapAreaLayout layout;
    for (const auto& [d, choice] : entries) layout.setChoice(choice, d);
    return layout;
}

}  // namespace

// SnapDirectional

const std::array<D, D::count>& SnapDirectional::allCases() {
    static constexpr std::array<D, D::count> cases = {topLeft, top,        topRight, left,
                                                      right,   bottomLeft, bottom,   bottomRight};
    return cases;
}

std::optional<D> SnapDirectional::parse(std::string_view raw) {
    for (D d : allCases()) {
        if (d.rawValue() == raw) return d;
    }
    return std::nullopt;
}

std::string_view SnapDirectional::rawValue() const {
    return kDirectionals[value_].raw;
}
std::string_view SnapDirectional::title() const {
    return kDirectionals[value_].title;
}
bool SnapDirectional::isCorner() const {
    return kDirectionals[value_].corner;
}

// ScreenOrientation

const std::array<O, 2>& ScreenOrientation::allCases() {
    static constexpr std::array<O, 2> cases = {landscape, portrait};
    return cases;
}

std::optional<O> ScreenOrientation::parse(std::string_view raw) {
    for (O o : allCases()) {
        if (o.rawValue() == raw) return o;
    }
    return std::nullopt;
}

O ScreenOrientation::of(const Rect& frame) {
    return frame.width() > frame.height() ? landscape : portrait;
}

std::string_view ScreenOrientation::rawValue() const {
    return kOrientationRaw[value_];
}
std::string_view ScreenOrientation::title() const {
    return kOrientationTitle[value_];
}

// CompoundSnapArea

const std::array<C, C::count>& CompoundSnapArea::allCases() {
    static constexpr std::array<C, C::count> cases = {
        leftTopBottomHalf, rightTopBottomHalf, thirds,  portraitThirdsSide,     halves,
        topSixths,         bottomSixths,       fourths, portraitTopBottomHalves};
    return cases;
}

std::optional<C> CompoundSnapArea::parse(std::string_view raw) {
    for (C c : allCases()) {
        if (c.rawValue() == raw) return c;
    }
    return std::nullopt;
}

std::string_view CompoundSnapArea::rawValue() const {
    return kCompounds[value_].raw;
}
std::string_view CompoundSnapArea::title() const {
    return kCompounds[value_].title;
}
std::string_view CompoundSnapArea::detail() const {
    return kCompounds[value_].detail;
}
std::span<const D> CompoundSnapArea::directionals() const {
    return kCompounds[value_].directionals;
}
std::span<const O> CompoundSnapArea::orientations() const {
    return kCompounds[value_].orientations;
}
std::span<const A> CompoundSnapArea::actions() const {
    return kCompounds[value_].actions;
}

std::vector<SnapAreaChoice> CompoundSnapArea::available(D directional, O orientation) {
    std::vector<SnapAreaChoice> choices{SnapAreaChoice::none()};
    for (C c : allCases()) {
        bool atEdge = false, forOrientation = false;
        for (D d : c.directionals()) atEdge = atEdge || d == directional;
        for (O o : c.orientations()) forOrientation = forOrientation || o == orientation;
        if (atEdge && forOrientation) choices.push_back(SnapAreaChoice::compound(c));
    }
    for (A a : A::allCases()) {
        if (offeredAtEdges(a)) choices.push_back(SnapAreaChoice::action(a));
    }
    return choices;
}

// SnapAreaChoice

std::optional<A> SnapAreaChoice::windowAction() const {
    if (kind_ != Kind::action) return std::nullopt;
    return action_;
}

std::optional<C> SnapAreaChoice::compoundArea() const {
    if (kind_ != Kind::compound) return std::nullopt;
    return compound_;
}

std::string_view SnapAreaChoice::title() const {
    switch (kind_) {
        case Kind::action:
            return action_.title();
        case Kind::compound:
            return compound_.title();
        case Kind::none:
            break;
    }
    return "Nothing";
}

std::string SnapAreaChoice::storageText() const {
    switch (kind_) {
        case Kind::action:
            return std::string(kActionPrefix) + std::string(action_.rawValue());
        case Kind::compound:
            return std::string(kCompoundPrefix) + std::string(compound_.rawValue());
        case Kind::none:
            break;
    }
    return std::string(kNone);
}

std::optional<SnapAreaChoice> SnapAreaChoice::fromStorageText(std::string_view text) {
    if (text == kNone) return none();
    if (text.starts_with(kActionPrefix)) {
        if (auto a = A::parse(text.substr(kActionPrefix.size()))) return action(*a);
        return std::nullopt;
    }
    if (text.starts_with(kCompoundPrefix)) {
        if (auto c = C::parse(text.substr(kCompoundPrefix.size()))) return compound(*c);
    }
    return std::nullopt;
}

platform::Expected<SnapAreaChoice, std::string> SnapAreaChoice::fromJson(
    const nlohmann::ordered_json& j) {
    if (!j.is_string()) return platform::unexpected(std::string("Expected a snap area text"));
    const auto& text = j.get_ref<const std::string&>();
    if (auto choice = fromStorageText(text)) return *choice;
    return platform::unexpected("Unknown snap area " + text);
}

bool operator==(const SnapAreaChoice& a, const SnapAreaChoice& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case SnapAreaChoice::Kind::action:
            return a.action_ == b.action_;
        case SnapAreaChoice::Kind::compound:
            return a.compound_ == b.compound_;
        case SnapAreaChoice::Kind::none:
            break;
    }
    return true;
}

// SnapAreaLayout

const SnapAreaLayout& SnapAreaLayout::defaultLandscape() {
    using S = SnapAreaChoice;
    static const SnapAreaLayout layout = makeLayout({
        {D::topLeft, S::action(A::topLeft)},
        {D::top, S::action(A::maximize)},
        {D::topRight, S::action(A::topRight)},
        {D::left, S::compound(C::leftTopBottomHalf)},
        {D::right, S::compound(C::rightTopBottomHalf)},
        {D::bottomLeft, S::action(A::bottomLeft)},
        {D::bottom, S::compound(C::thirds)},
        {D::bottomRight, S::action(A::bottomRight)},
    });
    return layout;
}

const SnapAreaLayout& SnapAreaLayout::defaultPortrait() {
    using S = SnapAreaChoice;
    static const SnapAreaLayout layout = makeLayout({
        {D::topLeft, S::action(A::topLeft)},
        {D::top, S::action(A::maximize)},
        {D::topRight, S::action(A::topRight)},
        {D::left, S::compound(C::portraitThirdsSide)},
        {D::right, S::compound(C::portraitThirdsSide)},
        {D::bottomLeft, S::action(A::bottomLeft)},
        {D::bottom, S::compound(C::halves)},
        {D::bottomRight, S::action(A::bottomRight)},
    });
    return layout;
}

const SnapAreaLayout& SnapAreaLayout::defaultFor(O orientation) {
    return orientation == O::landscape ? defaultLandscape() : defaultPortrait();
}

SnapAreaChoice SnapAreaLayout::choice(D directional) const {
    auto it = areas.find(directional);
    return it == areas.end() ? SnapAreaChoice::none() : it->second;
}

void SnapAreaLayout::setChoice(SnapAreaChoice choice, D directional) {
    areas.insert_or_assign(directional, choice);
}

nlohmann::ordered_json SnapAreaLayout::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [d, choice] : areas) j[std::string(d.rawValue())] = choice.storageText();
    return j;
}

std::string SnapAreaLayout::toJsonText() const {
    return toJson().dump();
}

SnapAreaLayout::Decoded SnapAreaLayout::decode(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return {std::nullopt, {"not a JSON object"}};
    SnapAreaLayout layout;
    std::vector<std::string> dropped;
    for (const auto& [key, value] : j.items()) {
        if (!value.is_string()) return {std::nullopt, {"\"" + key + "\" is no string"}};
        const std::string& text = value.get_ref<const std::string&>();
        auto d = D::parse(key);
        auto choice = SnapAreaChoice::fromStorageText(text);
        if (!d) {
            dropped.push_back("\"" + key + "\" is no edge");
        } else if (!choice) {
            dropped.push_back("\"" + key + "\": \"" + text + "\" is no choice");
        } else {
            layout.setChoice(*choice, *d);
        }
    }
    return {std::move(layout), std::move(dropped)};
}

std::optional<SnapAreaLayout> SnapAreaLayout::fromJson(const nlohmann::ordered_json& j) {
    return decode(j).layout;
}

std::optional<SnapAreaLayout> SnapAreaLayout::fromJsonText(std::string_view text) {
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return fromJson(j);
}

// SnapMargins

nlohmann::ordered_json SnapMargins::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["top"] = platform::jsonNumber(top);
    j["bottom"] = platform::jsonNumber(bottom);
    j["left"] = platform::jsonNumber(left);
    j["right"] = platform::jsonNumber(right);
    j["corner"] = platform::jsonNumber(corner);
    j["shortEdge"] = platform::jsonNumber(shortEdge);
    return j;
}

std::optional<SnapMargins> SnapMargins::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    SnapMargins m;
    const std::pair<const char*, double*> fields[] = {
        {"top", &m.top},     {"bottom", &m.bottom}, {"left", &m.left},
        {"right", &m.right}, {"corner", &m.corner}, {"shortEdge", &m.shortEdge}};
    for (const auto& [key, field] : fields) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number()) return std::nullopt;
        *field = it->get<double>();
    }
    return m;
}

// SnapAreas

std::optional<D> SnapAreas::directional(Point pt, const Rect& frame, const SnapMargins& m) {
    if (frame.isNull()) return std::nullopt;
    const Rect f = frame.standardized();
    if (pt.x < f.minX() || pt.x > f.maxX() || pt.y < f.minY() || pt.y > f.maxY()) {
        return std::nullopt;
    }
    // Corner tests are inclusive, edge tests strict.
    const bool inTopCornerRow = pt.y >= f.maxY() - m.top - m.corner;
    const bool inBottomCornerRow = pt.y <= f.minY() + m.bottom + m.corner;
    if (pt.x < f.minX() + m.left + m.corner) {
        if (inTopCornerRow) return D::topLeft;
        if (inBottomCornerRow) return D::bottomLeft;
        if (pt.x < f.minX() + m.left) return D::left;
    }
    if (pt.x > f.maxX() - m.right - m.corner) {
        if (inTopCornerRow) return D::topRight;
        if (inBottomCornerRow) return D::bottomRight;
        if (pt.x > f.maxX() - m.right) return D::right;
    }
    if (pt.y > f.maxY() - m.top) return D::top;
    if (pt.y < f.minY() + m.bottom) return D::bottom;
    return std::nullopt;
}

std::optional<A> SnapAreas::resolve(C area, const SnapMargins& m, std::optional<A> previous,
                                    Point pt, const Rect& frame) {
    const Rect f = frame.standardized();
    switch (area) {
        case C::halves:
            return pt.x >= f.maxX() - 0.5 * f.width() ? A::rightHalf : A::leftHalf;
        case C::leftTopBottomHalf:
            return endBand(m, pt, f).value_or(A::leftHalf);
        case C::rightTopBottomHalf:
            return endBand(m, pt, f).value_or(A::rightHalf);
        case C::thirds:
            return thirds(previous, pt, f);
        case C::portraitThirdsSide:
            return portraitThirdsSide(previous, m, pt, f);
        case C::portraitTopBottomHalves:
            return portraitTopBottomHalves(m, pt, f);
        case C::topSixths:
            return topSixths(previous, pt, f);
        case C::bottomSixths:
            return bottomSixths(previous, pt, f);
        case C::fourths:
            return fourths(previous, pt, f);
    }
    return std::nullopt;
}

std::optional<SnapArea> SnapAreas::area(Point pointer, std::span<const SnapScreen> screens,
                                        const SnapAreaLayout& landscape,
                                        const SnapAreaLayout& portrait,
                                        const std::optional<SnapArea>& previous,
                                        const SnapMargins& margins) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect& frame = screens[i].frame;
        auto d = directional(pointer, frame, margins);
        if (!d) continue;
        const SnapAreaLayout& layout =
            ScreenOrientation::of(frame) == O::landscape ? landscape : portrait;
        const SnapAreaChoice choice = layout.choice(*d);
        const int index = static_cast<int>(i);
        if (auto a = choice.windowAction()) return SnapArea{index, *d, *a};
        if (auto c = choice.compoundArea()) {
            std::optional<A> last;
            if (previous) last = previous->action;
            auto resolved = resolve(*c, margins, last, pointer, frame);
            // A compound area that yields nothing ends the search.
            if (!resolved) return std::nullopt;
            return SnapArea{index, *d, *resolved};
        }
    }
    return std::nullopt;
}

// Printers

std::ostream& operator<<(std::ostream& os, D d) {
    return os << d.rawValue();
}
std::ostream& operator<<(std::ostream& os, O o) {
    return os << o.rawValue();
}
std::ostream& operator<<(std::ostream& os, C c) {
    return os << c.rawValue();
}
std::ostream& operator<<(std::ostream& os, const SnapAreaChoice& c) {
    return os << c.storageText();
}

std::ostream& operator<<(std::ostream& os, const SnapAreaLayout& l) {
    return os << "SnapAreaLayout" << l.toJsonText();
}

std::ostream& operator<<(std::ostream& os, const SnapMargins& m) {
    return os << "SnapMargins" << m.toJson().dump();
}

std::ostream& operator<<(std::ostream& os, const SnapArea& a) {
    return os << "SnapArea(screen " << a.screenIndex << ", " << a.directional << ", " << a.action
              << ")";
}

}  // namespace kesta

std::size_t std::hash<kesta::SnapAreaChoice>::operator()(const kesta::SnapAreaChoice& c) const {
    return std::hash<std::string>{}(c.storageText());
}

std::size_t std::hash<kesta::SnapAreaLayout>::operator()(const kesta::SnapAreaLayout& l) const {
    // A sum of per-entry hashes does not depend on the order of the entries.
    std::size_t sum = 0;
    for (const auto& [d, choice] : l.areas) {
        std::size_t entry = 0;
        kesta::hashField(entry, d);
        kesta::hashField(entry, choice);
        sum += entry;
    }
    return sum;
}

std::size_t std::hash<kesta::SnapMargins>::operator()(const kesta::SnapMargins& m) const {
    std::size_t seed = 0;
    for (double v : {m.top, m.bottom, m.left, m.right, m.corner, m.shortEdge}) {
        kesta::hashField(seed, v + 0.0);
    }
    return seed;
}

std::size_t std::hash<kesta::SnapArea>::operator()(const kesta::SnapArea& a) const {
    std::size_t seed = 0;
    kesta::hashField(seed, a.screenIndex);
    kesta::hashField(seed, a.directional);
    kesta::hashField(seed, a.action);
    return seed;
}
