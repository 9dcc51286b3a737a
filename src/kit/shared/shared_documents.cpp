#include "kit/shared/shared_documents.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "kit/shared/shared_json.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/outside_file.h"

namespace orrinvel {

namespace SharedDocuments {
namespace {

struct Settings {
    std::mutex lock;
    std::optional<std::string> scope;
    std::optional<std::filesystem::path> base;
};

Settings& settings() {
    static Settings s;
    return s;
}

}  // namespace

std::filesystem::path userDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::filesystem::path(xdg);
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0]) {
        home = h;
    } else {
        passwd entry{}, *found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
            home = found->pw_dir;
    }
    return std::filesystem::path(home.empty() ? "/" : home) / ".local" / "share";
}

bool isPlainComponent(std::string_view text) {
    return !text.empty() && text.size() <= 200 && text != "." && text != ".." &&
           text.find('/') == std::string_view::npos && text.find('\0') == std::string_view::npos;
}

bool setScope(std::optional<std::string> scope) {
    if (scope && !isPlainComponent(*scope)) return false;
    std::lock_guard<std::mutex> g(settings().lock);
    settings().scope = std::move(scope);
    return true;
}

std::optional<std::string> scope() {
    std::lock_guard<std::mutex> g(settings().lock);
    return settings().scope;
}

void setBaseFolder(std::optional<std::filesystem::path> base) {
    std::lock_guard<std::mutex> g(settings().lock);
    settings().base = std::move(base);
}

std::optional<std::filesystem::path> baseFolder() {
    std::lock_guard<std::mutex> g(settings().lock);
    return settings().base;
}

bool makeFolder(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            ::chmod(partial.c_str(), 0700);  // the umask may have taken bits away
        } else if (errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::filesystem::path folder() {
    auto path = folderLocation();
    (void)makeFolder(path);
    return path;
}

std::filesystem::path folderLocation() {
    std::optional<std::string> s;
    std::optional<std::filesystem::path> base;
    {
        std::lock_guard<std::mutex> g(settings().lock);
        s = settings().scope;
        base = settings().base;
    }
    auto path = base.value_or(userDataFolder()) / "Orrinvel" / "Shared";
    if (s) path /= *s;
    return path;
}

std::string key(std::string_view name) {
    auto s = scope();
    return s ? *s + "/" + std::string(name) : std::string(name);
}

}  // namespace SharedDocuments

std::string_view sharedDocumentFailureName(SharedDocumentFailure failure) {
    switch (failure) {
        case SharedDocumentFailure::folder: return "the folder cannot be made";
        case SharedDocumentFailure::unreadable: return "the file cannot be read";
        case SharedDocumentFailure::cannotSetAside:
            return "the file is undecodable and cannot be set aside";
        case SharedDocumentFailure::encoding: return "the value cannot be encoded";
        case SharedDocumentFailure::revision: return "the revision cannot grow further";
        case SharedDocumentFailure::replace: return "the file cannot be replaced";
        case SharedDocumentFailure::tooLarge: return "the file would be too large";
        case SharedDocumentFailure::reentrant:
            return "a mutation updated a document of the same file";
    }
    return "?";
}

namespace {

// The lock files this thread holds: a mutation that updated a document of the same
// file would wait for itself.
thread_local std::set<std::string> heldLocks;

std::mutex operationsLock;
std::optional<SharedDocuments::FileOperations>& operationsOverride() {
    static std::optional<SharedDocuments::FileOperations> o;
    return o;
}

SharedDocuments::FileOperations currentOperations() {
    std::lock_guard<std::mutex> g(operationsLock);
    return operationsOverride().value_or(SharedDocuments::systemFileOperations());
}

bool writeAll(const SharedDocuments::FileOperations& ops, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ops.write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void fsyncFolder(const SharedDocuments::FileOperations& ops, const std::filesystem::path& folder) {
    platform::UniqueFd fd(ops.openFolder(folder.c_str()));
    if (fd) ops.fsync(fd.get());
}

}  // namespace

SharedDocuments::FileOperations SharedDocuments::systemFileOperations() {
    return {
        .makeTemporary = [](char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); },
        .write = [](int fd, const void* bytes, std::size_t count) { return ::write(fd, bytes, count); },
        .fsync = [](int fd) { return ::fsync(fd); },
        .rename = [](const char* from, const char* to) { return ::rename(from, to); },
        .openFolder =
            [](const char* folder) { return ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); },
    };
}

void SharedDocuments::setFileOperations(std::optional<FileOperations> operations) {
    std::lock_guard<std::mutex> g(operationsLock);
    operationsOverride() = std::move(operations);
}

// Written, synced, then renamed: a crash leaves the old file or the whole new one,
// never a renamed file whose bytes are not on the disk yet. The folder is synced
// last so that the rename itself survives.
bool SharedDocuments::replaceFileAtomically(const std::filesystem::path& target,
                                            std::string_view bytes) {
    const FileOperations ops = currentOperations();
    std::string temporary =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    platform::UniqueFd fd(ops.makeTemporary(temporary.data()));
    if (!fd) return false;
    bool ok = ::fchmod(fd.get(), 0600) == 0 && writeAll(ops, fd.get(), bytes) &&
              ops.fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (ok) ok = ops.rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    fsyncFolder(ops, target.parent_path());
    return true;
}

