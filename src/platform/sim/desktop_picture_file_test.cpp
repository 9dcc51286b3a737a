// The desktop pictures the picture of the simulated desktop draws: which files it reads,
// at what size, which way up, and what it refuses before decoding.

#include "platform/sim/desktop_picture_file.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/outside_places_test_support.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_desktop_png.h"

namespace platform::sim {
namespace {

namespace fs = std::filesystem;
using Reason = PictureFailure::Reason;

const fs::path testdata = KESTA_SIM_TESTDATA;

struct Rgb {
    int r, g, b;
};

// The colour of a surface's pixel (opaque pictures only).
Rgb pixel(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
}

void expectNear(Rgb a, Rgb b, int tolerance) {
    EXPECT_NEAR(a.r, b.r, tolerance);
    EXPECT_NEAR(a.g, b.g, tolerance);
    EXPECT_NEAR(a.b, b.b, tolerance);
}

class DesktopPictureFile : public testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) /
                 ("desktop-picture-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(DesktopPictureFile, EachFormatIsReadAtTheSizeItCoversAndUpright) {
    struct Case {
        const char* file;
        double coverWidth, coverHeight;
        int width, height;
    };
    const Case cases[] = {
        {"dusk-96x60.png", 504, 315, 96, 60},              // never upscaled
        {"dusk-96x60.jpg", 504, 315, 96, 60},
        {"dusk-96x60-progressive.jpg", 504, 315, 96, 60},
        {"dusk-96x60-orientation-6.jpg", 504, 315, 60, 96},  // turned upright
        {"dusk-96x60.jpg", 30, 20, 48, 30},                // its shorter side covers the longer drawn
        {"dusk-96x60-orientation-6.jpg", 20, 30, 30, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " covering " + std::to_string(int(c.coverWidth)) + "x" +
                     std::to_string(int(c.coverHeight)));
        auto picture = loadDesktopPicture(testdata / c.file, c.coverWidth, c.coverHeight);
        ASSERT_TRUE(picture) << picture.error().detail;
        EXPECT_EQ(cairo_image_surface_get_width(picture->get()), c.width);
        EXPECT_EQ(cairo_image_surface_get_height(picture->get()), c.height);
    }
}

TEST_F(DesktopPictureFile, AJPEGShowsTheColoursOfThePNGItWasMadeFrom) {
    auto png = loadDesktopPicture(testdata / "dusk-96x60.png", 504, 315);
    auto jpeg = loadDesktopPicture(testdata / "dusk-96x60.jpg", 504, 315);
    auto turned = loadDesktopPicture(testdata / "dusk-96x60-orientation-6.jpg", 504, 315);
    ASSERT_TRUE(png && jpeg && turned);
    for (auto [x, y] : {std::pair{10, 10}, {48, 30}, {85, 50}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        expectNear(pixel(jpeg->get(), x, y), pixel(png->get(), x, y), 24);
        // A quarter turn clockwise: stored (x, y) shows at (59 - y, x).
        expectNear(pixel(turned->get(), 59 - y, x), pixel(png->get(), x, y), 24);
    }
}

TEST_F(DesktopPictureFile, WhatIsNoPictureOrTooLargeIsRefusedAndLeftAsItWas) {
    std::ifstream in(testdata / "dusk-96x60.jpg", std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(folder / "cut.jpg", std::ios::binary) << jpeg.substr(0, jpeg.size() / 3);
    std::ofstream(folder / "notes.jpg", std::ios::binary) << "- a shopping list, not a picture\n";
    struct Case {
        fs::path path;
        Reason reason;
    };
    const Case cases[] = {
        {testdata / "grey-8200x8000-arithmetic.jpg", Reason::tooManyPixels},
        {folder / "cut.jpg", Reason::notAnImage},
        {folder / "notes.jpg", Reason::notAnImage},
        {folder / "missing.jpg", Reason::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        auto picture = loadDesktopPicture(c.path, 1440, 900);
        ASSERT_FALSE(picture);
        EXPECT_EQ(picture.error().reason, c.reason) << picture.error().detail;
    }
    namespace ts = platform::testing_support;
    for (const auto& place : ts::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        const fs::path path = folder / "picture.jpg";
        place.make(path);
        const auto before = ts::placeState(path);
        auto picture = loadDesktopPicture(path, 1440, 900);
        ASSERT_FALSE(picture);
        EXPECT_NE(picture.error().reason, Reason::tooManyPixels);
        EXPECT_EQ(ts::placeState(path), before);
        ts::clearPlace(path);
    }
}

TEST_F(DesktopPictureFile, TheDesktopPictureFillsItsScreenWhateverItsFormat) {
    struct Case {
        const char* file;
        bool drawn;
    };
    const Case cases[] = {{"dusk-96x60.png", true}, {"dusk-96x60.jpg", true}, {"grey-8200x8000-arithmetic.jpg", false}};
    auto png = loadDesktopPicture(testdata / "dusk-96x60.png", 96, 60);
    ASSERT_TRUE(png);
    const Rgb centre = pixel(png->get(), 48, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto desktop = SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 960, 600},
                            .visibleFrame = {0, 0, 960, 576},
                            .desktopPictureURL = "file://" + (testdata / c.file).string()});
        const fs::path out = folder / "desktop.png";
        ASSERT_TRUE(writeDesktopPNG(*desktop, out, 0.5).ok());
        std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> drawn(
            cairo_image_surface_create_from_png(out.c_str()), cairo_surface_destroy);
        ASSERT_EQ(cairo_surface_status(drawn.get()), CAIRO_STATUS_SUCCESS);
        // The screen's centre, past the picture's 20-pixel margin: 20 + 480 × 0.5, 20 + 300 × 0.5.
        const Rgb shown = pixel(drawn.get(), 260, 170);
        if (c.drawn) {
            expectNear(shown, centre, 24);
        } else {
            expectNear(shown, {69, 92, 128}, 2);  // the screen's plain colour
        }
    }
    SimDesktop::reset();
    releaseDesktopPictureCaches();
}

}  // namespace
}  // namespace platform::sim
