#include "brand_gallery.h"

#include <cstdio>
#include <string>

#include "gallery.h"
#include "kit/house/palette.h"
#include "kit/services/brand_images.h"

namespace gallery {

using namespace view;
using namespace house;

namespace {

// A template image as the menu bar draws it: in the text colour of the appearance.
View mark(const orrinvel::MarkImage& image, double magnify) {
    char size[48];
    std::snprintf(size, sizeof size, magnify == 1 ? "%g × %g pt" : "%g × %g pt, ×%g",
                  image.size().width, image.size().height, magnify);
    auto bitmap = image.render(2 * magnify);
    View drawn = bitmap
                     ? View(Image(*bitmap, {.resizable = true, .isTemplate = true})
                                .frame(image.size().width * magnify, image.size().height * magnify))
                     : View(Text("not drawn"));
    return VStack(VStackOptions{.spacing = 6, .alignment = HAlign::leading},
                  caption(image.accessibilityDescription() + ", " + size).fixedSize(),
                  drawn.foregroundStyle(House::ink())
                      .padding(6)
                      .background(RoundedRectangle(6).fill(
                          ColorValue::dynamic(Color::white(0.55), Color::black(0.35)))));
}

}  // namespace

View brandSheet() {
    using namespace orrinvel;
    const auto& dawn = OrrinvelDawn::image();
    View illustration = dawn ? View(Image(*dawn, {.resizable = true}).frame(320, 208).clipped())
                             : View(Text("the dawn illustration did not render"));
    return backdrop(
        VStack(VStackOptions{.spacing = 18, .alignment = HAlign::leading},
               HStack(HStackOptions{.spacing = 24, .alignment = VAlign::bottom},
                      mark(OrrinvelMark::image(18), 1), mark(OrrinvelMark::image(40), 1),
                      mark(OrrinvelMark::image(18), 4), mark(OrrinvelMark::imageOfWidth(64), 1)),
               VStack(VStackOptions{.spacing = 6, .alignment = HAlign::leading},
                      caption("OrrinvelDawn, 2560 × 1664 at one eighth"), illustration)));
}

}  // namespace gallery
