#include "panel_gallery.h"

#include "gallery.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include "kit/house/palette.h"
#include "ui/controls/app_icon.h"
#include "ui/controls/key_caps.h"
#include "app/kesta_controller.h"
#include "platform/defaults.h"
#include "platform/test_support.h"
#include "ui/panel/marks.h"
#include "ui/panel/panel_content.h"
#include "ui/panel/settings_controls.h"
#include "ui/panel/notices.h"
#include "ui/panel/panel_blocks.h"
#include "ui/panel/panel_theme.h"
#include "ui/panel/pictograms.h"

namespace gallery {

using namespace view;
namespace Theme = ui::KestaPanelTheme;

namespace {

View panelCaption(std::string s) {
    return Text(std::move(s)).font(Font::system(11, FontWeight::medium)).foregroundStyle(Theme::inkFaint());
}

View panelLabelled(std::string title, View v) {
    return VStack(VStackOptions{.spacing = 6, .alignment = HAlign::leading}, panelCaption(std::move(title)), v);
}

View swatches() {
    struct S {
        const char* name;
        const ColorValue& c;
    };
    const S all[] = {{"ink", Theme::ink()},           {"inkSoft", Theme::inkSoft()},
                     {"inkFaint", Theme::inkFaint()}, {"accent", Theme::accent()},
                     {"accentText", Theme::accentText()}, {"accentWash", Theme::accentWash()},
                     {"glassTint", Theme::glassTint()}, {"topGlint", Theme::topGlint()},
                     {"glassRim", Theme::glassRim()}, {"glassEdge", Theme::glassEdge()},
                     {"shadowFar", Theme::shadowFar()}, {"shadowNear", Theme::shadowNear()},
                     {"hair", Theme::hair()},         {"wash", Theme::wash()},
                     {"capFill", Theme::capFill()},   {"capRim", Theme::capRim()},
                     {"onAccent", Theme::onAccent()}, {"onAccentSoft", Theme::onAccentSoft()},
                     {"onAccentWash", Theme::onAccentWash()}};
    std::vector<View> cells;
    for (const auto& s : all)
        cells.push_back(VStack(VStackOptions{.spacing = 4},
                               RoundedRectangle(6).fill(s.c).frame(44, 30).overlay(
                                   RoundedRectangle(6).strokeBorder(Theme::hair(), 0.5)),
                               Text(s.name).font(Font::system(9)).foregroundStyle(Theme::inkSoft())));
    return Grid(GridOptions{.columns = std::vector<GridColumn>(10, GridColumn{56, 70})}, std::move(cells));
}

View fonts() {
    struct F {
        const char* name;
        const Font& f;
    };
    const F all[] = {{"title", Theme::titleFont()},         {"status", Theme::statusFont()},
                     {"section", Theme::sectionFont()},     {"row title", Theme::rowTitleFont()},
                     {"row detail", Theme::rowDetailFont()}, {"command", Theme::commandFont()},
                     {"command key 0123", Theme::commandKeyFont()}, {"caption", Theme::captionFont()},
                     {"button", Theme::buttonFont()}};
    std::vector<View> rows;
    for (const auto& f : all) rows.push_back(Text(f.name).font(f.f).foregroundStyle(Theme::ink()));
    return VStack(VStackOptions{.spacing = 4, .alignment = HAlign::leading}, std::move(rows));
}

}  // namespace

View panelBlocksSheet() {
    using kesta::KeyCode;
    using kesta::KeyModifiers;
    auto card = ui::KestaPanelGlass(
        VStack(VStackOptions{.spacing = 10, .alignment = HAlign::leading},
               Text("Orrinvel Kesta").font(Theme::titleFont()).foregroundStyle(Theme::ink()),
               Text("Moves windows").font(Theme::statusFont()).foregroundStyle(Theme::inkSoft()),
               ui::KestaPanelHair(),
               HStack(HStackOptions{.spacing = 8}, ui::KestaPanelButton{"Quit", false, {}}.body(),
                      ui::KestaPanelButton{"Open Settings", true, {}}.body(),
                      ui::KestaPanelButton{"Pressed", true, {}}.body(true)))
            .padding(18)
            .frame(360, 170, Alignment::topLeading()),
        26);
    auto glyphs = HStack(
        HStackOptions{.spacing = 14},
        ui::KestaPanelGlyphs(std::nullopt, 11, false),
        ui::KestaPanelGlyphs(kesta::KeyShortcut{KeyCode::leftArrow, KeyModifiers::control | KeyModifiers::option}, 11, false),
        ui::KestaPanelGlyphs(kesta::KeyShortcut{KeyCode::k, KeyModifiers::command | KeyModifiers::shift}, 12, true)
            .padding(6)
            .background(RoundedRectangle(8).fill(Theme::accent())),
        ui::KestaPanelKeyCaps({"⌃", "⌥", "K"}), ui::KestaPanelKeyCaps({"Space"}),
        ui::KeyCaps({"⌃", "⌥", "K"}, 11));
    return backdrop(VStack(VStackOptions{.spacing = 24, .alignment = HAlign::leading},
                           panelLabelled("KestaPanelTheme colours", swatches()),
                           HStack(HStackOptions{.spacing = 40, .alignment = VAlign::top},
                                  panelLabelled("KestaPanelGlass r 26", card), panelLabelled("fonts", fonts())),
                           panelLabelled("glyphs and key caps", glyphs)));
}

View pictogramSheet() {
    std::vector<View> off, on;
    for (auto a : kesta::WindowAction::allCases()) {
        off.push_back(ui::ActionPictogram(a, 1.6, 31, false));
        on.push_back(ui::ActionPictogram(a, 1.6, 31, true)
                         .padding(5)
                         .background(RoundedRectangle(8).fill(Theme::accent())));
    }
    GridOptions grid{.columns = std::vector<GridColumn>(14, GridColumn{41, 41}), .spacing = 6,
                     .rowSpacing = 8};
    return backdrop(VStack(VStackOptions{.spacing = 18, .alignment = HAlign::leading},
                           panelLabelled("ActionPictogram", Grid(grid, std::move(off))),
                           panelLabelled("on accent", Grid(grid, std::move(on)))));
}

View sceneSheet() {
    using D = kesta::SnapDirectional;
    std::vector<View> scenes;
    scenes.push_back(panelLabelled("label and symbol",
                              ui::ScreenScene({.places = {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}},
                                               .label = "Left half",
                                               .symbol = "arrow.left",
                                               .gap = 10})
                                  .frame(View::FrameOptions{.width = 260})));
    for (auto area : D::allCases())
        scenes.push_back(panelLabelled(std::string(area.rawValue()),
                                  ui::ScreenScene({.places = {ui::pictogramRect(kesta::WindowAction::center, 1.6)},
                                                   .area = area})
                                      .frame(View::FrameOptions{.width = 260})));
    return backdrop(Grid(GridOptions{.columns = std::vector<GridColumn>(3, GridColumn{260, 260}),
                                     .spacing = 18, .rowSpacing = 18},
                         std::move(scenes)));
}

