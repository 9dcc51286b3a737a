#include "ui/settings/window/general_pages.h"

#include "geometry/snap_screen.h"
#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "kit/services/accessibility_access.h"
#include "kit/services/menu_bar_icon.h"
#include "ui/controls/kesta_card.h"
#include "ui/controls/settings_theme.h"
#include "ui/panel/pictograms.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "ui/settings/window/general_column.h"
#include "view/animation.h"
#include "view/state.h"

namespace kesta {

using namespace view;
namespace Theme = ui::KestaSettingsTheme;
using platform::Rect;

namespace {
Animation standardSpring() { return house::animation(house::OrrinvelMotion::standard()); }
ColorValue topicColor(KestaGeneralTopic t) { return t.color(); }
}  // namespace

std::vector<Rect> repeatScenePlaces(RepeatMode mode, double aspect) {
    std::vector<Rect> places{ui::pictogramRect(WindowAction::leftHalf, aspect)};
    if (mode.cyclesSizes()) {
        places.push_back(ui::pictogramRect(WindowAction::firstTwoThirds, aspect));
        places.push_back(ui::pictogramRect(WindowAction::firstThird, aspect));
    }
    return places;
}

std::string repeatSceneLabel(RepeatMode mode) {
    return mode == RepeatMode::off ? std::string(WindowAction(WindowAction::leftHalf).title()) : "Again and again";
}

std::string repeatModeDetail(RepeatMode mode) {
    switch (mode) {
        case RepeatMode::cycleSizes:
            return "Press a half or a corner again for two-thirds, then one third. Thirds, fourths and sixths step "
                   "through.";
        case RepeatMode::acrossDisplays:
            return "Press left or right again at the screen’s edge to go on to the next display.";
        case RepeatMode::acrossAndCycle:
            return "Left and right go on to the next display; the other halves and the corners cycle sizes.";
        case RepeatMode::off: return "Pressing a shortcut again leaves the window where it is.";
    }
    return "";
}

Rect stageManagerScenePlace() {
    SnapScreen screen;
    screen.id = "stage";
    screen.frame = screen.visibleFrame = Rect{0, 0, 1600, 1000};
    screen.stage = StageStrip{StageStrip::Side::left, 0.12};
    const Rect area = screen.usableArea();
    return {area.minX() / 1600, 0, area.width() / 2 / 1600, 1};
}

void chooseRepeatMode(SettingsContext c, RepeatMode mode) {
    c.preferences().setRepeatMode(mode);
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::behaviour, c.preferences());
}

void setOpenAtLogin(SettingsContext c, bool on) {
    platform::Defaults store = c.preferences().defaults();
    store.set(PreferenceKey::loginItemSetUp, platform::PlistValue::boolean(true));
    c.preferences().setLoginItem(on);
    c.controller->announceChange();
}

View AccessibilityPage(SettingsContext c) {
    return Observing("AccessibilityPage", {c.controller, c.relaunch}, [c](const Environment&) {
        const bool allowed = c.controller->state->hasAccessibility;
        const bool pending = *c.relaunch->isPending;
        View control = allowed ? Symbol("checkmark.circle.fill", {.pointSize = 22})
                                     .foregroundStyle(ColorValue(Color::rgb255(52, 199, 89)))
                                     .accessibilityLabel("Allowed")
                                     .id("access.allowed")
                               : KestaPillButton("Open System Settings…", [] { orrinvel::AccessibilityAccess::openSettings(); },
                                                 true)
                                     .id("access.open");
        std::vector<View> content{KestaPageHead(
            "hand.raised.fill", topicColor(KestaGeneralTopic::access),
            allowed ? "Orrinvel Kesta is allowed" : "Allow Orrinvel Kesta",
            "macOS asks before an app can move other apps’ windows. Orrinvel Kesta uses it to move and size your "
            "windows, nothing more.",
            control)};
        if (pending)
            content.push_back(transition(
                KestaSettingRow({.symbol = "arrow.clockwise",
                                 .title = "Restarting once",
                                 .subtitle = "macOS finishes allowing Orrinvel Kesta when it starts again. Settings "
                                             "opens here again."}),
                Transition::opacity()));
        content.push_back(KestaSettingRow(
            {.symbol = "lock.shield",
             .title = "Nothing else",
             .subtitle = "It reads where the window in front is and how big, and moves it when you ask. It never "
                         "sees what’s in your windows, and needs no screen recording."}));
        content.push_back(KestaNote("In System Settings › Privacy & Security › Accessibility (Device Control and "
                                    "Data Access on macOS 27), switch on Orrinvel Kesta"));
        const std::string subtitle = pending ? "Restarting once" : allowed ? "Allowed" : "Not allowed yet";
        View page = KestaInspectorPage("Accessibility", subtitle, std::move(content), {}, *c.router);
        return animation(animation(page, standardSpring(), allowed), standardSpring(),
                         std::string(pending ? "pending" : "settled"));
    });
}

View StageManagerPage(SettingsContext c) {
    return Observing("StageManagerPage", {c.controller}, [c](const Environment&) {
        const bool on = c.controller->state->stageManagerOn;
        View control = on ? ui::ScreenScene({.places = {stageManagerScenePlace()},
                                             .aspect = 1.6,
                                             .label = std::string("Left half, beside the strip"),
                                             .gap = 10,
                                             .cornerRadius = 14})
                                .frame({.width = 150})
                                .id("stage.scene")
                          : EmptyView();
        View head = KestaPageHead("rectangle.3.offgrid", topicColor(KestaGeneralTopic::stageManager),
                                  on ? "Works with Stage Manager" : "Stage Manager is off",
                                  on ? "Snapped windows leave room for its strip of recent apps. Nothing to turn off."
                                     : "If you turn it on, snapped windows leave room for its strip of recent apps.",
                                  control);
        View page = KestaInspectorPage("Stage Manager", on ? "On" : "Off",
                                       {head, KestaNote("Orrinvel Kesta never changes this setting")}, {}, *c.router);
        return animation(page, standardSpring(), on);
    });
}

