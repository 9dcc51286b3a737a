#include "platform/bookmarks.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

constexpr std::string_view kMagic = "orrinvel-bookmark-1\n";
constexpr std::size_t kMaxBytes = 16384;

struct Record {
    std::string path;
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

std::optional<Record> parse(std::string_view bytes) {
    if (bytes.size() > kMaxBytes || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    const auto body = bytes.substr(kMagic.size());
    auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto path = json.find("path");
    const auto device = json.find("device");
    const auto inode = json.find("inode");
    if (path == json.end() || !path->is_string() || device == json.end() ||
        !device->is_number_unsigned() || inode == json.end() || !inode->is_number_unsigned())
        return std::nullopt;
    Record record{path->get<std::string>(), device->get<unsigned long long>(),
                  inode->get<unsigned long long>()};
    if (record.path.empty() || record.path.front() != '/' ||
        record.path.find('\0') != std::string::npos)
        return std::nullopt;
    return record;
}

}  // namespace

FileError FileError::fileRead(int errnoValue) {
    return FileError{std::string(cocoaErrorDomain), 256,
                     std::make_shared<const FileError>(
                         FileError{std::string(posixErrorDomain), errnoValue, nullptr})};
}

Expected<std::string, FileError> makeBookmark(std::string_view absolutePath) {
    const std::string path(absolutePath);
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return unexpected(FileError::fileRead(EINVAL));
    struct stat st {};
    if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_NO_AUTOMOUNT) != 0)
        return unexpected(FileError::fileRead(errno));
    const nlohmann::json record = {{"path", path},
                                   {"device", static_cast<unsigned long long>(st.st_dev)},
                                   {"inode", static_cast<unsigned long long>(st.st_ino)}};
    return std::string(kMagic) + record.dump();
}

namespace {

// The entry of `folder` that is the recorded file (by device and inode), looking at
// no more than maxSearchedEntries entries and following no link or automount.
std::optional<std::string> findByIdentity(const std::string& folder, const Record& record) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::optional<std::string> found;
    std::size_t looked = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (++looked > maxSearchedEntries) break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
            continue;
        if (static_cast<unsigned long long>(st.st_dev) == record.device &&
            static_cast<unsigned long long>(st.st_ino) == record.inode) {
            found = (folder == "/" ? "" : folder) + "/" + std::string(name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

Expected<ResolvedBookmark, FileError> resolveBookmark(std::string_view bytes,
                                                      const std::vector<std::string>& searchFolders) {
    auto record = parse(bytes);
    if (!record) return unexpected(FileError{std::string(cocoaErrorDomain), 259, nullptr});
    struct stat st {};
    if (::fstatat(AT_FDCWD, record->path.c_str(), &st, AT_NO_AUTOMOUNT) != 0) {
        const int error = errno;
        // Renamed or moved: the same file under another name in its folder, or in
        // one of the caller's folders.
        if (error == ENOENT || error == ENOTDIR) {
            std::vector<std::string> folders = {std::filesystem::path(record->path).parent_path()};
            folders.insert(folders.end(), searchFolders.begin(), searchFolders.end());
            for (const auto& folder : folders)
                if (auto moved = findByIdentity(folder, *record))
                    return ResolvedBookmark{std::move(*moved), true};
        }
        return unexpected(FileError::fileRead(error));
    }
    const bool same = static_cast<unsigned long long>(st.st_dev) == record->device &&
                      static_cast<unsigned long long>(st.st_ino) == record->inode;
    return ResolvedBookmark{record->path, !same};
}

std::optional<std::string> bookmarkPath(std::string_view bytes) {
    auto record = parse(bytes);
    if (!record) return std::nullopt;
    return record->path;
}

}  // namespace platform
