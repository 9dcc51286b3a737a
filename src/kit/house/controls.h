#pragma once
// The House controls as live views: the switch and slider wired to the pointer,
// the pill button style with its label fit, and the choice controls (segment
// pill, segmented control, pop-up pill, tile).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "view/animation.h"
#include "view/binding.h"
#include "view/controls.h"
#include "view/windows/menu.h"
#include "view/view.h"

namespace house {

// The view layer's animation for a shared spring.
view::Animation animation(const Spring& spring);

// The switch: a click toggles it inside the switch's spring.
view::View HouseSwitchControl(HouseSwitch s);
// The slider: a press or drag anywhere on it moves the value there (clamped);
// the accessibility increment and decrement step it.
view::View HouseSliderControl(HouseSlider s);

// Keeps a label on one line at its ideal size and at least `minWidth` wide
// (a negative or not-a-number minimum counts as 0); absent: unchanged.
view::View ButtonLabelFit(view::View label, std::optional<double> minWidth);
// An icon (12-point semibold) and a title, 6 points apart.
view::View PillLabel(std::string symbol, std::string title);

struct PillButtonStyle {
    static constexpr double standardMinWidth = 52;
    bool prominent = false;
    std::optional<double> minWidth;

    // `prominent` alone: the standard minimum width.
    static PillButtonStyle make(bool prominent) { return {prominent, standardMinWidth}; }
    // The body of a pill for a button's configuration.
    view::View body(const view::ButtonConfiguration& c, const view::Environment& env) const;
    view::ButtonStyle style() const;
};

// Lays `pill` over slot `index` of `count` equal slots `spacing` apart across
// its own size; the pill takes no clicks or hover, and glides when the index changes.
view::View SegmentPill(int count, int index, double spacing, view::View pill);

struct SegmentOption {
    std::string value;
    std::string title;
    std::optional<std::string> symbol;
};
// A row of equal segments in a raised module with an accent pill under the
// selected one. `onHoverChange` hears every change of the hovered segment.
view::View HouseSegmented(view::Binding<std::string> selection, std::vector<SegmentOption> options,
                          double height = 34,
                          std::function<void(std::optional<std::string>)> onHoverChange = {});
// The selected index: the first option equal to the selection, else 0.
int selectedIndex(const std::vector<SegmentOption>& options, const std::string& selection);

struct PopupOption {
    std::string value;
    std::string title;
};
// A capsule with the current choice's title and an up-and-down chevron; a click
// opens the menu of choices (`openMenu` is handed it; the current one checked).
view::View PopupPill(view::Binding<std::string> selection, std::vector<PopupOption> options,
                     std::function<void(const view::Menu&)> openMenu);
// The menu a pop-up pill opens.
view::Menu popupMenu(view::Binding<std::string> selection, const std::vector<PopupOption>& options);

// A large tile with a round icon, a title and an "On"/"Off" status line; a click
// inverts `isOn`.
view::View HouseTile(std::string title, std::string symbol, std::optional<std::string> detail,
                     view::Binding<bool> isOn);
// "On" or "Off", with " · " and the detail when there is one.
std::string tileStatus(bool on, const std::optional<std::string>& detail);

}  // namespace house
