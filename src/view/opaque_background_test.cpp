// A shadowed card whose first op is its opaque background hides its shadow
// inside that background, found from the shape rather than from the pixels
// drawn: the pixels are those the pixels drawn give, whole or repainted in part.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/host.h"
#include "view/render/shadow_cache.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelsOf;

const ColorValue kPage =
    ColorValue::dynamic(Color{0.93, 0.94, 0.96, 1}, Color{0.12, 0.13, 0.16, 1});
const ColorValue kCard = ColorValue::dynamic(Color::white(), Color{0.2, 0.21, 0.24, 1});
const ColorValue kTint = ColorValue::dynamic(Color{0.1, 0.4, 0.9, 0.3}, Color{0.3, 0.6, 1, 0.4});
const ColorValue kShadow = ColorValue::dynamic(Color::black(0.3), Color::black(0.6));

constexpr double kWidth = 140, kHeight = 100;

// A card `dx` to the right: background, a translucent header, a row with a
// faded badge. `scanned` puts a fill of no size first, so the renderer has to
// read the content's pixels to know where it is opaque.
DisplayList card(double dx, bool scanned) {
    DisplayList l;
    l.add(op::Fill{Shape::rectangle().path({0, 0, kWidth, kHeight}), kPage, {}});
    const Rect frame{dx + 15.25, 12.5, 100, 70};
    l.add(op::BeginGroup{.bounds = frame, .shadows = {{kShadow, 6, 0, 3}}});
    if (scanned)
        l.add(op::Fill{Shape::rectangle().path({frame.minX(), frame.minY(), 0, 0}), kTint, {}});
    l.add(op::Fill{Shape::roundedRectangle(10).path(frame), kCard, {}});
    l.add(op::Fill{
        Shape::roundedRectangle(6).path({frame.minX() + 4, frame.minY() + 4, 92, 20}), kTint, {}});
    l.add(op::BeginGroup{.bounds = {frame.minX() + 10, frame.minY() + 34, 20, 20}, .opacity = 0.6});
    l.add(
        op::Fill{Shape::circle().path({frame.minX() + 10, frame.minY() + 34, 20, 20}), kTint, {}});
    l.add(op::EndGroup{});
    l.add(op::Stroke{
        Shape::roundedRectangle(4).path({frame.minX() + 40.5, frame.minY() + 36, 50, 14}),
        kTint,
        {},
        {.lineWidth = 1}});
    l.add(op::EndGroup{});
    return l;
}

std::vector<std::uint32_t> draw(const DisplayList& first, const DisplayList* next, double scale,
                                Appearance appearance, const std::vector<Rect>& area) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                              static_cast<int>(std::ceil(kWidth * scale)),
                                              static_cast<int>(std::ceil(kHeight * scale))));
    cairo_surface_set_device_scale(s.get(), scale, scale);
    resetShadowCache();
    {
        CairoContext cr(cairo_create(s.get()));
        first.render(cr.get(), appearance);
    }
    if (next) {
        resetShadowCache();
        CairoContext cr(cairo_create(s.get()));
        next->render(cr.get(), appearance, area);
    }
    return pixelsOf(s.get());
}

TEST(OpaqueBackground, HidesTheShadowAsThePixelsDrawnDo) {
    for (double dx : {0.0, 0.3, 0.5})
        for (double scale : {1.0, 2.0})
            for (Appearance appearance : {Appearance::light, Appearance::dark}) {
                SCOPED_TRACE(testing::Message()
                             << "dx " << dx << " at " << scale << "x, "
                             << (appearance == Appearance::dark ? "dark" : "light"));
                EXPECT_EQ(draw(card(dx, false), nullptr, scale, appearance, {}),
                          draw(card(dx, true), nullptr, scale, appearance, {}));
                // Moved, and repainted in part: across the card's edge and inside it.
                for (const std::vector<Rect>& area :
                     {std::vector<Rect>{{0, 0, 60, 50}},
                      std::vector<Rect>{{40, 30, 40, 30}, {100, 60, 40, 40}}}) {
                    const DisplayList moved = card(dx + 1.5, false),
                                      movedScanned = card(dx + 1.5, true);
                    EXPECT_EQ(draw(card(dx, false), &moved, scale, appearance, area),
                              draw(card(dx, true), &movedScanned, scale, appearance, area));
                }
            }
}

}  // namespace
}  // namespace view
