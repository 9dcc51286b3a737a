#include "app_model/displays.h"

#include "platform/window_server.h"

namespace kesta {

std::optional<std::uint32_t> screenDisplayID(const platform::Screen& screen) {
    const platform::InfoValue* number = platform::infoLookup(screen.deviceDescription, platform::kScreenNumberKey);
    if (!number || !number->isNumber()) return std::nullopt;
    return static_cast<std::uint32_t>(*number->integerValue());
}

std::optional<std::string> displayUUIDString(std::uint32_t displayID) {
    return platform::displayUUIDString(displayID);
}

std::vector<KestaDisplay> currentDisplays() {
    return currentDisplayLayout().displays;
}

DisplayLayout currentDisplayLayout() {
    const platform::DisplayID mainID = platform::mainDisplayID();
    const std::vector<platform::Screen> screens = platform::screens();
    DisplayLayout layout;
    if (!screens.empty()) layout.primaryHeight = screens.front().frame.maxY();
    std::vector<KestaDisplay>& displays = layout.displays;
    for (const auto& screen : screens) {
        auto id = screenDisplayID(screen);
        if (!id) continue;
        auto uuid = displayUUIDString(*id);
        if (!uuid) continue;
        displays.push_back({*uuid, *id, screen.localizedName, screen.frame, screen.visibleFrame, *id == mainID,
                            platform::displayIsBuiltin(*id)});
    }
    return layout;
}

std::ostream& operator<<(std::ostream& os, const KestaDisplay& d) {
    return os << "KestaDisplay(" << d.uuid << ", id " << d.displayID << ", " << d.name << ", " << d.frame
              << ", visible " << d.visibleFrame << (d.isMain ? ", main" : "") << (d.isBuiltIn ? ", built-in" : "")
              << ")";
}

}  // namespace kesta
