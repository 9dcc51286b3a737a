#include "platform/x11/x11_applications.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/outside_file.h"

namespace platform::x11 {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxEntryBytes = 256 * 1024;
constexpr size_t kMaxEntries = 20000;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(const std::string& text, const std::string& id,
                                              const fs::path& path) {
    DesktopEntry e;
    e.id = id;
    e.path = path;
    bool inGroup = false, application = false, hidden = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = trim(line) == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (key == "Type")
            application = value == "Application";
        else if (key == "Name")
            e.name = value;
        else if (key == "StartupWMClass")
            e.startupWMClass = value;
        else if (key == "Hidden")
            hidden = value == "true";
    }
    if (!application || hidden || e.name.empty()) return std::nullopt;
    return e;
}

std::vector<fs::path> DesktopEntries::standardDataFolders() {
    std::vector<fs::path> out;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome)
        out.emplace_back(dataHome);
    else if (home && *home)
        out.push_back(fs::path(home) / ".local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        if (colon > start) out.emplace_back(list.substr(start, colon - start));
        start = colon + 1;
    }
    return out;
}

DesktopEntries DesktopEntries::load(const std::vector<fs::path>& dataFolders) {
    DesktopEntries out;
    size_t seen = 0;
    for (const fs::path& folder : dataFolders) {
        const fs::path apps = folder / "applications";
        std::error_code ec;
        auto it = fs::recursive_directory_iterator(
            apps, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator() && seen < kMaxEntries;
             it.increment(ec)) {
            const fs::path& p = it->path();
            if (p.extension() != ".desktop") continue;
            ++seen;
            // The id is the path below applications/ with '/' as '-'.
            std::string id = fs::relative(p, apps, ec).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (out.byId_.count(id)) continue;
            auto text = readOutsideFile(p, kMaxEntryBytes);
            if (!text) continue;
            auto entry = parseDesktopEntry(*text, id, p);
            if (!entry) continue;
            if (!entry->startupWMClass.empty())
                out.byLowerWMClass_.emplace(lower(entry->startupWMClass), id);
            out.byId_.emplace(id, std::move(*entry));
        }
    }
    return out;
}

const DesktopEntry* DesktopEntries::entry(const std::string& id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &it->second;
}

ApplicationIdentity DesktopEntries::identify(const std::string& instance,
                                             const std::string& className) const {
    auto found = [&](const std::string& id) -> std::optional<ApplicationIdentity> {
        const DesktopEntry* e = entry(id);
        if (!e) return std::nullopt;
        return ApplicationIdentity{e->id, e->name, e->path};
    };
    for (const std::string& key : {className, instance}) {
        if (key.empty()) continue;
        if (auto it = byLowerWMClass_.find(lower(key)); it != byLowerWMClass_.end())
            if (auto id = found(it->second)) return *id;
    }
    for (const std::string& key : {className, instance}) {
        if (key.empty()) continue;
        if (auto id = found(key)) return *id;
        if (auto id = found(lower(key))) return *id;
    }
    const std::string name = !className.empty() ? className : instance;
    return ApplicationIdentity{name, name, std::nullopt};
}

}  // namespace platform::x11
