// Image sources: the header read alone, and thumbnails that never upscale and
// refuse a picture whose header is too large before decoding it.
#include "view/render/image_source.h"

#include <gtest/gtest.h>

#include <string>

#include "view/render/cairo_handles.h"

namespace view {
namespace {

std::string pngBytes(int width, int height) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    CairoContext cr(cairo_create(s.get()));
    cairo_set_source_rgb(cr.get(), 0.2, 0.5, 0.9);
    cairo_paint(cr.get());
    std::string out;
    cairo_surface_write_to_png_stream(
        s.get(),
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return out;
}

TEST(ImageSource, TheHeaderIsReadWithoutDecoding) {
    auto header = readImageHeader(pngBytes(300, 200));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, 300);
    EXPECT_EQ(header->height, 200);
    EXPECT_FALSE(readImageHeader("not an image").has_value());
    EXPECT_FALSE(readImageHeader("").has_value());
}

TEST(ImageSource, ThumbnailsShrinkToTheLongestSideAndNeverGrow) {
    struct Case {
        int width, height, limit;
        Size expected;
    };
    const Case cases[] = {
        {400, 200, 100, {100, 50}},
        {200, 400, 100, {50, 100}},
        {80, 60, 100, {80, 60}},
        {100, 3, 10, {10, 1}},  // never below one pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "×" << c.height << " to " << c.limit);
        auto image = thumbnailFromData(pngBytes(c.width, c.height), {.maxPixelSize = c.limit});
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ((*image)->pixelSize(), c.expected);
    }
}

TEST(ImageSource, APictureOverThePixelLimitIsRefusedByItsHeader) {
    const std::string bytes = pngBytes(1200, 1000);
    EXPECT_FALSE(
        thumbnailFromData(bytes, {.maxPixelSize = 100, .maxSourcePixels = 1.1e6}).has_value());
    EXPECT_TRUE(
        thumbnailFromData(bytes, {.maxPixelSize = 100, .maxSourcePixels = 1.2e6}).has_value());
    EXPECT_FALSE(thumbnailFromData("garbage bytes").has_value());
}

}  // namespace
}  // namespace view
