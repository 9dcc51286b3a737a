#include "platform/desktop_entry.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/outside_file.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kEntryCap = 256 * 1024;
// A folder tree that large is not a folder of applications.
constexpr std::size_t kMaxFiles = 20000;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string baseName(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The program an Exec line runs: its first word after `env` and its assignments,
// quotes taken off.
std::optional<std::string> program(std::string_view exec) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : exec) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    std::size_t i = 0;
    if (i < words.size() && baseName(words[i]) == "env") {
        ++i;
        while (i < words.size() && (words[i].find('=') != std::string::npos || words[i].starts_with("-"))) {
            // These take the next word as their value.
            const bool valued = words[i] == "-u" || words[i] == "--unset" || words[i] == "-C" ||
                                words[i] == "--chdir";
            i += valued ? 2 : 1;
        }
    }
    if (i >= words.size()) return std::nullopt;
    return words[i];
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string id,
                                              std::string path) {
    DesktopEntry e;
    e.id = std::move(id);
    e.path = std::move(path);
    bool inEntry = false, application = false, hidden = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        auto key = trim(line.substr(0, equals));
        auto value = std::string(trim(line.substr(equals + 1)));
        if (key == "Type") application = value == "Application";
        else if (key == "Name") e.name = value;
        else if (key == "Icon") e.icon = value;
        else if (key == "StartupWMClass") e.wmClass = value;
        else if (key == "X-Flatpak") e.flatpak = value;
        else if (key == "X-SnapInstanceName") e.snap = value;
        else if (key == "Hidden") hidden = value == "true";
        else if (key == "NoDisplay") e.noDisplay = value == "true";
        else if (key == "Exec" || key == "TryExec")
            if (auto p = program(value)) e.programs.push_back(*p);
    }
    if (!application || hidden || e.name.empty()) return std::nullopt;
    return e;
}

std::vector<fs::path> DesktopEntries::standardFolders() {
    std::vector<fs::path> folders;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome) folders.push_back(fs::path(dataHome) / "applications");
    else if (home && *home) folders.push_back(fs::path(home) / ".local/share/applications");
    if (home && *home) folders.push_back(fs::path(home) / ".local/share/flatpak/exports/share/applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (std::size_t start = 0; start <= list.size();) {
        auto end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) folders.push_back(fs::path(list.substr(start, end - start)) / "applications");
        start = end + 1;
    }
    folders.push_back("/var/lib/flatpak/exports/share/applications");
    folders.push_back("/var/lib/snapd/desktop/applications");
    return folders;
}

DesktopEntries DesktopEntries::load(const std::vector<fs::path>& folders) {
    DesktopEntries out;
    std::set<std::string> ids;
    std::size_t seen = 0;
    for (const auto& folder : folders) {
        std::vector<std::pair<std::string, fs::path>> files;
        std::error_code ec;
        auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator() && seen < kMaxFiles; it.increment(ec)) {
            const fs::path& p = it->path();
            if (p.extension() != ".desktop") continue;
            ++seen;
            std::string id = p.lexically_relative(folder).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            files.emplace_back(std::move(id), p);
        }
        std::sort(files.begin(), files.end());
        for (auto& [id, p] : files) {
            if (ids.count(id)) continue;
            auto text = readOutsideFile(p, kEntryCap);
            if (!text) continue;
            ids.insert(id);
            if (auto entry = parseDesktopEntry(*text, id, p.string())) {
                out.byId_.emplace(id, out.entries_.size());
                out.entries_.push_back(std::move(*entry));
            }
        }
    }
    return out;
}

const DesktopEntry* DesktopEntries::entry(const std::string& id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &entries_[it->second];
}

}  // namespace platform
