#include "kit/system/os_release.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/outside_file.h"

namespace orrinvel {

namespace {

constexpr std::uint64_t kFileCap = 64 * 1024;

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A value as the shell would take it: "double" with backslash escapes, 'single' as
// it stands, or bare.
std::optional<std::string> unquote(std::string_view v) {
    if (v.empty()) return std::string();
    char quote = v.front();
    if (quote != '"' && quote != '\'') return std::string(v);
    if (v.size() < 2 || v.back() != quote) return std::nullopt;
    v = v.substr(1, v.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (quote == '"' && v[i] == '\\' && i + 1 < v.size()) ++i;
        out += v[i];
    }
    return out;
}

std::optional<std::string> readValue(const std::filesystem::path& path) {
    auto text = platform::readOutsideFile(path, kFileCap);
    if (!text) return std::nullopt;
    std::string value = *text;
    // The device tree ends its strings with a zero byte.
    value = value.substr(0, value.find('\0'));
    std::string_view trimmed = trim(value);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// What firmware writes when the maker filled nothing in.
bool isPlaceholder(std::string_view value) {
    static constexpr std::array<std::string_view, 6> placeholders{
        "to be filled by o.e.m.", "system product name", "system manufacturer",
        "default string",         "not specified",       "o.e.m."};
    std::string l = lower(value);
    return std::find(placeholders.begin(), placeholders.end(), l) != placeholders.end();
}

}  // namespace

std::optional<std::string> OSRelease::systemText() const {
    if (!name.empty() && !version.empty()) return name + " " + version;
    if (!prettyName.empty()) return prettyName;
    if (!name.empty() && !versionID.empty()) return name + " " + versionID;
    if (!name.empty()) return name;
    return std::nullopt;
}

OSRelease OSRelease::parse(std::string_view text) {
    OSRelease r;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        auto key = line.substr(0, equals);
        auto value = unquote(line.substr(equals + 1));
        if (!value) continue;
        if (key == "NAME") r.name = *value;
        else if (key == "VERSION") r.version = *value;
        else if (key == "VERSION_ID") r.versionID = *value;
        else if (key == "PRETTY_NAME") r.prettyName = *value;
    }
    return r;
}

std::optional<OSRelease> OSRelease::read(const std::filesystem::path& root) {
    for (auto relative : {"etc/os-release", "usr/lib/os-release"}) {
        auto text = platform::readOutsideFile(root / relative, kFileCap);
        if (text) return parse(*text);
    }
    return std::nullopt;
}

std::optional<std::string> kernelSystemText(const std::filesystem::path& procRoot) {
    auto kernel = procRoot / "sys" / "kernel";
    auto type = readValue(kernel / "ostype");
    if (!type) return std::nullopt;
    auto release = readValue(kernel / "osrelease");
    return release ? *type + " " + *release : *type;
}

std::optional<std::string> machineModel(const std::filesystem::path& sysRoot) {
    auto dmi = sysRoot / "class" / "dmi" / "id";
    auto product = readValue(dmi / "product_name");
    if (product && !isPlaceholder(*product)) {
        auto vendor = readValue(dmi / "sys_vendor");
        if (!vendor || isPlaceholder(*vendor) || lower(*product).starts_with(lower(*vendor)))
            return product;
        return *vendor + " " + *product;
    }
    return readValue(sysRoot / "firmware" / "devicetree" / "base" / "model");
}

}  // namespace orrinvel