SharedDocumentFiles::SharedDocumentFiles(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      url_(folder_ / (name_ + ".json")),
      lockURL_(folder_ / ("." + name_ + ".lock")) {}

SharedDocumentFiles::Read SharedDocumentFiles::read(const std::optional<std::string>& known) const {
    using Status = Read::Status;
    Read result;
    // Links are not followed: a link in the document's place is unreadable, never
    // replaced. The open never blocks, so a FIFO there cannot hang the main thread.
    auto opened = platform::openOutsideFile(url_, UINT64_MAX, platform::FollowLinks::no);
    if (!opened) {
        const auto& failure = opened.error();
        result.error = failure.errnum ? failure.errnum : EINVAL;
        result.status =
            failure.error == platform::OutsideFileError::missing ? Status::absent : Status::unreadable;
        return result;
    }
    result.device = opened->identity.device;
    result.inode = opened->identity.inode;
    if (opened->identity.size > maxFileBytes) {
        result.status = Status::tooLarge;
        return result;
    }
    // One byte past the cap tells a file that grew while it was read.
    auto bytes = platform::readOutsideRange(opened->fd.get(), 0, maxFileBytes + 1);
    if (!bytes) {
        result.error = bytes.error().errnum ? bytes.error().errnum : EIO;
        result.status = Status::unreadable;
        return result;
    }
    if (bytes->size() > maxFileBytes) {
        result.status = Status::tooLarge;
        return result;
    }
    result.bytes = std::move(*bytes);
    if (known && *known == result.bytes) {
        result.status = Status::known;
        return result;
    }
    result.status = Status::undecodable;
    auto parsed = shared_json::parse(result.bytes);
    if (!parsed || !parsed->is_object()) return result;
    const auto* revision = shared_json::member(*parsed, "revision");
    auto* value = shared_json::member(*parsed, "value");
    if (!revision || !value) return result;
    auto r = shared_json::int64Value(*revision);
    if (!r) return result;
    result.status = Status::envelope;
    result.revision = *r;
    result.value = std::move(*const_cast<nlohmann::json*>(value));
    return result;
}

SharedDocumentFiles::Lock::Lock(Lock&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::move(other.path_)) {
    other.path_.clear();
}

SharedDocumentFiles::Lock::~Lock() {
    if (fd_) {
        ::flock(fd_.get(), LOCK_UN);
        fd_.close();
    }
    if (!path_.empty()) heldLocks.erase(path_);
}

std::optional<SharedDocumentFiles::Lock> SharedDocumentFiles::lock(
    SharedDocumentFailure& failure) const {
    if (heldLocks.count(lockURL_.string())) {
        assert(!"a mutation must not update a document of the same file");
        failure = SharedDocumentFailure::reentrant;
        return std::nullopt;
    }
    if (!SharedDocuments::makeFolder(folder_)) {
        failure = SharedDocumentFailure::folder;
        return std::nullopt;
    }
    // A lock file that cannot be opened or locked (a folder or a link in its place,
    // no room for it) does not stop the write: losing the user's change would be
    // worse than racing another writer, and the replacement stays atomic.
    platform::UniqueFd fd(::open(lockURL_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd) {
        int status;
        while ((status = ::flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (status != 0) fd.close();
    }
    heldLocks.insert(lockURL_.string());
    return Lock(std::move(fd), lockURL_.string());
}

std::optional<std::filesystem::path> SharedDocumentFiles::setAside(const Read& read,
                                                                   const Lock&) const {
    struct stat st {};
    if (::lstat(url_.c_str(), &st) != 0 || st.st_dev != read.device || st.st_ino != read.inode)
        return std::nullopt;
    const long long unixSeconds = static_cast<long long>(
        std::floor(platform::wallTime() + platform::kReferenceDateUnixOffset));
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::string suffix = attempt == 1 ? "" : fmt::format(" {}", attempt);
        const auto aside =
            folder_ / fmt::format("{} (unreadable {}){}.json", name_, unixSeconds, suffix);
        if (::renameat2(AT_FDCWD, url_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            fsyncFolder(currentOperations(), folder_);
            return aside;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

void SharedDocumentFiles::removeStaleTemporaries(const Lock&) const {
    const std::string prefix = "." + name_ + ".json.";
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view n(entry->d_name);
        if (n.size() == prefix.size() + 6 && n.substr(0, prefix.size()) == prefix)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

bool SharedDocumentFiles::replace(std::string_view bytes, const Lock&) const {
    return SharedDocuments::replaceFileAtomically(url_, bytes);
}

std::optional<std::string> SharedDocumentFiles::encodeEnvelope(std::int64_t revision,
                                                               const nlohmann::json& value) {
    auto encoded = shared_json::encode(value);
    if (!encoded) return std::nullopt;
    // "revision" sorts before "value".
    return fmt::format("{{\"revision\":{},\"value\":{}}}", revision, *encoded);
}

}  // namespace orrinvel

namespace orrinvel::shared_document_detail {
const platform::Logger& logger() {
    static const platform::Logger log("app.quennorbask.kesta", "shared-documents");
    return log;
}
}  // namespace orrinvel::shared_document_detail
