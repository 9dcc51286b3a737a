#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_test_support.h"
#include "platform/clock.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using testing_support::uuid;
using testing_support::mode;

using Pin = ClipboardPins::PinRecord;
using platform::testing_support::TemporaryFolder;

class PinnedImagesTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        SharedDocuments::setBaseFolder(temp_.path());
        SharedDocuments::setScope(std::nullopt);
    }
    void TearDown() override { SharedDocuments::setBaseFolder(std::nullopt); }
    std::filesystem::path folder() const {
        return temp_.path() / "Orrinvel" / "Shared" / "Pinned Images";
    }
    // A file (or folder) whose modification time lies `age` seconds before `now_`.
    void place(const std::string& name, double age, bool asFolder = false) {
        const auto path = folder() / name;
        if (asFolder) {
            std::filesystem::create_directories(path / "inside");
        } else {
            std::ofstream(path) << "image";
        }
        const double unix = now_ - age + platform::kReferenceDateUnixOffset;
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unix);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    TemporaryFolder temp_;
    const double now_ = 800000000.0;
};

TEST_F(PinnedImagesTest, NamesComeFromTheIdAndTheTypeTable) {
    const std::string x = uuid(1);
    struct Case {
        std::string type;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"public.jpeg", x + ".jpg"},
        {"public.png", x + ".png"},
        {"Apple PNG pasteboard type", x + ".png"},
        {"public.tiff", x + ".tiff"},
        {"NeXT TIFF v4.0 pasteboard type", x + ".tiff"},
        {"public.heic", x + ".heic"},
        {"com.adobe.pdf", x + ".data"},
        {"PUBLIC.PNG", x + ".data"},
        {"../../evil", x + ".data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ClipboardPins::imageURL(x, c.type), folder() / c.file);
    }
    EXPECT_EQ(mode(folder()), 0700u);
    EXPECT_EQ(ClipboardPins::imageURL("00000000-0000-4000-8000-00000000000a", "public.png"),
              folder() / "00000000-0000-4000-8000-00000000000A.png");
    EXPECT_FALSE(ClipboardPins::imageURL("../x", "public.png"));

    Pin untyped = Pin::imagePin("public.png", 1, 1, x, {}, {}, 0);
    untyped.imageType.reset();
    EXPECT_EQ(ClipboardPins::imageURLForPin(untyped), folder() / (x + ".png"));
    EXPECT_FALSE(ClipboardPins::imageURLForPin(Pin::textPin("t", x, {}, {}, 0)));
}

TEST_F(PinnedImagesTest, WritesAndRemovesOnlyImageFiles) {
    const auto image = Pin::imagePin("public.tiff", 2, 3, uuid(1), {}, {}, 0);
    const auto url = *ClipboardPins::imageURLForPin(image);
    ASSERT_TRUE(ClipboardPins::writeImage("bytes\0more", url));
    ASSERT_TRUE(ClipboardPins::writeImage(std::string("bytes\0more", 10), url));
    std::stringstream stored;
    stored << std::ifstream(url).rdbuf();
    EXPECT_EQ(stored.str(), std::string("bytes\0more", 10));
    EXPECT_EQ(mode(url), 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 1)
        << "no temporary left";

    std::ofstream(folder() / (uuid(2) + ".png")) << "text pin's name";
    ClipboardPins::removeImages({Pin::textPin("t", uuid(2), {}, {}, 0),
                                 Pin::linkPin("https://a.b", uuid(2), {}, {}, 0),
                                 Pin::filesPin({"/a"}, uuid(2), {}, {}, 0)});
    EXPECT_TRUE(std::filesystem::exists(folder() / (uuid(2) + ".png")));
    ClipboardPins::removeImages({image});
    EXPECT_FALSE(std::filesystem::exists(url));
}

TEST_F(PinnedImagesTest, SweepsOnlyOldFilesNoKeptImagePinNames) {
    (void)ClipboardPins::imagesFolder();
    std::ofstream(temp_.path() / "outside.png") << "not in the folder";
    struct Entry {
        std::string name;
        double age;
        bool folder;
        bool survives;
    };
    const std::vector<Entry> entries = {
        {uuid(1) + ".png", 3600, false, true},   // exactly the age
        {uuid(2) + ".png", 3601, false, false},  // one second older
        {"notes.txt", 90000, false, true},
        {uuid(3) + ".png.bak", 90000, false, true},
        {uuid(4), 90000, false, false},           // no extension: still named by the UUID
        {uuid(5), 90000, true, true},             // a folder is never swept
        {uuid(6) + ".tiff", 90000, false, true},  // kept by image pin 6 of type png
        {uuid(7) + ".png", 90000, false, false},  // a text pin 7 keeps nothing
        {"." + uuid(8) + ".png.Ab12Cd", 90000, false, true},  // a temporary being written
    };
    for (const auto& e : entries) place(e.name, e.age, e.folder);
    const auto link = folder() / (uuid(9) + ".png");
    std::filesystem::create_symlink(temp_.path() / "outside.png", link);
    place(uuid(9) + ".png", 90000);

    ClipboardPins::sweepImages({Pin::imagePin("public.png", 1, 1, uuid(6), {}, {}, 0),
                                Pin::textPin("t", uuid(7), {}, {}, 0)},
                               now_, 3600);
    for (const auto& e : entries)
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(folder() / e.name)),
                  e.survives)
            << e.name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_TRUE(std::filesystem::exists(temp_.path() / "outside.png"));
    EXPECT_TRUE(std::filesystem::exists(folder() / uuid(5) / "inside"));

    // However small the age, an image younger than ten minutes stays.
    place(uuid(10) + ".png", 599);
    place(uuid(11) + ".png", 601);
    ClipboardPins::sweepImages({}, now_, 0);
    EXPECT_TRUE(std::filesystem::exists(folder() / (uuid(10) + ".png")));
    EXPECT_FALSE(std::filesystem::exists(folder() / (uuid(11) + ".png")));
}

}  // namespace
}  // namespace orrinvel
