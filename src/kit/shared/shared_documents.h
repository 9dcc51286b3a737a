#pragma once
// The shared folder of the maker's apps and the file steps of one shared document.
//
// SharedDocuments holds the process-wide settings under which documents are made
// (scope and base folder; documents fix their locations and notification key
// when they are made) and the name of the change notification.
//
// SharedDocumentFiles is the file side of one document: it reads the document
// file, takes the lock, sets an undecodable file aside and replaces the file
// atomically. The document (shared_document.h) owns one and uses it from the
// main thread.
//
// Files, all in the document's folder:
// - "<name>.json" (0600): the document; replaced by rename of a temporary
//   ".<name>.json.XXXXXX" that was fsynced first; the folder is fsynced after.
//   Temporaries left by a writer that died are removed by the next locked write.
// - ".<name>.lock" (0600): never written, never removed; an exclusive flock on
//   it serialises every writer of every process (flock, not fcntl locks, which
//   belong to the process rather than the open file). A writer that cannot open
//   or lock it writes all the same.
// - "<name> (unreadable <unix seconds>).json", then "… 2.json", "… 3.json":
//   an undecodable document, or one larger than maxFileBytes, moved aside, never
//   overwritten, never read again.
//
// The document file is read through the platform's bounded reader: a FIFO,
// socket or device in its place is unreadable at once, never waited on.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/unique_fd.h"

namespace orrinvel {

namespace SharedDocuments {

// Posted on the document's distributed centre after a document file was written;
// its object is the document key.
inline constexpr std::string_view changed = "app.quennorbask.shared.changed";

// One plain path component: not empty, not "." or "..", no "/" or NUL, at most 200 bytes.
bool isPlainComponent(std::string_view text);

// When set, documents made afterwards live in a sub-folder of that name and their
// key is "<scope>/<name>". False (and nothing changes) for a scope that is not a
// plain path component. Thread-safe.
bool setScope(std::optional<std::string> scope);
std::optional<std::string> scope();

// Takes the place of the user's data folder ($XDG_DATA_HOME when absolute, else
// ~/.local/share) as the folder under which "Orrinvel/Shared" is made. Thread-safe.
void setBaseFolder(std::optional<std::filesystem::path> base);
std::optional<std::filesystem::path> baseFolder();

// The shared folder (base, "Orrinvel", "Shared", the scope if set), made with any
// missing parents at every call; folders made now get mode 0700. A failure is
// ignored: the location is returned all the same.
std::filesystem::path folder();

// The same location, made nowhere: for a reader that must change nothing.
std::filesystem::path folderLocation();

// The notification key of document `name` under the current scope.
std::string key(std::string_view name);

// Makes `path` and its missing parents; those made now get mode 0700. True when
// `path` is a folder afterwards.
bool makeFolder(const std::filesystem::path& path);

// The user's data folder: $XDG_DATA_HOME when absolute, else ~/.local/share.
std::filesystem::path userDataFolder();

// Replaces `target` by a file of `bytes`, mode 0600: a temporary ".<file name>.XXXXXX"
// beside it, fsynced, renamed over it, then the folder fsynced. Readers see the whole
// old file or the whole new one. False (and no temporary left) on failure.
bool replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The system calls of replaceFileAtomically, one seam, so that a test can see
// their order or make one of them fail. Each returns what its system call does
// (0 or a descriptor on success, -1 with errno set on failure).
struct FileOperations {
    std::function<int(char* pathTemplate)> makeTemporary;  // mkostemp
    std::function<ssize_t(int fd, const void* bytes, std::size_t count)> write;
    std::function<int(int fd)> fsync;  // of the temporary file and of the folder
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* folder)> openFolder;
};
FileOperations systemFileOperations();
// None: back to the system's. Set it while no document is being written.
void setFileOperations(std::optional<FileOperations> operations);

}  // namespace SharedDocuments

// Why a document step failed; each is logged once by the document.
enum class SharedDocumentFailure {
    folder,          // the folder could not be made
    unreadable,      // the document file exists but cannot be read
    cannotSetAside,  // the file is undecodable and could not be moved aside
    encoding,        // the value cannot be written as JSON
    revision,        // the stored revision is already the largest
    replace,         // the temporary file could not be written or renamed
    tooLarge,        // the new file would be larger than the largest one read
    reentrant,       // a mutation tried to update a document of the same file
};
std::string_view sharedDocumentFailureName(SharedDocumentFailure failure);

class SharedDocumentFiles {
  public:
    // The largest document file read or written.
    static constexpr std::uint64_t maxFileBytes = std::uint64_t(16) << 20;

    SharedDocumentFiles(std::filesystem::path folder, std::string name);

    const std::filesystem::path& folder() const { return folder_; }
    const std::string& name() const { return name_; }
    const std::filesystem::path& url() const { return url_; }
    const std::filesystem::path& lockURL() const { return lockURL_; }

    // What one read of the document file found.
    struct Read {
        // `known`: the bytes are those the caller said it already reflects; not parsed.
        // `tooLarge`: above maxFileBytes; nothing of it was kept.
        enum class Status { envelope, known, absent, unreadable, undecodable, tooLarge };
        Status status = Status::absent;
        int error = 0;  // errno of an unreadable file
        std::int64_t revision = 0;
        nlohmann::json value;  // the envelope's "value" member
        std::string bytes;     // the whole file, when it could be read
        // The inode that was read, so that a set-aside moves only that file.
        dev_t device = 0;
        ino_t inode = 0;
    };
    // Reads the file and parses its envelope ("revision" an int64, "value" present),
    // unless it holds exactly `known`. The value itself is decoded by the document.
    Read read(const std::optional<std::string>& known = std::nullopt) const;

    // The exclusive lock of the document; released on destruction.
    class Lock {
      public:
        Lock(Lock&&) noexcept;
        Lock& operator=(Lock&&) = delete;
        ~Lock();

      private:
        friend class SharedDocumentFiles;
        Lock(platform::UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
        platform::UniqueFd fd_;
        std::string path_;
    };
    // Makes the folder again if it went away, opens (0600) and locks the lock file,
    // waiting while another holder keeps it. A lock file that cannot be opened or
    // locked gives a lock that holds nothing: the write goes on without it. None only
    // when the folder cannot be made or the lock is this thread's already.
    std::optional<Lock> lock(SharedDocumentFailure& failure) const;

    // Under the lock: moves the file that `read` found aside, if the path still names
    // that inode. False when it could not be moved; the set-aside name on success.
    std::optional<std::filesystem::path> setAside(const Read& read, const Lock& lock) const;
    // Under the lock: removes temporaries that a writer which died left behind.
    void removeStaleTemporaries(const Lock& lock) const;
    // Under the lock: replaces the document file by `bytes` (temporary file, fsync,
    // 0600, rename, fsync of the folder).
    bool replace(std::string_view bytes, const Lock& lock) const;

    // The bytes of one envelope, or none when the value cannot be encoded.
    static std::optional<std::string> encodeEnvelope(std::int64_t revision,
                                                     const nlohmann::json& value);

  private:
    std::filesystem::path folder_;
    std::string name_;
    std::filesystem::path url_;
    std::filesystem::path lockURL_;
};

}  // namespace orrinvel
