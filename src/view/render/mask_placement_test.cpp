// A mask off the pixel grid by its device offset composites, through the surface
// that places its pixels on whole ones, exactly as it does itself.
#include "view/render/mask_placement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "view/render/cairo_handles.h"
#include "view/render/test_support.h"

namespace view {
namespace {

// A blurred-looking A8 mask: a soft-edged disc.
CairoSurface softMask(int side) {
    CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, side, side));
    cairo_surface_flush(mask.get());
    unsigned char* data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x - side / 2.0, y - side / 3.0) / (side / 2.5);
            data[y * stride + x] =
                static_cast<unsigned char>(std::lround(255 * std::clamp(1.2 - d, 0.0, 1.0)));
        }
    cairo_surface_mark_dirty(mask.get());
    return mask;
}

// A colour through `mask` composited `x`, `y` away over white, as the renderer does.
CairoSurface composite(cairo_surface_t* mask, double x, double y, double scale) {
    CairoSurface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 80));
    cairo_surface_set_device_scale(target.get(), scale, scale);
    CairoContext cr(cairo_create(target.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_translate(cr.get(), x, y);
    cairo_set_source_rgba(cr.get(), 0.1, 0.2, 0.4, 0.6);
    cairo_mask_surface(cr.get(), mask, 0, 0);
    cairo_surface_flush(target.get());
    return target;
}

TEST(MaskPlacement, AMaskOffThePixelGridLandsAsItDidOnWholeOnes) {
    struct Case {
        double scale;
        double offsetX, offsetY;  // the mask's device offset, in pixels
        double x, y;              // where it is composited, in points
    };
    const Case cases[] = {
        {2, -10.375, -6.75, 3, 4}, {2, -4, -21.5, 1.25, 0.5}, {2, 3.125, 0, 0, 0},
        {1, -7.6, -2.2, 4.3, 2.9}, {1, 0.5, 0.5, 5, 5},       {2, -30.9999, -12.0001, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.scale << " ×, offset " << c.offsetX << ", " << c.offsetY);
        CairoSurface mask = softMask(40);
        cairo_surface_set_device_scale(mask.get(), c.scale, c.scale);
        cairo_surface_set_device_offset(mask.get(), c.offsetX, c.offsetY);
        const auto direct =
            testing_support::pixelsOf(composite(mask.get(), c.x, c.y, c.scale).get());
        double x = c.x, y = c.y;
        CairoSurface placed = onWholeDeviceOffset(mask.get(), x, y);
        ASSERT_TRUE(placed);
        double ox = 0, oy = 0, sx = 0, sy = 0;
        cairo_surface_get_device_offset(placed.get(), &ox, &oy);
        cairo_surface_get_device_scale(placed.get(), &sx, &sy);
        EXPECT_EQ(ox, std::round(ox));
        EXPECT_EQ(oy, std::round(oy));
        EXPECT_EQ(sx, c.scale);
        // The kept mask is placed elsewhere by a later drawing and let go of: the
        // placed pixels stay, where they were.
        cairo_surface_set_device_offset(mask.get(), 0, 0);
        mask.reset();
        EXPECT_EQ(testing_support::pixelsOf(composite(placed.get(), x, y, c.scale).get()), direct);
    }
}

TEST(MaskPlacement, AMaskOnThePixelGridIsItself) {
    CairoSurface mask = softMask(20);
    cairo_surface_set_device_scale(mask.get(), 2, 2);
    cairo_surface_set_device_offset(mask.get(), -6, 4);
    double x = 1.25, y = 0.5;
    CairoSurface placed = onWholeDeviceOffset(mask.get(), x, y);
    EXPECT_EQ(placed.get(), mask.get());
    EXPECT_EQ(x, 1.25);
    EXPECT_EQ(y, 0.5);
    CairoSurface recording(cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr));
    cairo_surface_set_device_offset(recording.get(), 0.5, 0.5);
    EXPECT_EQ(onWholeDeviceOffset(recording.get(), x, y).get(), recording.get()) << "not an image";
    EXPECT_EQ(x, 1.25);
}

}  // namespace
}  // namespace view
