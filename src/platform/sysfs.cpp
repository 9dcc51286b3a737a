#include "platform/sysfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "platform/unique_fd.h"

namespace platform::sysfs {

std::optional<std::string> readText(const std::filesystem::path& path, std::size_t limit) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (text.size() < limit) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    if (text.size() > limit) text.resize(limit);
    return text;
}

std::optional<std::string> readLine(const std::filesystem::path& path) {
    auto text = readText(path, 4096);
    if (!text) return std::nullopt;
    std::string line = text->substr(0, text->find('\n'));
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && isBlank(line.back())) line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    return line.substr(start);
}

std::optional<std::int64_t> readInteger(const std::filesystem::path& path) {
    auto line = readLine(path);
    if (!line || line->empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(line->data(), line->data() + line->size(), value);
    if (ec != std::errc() || end != line->data() + line->size()) return std::nullopt;
    return value;
}

std::vector<std::string> list(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<int>> parseCPUList(const std::string& text) {
    std::vector<int> cpus;
    std::size_t pos = 0;
    std::string s = text.substr(0, text.find('\n'));
    if (s.empty()) return cpus;
    while (pos <= s.size()) {
        std::size_t comma = s.find(',', pos);
        std::string item =
            s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int a = 0, b = 0;
        auto dash = item.find('-');
        auto parse = [](const std::string& t, int& v) {
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            return ec == std::errc() && end == t.data() + t.size() && v >= 0;
        };
        if (dash == std::string::npos) {
            if (!parse(item, a)) return std::nullopt;
            b = a;
        } else if (!parse(item.substr(0, dash), a) || !parse(item.substr(dash + 1), b) || b < a ||
                   b - a > 4096) {
            return std::nullopt;
        }
        for (int i = a; i <= b; ++i) cpus.push_back(i);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return cpus;
}

}  // namespace platform::sysfs
