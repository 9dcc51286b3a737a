#pragma once
// Which application an X client belongs to, by the XDG desktop entries: the
// entry whose StartupWMClass is the client's WM_CLASS, else the entry whose id
// is the class (or instance) in lower case. Its id stands for the bundle
// identifier and its Name for the application's name; without an entry the
// class names both. Entries are read once, through the bounded reader. Any thread
// once made.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

struct DesktopEntry {
    std::string id;  // "org.gnome.TextEditor" for org.gnome.TextEditor.desktop
    std::string name;
    std::string startupWMClass;
    std::filesystem::path path;
    bool operator==(const DesktopEntry&) const = default;
};

// The [Desktop Entry] group of one file; none when it is no application entry.
std::optional<DesktopEntry> parseDesktopEntry(const std::string& text, const std::string& id,
                                              const std::filesystem::path& path);

struct ApplicationIdentity {
    std::string bundleIdentifier;
    std::string name;
    std::optional<std::filesystem::path> entry;
    bool operator==(const ApplicationIdentity&) const = default;
};

class DesktopEntries {
  public:
    // Reads the `applications` folder of each data folder, earlier folders first
    // (an id found twice is the first one's).
    static DesktopEntries load(const std::vector<std::filesystem::path>& dataFolders);
    // $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
    static std::vector<std::filesystem::path> standardDataFolders();

    ApplicationIdentity identify(const std::string& instance, const std::string& className) const;
    const DesktopEntry* entry(const std::string& id) const;

  private:
    std::map<std::string, DesktopEntry> byId_;
    std::map<std::string, std::string> byLowerWMClass_;
};

}  // namespace platform::x11
