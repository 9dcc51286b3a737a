#pragma once
// Pictures of window actions: where an action puts a window (worked out by the
// snap calculator on an imaginary screen), the symbols of the actions that have no
// place of their own, and the small and large drawings made from them.
//
// Unit rectangles have their origin at the top left: x and width are fractions of
// the screen's width, y and height of its height. An aspect is the screen's width
// over its height. Views are hidden from accessibility. Main thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_model/displays.h"
#include "geometry/shortcut_target.h"
#include "geometry/window_action.h"
#include "gestures/snap_areas.h"
#include "view/view.h"

namespace ui {

// Where `action` puts a window, as a unit rectangle. Aspects below 0.1 count as 0.1.
platform::Rect pictogramRect(kesta::WindowAction action, double aspect);

// The symbol of an action drawn as a symbol (grow, shrink, centre, restore, nudges,
// other display); none for the place actions.
std::optional<std::string_view> symbolName(kesta::WindowAction action);
std::optional<std::string_view> symbolName(const kesta::ShortcutTarget& target);

// An aspect that is zero, negative or not finite draws as 1.6.
double drawableAspect(double aspect);

// The shape of the screen miniatures of the settings and welcome pages: the first
// display's width over its height, held to 0.5...3; 1.6 with no display or a frame
// without a positive height.
double snapSceneAspect(const std::vector<kesta::KestaDisplay>& displays);

// A screen `width` wide and width / aspect high with a box at `place` and, when
// set, a symbol on the box.
view::View PlacePictogram(platform::Rect place, std::optional<std::string> symbol, double aspect,
                          double width, bool onAccent);
// The place and symbol of `action`.
view::View ActionPictogram(kesta::WindowAction action, double aspect, double width, bool onAccent);

struct ScreenSceneOptions {
    // Unit rectangles of the area below the menu strip; the first is the front window.
    std::vector<platform::Rect> places;
    double aspect = 1.6;
    std::optional<std::string> label;
    std::optional<kesta::SnapDirectional> area;
    std::optional<std::string> symbol;
    // The window gap as it would be on a screen 1512 points wide.
    double gap = 0;
    double cornerRadius = 12;
    friend bool operator==(const ScreenSceneOptions&, const ScreenSceneOptions&) = default;
};

// A desktop with frosted windows at `places`, an optional label and symbol on the
// front one and an optional snap-area marker; it takes the width it is offered and
// keeps its aspect.
view::View ScreenScene(ScreenSceneOptions options);

}  // namespace ui
