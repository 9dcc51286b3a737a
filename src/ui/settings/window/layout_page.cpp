#include "ui/settings/window/layout_page.h"

#include "ui/settings/window/shortcut_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/text.h"
#include "platform/workspace.h"
#include "ui/controls/app_icon.h"
#include "ui/controls/key_caps.h"
#include "ui/panel/panel_layouts.h"
#include "ui/panel/pictograms.h"
#include "ui/panel/settings_controls.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "ui/settings/window/layouts_column.h"
#include "view/animation.h"
#include "view/windows/confirmation_dialog.h"
#include "view/controls.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;
namespace House = house::House;

namespace {

Animation standardSpring() {
    return house::animation(house::OrrinvelMotion::standard());
}

bool usable(const KestaState& s) {
    return s.isEnabled && s.hasAccessibility && !s.isLocked;
}

// The miniature screens stay small enough to leave the page's controls in view.
constexpr double kSceneWidth = 320;

// 2^63: the first whole number a signed 64-bit integer cannot hold.
constexpr double kInt64Limit = 9223372036854775808.0;

std::string wholeSide(double side) {
    const double whole = std::trunc(side);
    if (!std::isfinite(whole) || whole >= kInt64Limit || whole < -kInt64Limit) return "\u2014";
    return std::to_string(static_cast<std::int64_t>(whole));
}

// Where the layout's shortcut is recorded. Shows its key caps until the recorder is here.
View layoutShortcutSlot(SettingsContext c, const std::string& id) {
    return ShortcutRecorder(ShortcutTarget::layout(id), c).id("layout.shortcutSlot");
}

std::string shortcutDetail(const std::optional<KeyShortcut>& shortcut, bool taken) {
    if (!shortcut) return "None yet. Record one to bring it back from anywhere.";
    if (taken) return "Another app is using " + shortcut->description() + ".";
    return shortcut->description() + " brings it back from anywhere.";
}

void layoutsChanged(SettingsContext c) {
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::layouts, c.preferences());
}

struct PageState {
    std::string name;
    bool renaming = false;
    bool saving = false;
    bool confirmsDelete = false;
    bool naming = false;
    friend bool operator==(const PageState&, const PageState&) = default;
};

template <typename F>
void change(State<PageState> st, F f) {
    PageState s = st();
    f(s);
    st.set(std::move(s));
}

// Return, focus lost and the row going all end a rename here.
void commitRename(SettingsContext c, State<PageState> st, const std::string& id) {
    if (!st().renaming) return;
    const std::string current = c.preferences().savedLayout(id).value_or(SavedLayout{}).name;
    const std::string trimmed = platform::text::trimmed(st().name);
    change(st, [&](PageState& s) {
        s.renaming = false;
        s.naming = false;
        if (trimmed.empty()) s.name = current;
    });
    if (!trimmed.empty() && trimmed != current) c.controller->renameLayout(id, trimmed);
}

void cancelRename(SettingsContext c, State<PageState> st, const std::string& id) {
    const std::string current = c.preferences().savedLayout(id).value_or(SavedLayout{}).name;
    change(st, [&](PageState& s) {
        s.name = current;
        s.renaming = false;
        s.naming = false;
    });
}

