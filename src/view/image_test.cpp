// Images: PNG, JPEG and SVG files, unreadable files, template tinting, aspect fill
// anchoring, and application icons found through desktop entries.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>
#include <functional>

#include "platform/outside_places_test_support.h"
#include "platform/test_support.h"
#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

using platform::testing_support::TemporaryFolder;
using testing_support::pixelAt;

// A w × h PNG: red on the left half, blue on the right.
void writeHalves(const std::filesystem::path& file, int w, int h) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    CairoContext cr(cairo_create(s.get()));
    cairo_set_source_rgb(cr.get(), 1, 0, 0);
    cairo_rectangle(cr.get(), 0, 0, w / 2.0, h);
    cairo_fill(cr.get());
    cairo_set_source_rgb(cr.get(), 0, 0, 1);
    cairo_rectangle(cr.get(), w / 2.0, 0, w / 2.0, h);
    cairo_fill(cr.get());
    cairo_surface_write_to_png(s.get(), file.c_str());
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(Images, DecodesPNGJPEGAndSVGAndRefusesBrokenFiles) {
    TemporaryFolder dir;
    writeHalves(dir.path() / "a.png", 8, 4);
    {
        GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 6, 3);
        gdk_pixbuf_fill(pb, 0x00ff00ff);
        ASSERT_TRUE(gdk_pixbuf_save(pb, (dir.path() / "b.jpg").c_str(), "jpeg", nullptr, nullptr));
        g_object_unref(pb);
    }
    writeFile(
        dir.path() / "c.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20"><rect width="10" height="20" fill="#000"/></svg>)");
    writeFile(dir.path() / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    writeFile(dir.path() / "broken.jpg", "not an image");

    auto png = loadBitmap(dir.path() / "a.png");
    ASSERT_TRUE(png);
    EXPECT_EQ((*png)->pixelSize(), (Size{8, 4}));
    auto jpg = loadBitmap(dir.path() / "b.jpg");
    ASSERT_TRUE(jpg);
    EXPECT_EQ((*jpg)->pixelSize(), (Size{6, 3}));
    EXPECT_GT(pixelAt((*jpg)->surface(), 3, 1).g, 240);
    auto svg = loadBitmap(dir.path() / "c.svg");
    ASSERT_TRUE(svg);
    EXPECT_EQ((*svg)->pixelSize(), (Size{10, 20}));
    EXPECT_FALSE(loadBitmap(dir.path() / "broken.png"));
    EXPECT_FALSE(loadBitmap(dir.path() / "broken.jpg"));
    EXPECT_FALSE(loadBitmap(dir.path() / "missing.png"));
}

TEST(Images, AspectFillIsAnchoredAndClippedTemplateImagesTakeTheForeground) {
    TemporaryFolder dir;
    writeHalves(dir.path() / "wide.png", 40, 20);
    BitmapRef wide = *loadBitmap(dir.path() / "wide.png");
    struct Case {
        Alignment anchor;
        bool redShows;
        bool blueShows;
    };
    for (Case c :
         {Case{Alignment::leading(), true, false}, Case{Alignment::trailing(), false, true},
          Case{Alignment::center(), true, true}}) {
        ViewHost host;
        host.setRoot(
            Image(wide, {.resizable = true, .contentMode = ContentMode::fill, .anchor = c.anchor})
                .frame(20, 20));
        CairoSurface s = host.render({20, 20}, 1);
        EXPECT_EQ(pixelAt(s.get(), 2, 10).r > 200, c.redShows || !c.blueShows);
        EXPECT_EQ(pixelAt(s.get(), 17, 10).b > 200, c.blueShows || !c.redShows);
        EXPECT_EQ(pixelAt(s.get(), 10, 1).a, 255);
    }
    ViewHost tinted;
    tinted.setRoot(Image(wide, {.resizable = true, .isTemplate = true})
                       .frame(40, 20)
                       .foregroundStyle(ColorValue(Color::rgb255(0, 255, 0))));
    testing_support::Pixel p = pixelAt(tinted.render({40, 20}, 1).get(), 30, 10);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 0);
}

