#include "settings_gallery.h"

#include <cairo.h>

#include <cmath>

#include "kit/house/controls.h"
#include "kit/house/desktop_picture.h"
#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "kit/house/settings_pages.h"
#include "kit/house/settings_rows.h"
#include "kit/house/window_chrome.h"
#include "kit/services/brand_images.h"

namespace gallery {

using namespace view;
using namespace house;

namespace {

View columnRows() {
    struct Item {
        const char* title;
        const char* subtitle;
        const char* symbol;
        bool round;
    };
    static const Item items[] = {
        {"Shortcuts", "Keys for every action", "keyboard", false},
        {"Snap areas", "Drag a window to an edge", "rectangle.split.2x2", false},
        {"Move from anywhere", "Hold keys and drag", "hand.draw", true},
        {"Size picker", "Pick cells in a grid", "square.grid.3x2", false},
        {"Layouts", "Saved arrangements", "rectangle.3.group", false},
        {"Todo", "Keep one app at the side", "sidebar.right", true},
    };
    std::vector<View> rows;
    for (size_t i = 0; i < std::size(items); ++i) {
        const Item& it = items[i];
        const bool selected = i == 1;
        rows.push_back(ColumnRow{
            .title = it.title,
            .subtitle = std::string(it.subtitle),
            .selected = selected,
            .choose = [] {},
            .well = RowWell{.selected = selected,
                            .round = it.round,
                            .content = WellSymbol{.symbol = it.symbol, .selected = selected}}});
    }
    return VStack({.spacing = 2}, std::move(rows)).padding(Edge::horizontal, 8);
}

View inspectorContent() {
    static bool snap = true, edges = false, haptics = true, quiet = false;
    View pill = Text("Reset")
                    .font(Font::system(13))
                    .foregroundStyle(House::ink())
                    .padding(EdgeInsets{6, 14, 6, 14});
    View segmented =
        HouseSegmented(Binding<std::string>::constant("both"),
                       {{"left", "Left", {}}, {"both", "Both", {}}, {"right", "Right", {}}}, 30);
    return InspectorPage(
        "Snap areas", "Drag a window to an edge or a corner to place it",
        {
            RowModule({SwitchRow{.symbol = "rectangle.split.2x2",
                                 .title = "Snap while dragging",
                                 .subtitle = std::string("Show where the window lands"),
                                 .isOn = Binding<bool>::of(snap)},
                       SwitchRow{.symbol = "arrow.left.and.right",
                                 .title = "Edge drags",
                                 .isOn = Binding<bool>::of(edges)}}),
            ModuleLabel{.title = "Feedback", .note = std::string("on trackpads"), .top = 20},
            RowModule({View(SwitchRow{.symbol = "hand.raised",
                                      .title = "Haptic taps",
                                      .subtitle = std::string(
                                          "A light tap when a window snaps into an area, so "
                                          "that you feel it land without looking."),
                                      .isOn = Binding<bool>::of(haptics)})
                           .environment(settingTint, HouseWelcomePalette::green()),
                       SwitchRow{.title = "Quiet mode", .isOn = Binding<bool>::of(quiet)}}),
            ColumnNote("Snap areas follow the display a window is dragged on; the menu bar and the "
                       "Dock are "
                       "left free."),
            RowModule({SettingRow{.symbol = "gearshape.fill",
                                  .title = "Gap between windows",
                                  .subtitle = std::string("In points"),
                                  .control = Text("8 pt")
                                                 .font(Font::system(13, FontWeight::medium))
                                                 .foregroundStyle(House::inkSoft())}}),
        },
        pill.background(HouseModule(Shape::capsule(), false, false, true)), segmented);
}

}  // namespace

View settingsWindowSheet() {
    const double radius = 30;
    View column = ColumnPage("Settings", "Orrinvel Kesta", {columnRows()}).frame({.width = 270});
    View inspector = InspectorPanel(inspectorContent()).padding(EdgeInsets{0, 0, 12, 12});
    View window = ZStack(Alignment::topLeading(), HouseWindowGlass{radius},
                         HStack({.spacing = 6, .alignment = VAlign::top}, column, inspector)
                             .padding(Edge::top, 52),
                         HouseWindowRim{radius})
                      .frame(820, 700)
                      .clipShape(Shape::roundedRectangle(radius));
    return ZStack(Alignment::center(), DesktopPicture{.prefersDawn = true}.body().clipped(),
                  window);
}

namespace {

// A stand-in desktop picture: a sky over hills, 1600 × 1000 pixels.
BitmapRef samplePicture() {
    static const BitmapRef picture = [] {
        CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1600, 1000));
        CairoContext cr(cairo_create(s.get()));
        CairoPattern sky(cairo_pattern_create_linear(0, 0, 0, 1000));
        cairo_pattern_add_color_stop_rgb(sky.get(), 0, 0.98, 0.62, 0.42);
        cairo_pattern_add_color_stop_rgb(sky.get(), 1, 0.35, 0.28, 0.62);
        cairo_set_source(cr.get(), sky.get());
        cairo_paint(cr.get());
        cairo_set_source_rgb(cr.get(), 0.16, 0.2, 0.38);
        cairo_move_to(cr.get(), 0, 760);
        for (int x = 0; x <= 1600; x += 40)
            cairo_line_to(cr.get(), x, 720 + 60 * std::sin(x / 180.0));
        cairo_line_to(cr.get(), 1600, 1000);
        cairo_line_to(cr.get(), 0, 1000);
        cairo_fill(cr.get());
        cairo_set_source_rgb(cr.get(), 1, 0.93, 0.7);
        cairo_arc(cr.get(), 1120, 420, 90, 0, 2 * M_PI);
        cairo_fill(cr.get());
        cairo_surface_flush(s.get());
        return std::make_shared<const Bitmap>(std::move(s));
    }();
    return picture;
}

View pictureCell(std::string title, View picture, Size size) {
    return VStack({.spacing = 6, .alignment = HAlign::leading},
                  Text(std::move(title))
                      .font(Font::system(11, FontWeight::medium))
                      .foregroundStyle(House::inkSoft()),
                  picture.frame(size.width, size.height).clipShape(Shape::roundedRectangle(14)));
}

}  // namespace

View desktopPictureSheet() {
    const auto& dawn = orrinvel::OrrinvelDawn::image();
    View top = HStack({.spacing = 20, .alignment = VAlign::top},
                      pictureCell("Desktop picture, 400 × 300 (fills from the top)",
                                  desktopPictureDrawing(samplePicture(), dawn), {400, 300}),
                      pictureCell("Dawn, 400 × 300 (from 30 % down)",
                                  desktopPictureDrawing(std::nullopt, dawn), {400, 300}),
                      pictureCell("Neither: plain dark blue",
                                  desktopPictureDrawing(std::nullopt, std::nullopt), {220, 300}));
    View bottom =
        HStack({.spacing = 20, .alignment = VAlign::top},
               pictureCell("Dawn, 700 × 210 (the width wins)",
                           desktopPictureDrawing(std::nullopt, dawn), {700, 210}),
               pictureCell("DesktopPicture (this desktop)", DesktopPicture{}, {340, 210}));
    return VStack({.spacing = 22, .alignment = HAlign::leading}, top, bottom)
        .padding(24)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(Rectangle().fill(
            ColorValue::dynamic(Color::rgb255(244, 245, 250), Color::rgb255(24, 26, 34))));
}

}  // namespace gallery
