#pragma once
// The General topics with a page of their own here: Accessibility, Stage Manager
// (read-only), Pressing again, Open at login and Menu bar icon. Each acts only
// through the shared objects. Main thread.

#include <vector>

#include "platform/geometry.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

// The scene of Pressing again: left half, two-thirds and one third while the mode
// cycles sizes, else the left half alone.
std::vector<platform::Rect> repeatScenePlaces(RepeatMode mode, double aspect);
std::string repeatSceneLabel(RepeatMode mode);
std::string repeatModeDetail(RepeatMode mode);
// The window beside a Stage Manager strip of 0.12 on the left: (0.12, 0, 0.44, 1).
platform::Rect stageManagerScenePlace();

// Pressing again's choice: the preference (written only when it differs), the state,
// then the engine told of the behaviour change.
void chooseRepeatMode(SettingsContext context, RepeatMode mode);
// The login switch: the set-up mark, the login item, and a controller announcement.
void setOpenAtLogin(SettingsContext context, bool on);

view::View AccessibilityPage(SettingsContext context);
view::View StageManagerPage(SettingsContext context);
view::View RepeatsPage(SettingsContext context);
view::View StartupPage(SettingsContext context);
view::View MenuBarIconPage(SettingsContext context);

}  // namespace kesta
