// Reading the desktop picture: which pictures are never opened, which can't be
// read, and the size the copy is kept at.
#include "ui/panel/desktop_picture.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>

#include "platform/test_support.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

void writePNG(const fs::path& file, int w, int h) {
    fs::create_directories(file.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.3, 0.5, 0.7);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
}

TEST(DesktopPicture, GuardedFoldersAreNeverOpenedAndTheCopyIsAtMost1600Pixels) {
    platform::testing_support::TemporaryFolder dir;
    const fs::path home = dir.path() / "home";
    struct Case {
        const char* where;  // under the home folder
        bool read;
    };
    const Case cases[] = {
        {"Pictures/sea.png", false},
        {"Desktop/sea.png", false},
        {"Documents/sea.png", false},
        {"Downloads/sea.png", false},
        {"Library/Mobile Documents/sea.png", false},
        {"Library/Desktop Pictures/sea.png", true},
        {"PicturesOld/sea.png", true},  // only the folders themselves are guarded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        fs::path file = home / c.where;
        writePNG(file, 3200, 2000);
        std::string url = "file://";
        for (char ch : file.string()) url += ch == ' ' ? std::string("%20") : std::string(1, ch);
        auto image = readDesktopImage(url, home);
        ASSERT_EQ(image.has_value(), c.read);
        if (image) {
            EXPECT_EQ((*image)->pixelSize(), (view::Size{1600, 1000}));
        }
    }
    // A small picture keeps its size; no picture, another scheme or a broken file: none.
    writePNG(dir.path() / "small.png", 640, 400);
    auto small = readDesktopImage("file://" + (dir.path() / "small.png").string(), home);
    ASSERT_TRUE(small);
    EXPECT_EQ((*small)->pixelSize(), (view::Size{640, 400}));
    std::ofstream(dir.path() / "broken.png") << "not an image";
    EXPECT_FALSE(readDesktopImage(std::nullopt, home));
    EXPECT_FALSE(readDesktopImage("https://example.com/sea.png", home));
    EXPECT_FALSE(readDesktopImage("file://" + (dir.path() / "broken.png").string(), home));
    EXPECT_FALSE(readDesktopImage("file://" + (dir.path() / "missing.png").string(), home));
}

}  // namespace
}  // namespace ui
