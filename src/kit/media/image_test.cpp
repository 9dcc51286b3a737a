#include "kit/media/image.h"

#include <gtest/gtest.h>

#include "kit/media/photo_test_support.h"
#include "platform/outside_file.h"
#include "platform/outside_places_test_support.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using namespace media_testing;
namespace fs = std::filesystem;
namespace ts = platform::testing_support;

const fs::path testdata = KESTA_MEDIA_TESTDATA;

TEST(ImageDecoderTest, AnythingButAPictureFileGivesNoPictureAndIsLeftAsItWas) {
    ts::TemporaryFolder dir;
    const fs::path path = dir.path() / "cover.jpg";
    for (const auto& place : ts::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        ts::clearPlace(path);
        place.make(path);
        const auto before = ts::placeState(path);
        EXPECT_FALSE(ImageDecoder::decodeFile(path, 512));
        EXPECT_FALSE(ImageDecoder::pixelSize(path));
        EXPECT_EQ(ts::placeState(path), before);
    }
}

TEST(ImageDecoderTest, AFileAboveTheSizeCapIsNotRead) {
    ts::TemporaryFolder dir;
    // A real picture at its start, then more than the cap of nothing.
    const fs::path path = dir.path() / "photo.png";
    writeFile(path, pngBytes(8, 8));
    fs::resize_file(path, ImageDecoder::maxFileBytes + 1);
    EXPECT_FALSE(ImageDecoder::decodeFile(path, 0));
}

TEST(ImageDecoderTest, APictureOfMorePixelsThanTheCapIsNeverDecoded) {
    // 48 KB on disk, 1.6 GB once decoded.
    const fs::path path = testdata / "black-20000x20000.png";
    auto bytes = platform::readOutsideFile(path, 1 << 20);
    ASSERT_TRUE(bytes.hasValue());
    EXPECT_EQ(ImageDecoder::pixelSize(path), (PixelSize{20000, 20000}));
    EXPECT_FALSE(ImageDecoder::decodeBytes(*bytes, 64));
    EXPECT_FALSE(ImageDecoder::decodeFile(path, 64));
}

TEST(ImageDecoderTest, PicturesUnderTheCapsDecode) {
    ts::TemporaryFolder dir;
    writeFile(dir.path() / "wide.png", pngBytes(400, 100));
    writeFile(dir.path() / "tall.jpg", jpegWithOrientation(30, 60, 1));
    struct Case {
        const char* file;
        int maxLongSide;
        PixelSize header;
        int width, height;
    };
    const Case cases[] = {
        {"wide.png", 0, {400, 100}, 400, 100},
        {"wide.png", 200, {400, 100}, 200, 50},
        {"tall.jpg", 600, {30, 60}, 30, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(" at ") + std::to_string(c.maxLongSide));
        EXPECT_EQ(ImageDecoder::pixelSize(dir.path() / c.file), c.header);
        auto image = ImageDecoder::decodeFile(dir.path() / c.file, c.maxLongSide);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
    }
}

}  // namespace
}  // namespace orrinvel
