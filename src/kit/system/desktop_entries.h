#pragma once
// The applications the desktop knows, from the XDG desktop entries of the
// applications folders (the user's first, then each system data folder, then the
// Flatpak and Snap exports), and which entry a process belongs to: a Flatpak sandbox
// by its application id, a Snap by its name (both from the process's cgroup, a Snap
// also from its executable under /snap/<name>/), else the entry whose Exec or TryExec
// program is the executable (the same path, or the same file name) or has the
// process's command name, else the entry whose StartupWMClass is that command name.
// Shells and interpreters name no application. Entries that are hidden, not
// applications or shown nowhere (NoDisplay) take no process. Loaded once per catalog;
// a catalog is immutable, so any thread may ask it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orrinvel {

struct DesktopEntry {
    std::string id;    // the file name: "org.gnome.Calculator.desktop"
    std::string path;  // where it was read
    std::string name;
    std::string icon;
    std::vector<std::string> programs;  // Exec's and TryExec's programs
    std::string wmClass;
    std::string flatpak;  // X-Flatpak
    std::string snap;     // X-SnapInstanceName
    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// What a process shows of itself, from proc/<pid>.
struct ProcessFacts {
    std::string executable;  // the exe link
    std::string command;     // comm
    std::string cgroup;      // the cgroup file's text
};

class DesktopEntryCatalog {
  public:
    // The applications folders in their order of precedence, from the environment
    // (XDG_DATA_HOME, HOME, XDG_DATA_DIRS).
    static std::vector<std::filesystem::path> defaultFolders();
    static DesktopEntryCatalog load(const std::vector<std::filesystem::path>& folders);

    // The [Desktop Entry] group of one file's text; none when it is no application.
    static std::optional<DesktopEntry> parse(std::string_view text, std::string id,
                                             std::string path);

    const DesktopEntry* match(const ProcessFacts& process) const;
    const std::vector<DesktopEntry>& entries() const { return entries_; }

  private:
    std::vector<DesktopEntry> entries_;
};

}  // namespace orrinvel
