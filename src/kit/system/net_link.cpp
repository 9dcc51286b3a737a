#include "kit/system/net_link.h"

#include <cstdlib>
#include <string>

#include "platform/sysfs.h"

namespace orrinvel {

std::optional<unsigned long> interfaceFlags(const std::filesystem::path& folder) {
    auto text = platform::sysfs::readLine(folder / "flags");
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    unsigned long value = std::strtoul(text->c_str(), &end, 16);
    if (end == text->c_str()) return std::nullopt;
    return value;
}

bool interfaceHasLink(const std::filesystem::path& folder) {
    auto flags = interfaceFlags(folder);
    if (!flags || !(*flags & kInterfaceUp)) return false;
    auto state = platform::sysfs::readLine(folder / "operstate");
    if (!state || (*state != "up" && *state != "unknown")) return false;
    // Reading `carrier` of an interface that is down fails (EINVAL): no link.
    return platform::sysfs::readInteger(folder / "carrier").value_or(0) == 1;
}

}  // namespace orrinvel
