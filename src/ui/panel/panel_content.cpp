#include "ui/panel/panel_content.h"

#include <vector>

#include "app/kesta_updater.h"
#include "kit/house/controls.h"
#include "platform/dispatch.h"
#include "ui/controls/app_icon.h"
#include "ui/panel/action_grid.h"
#include "ui/panel/marks.h"
#include "ui/panel/panel_blocks.h"
#include "ui/panel/panel_layouts.h"
#include "ui/panel/panel_theme.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/scale_effect.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace ui {

using namespace view;
using kesta::KestaState;
using kesta::WindowAction;
namespace Theme = KestaPanelTheme;

namespace {

bool isRunning(const KestaState& s) { return s.isEnabled && s.hasAccessibility && !s.isLocked; }

Animation standardSpring() { return house::animation(house::OrrinvelMotion::standard()); }

View header(const KestaState& s, kesta::KestaController* controller) {
    const std::string status = s.statusLine();
    auto isOn = Binding<bool>{[on = s.isEnabled] { return on; },
                              [controller](bool on) {
                                  controller->preferences().setEnabled(on);
                                  controller->refreshMacTiling();
                                  controller->refreshState();
                              }};
    View toggle = house::HouseSwitchControl({.title = "Orrinvel Kesta", .isOn = isOn, .width = 40, .height = 24});
    toggle = help(toggle, s.isEnabled ? "Turn shortcuts and snap areas off for now"
                                      : "Turn shortcuts and snap areas on again")
                 .id("header.switch");
    return HStack(HStackOptions{.spacing = 12}, KestaMarkTile(34),
                  VStack(VStackOptions{.spacing = 2, .alignment = HAlign::leading},
                         Text("Orrinvel Kesta").font(Theme::titleFont()).foregroundStyle(Theme::ink()).lineLimit(1),
                         contentTransition(Text(status)
                                               .font(Theme::statusFont())
                                               .foregroundStyle(Theme::inkFaint())
                                               .lineLimit(1),
                                           status)
                             .id("header.status"))
                      .layoutPriority(1),
                  Spacer(8), toggle)
        .padding(EdgeInsets{0, 16, 0, 14})
        .frame({.height = 62})
        .id("header");
}

View accessModule(const std::function<void()>& open) {
    KestaPanelButton button{.title = "Open\u2026", .primary = true, .action = open};
    View b = Button(EmptyView(), open,
                    {.style = [button](const ButtonConfiguration& c, const Environment&) {
                         return button.body(c.isPressed);
                     },
                     .accessibilityLabel = button.title});
    return HStack(HStackOptions{.spacing = 12},
                  ZStack(Alignment::center(), Circle().fill(Theme::accentWash()),
                         Symbol("hand.raised.fill", {.pointSize = 13, .weight = FontWeight::bold})
                             .foregroundStyle(Theme::accentText()))
                      .frame(34, 34),
                  Text("Allow Orrinvel Kesta in Accessibility to move and size your windows.")
                      .font(Theme::statusFont())
                      .foregroundStyle(Theme::inkSoft())
                      .fixedSize(false, true)
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                  help(b, "Open Accessibility in System Settings").id("access.open"))
        .padding(EdgeInsets{12, 16, 12, 14})
        .id("access");
}

View frontAppRow(const kesta::KestaFrontApp& app, bool ignored, kesta::KestaController* controller) {
    auto isOn = Binding<bool>{[ignored] { return ignored; },
                              [controller](bool on) {
                                  const auto front = controller->state->frontApp;
                                  if (!front) return;
                                  controller->preferences().setIgnored(front->bundleID, on);
                                  controller->refreshState();
                                  controller->engine().preferencesChanged(kesta::KestaPreferenceChange::ignoredApps,
                                                                          controller->preferences());
                              }};
    const std::string detail = ignored ? "Its windows stay where you put them" : "Its windows move with Orrinvel Kesta";
    View toggle = house::HouseSwitchControl({.title = "Ignore " + app.name, .isOn = isOn, .width = 40, .height = 24});
    toggle = help(toggle, ignored ? "Move " + app.name + "\u2019s windows again"
                                  : "Leave " + app.name + "\u2019s windows where you put them")
                 .id("front.switch");
    View row = HStack(HStackOptions{.spacing = 12}, KestaAppIcon{app.bundleID, 30}.body().frame({.width = 34}),
                      VStack(VStackOptions{.spacing = 2, .alignment = HAlign::leading},
                             Text("Ignore " + app.name)
                                 .font(Theme::rowTitleFont())
                                 .foregroundStyle(Theme::ink())
                                 .lineLimit(1),
                             contentTransition(Text(detail)
                                                   .font(Theme::rowDetailFont())
                                                   .foregroundStyle(Theme::inkFaint())
                                                   .lineLimit(1),
                                               detail)
                                 .id("front.detail"))
                          .layoutPriority(1),
                      Spacer(8), toggle)
                   .padding(EdgeInsets{0, 16, 0, 14})
                   .frame({.height = 56})
                   .id("front");
    return animation(row, standardSpring(), ignored);
}

View footer(const KestaState& s, const PanelActions& actions, kesta::KestaController* controller,
            const kesta::KestaPreferences& preferences) {
    const bool pickerEnabled = isRunning(s) && !s.frontAppIgnored;
    auto done = actions.done;
    std::vector<View> rows;
    rows.push_back(PanelRow{"Size picker\u2026", sizePickerShortcutText(preferences),
                            [done, controller] {
                                if (done) done();
                                platform::mainQueue().async([controller] {
                                    if (isRunning(*controller->state)) controller->engine().openSizePicker();
                                });
                            }}
                       .body()
                       .disabled(!pickerEnabled)
                       .opacity(pickerEnabled ? 1 : 0.45)
                       .id("footer.sizePicker"));
    rows.push_back(PanelRow{"Settings\u2026", "\u2318,", actions.openSettings}.body().id("footer.settings"));
    if (kesta::KestaUpdater::shared().updaterConfigured())
        rows.push_back(PanelRow{"Check for Updates\u2026", "",
                                [done] {
                                    if (done) done();
                                    auto& updater = kesta::KestaUpdater::shared();
                                    if (auto* check = updater.controller()) {
                                        Application::shared().activate();
                                        check->checkForUpdates();
                                    }
                                }}
                           .body()
                           .id("footer.updates"));
    rows.push_back(PanelRow{"Hide menu bar icon\u2026", "", actions.hideIcon}.body().id("footer.hideIcon"));
    rows.push_back(KestaPanelHair().padding(EdgeInsets{5, 10, 5, 10}).id("footer.hair"));
    rows.push_back(PanelRow{"Quit Orrinvel Kesta", "\u2318Q", actions.quit}.body().id("footer.quit"));
    return VStack(VStackOptions{.spacing = 0}, std::move(rows)).padding(6).id("footer");
}

}  // namespace

