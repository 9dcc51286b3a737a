#pragma once
// The desktop picture of the main screen and the current user's home folder.
//
// On the simulated desktop the picture is whatever the simulation set (none at
// first); the home folder is $HOME, else the password entry's. Main thread.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

struct DesktopPictures {
    // The file URL of the main screen's desktop picture; none without a main screen
    // or a picture.
    static std::optional<std::string> mainScreenImageURL();
    // The simulation's picture (tests and tools).
    static void setMainScreenImageURL(std::optional<std::string> url);
};

// The current user's home folder: $HOME, else the password entry's folder.
std::optional<std::filesystem::path> homeDirectoryForCurrentUser();

}  // namespace platform
