#pragma once
// The Look section: its list (moves, preview, gaps) and the page of each topic, a
// miniature, the control and a note. The texts and scenes are plain functions so they
// can be checked on their own. Main thread.

#include <string>

#include "ui/panel/pictograms.h"
#include "ui/settings/settings_topics.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

// "None" at 0, else the whole points (truncated) and " pt" in the list and the module,
// " points" in the page subtitle.
enum class GapUnit { pt, points };
std::string gapText(double gap, GapUnit unit);
std::string movesSubtitle(bool animates);
std::string previewSubtitle(bool showsLabel);
// The subtitle of a topic in the list (gaps in " pt") and on its page (" points").
std::string lookRowSubtitle(KestaLookTopic topic, const KestaPreferences& preferences);
std::string lookPageSubtitle(KestaLookTopic topic, const KestaPreferences& preferences);
std::string lookTitle(KestaLookTopic topic);

// The miniatures of the three pages.
ui::ScreenSceneOptions movesSceneOptions(bool animates, double aspect);
ui::ScreenSceneOptions previewSceneOptions(bool showsLabel, double aspect);
ui::ScreenSceneOptions gapsSceneOptions(double gap, double aspect);

// The controls: the preference (which writes only a new value), the state, then the
// engine told of the group the setting belongs to (the label is the snap areas').
void setAnimates(SettingsContext context, bool on);
void setShowsLabel(SettingsContext context, bool on);
void setGap(SettingsContext context, double points);

view::View LookColumn(SettingsContext context);
view::View LookInspector(SettingsContext context, KestaLookTopic topic);

}  // namespace kesta
