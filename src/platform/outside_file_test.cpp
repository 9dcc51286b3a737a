#include "platform/outside_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "platform/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Place {
    const char* name;
    std::function<void(const fs::path&)> make;
    OutsideFileError error;  // expected failure; ignored when `text` is set
    const char* text = nullptr;
};

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every kind of thing a hostile or broken home can hold where a file is expected.
const std::vector<Place>& places() {
    static const std::vector<Place> all = {
        {"regular", [](const fs::path& p) { writeFile(p, "{\"a\":1}"); }, {}, "{\"a\":1}"},
        {"empty", [](const fs::path& p) { writeFile(p, ""); }, {}, ""},
        {"missing", [](const fs::path&) {}, OutsideFileError::missing},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         OutsideFileError::notRegular},
        {"socket",
         [](const fs::path& p) {
             int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(s);
         },
         OutsideFileError::notRegular},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         OutsideFileError::notRegular},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, OutsideFileError::notRegular},
        {"symlink loop",
         [](const fs::path& p) {
             fs::create_symlink(p.string() + ".b", p);
             fs::create_symlink(p, p.string() + ".b");
         },
         OutsideFileError::unreadable},
        {"huge sparse",
         [](const fs::path& p) {
             int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);
             ::close(fd);
         },
         OutsideFileError::tooLarge},
        {"over the cap", [](const fs::path& p) { writeFile(p, std::string(1025, 'x')); },
         OutsideFileError::tooLarge},
    };
    return all;
}

TEST(OutsideFileTest, EachKindOfPlaceGivesItsTextOrAClearFailureAndIsLeftAsItWas) {
    testing_support::TemporaryFolder dir;
    for (const Place& place : places()) {
        SCOPED_TRACE(place.name);
        const fs::path path = dir.path() / "file";
        std::error_code ec;
        fs::remove(path.string() + ".b", ec);
        fs::remove_all(path, ec);
        place.make(path);
        struct stat before {};
        const bool existed = ::lstat(path.c_str(), &before) == 0;

        auto read = readOutsideFile(path, 1024);
        if (place.text) {
            ASSERT_TRUE(read.hasValue()) << read.error().describe();
            EXPECT_EQ(*read, place.text);
        } else {
            ASSERT_FALSE(read.hasValue());
            EXPECT_EQ(read.error().error, place.error) << read.error().describe();
            EXPECT_FALSE(read.error().describe().empty());
        }
        struct stat after {};
        EXPECT_EQ(::lstat(path.c_str(), &after) == 0, existed);
        if (existed) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
    }
}

TEST(OutsideFileTest, ALinkIsRefusedWhenLinksAreNotFollowed) {
    testing_support::TemporaryFolder dir;
    writeFile(dir.path() / "target", "text");
    fs::create_symlink(dir.path() / "target", dir.path() / "link");
    EXPECT_EQ(*readOutsideFile(dir.path() / "link", 100), "text");
    auto refused = readOutsideFile(dir.path() / "link", 100, FollowLinks::no);
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error().error, OutsideFileError::notRegular);
}

TEST(OutsideFileTest, RangesReadFromAnOffsetAndStopAtTheEnd) {
    testing_support::TemporaryFolder dir;
    writeFile(dir.path() / "log", "0123456789");
    auto opened = openOutsideFile(dir.path() / "log", 100);
    ASSERT_TRUE(opened.hasValue());
    EXPECT_EQ(opened->identity.size, 10u);
    EXPECT_EQ(*readOutsideRange(opened->fd.get(), 3, 4), "3456");
    EXPECT_EQ(*readOutsideRange(opened->fd.get(), 8, 100), "89");
    EXPECT_EQ(*readOutsideRange(opened->fd.get(), 20, 100), "");
}

}  // namespace
}  // namespace platform
