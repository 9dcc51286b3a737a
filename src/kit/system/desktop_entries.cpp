#include "kit/system/desktop_entries.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <set>

namespace orrinvel {

namespace fs = std::filesystem;

namespace {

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

DesktopEntryCatalog DesktopEntryCatalog::load(const std::vector<fs::path>& folders) {
    DesktopEntryCatalog catalog;
    // An entry shown nowhere (NoDisplay) is no application a user would name.
    const auto all = platform::DesktopEntries::load(folders);
    for (const auto& entry : all.entries())
        if (!entry.noDisplay) catalog.entries_.push_back(entry);
    return catalog;
}

const DesktopEntry* DesktopEntryCatalog::match(const ProcessFacts& p) const {
    static const std::regex flatpakScope(R"(app-flatpak-([A-Za-z0-9_.-]+?)-[0-9]+\.scope)");
    static const std::regex snapScope(R"(snap\.([a-z0-9-]+)\.)");
    static const std::regex snapPath(R"(^/snap/([a-z0-9-]+)/)");
    if (auto app = cgroupMatch(p.cgroup, flatpakScope); !app.empty())
        for (const auto& e : entries_)
            if (e.flatpak == app || e.id == app) return &e;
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
