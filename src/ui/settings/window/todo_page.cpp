#include "ui/settings/window/todo_page.h"

#include <cmath>
#include <cstdint>

#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "platform/bundle.h"
#include "platform/file_manager.h"
#include "platform/geometry.h"
#include "platform/screens.h"
#include "ui/controls/app_icon.h"
#include "ui/panel/pictograms.h"
#include "ui/panel/settings_controls.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "ui/settings/todo_summary.h"
#include "ui/settings/window/running_app_choices.h"
#include "view/animation.h"
#include "view/windows/pull_down.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;
using platform::roundHalfAwayFromZero;

namespace {

Animation standardSpring() {
    return house::animation(house::OrrinvelMotion::standard());
}

// Whether a whole number held in a double converts to a 64-bit integer.
bool fitsInt64(double whole) {
    return whole >= -9223372036854775808.0 && whole < 9223372036854775808.0;
}

std::string appName(const std::string& id) {
    return ui::KestaAppIcon::appName(id);
}

}  // namespace

bool isShowableTodoWidth(double w) {
    if (!std::isfinite(w)) return false;
    return fitsInt64(w <= 1 ? roundHalfAwayFromZero(w * 100) : std::trunc(w));
}

std::string todoWidthText(double w) {
    if (!isShowableTodoWidth(w)) w = TodoStrip::defaultWidth;
    if (w <= 1) return std::to_string(std::int64_t(roundHalfAwayFromZero(w * 100))) + " %";
    return std::to_string(std::int64_t(std::trunc(w))) + " pt";
}

double todoSliderPoints(double w, double screenWidth) {
    if (!isShowableTodoWidth(w)) return TodoStrip::defaultWidth;
    if (w > 1) return w;
    double points = roundHalfAwayFromZero(w > 0 ? w * screenWidth : w);
    if (points < 0) points = 0;
    return std::min(points, std::floor(screenWidth / 2));
}

double todoScreenWidth() {
    const auto all = platform::screens();
    return all.empty() ? 1440 : all.front().visibleFrame.width();
}

double todoStoredWidth(double v) {
    return roundHalfAwayFromZero(v / 10) * 10;
}

std::string todoShortcutText(const KestaPreferences& preferences, TodoCommand command) {
    const auto keys = preferences.effectiveShortcut(ShortcutTarget(command));
    return keys ? " (" + keys->description() + ")" : "";
}

std::vector<platform::Rect> todoScenePlaces(TodoStrip::Side side) {
    const bool left = side == TodoStrip::Side::left;
    return {platform::Rect{left ? 0.0 : 0.75, 0, 0.25, 1},
            platform::Rect{left ? 0.25 : 0.0, 0, 0.75, 1}};
}

std::optional<std::string> chosenBundleIdentifier(const std::string& answer) {
    std::optional<std::filesystem::path> path;
    if (answer.rfind("file:", 0) == 0)
        path = platform::pathOfFileURL(answer);
    else if (!answer.empty())
        path = std::filesystem::path(answer);
    if (!path) return std::nullopt;
    const auto bundle = platform::Bundle::atPath(*path);
    if (!bundle) return std::nullopt;
    auto id = bundle->bundleIdentifier();
    if (!id || id->empty()) return std::nullopt;
    return id;
}

void chooseTodoApp(SettingsContext c, std::optional<std::string> bundleID) {
    c.preferences().setTodoApp(std::move(bundleID));
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::todo, c.preferences());
}

void runTodoAppOpenPanel(SettingsContext c) {
    const auto answer =
        Application::shared().runOpenPanel({.title = "Keep an app at the side",
                                            .canChooseFiles = true,
                                            .canChooseDirectories = false,
                                            .allowsMultipleSelection = false,
                                            .prompt = "Choose",
                                            .allowedContentTypes = {"com.apple.application-bundle"},
                                            .directoryURL = std::string("file:///Applications/")});
    if (!answer || answer->empty()) return;
    if (auto id = chosenBundleIdentifier(answer->front())) chooseTodoApp(c, *id);
}

Menu todoAppMenu(SettingsContext c) {
    Menu menu;
    const auto choices = runningAppChoices();
    if (!choices.empty()) {
        menu.items.push_back(MenuItem::header("Open now"));
        for (const auto& choice : choices)
            menu.items.push_back(MenuItem::button(
                choice.name, choice.bundleID, [c, id = choice.bundleID] { chooseTodoApp(c, id); }));
    }
    menu.items.push_back(MenuItem::button("Choose from Applications…", "chooseFromApplications",
                                          [c] { runTodoAppOpenPanel(c); }));
    if (c.preferences().todoApp()) {
        menu.items.push_back(MenuItem::divider());
        menu.items.push_back(
            MenuItem::button("None", "none", [c] { chooseTodoApp(c, std::nullopt); }));
    }
    return menu;
}

