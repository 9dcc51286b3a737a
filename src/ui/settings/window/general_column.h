#pragma once
// The General section: its list, with one live status text beside every topic, and
// the inspector that picks the page of the chosen topic and tints it with the topic's
// colour. The list keeps the login item's status it last read. Main thread.

#include <string>

#include "platform/login_item.h"
#include "ui/settings/settings_topics.h"
#include "ui/settings/window/settings_context.h"
#include "view/state.h"
#include "view/view.h"

namespace kesta {

// What the General list says beside `topic`.
struct GeneralStatusInputs {
    const KestaState* state = nullptr;
    const KestaPreferences* preferences = nullptr;
    platform::LoginItemStatus loginStatus = platform::LoginItemStatus::notRegistered;
    bool showsIcon = true;
    std::string todoSummary;
};
std::string generalStatusText(KestaGeneralTopic topic, const GeneralStatusInputs& inputs);
// "Cycle sizes", "Next display", "Both", "Nothing".
std::string repeatModeTitle(RepeatMode mode);

// Whether the menu-bar icon shows ("showsMenuBarIcon", true when unset).
bool showsMenuBarIcon(const KestaPreferences& preferences);

// A view that keeps the login item's status, read when it is made and again when it
// appears, when the app becomes active and (queued) after each controller change.
view::View WithLoginStatus(std::string name, SettingsContext context,
                           std::function<view::View(view::State<platform::LoginItemStatus>)> body);

view::View GeneralColumn(SettingsContext context);
view::View GeneralInspector(SettingsContext context, KestaGeneralTopic topic);

}  // namespace kesta