std::string sizePickerShortcutText(const kesta::KestaPreferences& preferences) {
    const auto target = kesta::ShortcutTarget::sizePicker();
    std::optional<kesta::KeyShortcut> shortcut;
    const auto& overrides = preferences.shortcutOverrides();
    if (auto it = overrides.find(target); it != overrides.end()) shortcut = it->second;
    else shortcut = target.defaultShortcut();
    if (!shortcut) return {};
    return shortcut->modifiers.symbols() + shortcut->key.label();
}

View PanelRow::body() const {
    const std::string t = title, k = shortcut;
    ButtonStyle style = [t, k](const ButtonConfiguration& c, const Environment& env) {
        const bool lit = c.isHovering && env.isEnabled;
        View look = HStack(HStackOptions{},
                           Text(t).font(Theme::commandFont()).foregroundStyle(lit ? Theme::onAccent() : Theme::ink()),
                           Spacer(8),
                           Text(k)
                               .font(Theme::commandKeyFont())
                               .foregroundStyle(lit ? Theme::onAccentSoft() : Theme::inkFaint()))
                        .padding(Edge::horizontal, 10)
                        .frame({.height = 30})
                        .background(lit ? View(RoundedRectangle(9).fill(Theme::accent())) : EmptyView())
                        .contentShape(Shape::rectangle());
        return animation(look, house::animation(house::OrrinvelMotion::quick()), lit);
    };
    return Button(EmptyView(), action, {.style = style, .accessibilityLabel = title});
}

