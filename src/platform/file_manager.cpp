#include "platform/file_manager.h"

#include <string>

namespace platform {

std::string displayNameAtPath(const std::filesystem::path& path) {
    auto p = path;
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p.filename().string();
}

std::optional<std::filesystem::path> pathOfFileURL(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    url.remove_prefix(scheme.size());
    if (url.substr(0, 9) == "localhost") url.remove_prefix(9);
    if (url.empty() || url[0] != '/') return std::nullopt;
    std::string path;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '?' || url[i] == '#') break;
        if (url[i] != '%') {
            path += url[i];
            continue;
        }
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        if (i + 2 >= url.size()) return std::nullopt;
        int hi = hex(url[i + 1]), lo = hex(url[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const char decoded = static_cast<char>(hi * 16 + lo);
        if (decoded == '\0') return std::nullopt;
        path += decoded;
        i += 2;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return std::filesystem::path(path);
}

}  // namespace platform
