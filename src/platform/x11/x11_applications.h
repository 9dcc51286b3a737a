#pragma once
// Which application an X client belongs to, by the XDG desktop entries
// (platform/desktop_entry.h): the entry whose StartupWMClass is the client's
// WM_CLASS, else the entry whose id is the class (or instance) in lower case. Its id
// stands for the bundle identifier and its Name for the application's name; without
// an entry the class names both. Any thread once made.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_entry.h"

namespace platform::x11 {

struct ApplicationIdentity {
    std::string bundleIdentifier;
    std::string name;
    std::optional<std::filesystem::path> entry;
    bool operator==(const ApplicationIdentity&) const = default;
};

class ClientApplications {
  public:
    static ClientApplications load(const std::vector<std::filesystem::path>& applicationsFolders);

    ApplicationIdentity identify(const std::string& instance, const std::string& className) const;
    const DesktopEntry* entry(const std::string& id) const { return entries_.entry(id); }

  private:
    DesktopEntries entries_;
    std::map<std::string, std::string> byLowerWMClass_;
};

}  // namespace platform::x11
