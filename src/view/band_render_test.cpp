// A frame drawn in bands on several threads holds the pixels of the frame drawn
// on one, bit for bit: groups that cross a band's edge, blurs, masks, pictures,
// text, faded and scaled groups, moving content drawn from kept neighbours.

#include "view/render/band_render.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/animation.h"
#include "view/render/damage.h"
#include "view/render/drawing_frame.h"
#include "view/render/faded_content.h"
#include "view/host.h"
#include "view/render/resampled_image.h"
#include "view/scale_effect.h"
#include "view/render/shadow_cache.h"
#include "view/state.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelsOf;

const ColorValue kCard = ColorValue::dynamic(Color::white(), Color::gray(0.22));
const ColorValue kInk = ColorValue::dynamic(Color::gray(0.1), Color::gray(0.92));

// One tile of each kind of drawing a window holds; `n` varies sizes and colours
// so that no two tiles are alike.
View tile(int n, const BitmapRef& picture) {
    const double k = n * 0.37;
    switch (n % 9) {
        case 0:
            return RoundedRectangle(12).fill(Paint(kCard)).frame(120, 70 + k).shadow(
                ColorValue(Color::black(0.35)), 14, 0, 6);
        case 1:
            return VStack({.spacing = 3}, Text("Shadowed group " + std::to_string(n)).foregroundStyle(kInk),
                          Circle().fill(Paint(ColorValue(Color{0.1, 0.4, 0.9, 0.8}))).frame(22, 22))
                .padding(8)
                .background(RoundedRectangle(8).fill(Paint(kCard)))
                .shadow(ColorValue(Color::black(0.5)), 10, 0, 4);
        case 2:
            return Capsule().fill(Paint(ColorValue(Color{0.9, 0.3, 0.2, 0.8}))).frame(90, 30 + k).blur(9);
        case 3:
            return Rectangle()
                .fill(Gradient::linear({{ColorValue(Color{0.1, 0.4, 0.9, 1}), 0},
                                        {ColorValue(Color{0.9, 0.4, 0.1, 1}), 1}},
                                       {0, 0.5}, {1, 0.5}))
                .frame(120, 40)
                .mask(Rectangle()
                          .fill(Gradient::linear({{ColorValue(Color::black()), 0},
                                                  {ColorValue(Color::black(0.2)), 1}},
                                                 {0, 0.5}, {1, 0.5}))
                          .frame(80 + k, 40),
                      Alignment::leading());
        case 4:
            return Image(picture, {.resizable = true}).frame(83.3 + k, 52.7).offset(0.3, 0.45);
        case 5:
            return VStack({.spacing = 2}, Text("A line of text that wraps in its tile " + std::to_string(n)),
                          Text("Second paragraph").foregroundStyle(kInk))
                .frame(130, 60);
        case 6:
            return VStack({.spacing = 4}, RoundedRectangle(6).fill(Paint(kCard)).frame(100, 24),
                          Text("Faded " + std::to_string(n)).foregroundStyle(kInk))
                .padding(6)
                .background(ColorFill(ColorValue(Color{0.3, 0.6, 0.4, 1})))
                .opacity(0.55);
        case 7:
            return scaleEffect(Capsule().fill(Paint(ColorValue(Color{0.2, 0.7, 0.3, 1}))).frame(70, 26), 1.37);
        default:
            return MaterialFill(Shape::roundedRectangle(10),
                                {.name = "popover", .fill = ColorValue(Color::white(0.6))})
                .frame(110, 50)
                .overlay(Text("Material").foregroundStyle(kInk));
    }
}

// Tiles in rows over a backdrop (or none), large enough for several bands.
View gallery(const BitmapRef& picture, Size size, bool backdrop = true) {
    std::vector<View> rows;
    for (int r = 0; r < 6; ++r) {
        std::vector<View> row;
        for (int c = 0; c < 4; ++c) row.push_back(tile(r * 4 + c, picture).frame(140, 78));
        rows.push_back(HStack({.spacing = 10}, std::move(row)));
    }
    View all = VStack({.spacing = 7}, std::move(rows)).frame(size.width, size.height);
    if (!backdrop) return all;
    return all.background(ColorFill(ColorValue::dynamic(Color{0.93, 0.94, 0.96, 1}, Color{0.12, 0.12, 0.14, 1})));
}

