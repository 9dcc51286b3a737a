#include "platform/desktop_picture.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {
std::optional<std::string>& picture() {
    static std::optional<std::string> url;
    return url;
}
}  // namespace

std::optional<std::string> DesktopPictures::mainScreenImageURL() { return picture(); }

void DesktopPictures::setMainScreenImageURL(std::optional<std::string> url) {
    picture() = std::move(url);
}

std::optional<std::filesystem::path> homeDirectoryForCurrentUser() {
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home);
    // No $HOME: the password entry's folder, as the system's own lookup does.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

}  // namespace platform
