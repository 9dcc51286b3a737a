#pragma once
// The General page of Todo mode: the switch, the app kept at the side (chosen from the
// running apps or an open panel), the strip's side and width, "Fit Now" and the
// shortcuts that toggle and refit it. It keeps nothing: it reads the controller's state
// and the preferences, and acts through the preferences, the controller and the engine.
// Main thread.

#include <optional>
#include <string>
#include <vector>

#include "geometry/todo_strip.h"
#include "platform/geometry.h"

#include "ui/settings/window/settings_context.h"
#include "view/windows/menu.h"
#include "view/view.h"

namespace kesta {

// A stored width the page can show: finite, with its percentage (a share) or its whole
// points fitting a 64-bit integer. Any other shows as the default.
bool isShowableTodoWidth(double width);
// "30 %" for a share, "400 pt" for points; an unshowable width reads "400 pt".
std::string todoWidthText(double width);
// The slider's points: a share of `screenWidth` (the first screen's visible width),
// rounded, at least 0 and at most half the screen; points as they are; an unshowable
// width gives the default.
double todoSliderPoints(double width, double screenWidth);
// The first screen's visible width, 1440 without a screen.
double todoScreenWidth();
// What a slider value stores: a multiple of 10, halves away from zero.
double todoStoredWidth(double sliderValue);
// " (⌃⌥N)": the command's effective shortcut; empty without one.
std::string todoShortcutText(const KestaPreferences& preferences, TodoCommand command);

// The scene's strip and the rest, a quarter and three quarters wide whatever the width.
std::vector<platform::Rect> todoScenePlaces(TodoStrip::Side side);

// The bundle identifier of the application bundle at a path or file URL an open panel
// answered; none for what is no bundle or has no identifier.
std::optional<std::string> chosenBundleIdentifier(const std::string& pathOrURL);

// The Todo app (none clears it and Todo mode), then the state, then the engine told.
void chooseTodoApp(SettingsContext context, std::optional<std::string> bundleID);
// The open panel of "Choose from Applications…"; a confirmed bundle becomes the Todo app.
void runTodoAppOpenPanel(SettingsContext context);
// The app menu as it is made at the press: "Open now", the panel, and "None" while an
// app is chosen.
view::Menu todoAppMenu(SettingsContext context);

view::View TodoAppMenu(SettingsContext context);
view::View TodoPage(SettingsContext context);

}  // namespace kesta
