// The desktop picture: which files are read (in a temporary home, through the real
// opener, counted), what a read gives, how the picture or the dawn illustration
// fills a space, and the one-time shared read.
#include "kit/house/desktop_picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "kit/services/brand_images.h"
#include "platform/outside_places_test_support.h"
#include "view/host.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
namespace fs = std::filesystem;
using testing_support::expectRectNear;
using testing_support::pixelAt;

std::string fileURL(const fs::path& p) {
    return "file://" + p.string();
}

void writePNG(const fs::path& file, int width, int height) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    CairoContext cr(cairo_create(s.get()));
    cairo_set_source_rgb(cr.get(), 0.8, 0.4, 0.1);
    cairo_paint(cr.get());
    fs::create_directories(file.parent_path());
    ASSERT_EQ(cairo_surface_write_to_png(s.get(), file.c_str()), CAIRO_STATUS_SUCCESS);
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A PNG whose header claims `width` × `height` and that holds almost no data.
void writePNGHeader(const fs::path& file, std::uint32_t width, std::uint32_t height) {
    std::string ihdr =
        "IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    std::string png =
        std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + ihdr + bigEndian(crc32(ihdr));
    std::string idat = "IDAT" + std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    png += bigEndian(8) + idat + bigEndian(crc32(idat)) + bigEndian(0) + "IEND" +
           bigEndian(crc32("IEND"));
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << png;
}

// A JPEG stored 40 × 20, red on the left half and blue on the right, whose EXIF
// orientation (6) says to turn it a quarter clockwise to show it upright.
void writeSidewaysJPEG(const fs::path& file) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 20);
    guchar* px = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            guchar* p = px + y * stride + x * 3;
            p[0] = x < 20 ? 230 : 20, p[1] = 20, p[2] = x < 20 ? 20 : 230;
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "95", nullptr);
    g_object_unref(pixbuf);
    std::string jpeg(buffer, size);
    g_free(buffer);
    // APP1: "Exif", a big-endian TIFF header and one entry, orientation = 6.
    std::string tiff = std::string("MM\x00\x2a\x00\x00\x00\x08", 8) + std::string("\x00\x01", 2) +
                       std::string("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12) +
                       std::string("\x00\x00\x00\x00", 4);
    std::string app1 = std::string("Exif\0\0", 6) + tiff;
    std::string segment = std::string("\xff\xe1", 2) + static_cast<char>((app1.size() + 2) >> 8) +
                          static_cast<char>((app1.size() + 2) & 0xff) + app1;
    std::ofstream(file, std::ios::binary) << jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

class DesktopPictureFiles : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) /
               ("desktop-picture-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        home = root / "home";
        outside = root / "system";
        fs::create_directories(home);
        fs::create_directories(outside);
    }
    void TearDown() override { fs::remove_all(root); }

    // A read through the real opener, counting its opens.
    std::optional<BitmapRef> read(const std::string& url,
                                  std::optional<fs::path> withHome = std::nullopt) {
        PictureOpener counted = [this](const fs::path& p) {
            ++opens;
            return openDesktopPictureFile(p);
        };
        return readDesktopImage(url, withHome.value_or(home), counted);
    }

    fs::path root, home, outside;
    int opens = 0;
};

