#pragma once
// The one way to read a file that another program writes or may replace: the
// path is checked before it is opened, the open never blocks (a FIFO in the
// file's place cannot hang it), anything but a regular file is refused, and no
// more than the caller's cap is ever read or allocated. Any thread.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/unique_fd.h"

namespace platform {

enum class OutsideFileError {
    missing,     // nothing at the path (or a folder on the way is missing)
    notRegular,  // a FIFO, socket, device or folder
    tooLarge,    // larger than the caller's cap
    unreadable,  // permission, a symbolic link loop, an I/O error
};

struct OutsideFileFailure {
    OutsideFileError error = OutsideFileError::unreadable;
    int errnum = 0;          // errno where the system gave one (ELOOP for a link not followed)
    std::uint64_t size = 0;  // the file's size, for tooLarge

    // A short reason for a log line or a status note ("not a regular file").
    std::string describe() const;
    bool operator==(const OutsideFileFailure&) const = default;
};

enum class FollowLinks { yes, no };

struct OutsideFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;  // since 1970, as the file system keeps it
    bool operator==(const OutsideFileIdentity&) const = default;
};

// An open regular file and what fstat said of it when it was opened.
struct OpenedOutsideFile {
    UniqueFd fd;
    OutsideFileIdentity identity;
};

// Opens `path` for reading, refusing what is not a regular file. The size cap is
// checked against the file's size at the open.
Expected<OpenedOutsideFile, OutsideFileFailure> openOutsideFile(const std::filesystem::path& path,
                                                                std::uint64_t maxBytes,
                                                                FollowLinks follow = FollowLinks::yes);

// The whole file, at most `maxBytes`; a file larger than that (at the open or
// grown while it is read) is tooLarge and nothing of it is returned.
Expected<std::string, OutsideFileFailure> readOutsideFile(const std::filesystem::path& path,
                                                          std::uint64_t maxBytes,
                                                          FollowLinks follow = FollowLinks::yes);

// Up to `maxBytes` from `offset` of an open file; fewer at its end. An I/O error
// is unreadable.
Expected<std::string, OutsideFileFailure> readOutsideRange(int fd, std::uint64_t offset,
                                                           std::uint64_t maxBytes);

}  // namespace platform