// Bit for bit; otherwise how many pixels differ and where the first and last lie.
::testing::AssertionResult samePixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                                      int width) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    size_t differ = 0, first = 0, last = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            if (differ++ == 0) first = i;
            last = i;
        }
    if (differ == 0) return ::testing::AssertionSuccess();
    auto at = [&](size_t i) {
        return std::to_string(i % static_cast<size_t>(width)) + ", " + std::to_string(i / static_cast<size_t>(width));
    };
    char values[64];
    std::snprintf(values, sizeof values, "%08x vs %08x", a[first], b[first]);
    return ::testing::AssertionFailure() << differ << " pixels differ, first at " << at(first) << " (" << values
                                         << "), last at " << at(last);
}

void resetCaches() {
    resetShadowCache();
    resetResampledImages();
    clearFadedContent();
}

class BandRenderTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 800, 600}, .maximumFramesPerSecond = 60});
        setAnimationsEnabled(true);
        resetCaches();
    }
    void TearDown() override { setRenderThreads(0); }
    void step() { platform::RunLoop::main().advance(1.0 / 60); }

    // A fresh host's first frame of `view` with `threads` threads, from empty caches.
    static std::vector<std::uint32_t> firstFrame(const View& view, Size size, double scale,
                                                 Appearance appearance, int threads) {
        setRenderThreads(threads);
        resetCaches();
        ViewHost host;
        host.setAppearance(appearance);
        host.setRoot(view);
        return pixelsOf(host.render(size, scale).get());
    }

    std::shared_ptr<platform::sim::SimDesktop> desktop;
};

TEST(BandRows, coverTheRowsInBandsOfAtLeastTheLeast) {
    struct Case {
        std::string name;
        int first, rows, threads;
        std::vector<BandRows> expected;
    };
    const std::vector<Case> cases = {
        {"one thread draws it all", 0, 2000, 1, {}},
        {"too few rows for two bands", 0, 2 * kMinBandRows - 1, 8, {}},
        {"just two bands", 0, 2 * kMinBandRows, 8, {{0, kMinBandRows}, {kMinBandRows, 2 * kMinBandRows}}},
        {"a band per thread, edges on odd rows", 10, 1035, 3, {{10, 355}, {355, 700}, {700, 1045}}},
        {"no more bands than rows allow", 0, 3 * kMinBandRows + 5, 8,
         {{0, 129}, {129, 259}, {259, 389}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bandsFor(c.first, c.rows, c.threads), c.expected);
    }
}

TEST_F(BandRenderTest, aFrameInBandsHasThePixelsOfOneThread) {
    const BitmapRef picture = testing_support::detailedPicture();
    struct Case {
        std::string name;
        double scale;
        Size size;
        Appearance appearance;
        int threads;
    };
    const std::vector<Case> cases = {
        {"2 ×, light, three bands", 2, {600, 517.5}, Appearance::light, 3},
        {"2 ×, dark, seven bands", 2, {600, 517.5}, Appearance::dark, 7},
        {"1.5 ×, light, four bands", 1.5, {600, 519}, Appearance::light, 4},
        {"1.5 ×, dark, five bands", 1.5, {600, 519}, Appearance::dark, 5},
        {"1 ×, light, three bands", 1, {900, 641}, Appearance::light, 3},
        {"1 ×, dark, two bands", 1, {900, 641}, Appearance::dark, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const View view = gallery(picture, c.size);
        const auto single = firstFrame(view, c.size, c.scale, c.appearance, 1);
        const std::uint64_t before = repaintsInBands();
        const auto banded = firstFrame(view, c.size, c.scale, c.appearance, c.threads);
        // Fractional scales are drawn on one thread.
        EXPECT_EQ(repaintsInBands() > before, c.scale == std::floor(c.scale));
        EXPECT_TRUE(samePixels(banded, single, static_cast<int>(std::ceil(c.size.width * c.scale))));
    }
}

TEST_F(BandRenderTest, bandsDrawOnlyTheirRowsOfTheArea) {
    const BitmapRef picture = testing_support::detailedPicture();
    const Size size{600, 517.5};
    const double scale = 2;
    auto listOf = [&](bool backdrop) {
        ViewHost host;
        host.setRoot(gallery(picture, size, backdrop));
        host.layout(size);
        return host.displayList();
    };
    const DisplayList backdrop = listOf(true), bare = listOf(false);
    const int w = 1200, h = 1035;
    struct Case {
        std::string name;
        const DisplayList& list;
        std::optional<std::vector<Rect>> area;
        bool clear = true;
    };
    const std::vector<Case> cases = {
        {"the whole target", backdrop, std::nullopt},
        {"the whole target cleared", bare, std::nullopt},
        {"over what the target holds", bare, std::nullopt, false},
        {"a tall area across every band", backdrop, std::vector<Rect>{{21.5, 3, 540, 510}}},
        {"two areas far apart", bare, std::vector<Rect>{{0, 0, 600, 310.5}, {150, 330, 449, 187.5}}},
    };
    constexpr std::uint32_t kUntouched = 0xff123456;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drawn = [&](int threads) {
            setRenderThreads(threads);
            resetCaches();
            CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
            cairo_surface_set_device_scale(s.get(), scale, scale);
            {
                CairoContext cr(cairo_create(s.get()));
                cairo_set_source_rgba(cr.get(), 0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1);
                cairo_paint(cr.get());
            }
            CairoContext cr(cairo_create(s.get()));
            OneDrawingFrame frame;
            const bool banded = renderInBands(cr.get(), c.list, Appearance::light, c.area, c.clear);
            if (threads > 1) {
                EXPECT_TRUE(banded);
            }
            if (!banded) repaint(cr.get(), c.list, Appearance::light, c.area, c.clear);
            return pixelsOf(s.get());
        };
        const auto single = drawn(1);
        const auto banded = drawn(4);
        EXPECT_TRUE(samePixels(banded, single, w));
        if (!c.area) continue;
        // What lies outside the area keeps what the target held.
        size_t outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool in = false;
                for (const Rect& r : *c.area)
                    in = in || r.contains(Point{(x + 0.5) / scale, (y + 0.5) / scale});
                if (in) continue;
                ++outside;
                ASSERT_EQ(banded[static_cast<size_t>(y) * w + x], kUntouched) << "at " << x << ", " << y;
            }
        EXPECT_GT(outside, 0u);
    }
}