View marksSheet() {
    auto glyph = *orrinvel::OrrinvelMark::image(18, ui::kestaGlyph()).render(2);
    return backdrop(HStack(
        HStackOptions{.spacing = 28},
        panelLabelled("KestaMarkTile", ui::KestaMarkTile(48, false)),
        panelLabelled("with the app icon", ui::KestaMarkTile(48, true)),
        panelLabelled("status glyph 18 pt", Image(glyph, {.resizable = true})
                                            .frame(15, 18)
                                            .foregroundStyle(Theme::ink())
                                            .padding(8)
                                            .background(RoundedRectangle(6).fill(Theme::wash()))),
        panelLabelled("status glyph ×4", Image(glyph, {.resizable = true}).frame(60, 72).foregroundStyle(Theme::ink())),
        panelLabelled("KestaAppIcon", ui::KestaAppIcon{"org.example.none", 40}.body())));
}

View noticesSheet() {
    std::vector<ui::Notice> notices = {
        {"WindowGeometry", "WindowGeometry\n\nThe window-geometry code is part of the program."},
        {"libfmt-dev", "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                       "Upstream-Name: fmt\n\nFiles: *\nCopyright: 2012 - present, Victor Zverovich\n"
                       "License: MIT"},
        {"zlib", "zlib licence\n\nThis software is provided 'as-is', without any express or implied "
                 "warranty. In no event will the authors be held liable for any damages arising from "
                 "the use of this software."},
    };
    return ui::OpenSourceLicensesView{notices, {}}.body().background(Rectangle().fill(
        ColorValue::dynamic(Color::rgb255(246, 246, 248), Color::rgb255(40, 40, 46))));
}

