#include "kit/media/photo_folder.h"

#include <gtest/gtest.h>

#include "kit/media/photo_test_support.h"

namespace orrinvel {
namespace {

using namespace media_testing;

TEST(PhotoFolderTest, PictureNames) {
    struct Case {
        const char* name;
        bool picture;
    };
    const Case cases[] = {
        {"beach.jpg", true},     {"BEACH.JPEG", true},
        {"a.heic", true},        {".beach.jpg", false},
        {"notes", false},        {"notes.txt", false},
        {"doc.pxd", false},      {"library.photoslibrary", false},
        {"x.unknownext", false}, {"trailing.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhotoFolder::isPicture(c.name), c.picture);
    }
}

TEST(PhotoFolderTest, ListingKeepsTheFirstFiveHundredPicturesInNameOrder) {
    platform::testing_support::TemporaryFolder dir;
    for (int i = 1; i <= 600; ++i) writeFile(dir.path() / ("img" + std::to_string(i) + ".jpg"), "");
    writeFile(dir.path() / ".beach.jpg", "");
    writeFile(dir.path() / "notes", "");
    writeFile(dir.path() / "notes.txt", "");
    std::filesystem::create_directory(dir.path() / "trip.jpg");
    const auto list = PhotoFolder::pictures(dir.path());
    ASSERT_EQ(list.size(), 500u);
    EXPECT_EQ(list[0].filename(), "img1.jpg");
    EXPECT_EQ(list[1].filename(), "img2.jpg");
    EXPECT_EQ(list[9].filename(), "img10.jpg");
    EXPECT_EQ(list[499].filename(), "img500.jpg");
    EXPECT_TRUE(PhotoFolder::pictures(dir.path() / "missing").empty());
}

TEST(PhotoFolderTest, ThumbnailSizes) {
    struct Case {
        std::optional<PixelSize> size;
        double pixels;
        int expected;
    };
    const Case cases[] = {
        {PixelSize{4000, 3000}, 300, 400}, {PixelSize{200, 100}, 300, 200},
        {PixelSize{8000, 200}, 500, 4096}, {std::nullopt, 20, 64},
        {PixelSize{300, 200}, 101, 152},   {PixelSize{0, 200}, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(PhotoFolder::thumbnailPixelSize(c.size, c.pixels), c.expected);
    }
}

TEST(PhotoFolderTest, ThumbnailsAreUprightAndNeverEnlarged) {
    platform::testing_support::TemporaryFolder dir;
    writeFile(dir.path() / "rotated.jpg", jpegWithOrientation(40, 20, 6));
    writeFile(dir.path() / "big.png", pngBytes(400, 300));
    writeFile(dir.path() / "broken.png", "not a picture");
    auto rotated = PhotoFolder::thumbnail(dir.path() / "rotated.jpg", 300);
    ASSERT_TRUE(rotated);
    EXPECT_EQ(rotated->width(), 20);
    EXPECT_EQ(rotated->height(), 40);
    auto big = PhotoFolder::thumbnail(dir.path() / "big.png", 150);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width(), 200);
    EXPECT_EQ(big->height(), 150);
    EXPECT_FALSE(PhotoFolder::thumbnail(dir.path() / "broken.png", 100));
    EXPECT_FALSE(PhotoFolder::thumbnail(dir.path() / "missing.png", 100));
}

TEST(PhotoFolderTest, BookmarksCarryTheirScope) {
    platform::testing_support::TemporaryFolder dir;
    const long before = FolderAccess::active();
    auto scoped = PhotoFolder::bookmark(dir.path());
    ASSERT_TRUE(scoped);
    auto resolved = PhotoFolder::resolve(*scoped);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, (ResolvedBookmark{dir.path(), true}));
    EXPECT_EQ(FolderAccess::active(), before + 1);
    FolderAccess::stop(resolved->resolvedURL);

    auto plain = PhotoFolder::bookmark(dir.path(), PhotoFolder::Scope::none);
    EXPECT_EQ(PhotoFolder::resolve(*plain), (ResolvedBookmark{dir.path(), false}));
    EXPECT_EQ(PhotoFolder::resolve("no bookmark at all"), std::nullopt);
    EXPECT_EQ(PhotoFolder::bookmark(dir.path() / "missing"), std::nullopt);
    EXPECT_EQ(FolderAccess::active(), before);
}

}  // namespace
}  // namespace orrinvel
