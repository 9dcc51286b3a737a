#pragma once
// The page of one edge or corner of one screen orientation in the Snap Areas section:
// where a window dragged there goes, what the place does now with a pop-up menu to
// change it, the places a compound area picks from, and a button that brings the
// orientation's defaults back. Also the aspect rule of every miniature of the section.
// The derived values are plain functions so they can be checked on their own. Main
// thread.

#include <string>
#include <vector>

#include "app_model/displays.h"
#include "geometry/window_action.h"
#include "gestures/snap_areas.h"
#include "platform/geometry.h"
#include "ui/panel/pictograms.h"
#include "ui/settings/window/settings_context.h"
#include "view/windows/menu.h"
#include "view/view.h"

namespace kesta {

// A miniature copies the first display's shape when that display has the orientation
// asked for, else takes a 16:10 shape of that orientation (`sceneAspect` is
// snapSceneAspect).
double areaAspect(ScreenOrientation orientation, double sceneAspect);
double areaAspect(ScreenOrientation orientation, const std::vector<KestaDisplay>& displays);

// The rectangles in order, each kept unless it overlaps one already kept by an area
// above 0.0001.
std::vector<platform::Rect> separatedPlaces(const std::vector<platform::Rect>& rects);

// The sentence that says what a choice does, and its text in the menu.
std::string snapAreaChoiceDetail(const SnapAreaChoice& choice);
std::string snapAreaChoiceMenuTitle(const SnapAreaChoice& choice);

// The places a choice picks from: one action, a compound area's actions, or none.
std::vector<WindowAction> areaActions(const SnapAreaChoice& choice);
// "Landscape screens · Thirds".
std::string areaPageSubtitle(ScreenOrientation orientation, const SnapAreaChoice& choice);
// The titles of the actions joined with ", ".
std::string picksOneOfText(const std::vector<WindowAction>& actions);
// "Restore Default Landscape Areas".
std::string restoreDefaultTitle(ScreenOrientation orientation);
// The page's scene: the separated places, the first action's title as its label.
ui::ScreenSceneOptions areaSceneOptions(SnapDirectional directional, const SnapAreaChoice& choice,
                                        double aspect);

// What the choice menu lists at one place: the none item, the compound areas offered
// there under "Along the edge", then the placing actions by group; the current choice
// is checked. `choose` runs with the item's choice.
view::Menu areaChoiceMenu(SnapDirectional directional, ScreenOrientation orientation,
                          const SnapAreaChoice& current,
                          std::function<void(SnapAreaChoice)> choose);

// The settings changes of the page, through the controller: the preference (which
// writes nothing when unchanged), the state, then the engine told of the snap areas.
void chooseSnapArea(SettingsContext context, ScreenOrientation orientation,
                    SnapDirectional directional, SnapAreaChoice choice);
void restoreDefaultSnapAreas(SettingsContext context, ScreenOrientation orientation);
// The orientation's stored layout differs from its default.
bool differsFromDefault(const KestaPreferences& preferences, ScreenOrientation orientation);

// The capsule that opens the choice menu.
view::View AreaChoiceMenu(SettingsContext context, ScreenOrientation orientation,
                          SnapDirectional directional, SnapAreaChoice choice);
view::View AreaPage(SettingsContext context, ScreenOrientation orientation,
                    SnapDirectional directional);

}  // namespace kesta