View TodoAppMenu(SettingsContext c) {
    const auto& app = c.preferences().todoApp();
    std::vector<View> parts;
    if (app) parts.push_back(ui::KestaAppIcon{*app, 22}.body().id("todo.appIcon"));
    parts.push_back(PullDownButton(
                        KestaPillLabel(std::nullopt, app ? "Change App" : "Choose App"),
                        [c] { return todoAppMenu(c); }, KestaPillStyle{.prominent = !app}.style())
                        .fixedSize()
                        .id("todo.appMenu"));
    return HStack({.spacing = 8}, std::move(parts));
}

View TodoPage(SettingsContext c) {
    return Observing("TodoPage", {c.controller, &c.preferences()}, [c](const Environment&) {
        KestaPreferences& prefs = c.preferences();
        const KestaState state = *c.controller->state;
        const KestaGeneralTopic topic = KestaGeneralTopic::todo;
        const std::optional<std::string>& app = prefs.todoApp();
        const std::optional<std::string> name =
            app ? std::optional<std::string>(appName(*app)) : std::nullopt;
        const TodoStrip strip = prefs.todoStrip();
        const double aspect = ui::snapSceneAspect(state.displays);

        View scene = ui::ScreenScene({.places = todoScenePlaces(strip.side),
                                      .aspect = aspect,
                                      .label = name.value_or("Todo app"),
                                      .gap = 10,
                                      .cornerRadius = 14})
                         .id("todo.scene");
        Binding<bool> isOn{[on = prefs.todoOn()] { return on; },
                           [c](bool v) {
                               c.preferences().setTodoOn(v);
                               c.controller->refreshState();
                               c.controller->engine().preferencesChanged(
                                   KestaPreferenceChange::todo, c.preferences());
                           }};
        View head = KestaPageHead(
            std::string(topic.symbol()), topic.color(), "Keep an app at the side",
            (name ? *name + " stays" : std::string("Choose an app, and it stays")) +
                " in a strip at the side of its screen. Every other window snaps in the rest.",
            KestaSwitch("Todo mode", isOn).id("todo.switch").disabled(!app));
        View appModule = ui::SettingModule("app", "App", name.value_or("None yet"), std::nullopt,
                                           TodoAppMenu(c).padding(Edge::leading, 46));
        std::vector<ui::KestaSegment<TodoStrip::Side>> sides;
        for (TodoStrip::Side s : TodoStrip::Side::allCases())
            sides.push_back({s, std::string(s.title()), {}, {}});
        View sideModule = ui::SettingModule(
            "sidebar.right", "Side", "Where its strip goes.", std::nullopt,
            ui::KestaSegmented<TodoStrip::Side>(
                strip.side, sides, 30, false,
                [c](TodoStrip::Side s) {
                    c.preferences().setTodoStrip(s, c.preferences().todoStrip().width);
                    c.controller->refreshState();
                    c.controller->engine().preferencesChanged(KestaPreferenceChange::todo,
                                                              c.preferences());
                })
                .id("todo.side"));
        View widthModule =
            ui::SettingModule(
                "arrow.left.and.right", "Width", "How wide its strip is.",
                todoWidthText(strip.width),
                ui::PointsSlider("Width", todoSliderPoints(strip.width, todoScreenWidth()), 240,
                                 900, "minus", "plus",
                                 [c](double v) {
                                     c.preferences().setTodoStrip(c.preferences().todoStrip().side,
                                                                  todoStoredWidth(v));
                                     c.controller->refreshState();
                                     c.controller->engine().preferencesChanged(
                                         KestaPreferenceChange::todo, c.preferences());
                                 })
                    .padding(Edge::leading, 46))
                .id("todo.width");
        KestaController* controller = c.controller;
        View fit = KestaSettingRow(
            {.symbol = std::string("arrow.left.and.right.square"),
             .symbolOn = false,
             .title = "Fit windows around Todo",
             .subtitle = "Puts " + name.value_or("Todo app") +
                         " back in its strip and moves other windows out of it" +
                         todoShortcutText(prefs, TodoCommand::reflowTodo)},
            KestaPillButton("Fit Now",
                            [controller] {
                                const KestaState& s = *controller->state;
                                if (s.isEnabled && s.hasAccessibility && !s.isLocked)
                                    controller->engine().todo(TodoCommand::reflowTodo);
                            })
                .id("todo.fitNow")
                .disabled(!prefs.todoOn()));
        const auto toggle =
            prefs.effectiveShortcut(ShortcutTarget(TodoCommand(TodoCommand::toggleTodo)));
        View note =
            KestaNote((toggle ? toggle->description() : std::string("A shortcut")) +
                      " turns it on or off once an app is chosen. Change both in Shortcuts");
        View page = KestaInspectorPage(
            "Todo mode",
            todoSummary(prefs, [](std::string_view id) { return appName(std::string(id)); }),
            {scene, head, appModule, sideModule, widthModule, fit, note}, {}, *c.router);
        page = page.environment(house::settingTint, topic.color());
        return animation(
            animation(page, standardSpring(),
                      std::string(strip.side.rawValue()) + ":" + std::to_string(strip.width)),
            standardSpring(), std::string(prefs.todoOn() ? "on" : "off"));
    });
}

}  // namespace kesta