View nameRow(SettingsContext c, State<PageState> st, const SavedLayout& layout) {
    const std::string id = layout.id;
    View control;
    if (!st().renaming) {
        const std::string name = layout.name;
        control = KestaPillButton("Rename\u2026", [st, name] {
                      change(st, [&](PageState& s) {
                          s.name = name;
                          s.renaming = true;
                          s.naming = true;
                      });
                  }).id("layout.rename");
    } else {
        Binding<std::string> text{
            [st] { return st().name; },
            [st](std::string v) { change(st, [&](PageState& s) { s.name = std::move(v); }); }};
        Binding<bool> naming{[st] { return st().naming; },
                             [c, st, id](bool focused) {
                                 if (focused)
                                     return change(st, [](PageState& s) { s.naming = true; });
                                 if (st().naming) commitRename(c, st, id);
                             }};
        control =
            TextField("layout.name", text,
                      {.placeholder = "Name",
                       .onSubmit = [c, st, id](const std::string&) { commitRename(c, st, id); },
                       .onCancel = [c, st, id] { cancelRename(c, st, id); },
                       .width = 196,
                       .focus = naming,
                       .plain = true})
                .font(Font::system(13))
                .padding(Edge::horizontal, 12)
                .frame(220, 30, Alignment::leading())
                .background(house::HouseModule(Shape::capsule(), false, false, false))
                .overlay(Capsule().strokeBorder(House::accent().opacity(0.8), 1.5))
                .id("layout.nameField");
    }
    View row = KestaSettingRow(
        {.symbol = std::string("character.cursor.ibeam"),
         .symbolOn = false,
         .title = st().renaming ? std::string("Name") : layout.name,
         .subtitle = st().renaming
                         ? std::nullopt
                         : std::optional<std::string>("Its name in the menu bar and here")},
        control);
    return onDisappear(row, [c, st, id] { commitRename(c, st, id); });
}

View plugInRow(SettingsContext c, const SavedLayout& layout,
               const std::optional<KestaDisplay>& connected) {
    const std::string id = layout.id;
    const std::string display = layout.display.name;
    const bool on = layout.restoresOnConnect;
    Binding<bool> isOn{[on] { return on; },
                       [c, id](bool v) {
                           c.preferences().setRestoresOnConnect(id, v);
                           layoutsChanged(c);
                       }};
    return KestaSettingRow(
        {.symbol = std::string(connected && connected->isBuiltIn ? "laptopcomputer" : "display"),
         .symbolOn = on,
         .title = "When it\u2019s plugged in",
         .subtitle =
             std::string(on ? "Comes back by itself when " : "Nothing moves by itself when ") +
             display + " is connected"},
        KestaSwitch("Bring back when " + display + " is plugged in", isOn).id("layout.plugIn"));
}

View actionRow(SettingsContext c, State<PageState> st, const std::string& id, bool canAct) {
    View again = help(Button(KestaPillLabel("arrow.triangle.2.circlepath", "Save Again"),
                             [c, st, id] {
                                 change(st, [](PageState& s) { s.saving = true; });
                                 c.controller->recaptureLayout(id, [st](bool) {
                                     change(st, [](PageState& s) { s.saving = false; });
                                 });
                             },
                             {.style = KestaPillStyle{.prominent = false}.style(),
                              .accessibilityLabel = "Save Again"}),
                      "Saves where this layout\u2019s screen\u2019s windows are now, keeping its "
                      "name and shortcut")
                     .id("layout.saveAgain")
                     .disabled(st().saving || !canAct);
    View remove = KestaPillButton("Delete Layout\u2026", [st] {
                      change(st, [](PageState& s) { s.confirmsDelete = true; });
                  }).id("layout.delete");
    return HStack({.spacing = 8}, again, Spacer(8), remove).padding(Edge::top, 4);
}

ConfirmationDialog deleteDialog(SettingsContext c, const SavedLayout& layout) {
    const std::string id = layout.id;
    return {.title = "Delete \u201c" + layout.name + "\u201d?",
            .message = "Your windows stay where they are. Only the saved layout goes.",
            .actions = {
                {.title = "Delete Layout", .role = DialogAction::Role::destructive, .run = [c, id] {
                     c.router->setLayout(std::nullopt);
                     c.preferences().deleteLayout(id);
                     layoutsChanged(c);
                 }}}};
}

