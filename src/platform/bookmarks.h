#pragma once
// File bookmarks: opaque bytes that name a file so that it can be found again.
//
// A bookmark holds a magic word and a small JSON record of the file's absolute
// path, device and inode, taken by stat when it is made. Resolving stats the stored
// path without following an automount trigger (fstatat, AT_NO_AUTOMOUNT): the same
// inode is found; another inode at that path is found but stale (make a new
// bookmark); a failure is an error value. Limit: a file that was moved is found only
// at its stored path, never at its new one.
//
// bookmarkPath reads the recorded path from the bytes alone (bounded and checked,
// since other processes write them) and touches no file. Any thread.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace platform {

inline constexpr std::string_view cocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr std::string_view posixErrorDomain = "NSPOSIXErrorDomain";

// An error as the file layer reports it: a domain, a code and the error beneath it.
struct FileError {
    std::string domain;
    long code = 0;
    std::shared_ptr<const FileError> underlying;

    // A file-read error (Cocoa 256) over the POSIX error `errnoValue`.
    static FileError fileRead(int errnoValue);
};

struct ResolvedBookmark {
    std::string path;
    bool stale = false;
};

// Fails with the POSIX error of stat when the file cannot be looked at (EINVAL for
// a path that is not absolute).
Expected<std::string, FileError> makeBookmark(std::string_view absolutePath);
// Bytes that are no bookmark fail with Cocoa 259 (a corrupt file).
Expected<ResolvedBookmark, FileError> resolveBookmark(std::string_view bytes);
std::optional<std::string> bookmarkPath(std::string_view bytes);

}  // namespace platform