View MenuBarPanelContent(PanelActions actions, kesta::KestaController& controller,
                         kesta::KestaPreferences& preferences, std::optional<double> maxCardHeight) {
    kesta::KestaController* c = &controller;
    kesta::KestaPreferences* p = &preferences;
    return Observing("MenuBarPanelContent.state", {c, p}, [actions, c, p, maxCardHeight](const Environment&) {
        const KestaState& s = *c->state;
        const bool running = isRunning(s);
        const bool movable = running && !s.frontAppIgnored;
        std::vector<View> sections{header(s, c)};
        if (s.isEnabled && !s.hasAccessibility)
            sections.push_back(transition(VStack(VStackOptions{.spacing = 0}, KestaPanelHair(),
                                                 accessModule(actions.openAccessibility)),
                                          Transition::opacity()));
        if (s.frontApp) {
            sections.push_back(KestaPanelHair().id("front.hair"));
            sections.push_back(frontAppRow(*s.frontApp, s.frontAppIgnored, c));
        }
        std::vector<View> middle;
        middle.push_back(KestaPanelHair().id("grid.hair"));
        auto done = actions.done;
        middle.push_back(PanelActionGrid(s, movable, *p,
                                         [c, done](WindowAction a) { performPanelAction(*c, a, done); }));
        if (maxCardHeight) {
            // The stack gives the fixed rows their heights first; the scroll view
            // takes what is left of the limit.
            sections.push_back(
                ScrollView({}, VStack(VStackOptions{.spacing = 0, .alignment = HAlign::leading}, std::move(middle)))
                    .id("panel.scroll"));
        } else {
            for (View& v : middle) sections.push_back(std::move(v));
        }
        sections.push_back(KestaPanelHair());
        sections.push_back(PanelLayoutsModule(running, actions.done, *c, *p));
        sections.push_back(KestaPanelHair());
        sections.push_back(footer(s, actions, c, *p));
        std::string pause = !s.isEnabled ? "off" : !s.hasAccessibility ? "noAccessibility"
                                               : s.isLocked             ? "locked"
                                                                        : "none";
        View stack = VStack(VStackOptions{.spacing = 0, .alignment = HAlign::leading}, std::move(sections))
                         .foregroundStyle(Theme::ink())
                         .frame({.width = panelContentWidth});
        if (maxCardHeight) stack = stack.frame({.maxHeight = std::max(0.0, *maxCardHeight)});
        return animation(KestaPanelGlass(stack, 26), standardSpring(), pause).id("card");
    });
}

View MenuBarPanelView(PanelActions actions, std::function<void()> resized, kesta::KestaController& controller,
                      kesta::KestaPreferences& preferences, std::optional<double> maxCardHeight) {
    View content = MenuBarPanelContent(std::move(actions), controller, preferences, maxCardHeight);
    auto last = std::make_shared<std::optional<Size>>();
    return StatefulView<bool>("MenuBarPanelView", false, [content, resized, last](State<bool> appeared,
                                                                                   const Environment&) {
        View card = scaleEffect(content, appeared() ? 1 : panelClosedScale, Alignment::top()).id("panel.scale");
        View root = card.padding(EdgeInsets{panelMarginTop, panelMarginSide, panelMarginBottom, panelMarginSide})
                        .fixedSize();
        root = onAppear(root, [appeared] { withAnimation(standardSpring(), [&] { appeared.set(true); }); });
        return onSizeChange(root, [resized, last](Size s) {
            if (*last == std::optional<Size>(s)) return;
            const bool first = !last->has_value();
            *last = s;
            if (first) return;  // the window was made at this size
            platform::mainQueue().async([resized] {
                if (resized) resized();
            });
        });
    });
}

}  // namespace ui
