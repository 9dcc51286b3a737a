#pragma once
// What the settings window navigates between: its seven sections and the items of the
// sections that have fixed ones (General, Look, About, Snap Areas). Plain values; the raw
// value of each case is its text form and its identity.

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "gestures/snap_areas.h"
#include "view/render/color.h"

namespace kesta {

// A sidebar section, in sidebar order.
class KestaSettingsSection {
  public:
    enum Value { general, shortcuts, snapAreas, layouts, apps, look, about };
    static constexpr std::size_t count = 7;

    constexpr KestaSettingsSection(Value v) : value_(v) {}  // NOLINT: implicit on purpose
    constexpr operator Value() const { return value_; }     // NOLINT

    static const std::array<KestaSettingsSection, count>& allCases();
    // Exactly the raw values, case-sensitive.
    static std::optional<KestaSettingsSection> parse(std::string_view raw);
    std::string_view rawValue() const;
    std::string_view title() const;
    // A name of the system symbol set.
    std::string_view symbol() const;
    // Opaque, the same in both appearances.
    view::Color tileColor() const;

  private:
    Value value_;
};

// An item of the General section, in the order of the General list.
class KestaGeneralTopic {
  public:
    enum Value {
        kesta,
        access,
        stageManager,
        macTiling,
        repeats,
        anywhere,
        todo,
        startup,
        menuBar,
        welcome
    };
    static constexpr std::size_t count = 10;

    constexpr KestaGeneralTopic(Value v) : value_(v) {}  // NOLINT: implicit on purpose
    constexpr operator Value() const { return value_; }  // NOLINT

    static const std::array<KestaGeneralTopic, count>& allCases();
    static std::optional<KestaGeneralTopic> parse(std::string_view raw);
    std::string_view rawValue() const;
    std::string_view title() const;
    std::string_view symbol() const;
    // The app's own topic takes the House accent; the others are opaque and fixed.
    view::ColorValue color() const;

  private:
    Value value_;
};

class KestaLookTopic {
  public:
    enum Value { moves, preview, gaps };
    static constexpr std::size_t count = 3;

    constexpr KestaLookTopic(Value v) : value_(v) {}     // NOLINT: implicit on purpose
    constexpr operator Value() const { return value_; }  // NOLINT

    static const std::array<KestaLookTopic, count>& allCases();
    static std::optional<KestaLookTopic> parse(std::string_view raw);
    std::string_view rawValue() const;

  private:
    Value value_;
};

class KestaAboutTopic {
  public:
    enum Value { app, updates, privacy, software, family };
    static constexpr std::size_t count = 5;

    constexpr KestaAboutTopic(Value v) : value_(v) {}    // NOLINT: implicit on purpose
    constexpr operator Value() const { return value_; }  // NOLINT

    static const std::array<KestaAboutTopic, count>& allCases();
    static std::optional<KestaAboutTopic> parse(std::string_view raw);
    std::string_view rawValue() const;

  private:
    Value value_;
};

// The item of the Snap Areas section: one area of one screen orientation, or the page
// about snapping itself.
class KestaSnapTopic {
  public:
    static KestaSnapTopic snapping() { return KestaSnapTopic(); }
    static KestaSnapTopic area(ScreenOrientation orientation, SnapDirectional directional) {
        return KestaSnapTopic(Area{orientation, directional});
    }

    bool isSnapping() const { return !area_.has_value(); }
    std::optional<ScreenOrientation> orientation() const;
    std::optional<SnapDirectional> directional() const;
    // "snapping", or the orientation, a hyphen and the directional ("portrait-bottomLeft").
    std::string key() const;

    friend bool operator==(const KestaSnapTopic& a, const KestaSnapTopic& b);

  private:
    struct Area {
        ScreenOrientation orientation;
        SnapDirectional directional;
    };
    KestaSnapTopic() = default;
    explicit KestaSnapTopic(Area area) : area_(area) {}
    std::optional<Area> area_;
};

std::ostream& operator<<(std::ostream& os, KestaSettingsSection section);
std::ostream& operator<<(std::ostream& os, KestaGeneralTopic topic);
std::ostream& operator<<(std::ostream& os, KestaLookTopic topic);
std::ostream& operator<<(std::ostream& os, KestaAboutTopic topic);
std::ostream& operator<<(std::ostream& os, const KestaSnapTopic& topic);

// The tints the feature pages name; each is the colour of the General topic it equals.
const view::Color& snapAreasTint();  // the Accessibility topic's colour
const view::Color& shortcutsTint();  // Pressing again
const view::Color& lookTint();       // Todo mode
const view::Color& previewTint();    // macOS tiling
const view::Color& gapsTint();       // Menu bar icon
// A colour of the same family that marks a taken shortcut.
const view::Color& takenAmber();

}  // namespace kesta
