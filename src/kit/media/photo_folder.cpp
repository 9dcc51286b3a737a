#include "kit/media/photo_folder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/text.h"
#include "platform/uniform_types.h"

namespace orrinvel {

namespace FolderAccess {
namespace {
std::atomic<long> started{0};
}
bool start(const std::filesystem::path&) {
    started.fetch_add(1);
    return true;
}
void stop(const std::filesystem::path&) {
    started.fetch_sub(1);
}
long active() {
    return started.load();
}
}  // namespace FolderAccess

namespace PhotoFolder {

namespace {
constexpr std::string_view bookmarkMagic = "orrinvel-folder-bookmark 1\n";
}

bool isPicture(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    const std::string extension = std::filesystem::path(name).extension().string();
    if (extension.size() < 2) return false;
    const auto type = platform::uniformTypeForExtension(std::string_view(extension).substr(1));
    return type && type->isImage && !type->isPackage;
}

std::vector<std::filesystem::path> pictures(
    std::vector<std::filesystem::path> files,
    const std::function<bool(const std::filesystem::path&)>& keep) {
    std::vector<std::pair<std::string, std::filesystem::path>> named;
    named.reserve(files.size());
    for (auto& f : files) named.emplace_back(f.filename().string(), std::move(f));
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return platform::text::localizedStandardCompare(a.first, b.first) < 0;
    });
    std::vector<std::filesystem::path> result;
    for (auto& [name, path] : named) {
        if (result.size() >= limit) break;
        if (!isPicture(name)) continue;
        if (keep(path)) result.push_back(std::move(path));
    }
    return result;
}

std::vector<std::filesystem::path> pictures(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return {};
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.front() == '.') continue;
        entries.push_back(entry.path());
    }
    return pictures(std::move(entries), [](const std::filesystem::path& p) {
        std::error_code statError;
        const auto status = std::filesystem::symlink_status(p, statError);
        return !statError && std::filesystem::is_regular_file(status);
    });
}

int thumbnailPixelSize(std::optional<PixelSize> size, double pixels) {
    double candidate = pixels;
    if (size && std::min(size->width, size->height) > 0) {
        const double shortSide = std::min(size->width, size->height);
        const double longSide = std::max(size->width, size->height);
        candidate = std::min({longSide, pixels * longSide / shortSide, 4096.0});
    }
    if (!std::isfinite(candidate)) candidate = 64;
    const double rounded = std::round(std::clamp(candidate, -2e9, 2e9));
    return std::max(64, static_cast<int>(rounded));
}

std::optional<Image> thumbnail(const std::filesystem::path& file, double pixels) {
    const auto size = ImageDecoder::pixelSize(file);
    return ImageDecoder::decodeFile(file, thumbnailPixelSize(size, pixels));
}

std::optional<std::string> bookmark(const std::filesystem::path& folder, Scope scope) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(folder, ec);
    if (ec || !std::filesystem::exists(absolute, ec)) return std::nullopt;
    nlohmann::ordered_json record;
    record["path"] = absolute.string();
    record["securityScope"] = scope == Scope::security;
    return std::string(bookmarkMagic) + record.dump();
}

std::optional<ResolvedBookmark> resolve(std::string_view bytes) {
    if (!bytes.starts_with(bookmarkMagic)) return std::nullopt;
    const auto record = nlohmann::json::parse(bytes.substr(bookmarkMagic.size()), nullptr, false);
    if (!record.is_object()) return std::nullopt;
    const auto path = record.find("path");
    if (path == record.end() || !path->is_string()) return std::nullopt;
    const std::filesystem::path folder = path->get<std::string>();
    if (!folder.is_absolute()) return std::nullopt;
    const auto scoped = record.find("securityScope");
    // With its security scope the access is started; without one the folder is handed
    // back as it is.
    if (scoped != record.end() && scoped->is_boolean() && scoped->get<bool>())
        return ResolvedBookmark{folder, FolderAccess::start(folder)};
    return ResolvedBookmark{folder, false};
}

std::string displayName(const std::filesystem::path& folder) {
    auto name = folder.filename();
    if (name.empty()) name = folder.parent_path().filename();
    return name.empty() ? folder.string() : name.string();
}

}  // namespace PhotoFolder
}  // namespace orrinvel