View noNoticesSheet() {
    return ui::OpenSourceLicensesView{{}, {}}.body().background(Rectangle().fill(
        ColorValue::dynamic(Color::rgb255(246, 246, 248), Color::rgb255(40, 40, 46))));
}

namespace {

// A controller that is never started, showing the state it is given, with its own
// preferences in a folder of its own.
struct PanelState {
    std::unique_ptr<kesta::KestaPreferences> preferences;
    std::shared_ptr<kesta::KestaController> controller;
};

PanelState& panelState(const std::string& name, const std::function<void(kesta::KestaState&)>& change,
                       const std::function<void(kesta::KestaPreferences&)>& prefs = {}) {
    // A folder of this process's own: the gallery's tests run side by side, and one
    // clearing a shared folder pulled it from under another's write. Made before the
    // states, so it goes after them.
    static const platform::testing_support::TemporaryFolder folder;
    static std::map<std::string, PanelState> states;
    auto it = states.find(name);
    if (it != states.end()) return it->second;
    platform::Defaults::setStoreFolder(folder.path());
    PanelState s;
    s.preferences =
        std::make_unique<kesta::KestaPreferences>(*platform::Defaults::domain("app.quennorbask.kesta.render." + name));
    if (prefs) prefs(*s.preferences);
    s.controller = kesta::KestaController::make({.preferences = s.preferences.get()});
    kesta::KestaState state;
    state.hasAccessibility = true;
    state.displays.push_back({.name = "Built-in Display", .frame = {0, 0, 1512, 982}});
    change(state);
    s.controller->state.set(state);
    return states.emplace(name, std::move(s)).first->second;
}

View panelCard(const std::string& title, PanelState& s) {
    return panelLabelled(title, ui::MenuBarPanelContent({}, *s.controller, *s.preferences));
}

kesta::KestaFrontApp mail() { return {"com.apple.mail", "Mail", 0}; }

kesta::SavedLayout studioLayout() {
    kesta::SavedLayout l;
    l.id = "7D3A4A8E-0000-4000-8000-000000000001";
    l.name = "Studio";
    l.display = {"display", "Studio Display", {0, 0, 1920, 1080}, {0, 0, 1920, 1055}};
    l.windows = {{.bundleID = "com.example.notes", .appName = "Notes", .frame = {0, 0, 960, 1055}},
                 {.bundleID = "com.example.browser", .appName = "Browser", .frame = {960, 400, 960, 655}}};
    return l;
}

}  // namespace

View panelStatesSheet() {
    auto& on = panelState("on", [](kesta::KestaState& s) { s.frontApp = mail(); });
    auto& off = panelState("off", [](kesta::KestaState& s) {
        s.isEnabled = false;
        s.frontApp = mail();
    });
    auto& noAccess = panelState("noAccess", [](kesta::KestaState& s) { s.hasAccessibility = false; });
    return backdrop(HStack(HStackOptions{.spacing = 24, .alignment = VAlign::top}, panelCard("on, Mail in front", on),
                           panelCard("off for now", off), panelCard("no Accessibility, no front app", noAccess)));
}

