#pragma once
// Reading the kernel's small text files (/proc, /sys): one value per file.
// Any thread; nothing is cached. A missing or unreadable file is none.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::sysfs {

// The whole file, at most `limit` bytes.
std::optional<std::string> readText(const std::filesystem::path& path, std::size_t limit = 1 << 20);
// The first line without its line end or surrounding blanks.
std::optional<std::string> readLine(const std::filesystem::path& path);
// The first line as a decimal integer; none when it is not one.
std::optional<std::int64_t> readInteger(const std::filesystem::path& path);
// The names in a folder, sorted; empty when it cannot be listed.
std::vector<std::string> list(const std::filesystem::path& folder);
// A processor list such as "0-3,8,10-11"; none when it does not parse.
std::optional<std::vector<int>> parseCPUList(const std::string& text);

}  // namespace platform::sysfs
