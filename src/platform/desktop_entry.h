#pragma once
// The XDG desktop entries of the installed applications: the applications folders in
// their order of precedence (the user's first, then each system data folder, then the
// Flatpak and Snap exports), and the [Desktop Entry] group of each file. An entry's id
// is its path below its applications folder with '/' as '-' and without ".desktop"; an
// id found in an earlier folder hides the later ones, whatever the earlier says (Hidden
// is how a user deletes a system entry). Files are read through the bounded reader.
// A set once loaded is immutable, so any thread may ask it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DesktopEntry {
    std::string id;    // "org.gnome.Calculator" for org.gnome.Calculator.desktop
    std::string path;  // where it was read
    std::string name;
    std::string icon;
    std::vector<std::string> programs;  // Exec's and TryExec's programs
    std::string wmClass;                // StartupWMClass
    std::string flatpak;                // X-Flatpak
    std::string snap;                   // X-SnapInstanceName
    bool noDisplay = false;             // shown in no menu
    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// The [Desktop Entry] group of one file's text; none when it is no application, is
// Hidden, or has no name.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string id,
                                              std::string path);

class DesktopEntries {
  public:
    // From the environment: XDG_DATA_HOME (or ~/.local/share), the user's Flatpak
    // exports, XDG_DATA_DIRS (or /usr/local/share:/usr/share), the system's Flatpak
    // exports and snapd's entries; each as its applications folder.
    static std::vector<std::filesystem::path> standardFolders();
    static DesktopEntries load(const std::vector<std::filesystem::path>& applicationsFolders);

    // In the folders' order, then each folder's in its listing order by id.
    const std::vector<DesktopEntry>& entries() const { return entries_; }
    const DesktopEntry* entry(const std::string& id) const;

  private:
    std::vector<DesktopEntry> entries_;
    std::map<std::string, std::size_t> byId_;
};

}  // namespace platform
