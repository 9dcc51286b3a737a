#include "kit/system/desktop_entries.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <set>

#include "platform/outside_file.h"
#include "platform/sysfs.h"

namespace orrinvel {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kEntryCap = 256 * 1024;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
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
        while (i < words.size() && (words[i].find('=') != std::string::npos || words[i].starts_with("-")))
            ++i;
    }
    if (i >= words.size()) return std::nullopt;
    return words[i];
}

// Programs that run other programs name no application of their own.
bool isLauncher(const std::string& name) {
    static const std::set<std::string> launchers{"sh",     "bash",  "env",     "flatpak", "snap",
                                                 "python", "python3", "perl",  "java",    "node",
                                                 "gjs",    "xdg-open", "sudo", "pkexec"};
    return launchers.count(name) != 0;
}

std::string cgroupMatch(const std::string& cgroup, const std::regex& pattern) {
    std::smatch m;
    if (std::regex_search(cgroup, m, pattern)) return m[1].str();
    return {};
}

}  // namespace

std::vector<fs::path> DesktopEntryCatalog::defaultFolders() {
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

std::optional<DesktopEntry> DesktopEntryCatalog::parse(std::string_view text, std::string id,
                                                       std::string path) {
    DesktopEntry e;
    e.id = std::move(id);
    e.path = std::move(path);
    bool inEntry = false, application = false, shown = true;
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
        else if (key == "Hidden" || key == "NoDisplay") shown = shown && value != "true";
        else if (key == "Exec" || key == "TryExec")
            if (auto p = program(value)) e.programs.push_back(*p);
    }
    if (!application || !shown || e.name.empty()) return std::nullopt;
    return e;
}

DesktopEntryCatalog DesktopEntryCatalog::load(const std::vector<fs::path>& folders) {
    DesktopEntryCatalog catalog;
    std::set<std::string> ids;
    for (const auto& folder : folders) {
        for (const auto& file : platform::sysfs::list(folder)) {
            if (!file.ends_with(".desktop") || ids.count(file)) continue;
            // An earlier folder's entry of the same id hides this one, shown or not.
            auto text = platform::readOutsideFile(folder / file, kEntryCap);
            if (!text) continue;
            ids.insert(file);
            if (auto entry = parse(*text, file, (folder / file).string()))
                catalog.entries_.push_back(std::move(*entry));
        }
    }
    return catalog;
}

const DesktopEntry* DesktopEntryCatalog::match(const ProcessFacts& p) const {
    static const std::regex flatpakScope(R"(app-flatpak-([A-Za-z0-9_.-]+?)-[0-9]+\.scope)");
    static const std::regex snapScope(R"(snap\.([a-z0-9-]+)\.)");
    static const std::regex snapPath(R"(^/snap/([a-z0-9-]+)/)");
    if (auto app = cgroupMatch(p.cgroup, flatpakScope); !app.empty())
        for (const auto& e : entries_)
            if (e.flatpak == app || e.id == app + ".desktop") return &e;
    std::string snap = cgroupMatch(p.cgroup, snapScope);
    if (snap.empty()) snap = cgroupMatch(p.executable, snapPath);
    if (!snap.empty())
        for (const auto& e : entries_)
            if (e.snap == snap || e.id.starts_with(snap + "_")) return &e;
    // The command name is the name the program was started by (a link such as vim for
    // vim.basic), cut to 15 characters.
    const std::string exeName = baseName(p.executable);
    const bool byExe = !exeName.empty() && !isLauncher(exeName);
    const bool byCommand = !p.command.empty() && !isLauncher(p.command);
    for (const auto& e : entries_)
        for (const auto& program : e.programs) {
            std::string name = baseName(program);
            if (byExe && (program == p.executable || name == exeName)) return &e;
            if (byCommand && name.substr(0, 15) == p.command) return &e;
        }
    if (byCommand)
        for (const auto& e : entries_)
            if (!e.wmClass.empty() && lower(e.wmClass) == lower(p.command)) return &e;
    return nullptr;
}

}  // namespace orrinvel
