#pragma once
// The operating system's own name for itself, from os-release (etc/os-release, else
// usr/lib/os-release under a root), and the machine's model from the firmware: DMI's
// product name and vendor, or the device tree's model on boards without DMI.
// Pure parsing plus one bounded read per file; any thread; nothing cached.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orrinvel {

struct OSRelease {
    std::string name;        // NAME
    std::string version;     // VERSION
    std::string versionID;   // VERSION_ID
    std::string prettyName;  // PRETTY_NAME

    // "Debian GNU/Linux 12 (bookworm)": the name and version, else the pretty name,
    // else the name with the version id; none when the file names nothing.
    std::optional<std::string> systemText() const;

    // Shell-style KEY=value lines, values quoted or not; lines that do not read are
    // skipped.
    static OSRelease parse(std::string_view text);
    // `root`/etc/os-release, else `root`/usr/lib/os-release; none when neither reads.
    static std::optional<OSRelease> read(const std::filesystem::path& root = "/");

    friend bool operator==(const OSRelease&, const OSRelease&) = default;
};

// "Linux 6.1.0-28-amd64": the kernel's name and release from proc/sys/kernel (ostype,
// osrelease), for a system without os-release; none when they do not read.
std::optional<std::string> kernelSystemText(const std::filesystem::path& procRoot = "/proc");

// "LENOVO ThinkPad X1 Carbon Gen 9" from sys/class/dmi/id (vendor prefixed unless the
// product already names it; the firmware's placeholder texts count as none), else the
// device tree's model under sys/firmware/devicetree/base.
std::optional<std::string> machineModel(const std::filesystem::path& sysRoot = "/sys");

}  // namespace orrinvel
