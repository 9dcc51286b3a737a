#include "platform/bundle.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/outside_file.h"

namespace platform {

namespace {

// An information file is small; the largest read.
constexpr std::uint64_t kMaxInfoFileBytes = 4u << 20;

// Another application's bundle is another program's file: the one bounded reader.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    auto bytes = readOutsideFile(path, kMaxInfoFileBytes);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

bool isDirectory(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

}  // namespace

Bundle Bundle::forExecutable(const std::filesystem::path& executable) {
    Bundle b;
    b.executablePath_ = executable;
    const auto macos = executable.parent_path();
    const auto contents = macos.parent_path();
    const auto info = contents / "Info.plist";
    std::error_code ec;
    if (macos.filename() == "MacOS" && contents.filename() == "Contents" &&
        std::filesystem::is_regular_file(info, ec)) {
        b.isApplicationBundle_ = true;
        b.bundlePath_ = contents.parent_path();
        auto bytes = readFile(info);
        auto parsed = bytes ? parsePropertyList(*bytes) : std::nullopt;
        if (parsed && parsed->dictionaryValue()) {
            b.info_ = *parsed->dictionaryValue();
        } else {
            Logger("app.quennorbask.kesta", "bundle")
                .error(fmt::format("{} is not a property list; the bundle has no information",
                                   info.string()));
        }
    } else {
        b.bundlePath_ = macos;
    }
    return b;
}

std::optional<Bundle> Bundle::atPath(const std::filesystem::path& folder) {
    auto bytes = readFile(folder / "Contents" / "Info.plist");
    auto parsed = bytes ? parsePropertyList(*bytes) : std::nullopt;
    if (!parsed || !parsed->dictionaryValue()) return std::nullopt;
    Bundle b;
    b.bundlePath_ = folder;
    b.isApplicationBundle_ = true;
    b.info_ = *parsed->dictionaryValue();
    return b;
}

const Bundle& Bundle::main() {
    static const Bundle bundle = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return forExecutable(ec ? std::filesystem::path() : exe);
    }();
    return bundle;
}

std::string Bundle::pathExtension() const {
    auto ext = bundlePath_.extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

std::optional<PlistValue> Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    auto it = info_.find(std::string(key));
    if (it == info_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    auto v = objectForInfoDictionaryKey("CFBundleIdentifier");
    return v ? v->stringValue() : std::nullopt;
}

std::optional<std::string> Bundle::shortVersionString() const {
    auto v = objectForInfoDictionaryKey("CFBundleShortVersionString");
    return v ? v->stringValue() : std::nullopt;
}

std::optional<std::string> Bundle::version() const {
    auto v = objectForInfoDictionaryKey("CFBundleVersion");
    return v ? v->stringValue() : std::nullopt;
}

std::optional<std::filesystem::path> Bundle::resourcesPath() const {
    if (!isApplicationBundle_) return std::nullopt;
    auto p = bundlePath_ / "Contents" / "Resources";
    if (!isDirectory(p)) return std::nullopt;
    return p;
}

std::optional<std::filesystem::path> Bundle::pathForAuxiliaryExecutable(
    std::string_view name) const {
    if (!isApplicationBundle_ || name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    auto p = bundlePath_ / "Contents" / "MacOS" / std::string(name);
    if (::access(p.c_str(), X_OK) != 0 || isDirectory(p)) return std::nullopt;
    return p;
}

}  // namespace platform