TEST_F(BandRenderTest, aPartialRepaintInBandsHasThePixelsOfOneThread) {
    const BitmapRef picture = testing_support::detailedPicture();
    const Size size{700, 560};
    for (const double scale : {2.0, 1.5}) {
        SCOPED_TRACE(scale);
        auto frames = [&](int threads) {
            setRenderThreads(threads);
            resetCaches();
            State<double> lift(0);
            ViewHost host;
            auto build = [&] {
                // A column of tiles that moves changes a tall strip of every band.
                std::vector<View> column;
                for (int i = 0; i < 6; ++i)
                    column.push_back(tile(i * 4 + 1, picture)
                                         .frame(560, 78)
                                         .background(ColorFill(ColorValue(Color{0.8, 0.85, 0.9, 0.7}))));
                host.setRoot(ZStack(Alignment::leading(), gallery(picture, size),
                                    VStack({.spacing = 7}, std::move(column)).offset(20, lift())));
            };
            build();
            std::vector<std::vector<std::uint32_t>> out;
            out.push_back(pixelsOf(host.render(size, scale).get()));
            lift.set(3.5);
            build();
            const std::uint64_t before = repaintsInBands();
            out.push_back(pixelsOf(host.render(size, scale).get()));
            EXPECT_EQ(repaintsInBands() > before, threads > 1 && scale == std::floor(scale));
            return out;
        };
        const auto banded = frames(4), single = frames(1);
        for (size_t i = 0; i < single.size(); ++i)
            EXPECT_TRUE(samePixels(banded[i], single[i], static_cast<int>(size.width * scale))) << "frame " << i;
    }
}

