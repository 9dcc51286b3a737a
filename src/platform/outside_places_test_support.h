#pragma once
// For tests of readers of other programs' files: the things a hostile or broken
// home can hold where a file is expected, and a check that a read left each as it
// was. Header only; any test may include it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform::testing_support {

struct OutsidePlace {
    const char* name;
    // Makes the thing at the path (whose folder exists and holds nothing else of it).
    std::function<void(const std::filesystem::path&)> make;
};

// A FIFO, a socket, a device, a symbolic link loop, an empty file and a 64 GB
// sparse file.
inline const std::vector<OutsidePlace>& hostilePlaces() {
    namespace fs = std::filesystem;
    static const std::vector<OutsidePlace> all = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"socket",
         [](const fs::path& p) {
             // Bound in a short folder (a socket's path is short) and moved into place.
             std::string folder = "/tmp/kesta-sock-XXXXXX";
             ASSERT_NE(::mkdtemp(folder.data()), nullptr);
             const fs::path bound = fs::path(folder) / "s";
             int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::strncpy(addr.sun_path, bound.c_str(), sizeof addr.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(s);
             std::error_code ec;
             fs::rename(bound, p, ec);
             fs::remove_all(folder);
             ASSERT_FALSE(ec) << ec.message();
         }},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"symlink loop",
         [](const fs::path& p) {
             fs::create_symlink(p.string() + ".loop", p);
             fs::create_symlink(p, p.string() + ".loop");
         }},
        {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::binary).flush(); }},
        {"huge sparse",
         [](const fs::path& p) {
             int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);
             ::close(fd);
         }},
    };
    return all;
}

// Removes whatever a place left at `path` (and its loop partner).
inline void clearPlace(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path.string() + ".loop", ec);
    std::filesystem::remove_all(path, ec);
}

// What lstat said of a path, to show a read changed nothing of it.
struct PlaceState {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    mode_t mode = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const PlaceState&) const = default;
};

inline PlaceState placeState(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {true, st.st_ino, st.st_size, st.st_mode,
            std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

inline std::ostream& operator<<(std::ostream& os, const PlaceState& s) {
    return os << (s.exists ? "inode " + std::to_string(s.inode) + " size " +
                                 std::to_string(s.size) + " mode " + std::to_string(s.mode)
                           : std::string("nothing"));
}

}  // namespace platform::testing_support