View panelMoreStatesSheet() {
    auto& ignored = panelState("ignored", [](kesta::KestaState& s) {
        s.frontApp = mail();
        s.frontAppIgnored = true;
    });
    auto& saved = panelState(
        "saved", [](kesta::KestaState& s) { s.frontApp = mail(); },
        [](kesta::KestaPreferences& p) {
            p.addLayout(studioLayout());
            for (kesta::WindowAction a : kesta::WindowAction::Group(kesta::WindowAction::Group::halves).actions())
                p.setShortcut(std::nullopt, kesta::ShortcutTarget(a));
        });
    auto& locked = panelState("locked", [](kesta::KestaState& s) {
        s.isLocked = true;
        s.displays = {{.name = "Portrait", .frame = {0, 0, 1080, 1920}}};
    });
    return backdrop(HStack(HStackOptions{.spacing = 24, .alignment = VAlign::top},
                           panelCard("Mail ignored", ignored),
                           panelCard("a saved layout, halves without shortcuts", saved),
                           panelCard("locked, a portrait display", locked)));
}

View panelLimitedSheet() {
    auto& tall = panelState("limited", [](kesta::KestaState& s) {
        s.hasAccessibility = false;
        s.frontApp = mail();
    });
    // The room under the status item on a short screen: the grid and the layouts
    // scroll between the header and the footer, and the footer stays in the card.
    return backdrop(HStack(HStackOptions{.spacing = 24, .alignment = VAlign::top},
                           panelLabelled("limited to 560 points", ui::MenuBarPanelContent({}, *tall.controller,
                                                                                        *tall.preferences, 560.0)),
                           panelLabelled("limited to 420 points", ui::MenuBarPanelContent({}, *tall.controller,
                                                                                        *tall.preferences, 420.0))));
}

View settingsControlsSheet() {
    using Seg = ui::KestaSegment<std::string>;
    std::vector<Seg> sides{{"left", "Left", "rectangle.lefthalf.inset.filled", std::nullopt},
                           {"both", "Both", "square.split.2x1", std::string("Needs a second display")},
                           {"right", "Right", "rectangle.tophalf.inset.filled", std::nullopt}};
    auto row = ui::KestaSegmented<std::string>("left", sides, 30, false, {}).frame(View::FrameOptions{.width = 360});
    auto stacked = ui::KestaSegmented<std::string>("right", sides, 52, true, {}).frame(View::FrameOptions{.width = 360});
    auto unmatched = ui::KestaSegmented<std::string>("none", sides, 30, false, {}).frame(View::FrameOptions{.width = 360});
    auto unavailableChosen =
        ui::KestaSegmented<std::string>("both", sides, 30, false, {}).frame(View::FrameOptions{.width = 360});
    auto disabled = ui::KestaSegmented<std::string>("left", sides, 30, false, {})
                        .disabled(true)
                        .frame(View::FrameOptions{.width = 360});
    auto module = ui::SettingModule("square.split.2x1", "Gaps between windows",
                                    std::string("The space Kesta leaves around every window it places."),
                                    std::string("8 pt"),
                                    ui::PointsSlider("Gap", 8, 0, 24, "minus", "plus", {}))
                      .frame(View::FrameOptions{.width = 380});
    auto plain = ui::SettingModule("keyboard", "Size picker", std::nullopt, std::nullopt,
                                   ui::KestaSegmented<std::string>("3", {{"3", "3 × 2"}, {"4", "4 × 3"}}, 28, false, {}))
                     .frame(View::FrameOptions{.width = 380});
    return backdrop(HStack(HStackOptions{.spacing = 28, .alignment = VAlign::top},
                           VStack(VStackOptions{.spacing = 18, .alignment = HAlign::leading},
                                  panelLabelled("selected", row), panelLabelled("stacked", stacked),
                                  panelLabelled("no selection matches", unmatched),
                                  panelLabelled("the unavailable one passed as selection", unavailableChosen),
                                  panelLabelled("disabled", disabled)),
                           VStack(VStackOptions{.spacing = 18, .alignment = HAlign::leading},
                                  panelLabelled("SettingModule with detail and value", module),
                                  panelLabelled("SettingModule, title only", plain))));
}

}  // namespace gallery
