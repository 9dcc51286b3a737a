#include "view/render/back_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelsOf;

void fillWith(cairo_surface_t* s, std::uint32_t value) {
    cairo_surface_flush(s);
    const int h = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
    auto* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x) row[x] = value;
    }
    cairo_surface_mark_dirty(s);
}

bool allPixelsAre(cairo_surface_t* s, std::uint32_t value) {
    for (std::uint32_t p : pixelsOf(s))
        if (p != value) return false;
    return true;
}

TEST(BackBuffers, memoryIsReusedOnceLetGoAndNeverWhileHeld) {
    BackBuffers buffers;
    CairoSurface first = buffers.surface(40, 30);
    ASSERT_TRUE(first);
    const unsigned char* memory = cairo_image_surface_get_data(first.get());
    fillWith(first.get(), 0xff112233u);

    // Held: another size goes elsewhere and leaves the held pixels alone.
    CairoSurface second = buffers.surface(36, 28);
    ASSERT_TRUE(second);
    EXPECT_NE(cairo_image_surface_get_data(second.get()), memory);
    fillWith(second.get(), 0xff445566u);
    EXPECT_TRUE(allPixelsAre(first.get(), 0xff112233u));

    // Every block held: a surface of its own, still never over a held frame.
    CairoSurface third = buffers.surface(40, 30);
    ASSERT_TRUE(third);
    EXPECT_NE(cairo_image_surface_get_data(third.get()), memory);
    EXPECT_NE(cairo_image_surface_get_data(third.get()), cairo_image_surface_get_data(second.get()));
    EXPECT_LE(buffers.blockCount(), BackBuffers::kMostBlocks);

    // Let go: a smaller or equal frame takes the same memory again.
    first.reset();
    CairoSurface again = buffers.surface(38, 29);
    ASSERT_TRUE(again);
    EXPECT_EQ(cairo_image_surface_get_data(again.get()), memory);
    EXPECT_EQ(cairo_image_surface_get_width(again.get()), 38);
    EXPECT_EQ(cairo_image_surface_get_height(again.get()), 29);
}

TEST(BackBuffers, surfacesOutliveThePoolAndBadSizesGiveNone) {
    CairoSurface kept;
    {
        BackBuffers buffers;
        kept = buffers.surface(20, 10);
        ASSERT_TRUE(kept);
        fillWith(kept.get(), 0xff0000ffu);
        EXPECT_FALSE(buffers.surface(0, 10));
        EXPECT_FALSE(buffers.surface(10, -1));
    }
    EXPECT_TRUE(allPixelsAre(kept.get(), 0xff0000ffu));
}

TEST(BackBuffers, aGrowingFrameDoesNotTakeNewMemoryEveryTime) {
    BackBuffers buffers;
    const unsigned char* last = nullptr;
    int moves = 0;
    for (int h = 100; h <= 140; ++h) {
        CairoSurface s = buffers.surface(100, h);
        ASSERT_TRUE(s);
        if (cairo_image_surface_get_data(s.get()) != last) ++moves;
        last = cairo_image_surface_get_data(s.get());
    }
    EXPECT_LE(moves, 3);
    // A much smaller frame gives the large block's memory back.
    CairoSurface small = buffers.surface(10, 10);
    ASSERT_TRUE(small);
    EXPECT_LT(buffers.keptBytes(), 100u * 4 * 100);
}

// A window-like view: a rounded, clipped card with an opaque fill, a shadowed
// panel, a translucent band, a gradient and a label, all placed from the size.
View windowView(Size size) {
    View panel = RoundedRectangle(8)
                     .fill(ColorValue(Color::white()))
                     .frame(size.width * 0.5, 40)
                     .shadow(ColorValue(Color::black(0.25)), 6, 0, 3);
    View band = Rectangle().fill(ColorValue(Color{0.2, 0.4, 0.9, 0.3})).frame(size.width - 30, 12);
    View ramp = Rectangle()
                    .fill(Gradient::linear({{ColorValue(Color{0.1, 0.5, 0.9, 1}), 0}, {ColorValue(Color{0.9, 0.3, 0.2, 1}), 1}},
                                           {0, 0.5}, {1, 0.5}))
                    .frame(60, 10);
    View content = VStack(VStackOptions{.spacing = 8}, Text("Glide"), panel, band, ramp)
                       .padding(14)
                       .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
    return ZStack(Alignment::center(),
                  RoundedRectangle(18).fill(ColorValue::dynamic(Color::rgb255(251, 251, 253), Color::rgb255(31, 31, 34))),
                  content)
        .clipShape(Shape::roundedRectangle(18));
}

struct Glide {
    double scale;
    Appearance appearance;
};

class BackBufferFrames : public ::testing::TestWithParam<Glide> {};

// Frames of a window that grows and shrinks: each is the pixels a fresh host
// gives, and one the caller holds keeps its own.
TEST_P(BackBufferFrames, framesOfChangingSizeGiveThePixelsOfFreshOnes) {
    const Glide g = GetParam();
    const std::vector<Size> sizes{{200, 150}, {203.5, 156.25}, {207.25, 163.75}, {212, 171}, {206.5, 160},
                                  {200, 150}, {200, 150},      {198.75, 149.5},  {215, 180}};
    ViewHost host;
    host.setAppearance(g.appearance);
    CairoSurface held;
    std::vector<std::uint32_t> heldPixels;
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        host.setRoot(windowView(sizes[i]));
        CairoSurface frame = host.render(sizes[i], g.scale);
        ViewHost fresh;
        fresh.setAppearance(g.appearance);
        fresh.setRoot(windowView(sizes[i]));
        EXPECT_EQ(pixelsOf(frame.get()), pixelsOf(fresh.render(sizes[i], g.scale).get()));
        if (i == 3) {
            held = std::move(frame);
            heldPixels = pixelsOf(held.get());
        }
        if (held) {
            EXPECT_EQ(pixelsOf(held.get()), heldPixels);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ScalesAndAppearances, BackBufferFrames,
                         ::testing::Values(Glide{2, Appearance::light}, Glide{1, Appearance::light},
                                           Glide{2, Appearance::dark}, Glide{1, Appearance::dark}),
                         [](const ::testing::TestParamInfo<Glide>& p) {
                             return std::string(p.param.appearance == Appearance::dark ? "dark" : "light") + "At" +
                                    std::to_string(static_cast<int>(p.param.scale));
                         });

}  // namespace
}  // namespace view
