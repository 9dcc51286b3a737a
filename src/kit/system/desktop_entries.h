#pragma once
// The applications the desktop knows, from the XDG desktop entries of the
// applications folders (platform/desktop_entry.h), and which entry a process belongs to: a Flatpak sandbox
// by its application id, a Snap by its name (both from the process's cgroup, a Snap
// also from its executable under /snap/<name>/), else the entry whose Exec or TryExec
// program is the executable (the same path, or the same file name) or has the
// process's command name, else the entry whose StartupWMClass is that command name.
// Shells and interpreters name no application. Entries that are hidden, not
// applications or shown nowhere (NoDisplay) take no process. Loaded once per catalog;
// a catalog is immutable, so any thread may ask it.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop_entry.h"

namespace orrinvel {

using platform::DesktopEntry;

// What a process shows of itself, from proc/<pid>.
struct ProcessFacts {
    std::string executable;  // the exe link
    std::string command;     // comm
    std::string cgroup;      // the cgroup file's text
};

class DesktopEntryCatalog {
  public:
    // The applications folders in their order of precedence, from the environment.
    static std::vector<std::filesystem::path> defaultFolders() {
        return platform::DesktopEntries::standardFolders();
    }
    static DesktopEntryCatalog load(const std::vector<std::filesystem::path>& folders);

    const DesktopEntry* match(const ProcessFacts& process) const;
    const std::vector<DesktopEntry>& entries() const { return entries_; }

  private:
    std::vector<DesktopEntry> entries_;
};

}  // namespace orrinvel