TEST_F(BandRenderTest, movingContentStandsInAlikeInEveryBandAndCounts) {
    const BitmapRef picture = testing_support::detailedPicture();
    const Size size{540, 260};
    const double scale = 2;
    const int w = 1080, h = 520;
    State<double> dy(4.1);
    ViewHost host;
    auto build = [&] {
        // Pictures and shadows that lie across the band edge at row 260.
        host.setRoot(ZStack(Alignment{}, ColorFill(ColorValue(Color{0.95, 0.93, 0.9, 1})),
                            HStack({.spacing = 14}, Image(picture, {.resizable = true}).frame(70, 44),
                                   RoundedRectangle(9)
                                       .fill(Paint(ColorValue(Color::white())))
                                       .frame(70, 44)
                                       .shadow(ColorValue(Color::black(0.6)), 7, 0, 3),
                                   VStack({.spacing = 2}, ColorFill(ColorValue(Color{0.9, 0.3, 0.1, 1})).frame(30, 14),
                                          Circle().fill(Paint(ColorValue(Color{0.1, 0.4, 0.9, 0.8}))).frame(18, 18))
                                       .shadow(ColorValue(Color::black(0.7)), 6, 0, 2))
                                .offset(0.3, dy()))
                         .frame(size.width, size.height));
    };
    // One frame drawn in bands, then on one thread: the bands answer first, so a
    // band that took another neighbour than the rest would split the picture.
    struct Drawn {
        std::vector<std::uint32_t> pixels;
        std::uint64_t standIns = 0;
    };
    auto draw = [&](const DisplayList& list, int threads) {
        setRenderThreads(threads);
        CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        cairo_surface_set_device_scale(s.get(), scale, scale);
        CairoContext cr(cairo_create(s.get()));
        const std::uint64_t before = standInsDrawn;
        if (threads > 1) {
            EXPECT_TRUE(renderInBands(cr.get(), list, Appearance::light, std::nullopt));
        } else {
            repaint(cr.get(), list, Appearance::light, std::nullopt, true);
        }
        return Drawn{pixelsOf(s.get()), standInsDrawn - before};
    };
    build();
    for (int i = 0; i < 2; ++i) host.render(size, scale);
    withAnimation(Animation::linear(0.25), [&] {
        dy.set(5.55);
        build();
    });
    bool anyStandIn = false;
    for (int i = 0; i < 20 && host.isAnimating(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        step();
        host.layout(size);
        const DisplayList list = host.displayList();
        OneDrawingFrame frame;
        const Drawn banded = draw(list, 2);
        const Drawn single = draw(list, 1);
        anyStandIn = anyStandIn || single.standIns > 0;
        EXPECT_EQ(banded.standIns > 0, single.standIns > 0) << "stand-ins drawn on the workers count here";
        EXPECT_TRUE(samePixels(banded.pixels, single.pixels, w));
    }
    EXPECT_TRUE(anyStandIn) << "the motion should have drawn kept neighbours";
}

TEST_F(BandRenderTest, smallOrUnsplittableRepaintsStayOnOneThread) {
    setRenderThreads(4);
    DisplayList list;
    Path page;
    page.addRect({0, 0, 600, 500});
    list.add(op::Fill{page, Paint(ColorValue(Color::white())), {}});
    struct Case {
        std::string name;
        int width, height;
        double scale;
        std::optional<std::vector<Rect>> area;
        bool rotated = false;
        bool unaligned = false;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"a large frame", 1200, 1000, 2, std::nullopt, false, false, true},
        {"a large frame at 1 ×", 1000, 800, 1, std::nullopt, false, false, true},
        {"a large area", 1200, 1000, 2, std::vector<Rect>{{0, 10, 600, 480}}, false, false, true},
        {"a card's area", 1200, 1000, 2, std::vector<Rect>{{10, 10, 400, 400}}, false, false, false},
        {"a hover's rectangle", 1200, 1000, 2, std::vector<Rect>{{10, 10, 80, 20}}, false, false, false},
        {"a short wide strip", 1200, 1000, 2, std::vector<Rect>{{0, 0, 600, 100}}, false, false, false},
        {"a small frame", 300, 200, 2, std::nullopt, false, false, false},
        {"a fractional scale", 900, 750, 1.5, std::nullopt, false, false, false},
        {"a context with a matrix", 1200, 1000, 2, std::nullopt, true, false, false},
        {"a clip off the pixel grid", 1200, 1000, 2, std::nullopt, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.width, c.height));
        cairo_surface_set_device_scale(s.get(), c.scale, c.scale);
        CairoContext cr(cairo_create(s.get()));
        if (c.rotated) cairo_rotate(cr.get(), 0.1);
        if (c.unaligned) {
            cairo_rectangle(cr.get(), 0.3, 0, 500, 480);
            cairo_clip(cr.get());
        }
        OneDrawingFrame frame;
        EXPECT_EQ(renderInBands(cr.get(), list, Appearance::light, c.area), c.expected);
    }
}

TEST(RenderThreads, runEveryIndexOnceAndJoinTheCaller) {
    for (const int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(threads);
        setRenderThreads(threads);
        EXPECT_EQ(renderThreads(), threads);
        std::vector<std::atomic<int>> runs(37);
        runOnRenderThreads(static_cast<int>(runs.size()), [&](int i) { runs[static_cast<size_t>(i)]++; });
        for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "index " << i;
        // The workers draw in the caller's frame and count their stand-ins for it.
        OneDrawingFrame frame;
        const std::uint64_t standIns = standInsDrawn;
        std::vector<std::uint64_t> frames(runs.size());
        runOnRenderThreads(static_cast<int>(runs.size()), [&](int i) {
            frames[static_cast<size_t>(i)] = drawingFrame();
            noteStandIn();
        });
        EXPECT_EQ(standInsDrawn - standIns, runs.size());
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], drawingFrame()) << "index " << i;
        // A run inside a run draws on its own thread rather than wait for itself.
        std::atomic<int> inner{0};
        runOnRenderThreads(3, [&](int) { runOnRenderThreads(5, [&](int) { inner++; }); });
        EXPECT_EQ(inner.load(), 15);
    }
    setRenderThreads(0);
    EXPECT_GE(renderThreads(), 1);
}

}  // namespace
}  // namespace view
