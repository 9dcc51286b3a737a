#include "panel_gallery.h"

#include "gallery.h"
#include "kit/house/palette.h"
#include "ui/controls/app_icon.h"
#include "ui/controls/key_caps.h"
#include "ui/panel/marks.h"
#include "ui/panel/notices.h"
#include "ui/panel/panel_blocks.h"
#include "ui/panel/panel_theme.h"
#include "ui/panel/pictograms.h"

namespace gallery {

using namespace view;
namespace Theme = ui::KestaPanelTheme;

namespace {

View caption(std::string s) {
    return Text(std::move(s)).font(Font::system(11, FontWeight::medium)).foregroundStyle(Theme::inkFaint());
}

View labelled(std::string title, View v) {
    return VStack(VStackOptions{.spacing = 6, .alignment = HAlign::leading}, caption(std::move(title)), v);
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
                           labelled("KestaPanelTheme colours", swatches()),
                           HStack(HStackOptions{.spacing = 40, .alignment = VAlign::top},
                                  labelled("KestaPanelGlass r 26", card), labelled("fonts", fonts())),
                           labelled("glyphs and key caps", glyphs)));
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
                           labelled("ActionPictogram", Grid(grid, std::move(off))),
                           labelled("on accent", Grid(grid, std::move(on)))));
}

View sceneSheet() {
    using D = kesta::SnapDirectional;
    std::vector<View> scenes;
    scenes.push_back(labelled("label and symbol",
                              ui::ScreenScene({.places = {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}},
                                               .label = "Left half",
                                               .symbol = "arrow.left",
                                               .gap = 10})
                                  .frame(View::FrameOptions{.width = 260})));
    for (auto area : D::allCases())
        scenes.push_back(labelled(std::string(area.rawValue()),
                                  ui::ScreenScene({.places = {ui::pictogramRect(kesta::WindowAction::center, 1.6)},
                                                   .area = area})
                                      .frame(View::FrameOptions{.width = 260})));
    return backdrop(Grid(GridOptions{.columns = std::vector<GridColumn>(3, GridColumn{260, 260}),
                                     .spacing = 18, .rowSpacing = 18},
                         std::move(scenes)));
}

View marksSheet() {
    auto glyph = ui::OrrinvelMark::image(18, ui::kestaGlyph(), 2);
    return backdrop(HStack(
        HStackOptions{.spacing = 28},
        labelled("KestaMarkTile", ui::KestaMarkTile(48, false)),
        labelled("with the app icon", ui::KestaMarkTile(48, true)),
        labelled("status glyph 18 pt", Image(glyph, {.resizable = true})
                                            .frame(15, 18)
                                            .foregroundStyle(Theme::ink())
                                            .padding(8)
                                            .background(RoundedRectangle(6).fill(Theme::wash()))),
        labelled("status glyph ×4", Image(glyph, {.resizable = true}).frame(60, 72).foregroundStyle(Theme::ink())),
        labelled("KestaAppIcon", ui::KestaAppIcon{"org.example.none", 40}.body())));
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

}  // namespace gallery
