#pragma once
// The rows and small pieces of the House settings pages: group headings and
// notes, the raised group that holds rows, setting rows with a symbol tile and a
// control (switch rows among them), and the selectable rows of a column page
// with their icon wells. They write only through the bindings and callbacks they
// are given; a column row keeps its hover flag. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "view/binding.h"
#include "view/view.h"

namespace house {

// The small heading above a group, with an optional note at its trailing end;
// it stands `top` points below the group above it and 7 above the one below,
// whatever spacing the enclosing stack puts between groups (moduleStackSpacing).
struct ModuleLabel {
    std::string title;
    std::optional<std::string> note;
    double top = 0;
    view::View body() const;
    operator view::View() const { return body(); }  // NOLINT: a view value
};

// The raised, rounded group that holds rows.
view::View RowModule(std::vector<view::View> content);

// The square or round well at the leading end of a column row.
struct RowWell {
    bool selected = false;
    double size = 32;
    bool round = false;
    view::View content;
    view::View body() const;
    operator view::View() const { return body(); }  // NOLINT: a view value
};

// A system symbol drawn in a well: its tint, else the accent when selected and
// the ink when not.
struct WellSymbol {
    std::string symbol;
    std::optional<view::ColorValue> tint;
    bool selected = false;
    double size = 15;
    view::View body() const;
    operator view::View() const { return body(); }  // NOLINT: a view value
};

// One selectable row of a column page: a click runs `choose`; the chosen row is
// filled with the accent, a hovered one with the wash.
struct ColumnRow {
    std::string title;
    std::optional<std::string> subtitle;
    bool selected = false;
    double height = 44;
    double titleSize = 13.5;
    double inset = 6;  // before the well
    double gap = 12;   // between the well and the text
    std::function<void()> choose;
    view::View well;
    view::View body() const;
    operator view::View() const { return body(); }  // NOLINT: a view value
};

// An explanatory note with an information symbol, between groups; it wraps onto
// as many lines as it needs.
view::View ColumnNote(std::string text);

// One setting on its own raised module: an optional round symbol tile (lit while
// `symbolOn`, in the settingTint or the accent), a title with an optional
// subtitle, and the control at the trailing end.
struct SettingRow {
    std::optional<std::string> symbol;
    bool symbolOn = false;
    std::string title;
    std::optional<std::string> subtitle;
    std::function<void(bool)> onHoverChange;  // entered (true) and left (false)
    view::View control;
    view::View body() const;
    operator view::View() const { return body(); }  // NOLINT: a view value
};

// A setting row whose control is a House switch bound to `isOn`, its tile lit
// while the switch is on.
struct SwitchRow {
    std::optional<std::string> symbol;
    std::string title;
    std::optional<std::string> subtitle;
    view::Binding<bool> isOn;
    std::function<void(bool)> onHoverChange;
    view::View body() const;
    operator view::View() const { return body(); }  // NOLINT: a view value
};

}  // namespace house
