#pragma once
// The Snap Areas section: its list (the switch row for snap areas as a whole, then a row
// with a miniature for each edge and corner of landscape and of portrait screens) and
// its opened page, the snapping page or the page of one area. Main thread.

#include <functional>
#include <string>

#include "app_model/snap_skip_key.h"
#include "gestures/snap_areas.h"
#include "ui/settings/settings_topics.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

// The switch row's subtitle: "Off", "On", or "On · hold ⌥ Option to skip".
std::string snapAreasSwitchSubtitle(bool on, SnapSkipKey key);

struct AreaColumnRowOptions {
    ScreenOrientation orientation = ScreenOrientation::landscape;
    SnapDirectional directional = SnapDirectional::top;
    SnapAreaChoice choice = SnapAreaChoice::none();
    double aspect = 1.6;
    bool enabled = true;
    bool selected = false;
    std::function<void()> choose;
};
// One edge or corner of the list: a plain button, dimmed (still clickable) while snap
// areas are off, washed under the pointer and tinted while its page is open. Its id is
// "area-row:" and the topic's key.
view::View AreaColumnRow(AreaColumnRowOptions options);

view::View SnapAreasColumn(SettingsContext context);
view::View SnapAreaInspector(SettingsContext context, const KestaSnapTopic& topic);

}  // namespace kesta
