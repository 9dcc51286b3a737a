#pragma once
// The page side of the Layouts section: the page of one saved layout (rename, shortcut,
// bring back on plug-in, save again, bring back now, delete, its windows), or an
// inviting empty page while nothing is saved. Every change goes through the controller
// or the preferences. Main thread.

#include <optional>
#include <string>

#include "layouts/saved_layout.h"
#include "platform/calendar.h"
#include "platform/geometry.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

// "Saved", "Saved today at 9:41 AM", "Saved yesterday at 9:41 AM", "Saved Dec 3, 2026",
// judged in `calendar` at `now`. A time that is not positive or lies beyond what the
// calendar covers gives "Saved".
std::string savedTimeText(const SavedLayout& layout, const platform::Calendar& calendar,
                          double now);
// In the user's calendar, zone and locale, at the platform's wall time.
std::string savedTimeText(const SavedLayout& layout);
// The user's calendar with the current locale.
platform::Calendar userCalendar();

// "640 × 400" for 640.6 by 400.2: each side truncated to a whole number. A side that
// is not finite or too large for a 64-bit integer is written "—".
std::string windowSizeText(const platform::Rect& frame);

// The layout as a miniature screen: its windows' places, its display's shape, its name.
view::View LayoutScene(const SavedLayout& layout);
// One saved window: its app's icon, name and the saved title, and its size while the
// app runs ("Not open" and a faded icon otherwise). Asks the workspace on every build.
view::View LayoutWindowRow(const LayoutWindow& window);
view::View LayoutPage(SettingsContext context, SavedLayout layout);
// The page of the layout `id` names, else of the first layout, else the empty page.
view::View LayoutInspector(SettingsContext context, std::optional<std::string> id);

}  // namespace kesta
