#pragma once
// What the file manager says of a path: the name it shows for it. Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The name shown for the item at `path`: its last path component, extension kept
// (an application folder "Tool.app" shows as "Tool.app"); a path ending in a
// separator names the folder before it.
std::string displayNameAtPath(const std::filesystem::path& path);

// The path of a file URL ("file:///Applications/Some%20Tool.app/" gives
// "/Applications/Some Tool.app"), percent escapes decoded and a trailing separator
// dropped; none for another scheme, a host other than "localhost", a relative path or
// a bad escape.
std::optional<std::filesystem::path> pathOfFileURL(std::string_view url);

}  // namespace platform
