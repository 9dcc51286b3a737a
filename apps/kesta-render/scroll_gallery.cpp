#include "scroll_gallery.h"

#include <memory>
#include <string>

#include <fmt/format.h>

#include "kit/house/glass.h"
#include "view/behind_window_blur.h"
#include "view/host.h"
#include "view/render/image.h"

namespace gallery {

using namespace view;

namespace {

View control() {
    return Capsule().fill(ColorValue::dynamic(Color::rgb255(10, 108, 240), Color::rgb255(10, 98, 216))).frame(44, 24);
}

// A title, a subtitle, a spacer and a control in rows of three widths.
View layoutRowsSheet() {
    std::vector<View> rows;
    for (double width : {620.0, 460.0, 300.0}) {
        View row = HStack({.spacing = 12},
                          Text("Open-source software").font(Font::system(15, FontWeight::bold)).lineLimit(1),
                          Text("Licences of the parts it is built from").font(Font::system(11.5)).lineLimit(1),
                          Spacer(8), control())
                       .padding(Edge::horizontal, 14)
                       .frame({.width = width, .height = 44})
                       .background(RoundedRectangle(10).fill(ColorValue::dynamic(Color::white(), Color::white(0.06))));
        rows.push_back(labelled(fmt::format("{} points: the texts first, the spacer takes the rest", width), row));
    }
    return backdrop(VStack({.spacing = 18, .alignment = HAlign::leading}, std::move(rows)));
}

constexpr double kRow = 28, kRows = 24, kListHeight = 240;

View list(std::optional<double> offset) {
    std::vector<View> rows;
    for (int i = 1; i <= static_cast<int>(kRows); ++i)
        rows.push_back(Text(fmt::format("Row {}", i))
                           .padding(Edge::horizontal, 12)
                           .frame({.height = kRow, .maxWidth = infinity, .alignment = Alignment::leading()})
                           .background(Rectangle().fill(i % 2 ? ColorValue::dynamic(Color::white(), Color::white(0.06))
                                                             : ColorValue(Color::clear()))));
    return ScrollView({.offset = offset}, VStack({.spacing = 0}, std::move(rows)))
        .frame(180, kListHeight)
        .background(Rectangle().fill(ColorValue::dynamic(Color::rgb255(244, 244, 247), Color::rgb255(30, 30, 33))));
}

// A list of 24 rows in 240 points at its top, in its middle and at its end.
View scrollViewsSheet() {
    return backdrop(HStack({.spacing = 24, .alignment = VAlign::top}, labelled("At the top", list(0)),
                           labelled("Scrolled 200 points", list(200)), labelled("At the end", list(kRow * kRows - kListHeight))));
}

// What a window of another program shows: a title bar with its title and some text.
CairoSurface behindScene(Size size, double scale) {
    ViewHost host;
    host.setRoot(VStack({.spacing = 0},
                        Text("~ zsh — Terminal").font(Font::system(13, FontWeight::semibold))
                            .frame({.height = 28, .maxWidth = infinity})
                            .background(Rectangle().fill(ColorValue(Color::rgb255(232, 232, 236)))),
                        Text("$ make -j4 && ./run --all\nbuilding 24 targets…\nok")
                            .font(Font::system(12))
                            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
                            .padding(10)
                            .background(Rectangle().fill(ColorValue(Color::white()))))
                     .foregroundStyle(ColorValue(Color::black())));
    return host.render(size, scale);
}

// A glass card over that window, drawn as the desktop's pictures draw it: the backdrop
// blurred inside the card's glass, then the card.
BitmapRef glassOver(bool blurred) {
    const Size size{300, 120};
    // At one pixel a point, the drawing on the surfaces is in points.
    const double scale = 1;
    CairoSurface scene = behindScene(size, scale);
    ViewHost card;
    card.setRoot(house::systemGlassBackground(Text("Ignore Notes").font(Font::system(14, FontWeight::semibold))
                                                  .frame(220, 44),
                                              house::GlassClarity::regular, 14)
                     .frame({.maxWidth = infinity, .maxHeight = infinity}));
    CairoSurface top = card.render(size, scale);
    cairo_t* cr = cairo_create(scene.get());
    if (blurred) blurBehindMaterials(cr, card.displayList(), {0, 0});
    cairo_set_source_surface(cr, top.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return std::make_shared<Bitmap>(std::move(scene));
}

View glassSheet() {
    auto picture = [](bool blurred) { return Image(glassOver(blurred), {.resizable = true}).frame(300, 120); };
    return backdrop(HStack({.spacing = 24}, labelled("Glass over Terminal's title, blurred", picture(true)),
                           labelled("Without the blur", picture(false))));
}

}  // namespace

std::vector<Entry> scrollEntries() {
    return {
        {"layout-rows", {720, 300}, layoutRowsSheet},
        {"scroll-views", {720, 340}, scrollViewsSheet},
        {"glass-behind", {720, 220}, glassSheet},
    };
}

}  // namespace gallery