TEST_F(DesktopPictureFiles, GuardedFoldersAreNeverOpened) {
    writePNG(home / "Pictures/a/b/c.png", 40, 30);
    writePNG(home / "Picturesque/x.png", 40, 30);
    writePNG(home / "Desktop/d.png", 40, 30);
    writePNG(home / "Library/Mobile Documents/m.png", 40, 30);
    writePNG(home / "Library/Other/o.png", 40, 30);
    writePNG(home / "Pictures/x.png", 40, 30);
    struct Case {
        std::string url;
        bool opened;
    };
    const std::vector<Case> cases = {
        {fileURL(home / "Pictures/a/b/c.png"), false},
        {fileURL(home / "Desktop/d.png"), false},
        {fileURL(home / "Library/Mobile Documents/m.png"), false},
        {"file://" + home.string() + "/Library/Mobile%20Documents/m.png", false},
        {fileURL(home / "Picturesque/x.png"), true},  // only the exact folder name is guarded
        {fileURL(home / "Library/Other/o.png"), true},
        // Spelled another way: a doubled slash, a dot, a climb back in.
        {"file://" + home.string() + "//Pictures/x.png", false},
        {"file://" + home.string() + "/./Pictures/x.png", false},
        {"file://" + home.string() + "/Picturesque/../Pictures/x.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        opens = 0;
        auto image = read(c.url);
        EXPECT_EQ(opens, c.opened ? 1 : 0);
        EXPECT_EQ(image.has_value(), c.opened);
    }
}

TEST_F(DesktopPictureFiles, LinksAreFollowedToWhereTheyLeadBeforeTheGuard) {
    writePNG(home / "Pictures/x.png", 40, 30);
    writePNG(outside / "plain.png", 40, 30);
    fs::create_symlink(home / "Pictures/x.png", outside / "link.png");
    fs::create_symlink(home / "Pictures", outside / "folder");
    fs::create_symlink(outside / "plain.png", home / "Pictures/alias.png");
    fs::create_symlink(home, root / "linked-home");
    struct Case {
        const char* name;
        std::string url;
        fs::path home;
    };
    const std::vector<Case> cases = {
        {"a link to a guarded file", fileURL(outside / "link.png"), home},
        {"a file through a linked guarded folder", fileURL(outside / "folder/x.png"), home},
        {"a link inside a guarded folder to a plain file", fileURL(home / "Pictures/alias.png"),
         home},
        {"the real path of a home given by a link", fileURL(home / "Pictures/x.png"),
         root / "linked-home"},
        {"the linked path of a home given for real", fileURL(root / "linked-home/Pictures/x.png"),
         home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opens = 0;
        EXPECT_FALSE(read(c.url, c.home).has_value());
        EXPECT_EQ(opens, 0);
    }
    // The plain file itself is read.
    EXPECT_TRUE(read(fileURL(outside / "plain.png")).has_value());
}

TEST_F(DesktopPictureFiles, TheUsersFolderSettingsGuardTheirFoldersToo) {
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\n"
        << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
        << "XDG_DOWNLOAD_DIR=\"" << (home / "Fetched").string() << "\"\n"
        << "XDG_DOCUMENTS_DIR=\"$HOME/\"\n"
        << "XDG_DESKTOP_DIR=\"" << outside.string() << "/Shared\"\n";
    writePNG(home / "Bilder/x.png", 40, 30);
    writePNG(home / "Fetched/x.png", 40, 30);
    writePNG(home / "Elsewhere/x.png", 40, 30);
    writePNG(outside / "Shared/x.png", 40, 30);
    EXPECT_FALSE(read(fileURL(home / "Bilder/x.png")).has_value());
    EXPECT_FALSE(read(fileURL(home / "Fetched/x.png")).has_value());
    EXPECT_EQ(opens, 0);
    // A setting that names home itself, or a folder outside it, guards nothing more.
    EXPECT_TRUE(read(fileURL(home / "Elsewhere/x.png")).has_value());
    EXPECT_TRUE(read(fileURL(outside / "Shared/x.png")).has_value());
}

TEST_F(DesktopPictureFiles, APictureIsReadDownscaledNeverUpscaledAndUpright) {
    writePNG(outside / "large.png", 3200, 2000);
    writePNG(outside / "small.png", 1000, 800);
    writeSidewaysJPEG(outside / "sideways.jpg");
    struct Case {
        const char* file;
        Size pixels;
    };
    for (const Case& c : {Case{"large.png", {1600, 1000}}, Case{"small.png", {1000, 800}},
                          Case{"sideways.jpg", {20, 40}}}) {
        SCOPED_TRACE(c.file);
        opens = 0;
        auto image = read(fileURL(outside / c.file));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(opens, 1);
        EXPECT_EQ((*image)->pixelSize(), c.pixels);
    }
    // Upright: what was the left half (red) is now on top.
    auto upright = read(fileURL(outside / "sideways.jpg"));
    auto top = pixelAt((*upright)->surface(), 10, 5),
         bottom = pixelAt((*upright)->surface(), 10, 35);
    EXPECT_GT(top.r, 180);
    EXPECT_LT(top.b, 80);
    EXPECT_GT(bottom.b, 180);
    EXPECT_LT(bottom.r, 80);
}

TEST_F(DesktopPictureFiles, WhatIsNoPlainPictureGivesNoneAtOnce) {
    ASSERT_EQ(::mkfifo((outside / "pipe.png").c_str(), 0600), 0);
    writePNGHeader(outside / "huge.png", 20000, 20000);
    {
        std::ofstream big(outside / "big.png", std::ios::binary);
        big << "\x89PNG";
    }
    fs::resize_file(outside / "big.png", (64u << 20) + 1);  // sparse: costs no disk
    fs::create_directories(outside / "folder.png");
    std::ofstream(outside / "text.png") << "not a picture";
    struct Case {
        const char* name;
        std::string url;
    };
    const std::vector<Case> cases = {
        {"a FIFO", fileURL(outside / "pipe.png")},
        {"a header of 20000 × 20000", fileURL(outside / "huge.png")},
        {"a file past 64 MiB", fileURL(outside / "big.png")},
        {"a folder", fileURL(outside / "folder.png")},
        {"no picture", fileURL(outside / "text.png")},
        {"a missing file", fileURL(outside / "missing.png")},
        {"a web address", "https://example.com/x.png"},
        {"a relative file URL", "file://x.png"},
        {"not a URL", "/tmp/x.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read(c.url).has_value());
    }
    EXPECT_FALSE(readDesktopImage(std::nullopt, home, openDesktopPictureFile).has_value());
    writePNG(outside / "fine.png", 40, 30);
    EXPECT_FALSE(
        readDesktopImage(fileURL(outside / "fine.png"), std::nullopt, openDesktopPictureFile)
            .has_value());
}

TEST_F(DesktopPictureFiles, EachHostileThingInPlaceOfAFileGivesNoneAndIsLeftAsItWas) {
    namespace ts = platform::testing_support;
    const auto defaults = guardedFolders(home);
    fs::create_directories(home / ".config");
    const fs::path picture = outside / "desktop.png";
    const fs::path settings = home / ".config" / "user-dirs.dirs";
    for (const auto& place : ts::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        for (const fs::path& path : {picture, settings}) {
            ts::clearPlace(path);
            place.make(path);
        }
        const auto pictureBefore = ts::placeState(picture);
        const auto settingsBefore = ts::placeState(settings);
        EXPECT_FALSE(openDesktopPictureFile(picture).has_value());
        // Folder settings that cannot be read name no folders of their own.
        EXPECT_EQ(guardedFolders(home), defaults);
        EXPECT_EQ(ts::placeState(picture), pictureBefore);
        EXPECT_EQ(ts::placeState(settings), settingsBefore);
    }
}

TEST(DesktopPictureDrawing, ThePictureFillsFromTheTopAndTheDawnShowsItsLowerPart) {
    auto bitmap = [](int w, int h) {
        return std::make_shared<const Bitmap>(
            CairoSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)));
    };
    struct Case {
        const char* name;
        std::optional<BitmapRef> desktop, dawn;
        Size space;
        Rect image;
    };
    const std::vector<Case> cases = {
        {"picture, wide", bitmap(1600, 1000), bitmap(2560, 1664), {400, 300}, {-40, 0, 480, 300}},
        {"picture, tall", bitmap(1000, 1600), std::nullopt, {400, 300}, {0, 0, 400, 640}},
        {"dawn, 400 × 300",
         std::nullopt,
         bitmap(2560, 1664),
         {400, 300},
         {-129.67, -128.57, 659.34, 428.57}},
        {"dawn, 1000 × 300", std::nullopt, bitmap(2560, 1664), {1000, 300}, {0, -195, 1000, 650}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(desktopPictureDrawing(c.desktop, c.dawn));
        host.layout(c.space);
        auto images = host.findAll("Image");
        ASSERT_EQ(images.size(), 1u);
        expectRectNear(images[0]->frame, c.image);
    }
    ViewHost plain;
    plain.setRoot(desktopPictureDrawing(std::nullopt, std::nullopt));
    CairoSurface s = plain.render({400, 300}, 1);
    // sRGB (0.16, 0.23, 0.55), opaque: (41, 59, 140) within the renderer's rounding.
    auto p = pixelAt(s.get(), 200, 150);
    EXPECT_NEAR(p.r, 41, 1);
    EXPECT_NEAR(p.g, 59, 1);
    EXPECT_NEAR(p.b, 140, 1);
    EXPECT_EQ(p.a, 255);
}

TEST(DesktopPictureDrawing, TheKitsDawnIsTheIllustration) {
    const auto& dawn = orrinvel::OrrinvelDawn::image();
    ASSERT_TRUE(dawn.has_value());
    ViewHost host;
    host.setRoot(DesktopPicture{.prefersDawn = true});
    host.layout({400, 300});
    auto images = host.findAll("Image");
    ASSERT_EQ(images.size(), 1u);
    expectRectNear(images[0]->frame, {-129.67, -128.57, 659.34, 428.57});
}

TEST_F(DesktopPictureFiles, TheSharedImageIsReadOnceWhenFirstWanted) {
    writePNG(outside / "large.png", 3200, 2000);
    std::atomic<int> counted{0};
    const std::string url = fileURL(outside / "large.png");
    const fs::path h = home;
    ASSERT_TRUE(DesktopPicture::setDesktopImageSource(
        {.url = [url] { return std::optional<std::string>(url); },
         .home = [h] { return std::optional<fs::path>(h); },
         .open =
             [&counted](const fs::path& p) {
                 ++counted;
                 return openDesktopPictureFile(p);
             }}));
    {
        ViewHost host;
        host.setRoot(DesktopPicture{.prefersDawn = true});
        host.render({400, 300}, 1);
        EXPECT_EQ(counted.load(), 0);  // preferring the dawn reads nothing
    }
    std::thread a([] { DesktopPicture::desktopImage(); });
    std::thread b([] { DesktopPicture::desktopImage(); });
    a.join();
    b.join();
    ViewHost host;
    host.setRoot(VStack({.spacing = 0}, DesktopPicture{}, DesktopPicture{}, DesktopPicture{}));
    host.render({400, 900}, 1);
    EXPECT_EQ(counted.load(), 1);
    ASSERT_TRUE(DesktopPicture::desktopImage().has_value());
    EXPECT_EQ((*DesktopPicture::desktopImage())->pixelSize(), Size(1600, 1000));
    auto images = host.findAll("Image");
    ASSERT_EQ(images.size(), 3u);
    expectRectNear(images[0]->frame, {-40, 0, 480, 300});
    // Too late to change where it comes from.
    EXPECT_FALSE(DesktopPicture::setDesktopImageSource(systemDesktopImageSource()));
}

}  // namespace
}  // namespace house
