#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_documents.h"
#include "kit/shared/shared_json.h"
#include "platform/clock.h"

namespace orrinvel {

namespace {

// However small the age asked for, a file this young stays: another app may have
// written it for a pin it has not stored yet.
constexpr double kYoungestSwept = 600;

}  // namespace

std::filesystem::path ClipboardPins::imagesFolder() {
    auto folder = SharedDocuments::folder() / "Pinned Images";
    (void)SharedDocuments::makeFolder(folder);
    return folder;
}

std::optional<std::filesystem::path> ClipboardPins::imageURL(std::string_view id,
                                                             std::string_view imageType) {
    auto uuid = shared_json::canonicalUUID(id);
    if (!uuid) return std::nullopt;
    return imagesFolder() / (*uuid + "." + std::string(fileExtension(imageType)));
}

std::optional<std::filesystem::path> ClipboardPins::imageURLForPin(const PinRecord& pin) {
    if (pin.kind != "image") return std::nullopt;
    return imageURL(pin.id, pin.imageType.value_or(std::string(defaultImageType)));
}

std::string_view ClipboardPins::fileExtension(std::string_view imageType) {
    if (imageType == "public.png" || imageType == "Apple PNG pasteboard type") return "png";
    if (imageType == "public.tiff" || imageType == "NeXT TIFF v4.0 pasteboard type") return "tiff";
    if (imageType == "public.jpeg") return "jpg";
    if (imageType == "public.heic") return "heic";
    return "data";
}

bool ClipboardPins::writeImage(std::string_view bytes, const std::filesystem::path& location) {
    const auto folder = location.parent_path();
    (void)SharedDocuments::makeFolder(folder);
    ::chmod(folder.c_str(), 0700);
    if (!SharedDocuments::replaceFileAtomically(location, bytes)) return false;
    return ::chmod(location.c_str(), 0600) == 0;
}

void ClipboardPins::removeImages(const std::vector<PinRecord>& pins) {
    for (const auto& pin : pins)
        if (auto url = imageURLForPin(pin)) ::unlink(url->c_str());
}

void ClipboardPins::sweepImages(const std::vector<PinRecord>& kept, double now, double age) {
    std::set<std::string> keep;
    for (const auto& pin : kept)
        if (pin.kind == "image")
            if (auto id = shared_json::canonicalUUID(pin.id)) keep.insert(*id);
    const auto folder = imagesFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const auto dot = name.rfind('.');
        auto id = shared_json::canonicalUUID(dot == std::string::npos ? name : name.substr(0, dot));
        if (!id || keep.count(*id)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Only files and links go; a folder named like an image is no image.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
        const double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9 -
                                platform::kReferenceDateUnixOffset;
        const double elapsed = now - modified;
        if (elapsed > age && elapsed >= kYoungestSwept) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace orrinvel
