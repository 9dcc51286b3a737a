#pragma once
// Whether a network interface is up with a link, from its folder under
// /sys/class/net. Shared by the stats probe and the network path reader; pure reads,
// any thread.
//
// The sysfs `flags` file shows only the flags an administrator sets (IFF_UP,
// loopback, point-to-point, …): IFF_RUNNING is never among them (a working eth0 reads
// 0x1003). The link is told by `operstate` and `carrier` instead.

#include <filesystem>
#include <optional>

namespace orrinvel {

inline constexpr unsigned long kInterfaceUp = 0x1;
inline constexpr unsigned long kInterfaceLoopback = 0x8;
inline constexpr unsigned long kInterfacePointToPoint = 0x10;

// The interface's flags (the hexadecimal `flags` file); none when it cannot be read.
std::optional<unsigned long> interfaceFlags(const std::filesystem::path& folder);

// Up with a link: IFF_UP is set, `operstate` reads "up" (or "unknown", which drivers
// that report no link state keep, loopback among them) and `carrier` reads 1.
bool interfaceHasLink(const std::filesystem::path& folder);

}  // namespace orrinvel
