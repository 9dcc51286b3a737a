// A group composited at no opacity is skipped whole: it draws nothing, casts no
// shadow, and what follows it (inside and after its parent) is drawn as before.
#include <gtest/gtest.h>

#include <cstring>

#include "view/render/cairo_handles.h"
#include "view/render/display_list.h"

namespace view {
namespace {

CairoSurface draw(const DisplayList& list) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 80));
    cairo_surface_set_device_scale(s.get(), 2, 2);
    CairoContext cr(cairo_create(s.get()));
    list.render(cr.get(), Appearance::light);
    cairo_surface_flush(s.get());
    return s;
}

TEST(ClearGroups, AGroupAtNoOpacityDrawsNothingAndWhatFollowsIsDrawn) {
    const op::Fill after{Shape::rectangle().path({30, 10, 20, 20}), ColorValue(Color::rgb255(20, 90, 200)), {}};
    DisplayList withClear, without;
    for (DisplayList* l : {&withClear, &without}) l->add(op::BeginGroup{.bounds = {0, 0, 60, 40}, .opacity = 0.8});
    // Nested, with a shadow, a mask and a group of its own, and then a sibling.
    withClear.add(op::BeginGroup{.bounds = {5, 5, 20, 20},
                                 .opacity = 0,
                                 .shadows = {{ColorValue(Color::black(0.5)), 4, 0, 2}},
                                 .masked = true});
    withClear.add(op::BeginGroup{.bounds = {5, 5, 20, 20}, .opacity = 0.5});
    withClear.add(op::Fill{Shape::rectangle().path({5, 5, 20, 20}), ColorValue(Color::white()), {}});
    withClear.add(op::EndGroup{});
    withClear.add(op::MaskBegin{});
    withClear.add(op::Fill{Shape::circle().path({5, 5, 20, 20}), ColorValue(Color::white()), {}});
    withClear.add(op::EndGroup{});
    for (DisplayList* l : {&withClear, &without}) {
        l->add(after);
        l->add(op::EndGroup{});
        l->add(op::Fill{Shape::rectangle().path({5, 30, 10, 8}), ColorValue(Color::black()), {}});
    }
    CairoSurface a = draw(withClear), b = draw(without);
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(a.get())) *
                         static_cast<size_t>(cairo_image_surface_get_height(a.get()));
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(a.get()), cairo_image_surface_get_data(b.get()), bytes), 0);
    // A clear group left open at the end of a list still leaves the list drawable.
    DisplayList open;
    open.add(op::BeginGroup{.bounds = {0, 0, 10, 10}, .opacity = 0});
    open.add(op::Fill{Shape::rectangle().path({0, 0, 10, 10}), ColorValue(Color::black()), {}});
    CairoSurface c = draw(open);
    EXPECT_EQ(cairo_surface_status(c.get()), CAIRO_STATUS_SUCCESS);
}

}  // namespace
}  // namespace view