View emptyPage(SettingsContext c) {
    const double aspect = ui::snapSceneAspect(c.controller->state->displays);
    View scene =
        ui::ScreenScene({.places = {ui::pictogramRect(WindowAction::firstTwoThirds, aspect),
                                    ui::pictogramRect(WindowAction::topRight, aspect),
                                    ui::pictogramRect(WindowAction::bottomRight, aspect)},
                         .aspect = aspect,
                         .label = std::string("Coding"),
                         .gap = 10,
                         .cornerRadius = 14})
            .frame({.maxWidth = kSceneWidth})
            .id("layouts.emptyScene")
            .frame({.maxWidth = infinity});
    View head = KestaPageHead(
        "rectangle.3.group", layoutsTint(), "Save where your windows are",
        "Put your windows where you like them, save the layout, and bring them all back in one "
        "go: from the menu bar, with a shortcut, or by itself when a display is plugged in.",
        EmptyView());
    return KestaInspectorPage(
               "Layouts", "None saved yet",
               {scene, head, HStack({}, Spacer(), SaveLayoutButton(c, true), Spacer()),
                KestaNote("Windows of apps that aren\u2019t open are skipped, never opened")},
               {}, *c.router)
        .environment(house::settingTint, ColorValue(layoutsTint()));
}

}  // namespace

platform::Calendar userCalendar() {
    if (auto c = platform::Calendar::create(platform::Calendar::currentZoneName(),
                                            platform::currentLocaleIdentifier()))
        return *c;
    return platform::Calendar::current();
}

std::string savedTimeText(const SavedLayout& layout, const platform::Calendar& calendar,
                          double now) {
    const double at = layout.savedAt;
    if (!(at > 0) || !platform::calendarCovers(at)) return "Saved";
    std::string text;
    if (platform::isInToday(calendar, at, now)) {
        if (auto time = platform::shortTimeText(calendar, at); !time.empty())
            text = "Saved today at " + time;
    } else if (platform::isInYesterday(calendar, at, now)) {
        if (auto time = platform::shortTimeText(calendar, at); !time.empty())
            text = "Saved yesterday at " + time;
    } else if (auto date = platform::abbreviatedDateText(calendar, at); !date.empty()) {
        text = "Saved " + date;
    }
    return text.empty() ? "Saved" : text;
}

std::string savedTimeText(const SavedLayout& layout) {
    return savedTimeText(layout, userCalendar(), platform::wallTime());
}

std::string windowSizeText(const platform::Rect& frame) {
    return wholeSide(frame.width()) + " \u00d7 " + wholeSide(frame.height());
}

View LayoutScene(const SavedLayout& layout) {
    std::vector<platform::Rect> places;
    places.reserve(layout.windows.size());
    for (const auto& w : layout.windows) places.push_back(layout.thumbnailRect(w));
    return ui::ScreenScene({.places = std::move(places),
                            .aspect = ui::layoutAspect(layout),
                            .label = layout.name,
                            .gap = 10,
                            .cornerRadius = 14});
}

View LayoutWindowRow(const LayoutWindow& window) {
    const bool open = platform::Workspace::isRunning(window.bundleID);
    const std::string title =
        window.title && !window.title->empty() ? *window.title : "Untitled window";
    const std::string size = open ? windowSizeText(window.frame) : "Not open";
    return HStack({.spacing = 12},
                  ui::KestaAppIcon{window.bundleID, 28}.body().opacity(open ? 1 : 0.5).id("icon"),
                  VStack({.spacing = 1, .alignment = HAlign::leading},
                         Text(window.appName)
                             .font(Font::system(13, FontWeight::semibold))
                             .foregroundStyle(open ? House::ink() : House::inkSoft())
                             .lineLimit(1)
                             .id("app"),
                         Text(title)
                             .font(Font::system(12))
                             .foregroundStyle(House::inkSoft())
                             .lineLimit(1)
                             .id("title"))
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                  Text(size)
                      .font(Font::system(12, FontWeight::medium).monospacedDigit())
                      .foregroundStyle(House::inkSoft())
                      .lineLimit(1)
                      .fixedSize()
                      .id("size"))
        .padding(EdgeInsets{0, 9, 0, 12})
        .frame({.height = 46})
        .accessibilityElement(View::AXChildren::combine);
}