View RepeatsPage(SettingsContext c) {
    return Observing("RepeatsPage", {c.controller, &c.preferences()}, [c](const Environment&) {
        const RepeatMode mode = c.preferences().repeatMode();
        const double aspect = ui::snapSceneAspect(c.controller->state->displays);
        std::vector<house::SegmentOption> options;
        for (RepeatMode m : RepeatMode::allCases()) options.push_back({std::string(m.rawValue()), repeatModeTitle(m), {}});
        Binding<std::string> selection{[mode] { return std::string(mode.rawValue()); },
                                       [c](std::string name) {
                                           if (auto m = RepeatMode::parse(name)) chooseRepeatMode(c, *m);
                                       }};
        View module = ui::kestaCard(
            VStack({.spacing = 12, .alignment = HAlign::leading},
                   HStack({.spacing = 12}, KestaRowSymbol("arrow.triangle.2.circlepath", true),
                          VStack({.spacing = 2, .alignment = HAlign::leading},
                                 Text("Pressing a shortcut again").font(Font::system(13, FontWeight::semibold)),
                                 Text(repeatModeDetail(mode))
                                     .font(Font::system(11.5))
                                     .foregroundStyle(Theme::inkFaint())
                                     .fixedSize(false, true)
                                     .id("repeats.detail"))
                              .frame({.maxWidth = infinity, .alignment = Alignment::leading()})),
                   house::HouseSegmented(selection, options, 30).id("repeats.segments"))
                .padding(14),
            12);
        View scene = ui::ScreenScene({.places = repeatScenePlaces(mode, aspect),
                                      .aspect = aspect,
                                      .label = repeatSceneLabel(mode),
                                      .gap = 10,
                                      .cornerRadius = 14})
                         .id("repeats.scene");
        View page = KestaInspectorPage(
            "Pressing again", repeatModeTitle(mode),
            {scene, module, KestaNote("Half, two-thirds, then one third. Moving the window by hand starts again at half")},
            {}, *c.router);
        return animation(page.environment(house::settingTint, topicColor(KestaGeneralTopic::repeats)), standardSpring(),
                         std::string(mode.rawValue()));
    });
}

View StartupPage(SettingsContext c) {
    return WithLoginStatus("StartupPage", c, [c](State<platform::LoginItemStatus> status) {
        using S = platform::LoginItemStatus;
        const S now = status();
        KestaPreferences* prefs = &c.preferences();
        Binding<bool> isOn{[now] { return now == S::enabled || now == S::requiresApproval; },
                           [c, status, prefs](bool v) {
                               setOpenAtLogin(c, v);
                               status.set(prefs->loginItem().status());
                           }};
        std::vector<View> content{KestaPageHead("power", topicColor(KestaGeneralTopic::startup), "Open at login",
                                                "Orrinvel Kesta opens when you log in, in the menu bar.",
                                                KestaSwitch("Open at login", isOn).id("startup.switch"))};
        if (now == S::requiresApproval)
            content.push_back(transition(
                KestaSettingRow({.symbol = "exclamationmark.circle",
                                 .title = "Waiting for your approval",
                                 .subtitle = "Its start-up entry was changed. Open Login Items… shows it in the "
                                             "autostart folder"},
                                KestaPillButton("Open Login Items…", [prefs] { (void)prefs->loginItem().openSettings(); })
                                    .id("startup.openLoginItems")),
                Transition::opacity()));
        View page = KestaInspectorPage("Open at login", "So your shortcuts work whenever you start your Mac",
                                       std::move(content), {}, *c.router);
        return animation(page, standardSpring(), std::string(platform::loginItemStatusName(now)));
    });
}

View MenuBarIconPage(SettingsContext c) {
    return StatefulView("MenuBarIconPage", showsMenuBarIcon(c.preferences()), [c](State<bool> showsIcon, const Environment&) {
        const bool shows = showsIcon();
        KestaPreferences* prefs = &c.preferences();
        Binding<bool> isOn{[shows] { return shows; },
                           [prefs, showsIcon](bool v) {
                               orrinvel::MenuBarIcon::setShowsIcon(v, prefs->defaults());
                               showsIcon.set(v);
                           }};
        View head = KestaPageHead("menubar.rectangle", topicColor(KestaGeneralTopic::menuBar), "Show in menu bar",
                                  shows ? "Click it for every action with its shortcut, and to ignore the app in front."
                                        : "Hidden. Open Orrinvel Kesta again from Finder or Spotlight to come back here.",
                                  KestaSwitch("Show in menu bar", isOn).id("menubar.switch"));
        View page = KestaInspectorPage(
            "Menu bar icon", "Every action, a click away",
            {head, KestaNote("If the icon is hidden, behind the notch or by the menu bar’s own settings, open Orrinvel "
                             "Kesta again from Finder or Spotlight to come back here")},
            {}, *c.router);
        return animation(page, house::animation(house::OrrinvelMotion::quick()), shows);
    });
}

}  // namespace kesta
