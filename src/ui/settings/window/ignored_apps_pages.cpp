#include "ui/settings/window/ignored_apps_pages.h"

#include <algorithm>

#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "platform/file_manager.h"
#include "platform/file_viewer.h"
#include "platform/workspace.h"
#include "ui/controls/app_icon.h"
#include "ui/controls/kesta_card.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "ui/settings/window/running_app_choices.h"
#include "ui/settings/window/todo_page.h"
#include "view/animation.h"
#include "view/windows/pull_down.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;
using house::House::inkSoft;

namespace {

Animation standardSpring() {
    return house::animation(house::OrrinvelMotion::standard());
}
Animation quickSpring() {
    return house::animation(house::OrrinvelMotion::quick());
}
// The Stage Manager topic's colour marks the ignored apps.
ColorValue appsTint() {
    return KestaGeneralTopic(KestaGeneralTopic::stageManager).color();
}

bool isIgnored(const KestaPreferences& p, const std::string& id) {
    const auto& list = p.ignoredApps();
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The selected app: the router's, else the first ignored one.
std::optional<std::string> selectedApp(const std::optional<std::string>& chosen,
                                       const KestaPreferences& p) {
    if (chosen) return chosen;
    if (p.ignoredApps().empty()) return std::nullopt;
    return p.ignoredApps().front();
}

}  // namespace

std::string ignoredAppsSubtitle(std::size_t n) {
    if (n == 0) return "Every app’s windows move";
    if (n == 1) return "1 app ignored";
    return std::to_string(n) + " apps ignored";
}

void updateIgnored(SettingsContext c, const std::string& id, bool ignored) {
    c.preferences().setIgnored(id, ignored);
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::ignoredApps, c.preferences());
}

void ignoreAndShow(SettingsContext c, const std::string& id) {
    withAnimation(standardSpring(), [&] { updateIgnored(c, id, true); });
    c.router->setApp(id);
}

void runIgnoreOpenPanel(SettingsContext c) {
    const auto answer =
        Application::shared().runOpenPanel({.title = "Ignore an app",
                                            .canChooseFiles = true,
                                            .canChooseDirectories = false,
                                            .allowsMultipleSelection = false,
                                            .prompt = "Ignore",
                                            .allowedContentTypes = {"com.apple.application-bundle"},
                                            .directoryURL = std::string("file:///Applications/")});
    if (!answer || answer->empty()) return;
    if (auto id = chosenBundleIdentifier(answer->front())) ignoreAndShow(c, *id);
}

Menu addAppMenu(SettingsContext c) {
    Menu menu;
    const auto choices = runningAppChoices(&c.preferences().ignoredApps());
    if (!choices.empty()) {
        menu.items.push_back(MenuItem::header("Open now"));
        for (const auto& choice : choices)
            menu.items.push_back(MenuItem::button(
                choice.name, choice.bundleID, [c, id = choice.bundleID] { ignoreAndShow(c, id); }));
    }
    menu.items.push_back(MenuItem::button("Choose from Applications…", "chooseFromApplications",
                                          [c] { runIgnoreOpenPanel(c); }));
    return menu;
}

View AddAppMenu(SettingsContext c) {
    return PullDownButton(
               KestaPillLabel(std::string("plus"), "Add App"), [c] { return addAppMenu(c); },
               KestaPillStyle{.prominent = true}.style())
        .fixedSize()
        .id("apps.add");
}

View AppColumnRow(AppColumnRowOptions o) {
    return StatefulView(
               "AppColumnRow", false,
               [o](State<bool> hovering, const Environment&) {
                   const std::string name = ui::KestaAppIcon::appName(o.bundleID);
                   const bool installed = ui::KestaAppIcon::isInstalled(o.bundleID);
                   View texts =
                       VStack(
                           {.spacing = 1, .alignment = HAlign::leading},
                           Text(name).font(Font::system(13.5, FontWeight::semibold)).lineLimit(1),
                           Text(installed ? "Its windows stay where you put them"
                                          : "Not on this Mac")
                               .font(Font::system(12))
                               .foregroundStyle(inkSoft())
                               .lineLimit(1))
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
                   View label = HStack({.spacing = 12, .alignment = VAlign::center},
                                       ui::KestaAppIcon{o.bundleID, 30}.body(), texts)
                                    .contentShape(Shape::rectangle());
                   View main = Button(label, o.choose,
                                      {.style = plainButtonStyle(), .accessibilityLabel = name})
                                   .accessibilityAddTraits("button");
                   if (o.selected) main = main.accessibilityAddTraits("selected");
                   const std::string removeText = "Move " + name + "’s windows again";
                   View remove =
                       help(Button(Symbol("minus.circle.fill", {.pointSize = 16})
                                       .foregroundStyle(inkSoft())
                                       .frame(26, 26)
                                       .contentShape(Shape::circle()),
                                   o.remove,
                                   {.style = plainButtonStyle(), .accessibilityLabel = removeText}),
                            removeText)
                           .opacity(hovering() || o.selected ? 1 : 0)
                           .id("app.remove");
                   View back = o.selected
                                   ? View(RoundedRectangle(15).fill(appsTint().opacity(0.16)))
                               : hovering() ? View(RoundedRectangle(15).fill(house::House::wash()))
                                            : EmptyView();
                   View row = HStack({.spacing = 10, .alignment = VAlign::center},
                                     main.id("app.main"), remove)
                                  .padding(EdgeInsets{0, 7, 0, 10})
                                  .frame({.height = 50})
                                  .background(animation(animation(back.padding(Edge::vertical, 2),
                                                                  quickSpring(), hovering()),
                                                        standardSpring(), o.selected)
                                                  .id("app.back"));
                   return onHover(row, [hovering](bool in) {
                       withAnimation(quickSpring(), [&] { hovering.set(in); });
                   });
               })
        .id("app-row:" + o.bundleID);
}

