#include "platform/desktop_picture.h"

#include <cstdlib>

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
    if (!home || !*home) return std::nullopt;
    return std::filesystem::path(home);
}

}  // namespace platform
