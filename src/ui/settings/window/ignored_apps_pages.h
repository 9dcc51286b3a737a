#pragma once
// The Apps section: the list of ignored apps (applications whose windows this app never
// moves) with its add menu, and the page of one app. The ignored set is the preferences';
// the selected app is the router's. The views keep nothing but a row's hover. Main
// thread.

#include <functional>
#include <optional>
#include <string>

#include "ui/settings/window/settings_context.h"
#include "view/windows/menu.h"
#include "view/view.h"

namespace kesta {

// "Every app’s windows move", "1 app ignored", "3 apps ignored".
std::string ignoredAppsSubtitle(std::size_t count);
// The preference, then the state, then the engine told of the ignored apps.
void updateIgnored(SettingsContext context, const std::string& bundleID, bool ignored);
// Ignores the app (animated) and opens its page.
void ignoreAndShow(SettingsContext context, const std::string& bundleID);
// The open panel of "Choose from Applications…"; a confirmed bundle is ignored and shown.
void runIgnoreOpenPanel(SettingsContext context);
// The add menu as it is made at the press: the running apps not ignored yet, then the panel.
view::Menu addAppMenu(SettingsContext context);

view::View AddAppMenu(SettingsContext context);

struct AppColumnRowOptions {
    std::string bundleID;
    bool selected = false;
    std::function<void()> choose;
    std::function<void()> remove;
};
view::View AppColumnRow(AppColumnRowOptions options);

view::View AppsColumn(SettingsContext context);
// The page of `bundleID`, else of the first ignored app, else the empty page.
view::View AppInspector(SettingsContext context, std::optional<std::string> bundleID);

}  // namespace kesta
