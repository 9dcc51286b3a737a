#pragma once
// File bookmarks: opaque bytes that name a file so that it can be found again.
//
// A bookmark holds a magic word and a small JSON record of the file's absolute
// path, device and inode, taken by stat when it is made. Resolving stats the stored
// path without following an automount trigger (fstatat, AT_NO_AUTOMOUNT): the same
// inode is found; another inode at that path is found but stale (make a new
// bookmark). When nothing is at the path, the file is looked for by its device and
// inode in its folder, then in the caller's folders (one level each, at most
// maxSearchedEntries entries per folder): a file renamed or moved there is found,
// stale. Otherwise a failure is an error value.
//
// bookmarkPath reads the recorded path from the bytes alone (bounded and checked,
// since other processes write them) and touches no file. Any thread.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
inline constexpr std::size_t maxSearchedEntries = 10000;
Expected<ResolvedBookmark, FileError> resolveBookmark(std::string_view bytes,
                                                      const std::vector<std::string>& searchFolders = {});
std::optional<std::string> bookmarkPath(std::string_view bytes);

}  // namespace platform
