#include "ui/settings/window/general_column.h"

#include "kit/house/environment_keys.h"
#include "platform/dispatch.h"
#include "ui/controls/app_icon.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "ui/settings/todo_summary.h"
#include "ui/settings/window/general_pages.h"
#include "ui/settings/window/power_page.h"
#include "ui/settings/window/anywhere_page.h"
#include "ui/settings/window/mac_tiling_page.h"
#include "ui/settings/window/todo_page.h"
#include "ui/settings/window/welcome_again_page.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;

std::string repeatModeTitle(RepeatMode mode) {
    switch (mode) {
        case RepeatMode::cycleSizes: return "Cycle sizes";
        case RepeatMode::acrossDisplays: return "Next display";
        case RepeatMode::acrossAndCycle: return "Both";
        case RepeatMode::off: return "Nothing";
    }
    return "";
}

std::string generalStatusText(KestaGeneralTopic topic, const GeneralStatusInputs& in) {
    const KestaState& s = *in.state;
    switch (topic) {
        case KestaGeneralTopic::kesta: return s.statusLine();
        case KestaGeneralTopic::access: return s.hasAccessibility ? "Allowed" : "Not allowed yet";
        case KestaGeneralTopic::stageManager: return s.stageManagerOn ? "On: windows leave room for its strip" : "Off";
        case KestaGeneralTopic::macTiling:
            if (s.macTilingHeld) return "Off while snap areas are on";
            return s.macTilingOn ? "On: it tiles windows too" : "Off";
        case KestaGeneralTopic::repeats: return repeatModeTitle(in.preferences->repeatMode());
        case KestaGeneralTopic::anywhere: {
            const AnywhereSettings a = in.preferences->anywhere();
            return a.isOn ? "Hold " + a.modifiers.symbols() + " and drag" : "Off";
        }
        case KestaGeneralTopic::todo: return in.todoSummary;
        case KestaGeneralTopic::startup:
            if (in.loginStatus == platform::LoginItemStatus::enabled) return "On";
            if (in.loginStatus == platform::LoginItemStatus::requiresApproval) return "Waiting for your approval";
            return "Off";
        case KestaGeneralTopic::menuBar: return in.showsIcon ? "In the menu bar" : "Hidden";
        case KestaGeneralTopic::welcome: return "Show it again";
    }
    return "";
}

bool showsMenuBarIcon(const KestaPreferences& preferences) {
    return preferences.defaults().boolValue("showsMenuBarIcon").value_or(true);
}

View WithLoginStatus(std::string name, SettingsContext c,
                     std::function<View(State<platform::LoginItemStatus>)> body) {
    KestaPreferences* prefs = &c.preferences();
    const auto initial = prefs->loginItem().status();
    // Rebuilt on every controller change; each build reads the status again afterwards.
    return Observing(name + "Changes", {c.controller}, [name, prefs, initial, body](const Environment&) {
        return StatefulView(name, initial, [prefs, body](State<platform::LoginItemStatus> status, const Environment&) {
            auto reread = [status, prefs] { status.set(prefs->loginItem().status()); };
            platform::mainQueue().async(reread);
            View content = onAppear(body(status), reread);
            return onReceive(content, platform::NotificationCenter::defaultCenter(),
                             kApplicationDidBecomeActiveNotification,
                             [reread](const platform::Notification&) { reread(); });
        });
    });
}

namespace {

std::vector<std::vector<KestaGeneralTopic>> groups() {
    using T = KestaGeneralTopic;
    return {{T::kesta},
            {T::access, T::stageManager, T::macTiling},
            {T::repeats, T::anywhere, T::todo},
            {T::startup, T::menuBar, T::welcome}};
}

}  // namespace

View GeneralColumn(SettingsContext c) {
    return Observing("GeneralColumn", {c.router, &c.preferences()}, [c](const Environment&) {
        return WithLoginStatus("GeneralColumnRows", c, [c](State<platform::LoginItemStatus> login) {
            const KestaState state = *c.controller->state;
            GeneralStatusInputs inputs{.state = &state,
                                       .preferences = &c.preferences(),
                                       .loginStatus = login(),
                                       .showsIcon = showsMenuBarIcon(c.preferences()),
                                       .todoSummary = todoSummary(c.preferences(), [](std::string_view id) {
                                           return ui::KestaAppIcon::appName(std::string(id));
                                       })};
            std::vector<View> modules;
            for (const auto& group : groups()) {
                std::vector<View> rows;
                for (KestaGeneralTopic topic : group) {
                    KestaSettingsRouter* router = c.router;
                    rows.push_back(KestaFoundRow(KestaColumnRow({.symbol = std::string(topic.symbol()),
                                                   .color = topic.color(),
                                                   .title = std::string(topic.title()),
                                                   .subtitle = generalStatusText(topic, inputs),
                                                   .selected = router->generalTopic() == topic,
                                                   .isOn = true,
                                                   .choose = [router, topic] { router->setGeneralTopic(topic); },
                                                   .id = std::string(topic.rawValue())}),
                                                 topic.title(), KestaSettingsSection::general, *router));
                }
                modules.push_back(KestaRowModule(std::move(rows)));
            }
            View content = VStack({.spacing = 0, .alignment = HAlign::leading},
                                  VStack({.spacing = 8}, std::move(modules)).padding(Edge::top, 14),
                                  KestaNote("Nothing moves by itself: a window goes where you send it, with a "
                                            "shortcut, the menu bar or a drag to an edge"));
            return KestaColumnPage("General", "Orrinvel Kesta and your Mac", content, *c.router);
        });
    });
}

View GeneralInspector(SettingsContext c, KestaGeneralTopic topic) {
    View page;
    switch (topic) {
        case KestaGeneralTopic::kesta: page = KestaPowerPage(c); break;
        case KestaGeneralTopic::access: page = AccessibilityPage(c); break;
        case KestaGeneralTopic::stageManager: page = StageManagerPage(c); break;
        case KestaGeneralTopic::repeats: page = RepeatsPage(c); break;
        case KestaGeneralTopic::startup: page = StartupPage(c); break;
        case KestaGeneralTopic::menuBar: page = MenuBarIconPage(c); break;
        case KestaGeneralTopic::macTiling: page = MacTilingPage(c); break;
        case KestaGeneralTopic::anywhere: page = AnywherePage(c); break;
        case KestaGeneralTopic::todo: page = TodoPage(c); break;
        case KestaGeneralTopic::welcome: page = WelcomeAgainPage(c); break;
    }
    return page.environment(house::settingTint, topic.color());
}

}  // namespace kesta