View AppsColumn(SettingsContext c) {
    return Observing(
        "AppsColumn", {c.router, &c.preferences(), c.controller}, [c](const Environment&) {
            const KestaPreferences& prefs = c.preferences();
            const auto& ignored = prefs.ignoredApps();
            const std::optional<std::string> selected = selectedApp(c.router->app(), prefs);
            View list;
            if (ignored.empty()) {
                list = ui::kestaCard(
                           Text("None yet: shortcuts and drags move every app’s windows.")
                               .font(Font::system(12.5))
                               .foregroundStyle(inkSoft())
                               .frame({.maxWidth = infinity, .alignment = Alignment::center()})
                               .padding(Edge::vertical, 18),
                           12)
                           .id("apps.none");
            } else {
                std::vector<View> rows;
                for (const auto& id : ignored) {
                    KestaSettingsRouter* router = c.router;
                    rows.push_back(AppColumnRow({.bundleID = id,
                                                 .selected = selected == id,
                                                 .choose = [router, id] { router->setApp(id); },
                                                 .remove =
                                                     [c, id] {
                                                         withAnimation(standardSpring(), [&] {
                                                             updateIgnored(c, id, false);
                                                         });
                                                     }}));
                }
                list = KestaRowModule(std::move(rows)).id("apps.rows");
            }
            std::string key;
            for (const auto& id : ignored) key += id + "\n";
            View stack = animation(
                VStack({.spacing = 8, .alignment = HAlign::leading},
                       HStack({.spacing = 8, .alignment = VAlign::center}, AddAppMenu(c), Spacer(8))
                           .padding(Edge::horizontal, 4),
                       KestaModuleLabel("Ignore these apps", std::nullopt, 8), list)
                    .padding(Edge::top, 14),
                standardSpring(), key);
            View content = VStack(
                {.spacing = 0, .alignment = HAlign::leading}, stack,
                KestaNote(
                    "Dialogs, sheets, panels and full-screen windows are never moved, whatever "
                    "the app"));
            return KestaColumnPage("Apps", ignoredAppsSubtitle(ignored.size()), content, *c.router);
        });
}

View AppInspector(SettingsContext c, std::optional<std::string> bundleID) {
    return Observing(
        "AppInspector", {&c.preferences(), c.controller}, [c, bundleID](const Environment&) {
            const KestaPreferences& prefs = c.preferences();
            const std::optional<std::string> app = selectedApp(bundleID, prefs);
            if (!app)
                return KestaInspectorPage(
                    "Apps", ignoredAppsSubtitle(0),
                    {KestaNote("Add an app whose windows should stay where you put them, or "
                               "choose Ignore in the menu bar while it’s in front")},
                    {}, *c.router);
            const std::string id = *app;
            const std::string name = ui::KestaAppIcon::appName(id);
            const bool ignored = isIgnored(prefs, id);
            const std::optional<std::string> url = platform::Workspace::urlForApplication(id);
            std::string where = id;
            if (url) {
                const auto path = platform::pathOfFileURL(*url);
                where = path ? path->string() : *url;
            }
            Binding<bool> isOn{[ignored] { return ignored; },
                               [c, id](bool v) { updateIgnored(c, id, v); }};
            View texts =
                VStack(
                    {.spacing = 2, .alignment = HAlign::leading},
                    Text("Ignore " + name).font(Font::system(15, FontWeight::semibold)),
                    contentTransition(
                        Text(ignored
                                 ? "Shortcuts, the menu bar and drags leave its windows where you "
                                   "put them."
                                 : "Its windows move with shortcuts and drags, as every app’s do.")
                            .font(Font::system(12))
                            .foregroundStyle(inkSoft())
                            .fixedSize(false, true),
                        ignored ? "ignored" : "moves"))
                    .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
            View card = ui::kestaCard(HStack({.spacing = 14, .alignment = VAlign::center},
                                             ui::KestaAppIcon{id, 48}.body(), texts,
                                             KestaSwitch("Ignore " + name, isOn).id("app.switch"))
                                          .padding(14),
                                      12);
            View reveal =
                url ? KestaPillButton(
                          "Show in Finder",
                          [u = *url] { (void)platform::activateFileViewerSelecting({u}); })
                          .id("app.showInFinder")
                    : EmptyView();
            View location = KestaSettingRow({.symbol = std::string("app.dashed"),
                                             .symbolOn = false,
                                             .title = url ? "On this Mac" : "Not on this Mac",
                                             .subtitle = where},
                                            reveal)
                                .id("app.location");
            View page = KestaInspectorPage(name, ignored ? "Ignored" : "Its windows move",
                                           {card, location}, {}, *c.router);
            return animation(page.environment(house::settingTint, appsTint()), standardSpring(),
                             ignored);
        });
}

}  // namespace kesta
