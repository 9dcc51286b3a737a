#include "platform/x11/x11_applications.h"

#include <algorithm>
#include <cctype>

namespace platform::x11 {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

ClientApplications ClientApplications::load(const std::vector<std::filesystem::path>& folders) {
    ClientApplications out;
    out.entries_ = DesktopEntries::load(folders);
    for (const DesktopEntry& e : out.entries_.entries())
        if (!e.wmClass.empty()) out.byLowerWMClass_.emplace(lower(e.wmClass), e.id);
    return out;
}

ApplicationIdentity ClientApplications::identify(const std::string& instance,
                                                 const std::string& className) const {
    auto found = [&](const std::string& id) -> std::optional<ApplicationIdentity> {
        const DesktopEntry* e = entry(id);
        if (!e) return std::nullopt;
        return ApplicationIdentity{e->id, e->name, std::filesystem::path(e->path)};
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