TEST(AppIcons, DesktopEntryIconOrTheGenericIcon) {
    TemporaryFolder dir;
    IconRoots roots{{dir.path()}};
    writeFile(dir.path() / "applications/org.example.Editor.desktop",
              "[Desktop Entry]\nName=Editor\nIcon=editor\n");
    writeFile(dir.path() / "applications/other.desktop",
              "[Desktop Entry]\nStartupWMClass=org.example.Viewer\nIcon=viewer\n");
    writeFile(dir.path() / "applications/org.example.Sneaky.desktop",
              "[Desktop Entry]\nIcon=../../../../etc/passwd\n");
    std::filesystem::create_directories(dir.path() / "icons/hicolor/256x256/apps");
    writeHalves(dir.path() / "icons/hicolor/256x256/apps/editor.png", 16, 16);
    std::filesystem::create_directories(dir.path() / "pixmaps");
    writeHalves(dir.path() / "pixmaps/viewer.png", 12, 12);
    resetApplicationIconCache();

    EXPECT_EQ(applicationIcon("org.example.Editor", roots)->pixelSize(), (Size{16, 16}));
    EXPECT_EQ(applicationIcon("org.example.Viewer", roots)->pixelSize(), (Size{12, 12}));
    EXPECT_EQ(applicationIcon("org.example.Sneaky", roots), genericApplicationIcon());
    EXPECT_EQ(applicationIcon("org.example.Missing", roots), genericApplicationIcon());
    // Cached for the life of the process: a later change of the files is not seen.
    BitmapRef first = applicationIcon("org.example.Editor", roots);
    std::filesystem::remove(dir.path() / "icons/hicolor/256x256/apps/editor.png");
    EXPECT_EQ(applicationIcon("org.example.Editor", roots), first);
    resetApplicationIconCache();
}

TEST(AppIcons, AHostileThingAmongTheDesktopEntriesIsPassedOver) {
    namespace ts = platform::testing_support;
    for (const auto& place : ts::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        TemporaryFolder dir;
        IconRoots roots{{dir.path()}};
        // Read first in the scan for the window class, and under the looked-for name too.
        writeFile(dir.path() / "applications/z.desktop",
                  "[Desktop Entry]\nStartupWMClass=org.example.Viewer\nIcon=viewer\n");
        const auto hostile = dir.path() / "applications/a.desktop";
        const auto named = dir.path() / "applications/org.example.Named.desktop";
        place.make(hostile);
        place.make(named);
        const auto before = ts::placeState(hostile);
        std::filesystem::create_directories(dir.path() / "pixmaps");
        writeHalves(dir.path() / "pixmaps/viewer.png", 12, 12);
        resetApplicationIconCache();
        EXPECT_EQ(applicationIcon("org.example.Viewer", roots)->pixelSize(), (Size{12, 12}));
        EXPECT_EQ(applicationIcon("org.example.Named", roots), genericApplicationIcon());
        EXPECT_EQ(ts::placeState(hostile), before);
        resetApplicationIconCache();
    }
}

TEST(AppIcons, AnIconAboveItsCapsIsTheGenericIcon) {
    TemporaryFolder dir;
    IconRoots roots{{dir.path()}};
    std::filesystem::create_directories(dir.path() / "pixmaps");
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        // 48 KB on disk, 1.6 GB once decoded.
        {"20000 × 20000 pixels",
         [](const auto& p) {
             std::filesystem::copy_file(
                 std::filesystem::path(KESTA_VIEW_TESTDATA) / "black-20000x20000.png", p);
         }},
        {"a picture, then a gigabyte",
         [](const auto& p) {
             writeHalves(p, 12, 12);
             std::filesystem::resize_file(p, std::uintmax_t(1) << 30);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto icon = dir.path() / "pixmaps/big.png";
        std::filesystem::remove(icon);
        c.make(icon);
        writeFile(dir.path() / "applications/org.example.Big.desktop",
                  "[Desktop Entry]\nIcon=big\n");
        resetApplicationIconCache();
        EXPECT_EQ(applicationIcon("org.example.Big", roots), genericApplicationIcon());
    }
    resetApplicationIconCache();
}

}  // namespace
}  // namespace view
