#pragma once
// The app as a login item: an XDG autostart entry that starts the installed
// program when the user logs in.
//
// The entry lives at $XDG_CONFIG_HOME/autostart/<bundle id>.desktop (default
// ~/.config/autostart). Main thread only.

#include <filesystem>
#include <string>

#include "platform/expected.h"

namespace platform {

enum class LoginItemStatus { enabled, notRegistered, requiresApproval, notFound };

std::string_view loginItemStatusName(LoginItemStatus status);

enum class LoginItemError { noExecutable, writeFailed, removeFailed, notAvailable };

class LoginItem {
public:
    // `executable`: the program the entry starts; empty when it cannot be found.
    LoginItem(std::string bundleIdentifier, std::filesystem::path executable,
              std::filesystem::path autostartFolder);
    // The program's own entry, from the environment and /proc/self/exe.
    static LoginItem mainApp(const std::string& bundleIdentifier);

    LoginItemStatus status() const;
    Status<LoginItemError> registerItem();
    Status<LoginItemError> unregisterItem();
    // The login items are the autostart folder's entries: shows that folder in the file
    // viewer, with whatever stands at the program's entry selected. notAvailable when
    // there is no folder to show or the viewer refused.
    Status<LoginItemError> openSettings() const;

    const std::filesystem::path& entryPath() const { return entry_; }

private:
    std::string bundleIdentifier_;
    std::filesystem::path executable_;
    std::filesystem::path entry_;
};

}  // namespace platform