View LayoutPage(SettingsContext c, SavedLayout layout) {
    return Observing(
        "LayoutPageSources", {&c.preferences(), c.controller, c.router},
        [c, layout](const Environment&) {
            return StatefulView<PageState>(
                "LayoutPage", PageState{.name = layout.name},
                [c, layout](State<PageState> st, const Environment&) {
                    const KestaState state = *c.controller->state;
                    const std::string& id = layout.id;
                    const auto stored = c.preferences().savedLayout(id);
                    const std::optional<KeyShortcut> shortcut =
                        stored ? stored->shortcut : std::nullopt;
                    const bool taken = std::ranges::find(state.engine.shortcutsTaken,
                                                         ShortcutTarget::layout(id)) !=
                                       state.engine.shortcutsTaken.end();
                    std::optional<KestaDisplay> connected;
                    for (const auto& d : state.displays)
                        if (d.uuid == layout.display.id) connected = d;
                    const bool canAct = usable(state);

                    std::vector<View> rows;
                    for (size_t i = 0; i < layout.windows.size(); ++i)
                        rows.push_back(
                            LayoutWindowRow(layout.windows[i]).id("window." + std::to_string(i)));
                    std::vector<View> content{
                        LayoutScene(layout)
                            .frame({.maxWidth = kSceneWidth})
                            .id("layout.scene")
                            .frame({.maxWidth = infinity}),
                        nameRow(c, st, layout).id("layout.nameRow"),
                        ui::SettingModule("keyboard", "Shortcut", shortcutDetail(shortcut, taken),
                                          std::nullopt,
                                          layoutShortcutSlot(c, id).padding(Edge::leading, 46))
                            .id("layout.shortcut"),
                        plugInRow(c, layout, connected).id("layout.plugInRow"),
                        KestaModuleLabel("Windows", std::to_string(layout.windows.size()), 6),
                        KestaRowModule(std::move(rows)),
                        actionRow(c, st, id, canAct),
                        KestaNote(connected
                                      ? std::string("Windows are found again by their app, then "
                                                    "their title, then their order")
                                      : layout.display.name +
                                            " isn\u2019t connected: bringing it back puts its "
                                            "windows on this Mac\u2019s "
                                            "main display, each keeping its share of the screen")};
                    KestaController* controller = c.controller;
                    KestaPreferences* prefs = &c.preferences();
                    View bringBack = help(KestaPillButton(
                                              "Bring Back",
                                              [controller, prefs, id] {
                                                  ui::bringBackLayout(*controller, *prefs, id, {});
                                              },
                                              true),
                                          "Puts every window of this layout back where it was")
                                         .id("layout.bringBack")
                                         .disabled(!canAct);
                    View page = KestaInspectorPage(
                                    layout.name,
                                    ui::layoutSummary(layout) + " \u00b7 " + savedTimeText(layout),
                                    std::move(content), {.trailing = bringBack}, *c.router)
                                    .environment(house::settingTint, ColorValue(layoutsTint()));
                    Binding<bool> confirming{
                        [st] { return st().confirmsDelete; },
                        [st](bool v) { change(st, [&](PageState& s) { s.confirmsDelete = v; }); }};
                    View shown = confirmationDialog(page, confirming, deleteDialog(c, layout));
                    return animation(shown, standardSpring(),
                                     std::to_string(std::hash<SavedLayout>{}(layout)));
                });
        });
}

View LayoutInspector(SettingsContext c, std::optional<std::string> id) {
    return Observing("LayoutInspector", {&c.preferences(), c.controller},
                     [c, id](const Environment&) {
                         std::optional<SavedLayout> layout;
                         if (id) layout = c.preferences().savedLayout(*id);
                         if (!layout && !c.preferences().layouts().empty())
                             layout = c.preferences().layouts().front();
                         if (!layout) return emptyPage(c);
                         return LayoutPage(c, *layout).id("layoutPage." + layout->id);
                     });
}

}  // namespace kesta
