#include "ui/settings/settings_topics.h"

#include <utility>

#include "kit/house/palette.h"

namespace kesta {
namespace {

using view::Color;

struct SectionRow {
    std::string_view raw, title, symbol;
    Color tile;
};
constexpr std::array<SectionRow, KestaSettingsSection::count> kSections{{
    {"general", "General", "gearshape.fill", Color::rgb255(142, 142, 147)},
    {"shortcuts", "Shortcuts", "keyboard", Color::rgb255(48, 166, 198)},
    {"snapAreas", "Snap Areas", "rectangle.dashed", Color::rgb255(10, 108, 240)},
    {"layouts", "Layouts", "rectangle.3.group", Color::rgb255(255, 149, 0)},
    {"apps", "Apps", "square.grid.2x2.fill", Color::rgb255(94, 92, 230)},
    {"look", "Look", "paintbrush.pointed.fill", Color::rgb255(255, 45, 85)},
    {"about", "About", "info", Color::rgb255(142, 142, 147)},
}};

struct TopicRow {
    std::string_view raw, title, symbol;
    Color color;  // unused for the app's own topic, which takes the accent
};
constexpr std::array<TopicRow, KestaGeneralTopic::count> kTopics{{
    {"kesta", "Orrinvel Kesta", "rectangle.split.2x2", Color::clear()},
    {"access", "Accessibility", "hand.raised.fill", Color::rgb255(47, 125, 225)},
    {"stageManager", "Stage Manager", "rectangle.3.offgrid", Color::rgb255(110, 86, 207)},
    {"macTiling", "macOS tiling", "rectangle.split.2x1.slash", Color::rgb255(168, 85, 247)},
    {"repeats", "Pressing again", "arrow.triangle.2.circlepath", Color::rgb255(18, 165, 148)},
    {"anywhere", "Move from anywhere", "arrow.up.and.down.and.arrow.left.and.right",
     Color::rgb255(79, 91, 213)},
    {"todo", "Todo mode", "checklist", Color::rgb255(224, 86, 122)},
    {"startup", "Open at login", "power", Color::rgb255(48, 164, 108)},
    {"menuBar", "Menu bar icon", "menubar.rectangle", Color::rgb255(100, 109, 122)},
    {"welcome", "Welcome", "hand.wave", Color::rgb255(14, 165, 233)},
}};

constexpr std::array<std::string_view, KestaLookTopic::count> kLook{"moves", "preview", "gaps"};
constexpr std::array<std::string_view, KestaAboutTopic::count> kAbout{"app", "updates", "privacy",
                                                                      "software", "family"};

// allCases of a value class whose cases are 0…N-1.
template <class T, std::size_t... I>
std::array<T, sizeof...(I)> makeCases(std::index_sequence<I...>) {
    return {T(typename T::Value(I))...};
}
template <class T, std::size_t N>
std::array<T, N> makeCases() {
    return makeCases<T>(std::make_index_sequence<N>());
}

template <class T, std::size_t N>
std::optional<T> parseRaw(std::string_view raw, const std::array<T, N>& cases) {
    for (T c : cases)
        if (c.rawValue() == raw) return c;
    return std::nullopt;
}

}  // namespace

const std::array<KestaSettingsSection, KestaSettingsSection::count>&
KestaSettingsSection::allCases() {
    static const auto cases = makeCases<KestaSettingsSection, count>();
    return cases;
}
std::optional<KestaSettingsSection> KestaSettingsSection::parse(std::string_view raw) {
    return parseRaw(raw, allCases());
}
std::string_view KestaSettingsSection::rawValue() const {
    return kSections[value_].raw;
}
std::string_view KestaSettingsSection::title() const {
    return kSections[value_].title;
}
std::string_view KestaSettingsSection::symbol() const {
    return kSections[value_].symbol;
}
view::Color KestaSettingsSection::tileColor() const {
    return kSections[value_].tile;
}

const std::array<KestaGeneralTopic, KestaGeneralTopic::count>& KestaGeneralTopic::allCases() {
    static const auto cases = makeCases<KestaGeneralTopic, count>();
    return cases;
}
std::optional<KestaGeneralTopic> KestaGeneralTopic::parse(std::string_view raw) {
    return parseRaw(raw, allCases());
}
std::string_view KestaGeneralTopic::rawValue() const {
    return kTopics[value_].raw;
}
std::string_view KestaGeneralTopic::title() const {
    return kTopics[value_].title;
}
std::string_view KestaGeneralTopic::symbol() const {
    return kTopics[value_].symbol;
}
view::ColorValue KestaGeneralTopic::color() const {
    if (value_ == kesta) return house::House::accent();
    return kTopics[value_].color;
}

const std::array<KestaLookTopic, KestaLookTopic::count>& KestaLookTopic::allCases() {
    static const auto cases = makeCases<KestaLookTopic, count>();
    return cases;
}
std::optional<KestaLookTopic> KestaLookTopic::parse(std::string_view raw) {
    return parseRaw(raw, allCases());
}
std::string_view KestaLookTopic::rawValue() const {
    return kLook[value_];
}

const std::array<KestaAboutTopic, KestaAboutTopic::count>& KestaAboutTopic::allCases() {
    static const auto cases = makeCases<KestaAboutTopic, count>();
    return cases;
}
std::optional<KestaAboutTopic> KestaAboutTopic::parse(std::string_view raw) {
    return parseRaw(raw, allCases());
}
std::string_view KestaAboutTopic::rawValue() const {
    return kAbout[value_];
}

std::optional<ScreenOrientation> KestaSnapTopic::orientation() const {
    if (!area_) return std::nullopt;
    return area_->orientation;
}
std::optional<SnapDirectional> KestaSnapTopic::directional() const {
    if (!area_) return std::nullopt;
    return area_->directional;
}
std::string KestaSnapTopic::key() const {
    if (!area_) return "snapping";
    return std::string(area_->orientation.rawValue()) + "-" +
           std::string(area_->directional.rawValue());
}
bool operator==(const KestaSnapTopic& a, const KestaSnapTopic& b) {
    if (a.isSnapping() || b.isSnapping()) return a.isSnapping() == b.isSnapping();
    return a.area_->orientation == b.area_->orientation &&
           a.area_->directional == b.area_->directional;
}

std::ostream& operator<<(std::ostream& os, KestaSettingsSection section) {
    return os << section.rawValue();
}
std::ostream& operator<<(std::ostream& os, KestaGeneralTopic topic) {
    return os << topic.rawValue();
}
std::ostream& operator<<(std::ostream& os, KestaLookTopic topic) {
    return os << topic.rawValue();
}
std::ostream& operator<<(std::ostream& os, KestaAboutTopic topic) {
    return os << topic.rawValue();
}
std::ostream& operator<<(std::ostream& os, const KestaSnapTopic& topic) {
    return os << topic.key();
}

namespace {
const Color& topicColor(KestaGeneralTopic topic) {
    return kTopics[topic].color;
}
}  // namespace

const view::Color& snapAreasTint() {
    return topicColor(KestaGeneralTopic::access);
}
const view::Color& shortcutsTint() {
    return topicColor(KestaGeneralTopic::repeats);
}
const view::Color& lookTint() {
    return topicColor(KestaGeneralTopic::todo);
}
const view::Color& previewTint() {
    return topicColor(KestaGeneralTopic::macTiling);
}
const view::Color& gapsTint() {
    return topicColor(KestaGeneralTopic::menuBar);
}
const view::Color& takenAmber() {
    static constexpr Color amber = Color::rgb255(245, 159, 10);
    return amber;
}

}  // namespace kesta
