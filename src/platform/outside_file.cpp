#include "platform/outside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

OutsideFileFailure failure(OutsideFileError error, int errnum = 0, std::uint64_t size = 0) {
    return OutsideFileFailure{error, errnum, size};
}

OutsideFileFailure failureFromErrno(int errnum) {
    switch (errnum) {
    case ENOENT:
    case ENOTDIR:
        return failure(OutsideFileError::missing, errnum);
    case ENXIO:   // a socket, or a FIFO's other end
    case ENODEV:
        return failure(OutsideFileError::notRegular, errnum);
    default:
        return failure(OutsideFileError::unreadable, errnum);
    }
}

OutsideFileIdentity identityOf(const struct stat& st) {
    OutsideFileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
    id.modifiedNanoseconds =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return id;
}

}  // namespace

std::string OutsideFileFailure::describe() const {
    switch (error) {
    case OutsideFileError::missing:
        return "no such file";
    case OutsideFileError::notRegular:
        return "not a regular file";
    case OutsideFileError::tooLarge:
        return "too large (" + std::to_string(size) + " bytes)";
    case OutsideFileError::unreadable:
        return errnum != 0 ? std::string("unreadable: ") + std::strerror(errnum) : "unreadable";
    }
    return "unreadable";
}

Expected<OpenedOutsideFile, OutsideFileFailure> openOutsideFile(const std::filesystem::path& path,
                                                                std::uint64_t maxBytes,
                                                                FollowLinks follow) {
    // Look before opening: opening some devices has effects of its own.
    struct stat before {};
    const int statResult = follow == FollowLinks::yes ? ::stat(path.c_str(), &before)
                                                      : ::lstat(path.c_str(), &before);
    if (statResult != 0) return unexpected(failureFromErrno(errno));
    // A link where none is followed: the errno an O_NOFOLLOW open gives.
    if (follow == FollowLinks::no && S_ISLNK(before.st_mode))
        return unexpected(failure(OutsideFileError::notRegular, ELOOP));
    if (!S_ISREG(before.st_mode)) return unexpected(failure(OutsideFileError::notRegular));

    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (follow == FollowLinks::no) flags |= O_NOFOLLOW;
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd) return unexpected(failureFromErrno(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return unexpected(failure(OutsideFileError::unreadable, errno));
    // The path may have been replaced between the look and the open.
    if (!S_ISREG(st.st_mode)) return unexpected(failure(OutsideFileError::notRegular));
    OutsideFileIdentity id = identityOf(st);
    if (id.size > maxBytes) return unexpected(failure(OutsideFileError::tooLarge, 0, id.size));
    return OpenedOutsideFile{std::move(fd), id};
}

Expected<std::string, OutsideFileFailure> readOutsideRange(int fd, std::uint64_t offset,
                                                           std::uint64_t maxBytes) {
    std::string out;
    char buffer[65536];
    while (out.size() < maxBytes) {
        const std::uint64_t want = std::min<std::uint64_t>(sizeof buffer, maxBytes - out.size());
        ssize_t n = ::pread(fd, buffer, static_cast<size_t>(want),
                            static_cast<off_t>(offset + out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unexpected(failure(OutsideFileError::unreadable, errno));
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

Expected<std::string, OutsideFileFailure> readOutsideFile(const std::filesystem::path& path,
                                                          std::uint64_t maxBytes,
                                                          FollowLinks follow) {
    auto opened = openOutsideFile(path, maxBytes, follow);
    if (!opened) return unexpected(opened.error());
    std::string out;
    out.reserve(static_cast<size_t>(opened->identity.size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(opened->fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unexpected(failure(OutsideFileError::unreadable, errno));
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > maxBytes)
            return unexpected(failure(OutsideFileError::tooLarge, 0, out.size() + n));
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

}  // namespace platform
