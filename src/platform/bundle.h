#pragma once
// The program's bundle: OrrinvelKesta.app/Contents/{Info.plist, MacOS/<executable>, Resources/}.
//
// Bundle::main() is found from the running executable's path: an executable in
// <bundle>/Contents/MacOS/ belongs to <bundle>. A bare executable elsewhere has a
// bundle too, its own folder, but no bundle information: every entry reads as
// none. Each entry that is missing, or of the wrong kind, reads as none; an
// information file that cannot be parsed reads as empty (and is logged once).
//
// A Bundle is an immutable value; Bundle::main() is made once and may be read
// from any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist.h"

namespace platform {

class Bundle {
  public:
    static const Bundle& main();
    // The bundle `executable` belongs to (tests make one in a temporary folder).
    static Bundle forExecutable(const std::filesystem::path& executable);
    // Another application's bundle, opened from its folder (<folder>/Contents/Info.plist);
    // none when the folder holds no readable information file.
    static std::optional<Bundle> atPath(const std::filesystem::path& folder);

    // The bundle's folder (OrrinvelKesta.app), or a bare executable's folder.
    const std::filesystem::path& bundlePath() const { return bundlePath_; }
    // "app" for OrrinvelKesta.app; empty for a folder without an extension.
    std::string pathExtension() const;
    const std::filesystem::path& executablePath() const { return executablePath_; }
    // Whether the executable sits in <bundle>/Contents/MacOS with an Info.plist beside.
    bool isApplicationBundle() const { return isApplicationBundle_; }

    // "CFBundleIdentifier".
    std::optional<std::string> bundleIdentifier() const;
    // "CFBundleShortVersionString" and "CFBundleVersion".
    std::optional<std::string> shortVersionString() const;
    std::optional<std::string> version() const;
    const PlistValue::Dictionary& infoDictionary() const { return info_; }
    std::optional<PlistValue> objectForInfoDictionaryKey(std::string_view key) const;

    // Contents/Resources, when it exists.
    std::optional<std::filesystem::path> resourcesPath() const;
    // Contents/MacOS/<name>, when that executable exists (the tools shipped beside the program).
    std::optional<std::filesystem::path> pathForAuxiliaryExecutable(std::string_view name) const;

  private:
    Bundle() = default;
    std::filesystem::path bundlePath_;
    std::filesystem::path executablePath_;
    bool isApplicationBundle_ = false;
    PlistValue::Dictionary info_;
};

}  // namespace platform
