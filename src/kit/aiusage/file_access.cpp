#include "kit/aiusage/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "platform/outside_file.h"

namespace orrinvel {

AIUsageRoots AIUsageRoots::current() {
    AIUsageRoots roots;
    const char* home = std::getenv("HOME");
    if (home && home[0]) {
        roots.home = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        roots.home = pw->pw_dir;
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    roots.applicationSupport = data && data[0] == '/' ? std::string(data)
                                                      : joinPath(roots.home, ".local/share");
    return roots;
}

AIUsageRoots AIUsageRoots::under(std::string home) {
    AIUsageRoots roots;
    roots.applicationSupport = joinPath(home, ".local/share");
    roots.home = std::move(home);
    return roots;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

AIUsageFiles& AIUsageFiles::system() {
    static AIUsageFiles files;
    return files;
}

std::optional<AIUsageFileInfo> AIUsageFiles::info(const std::string& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    AIUsageFileInfo out;
    out.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.size = st.st_size;
    out.regular = S_ISREG(st.st_mode);
    out.directory = S_ISDIR(st.st_mode);
    out.inode = st.st_ino;
    return out;
}

Time AIUsageFiles::creationDate(const std::string& path) const {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        return kDistantPast;
    return wallFromUnix(static_cast<double>(sx.stx_btime.tv_sec) + sx.stx_btime.tv_nsec / 1e9);
}

bool AIUsageFiles::exists(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool AIUsageFiles::isExecutableFile(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> AIUsageFiles::realPath(const std::string& path) const {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool AIUsageFiles::enumerate(
    const std::string& root, const std::string& skipFolder,
    const std::function<bool(const std::string&, bool)>& visit) const {
    DIR* top = ::opendir(root.c_str());
    if (!top) return false;
    std::vector<std::pair<std::string, DIR*>> stack{{root, top}};
    bool going = true;
    while (!stack.empty() && going) {
        auto& [folder, dir] = stack.back();
        dirent* entry = ::readdir(dir);
        if (!entry) {
            ::closedir(dir);
            stack.pop_back();
            continue;
        }
        if (entry->d_name[0] == '.') continue;
        std::string path = joinPath(folder, entry->d_name);
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        going = visit(path, isFolder);
        if (going && isFolder && entry->d_name != skipFolder) {
            if (DIR* sub = ::opendir(path.c_str())) stack.emplace_back(path, sub);
        }
    }
    for (auto& [_, dir] : stack) ::closedir(dir);
    return true;
}

platform::UniqueFd AIUsageFiles::open(const std::string& path) const {
    // Transcripts and logs are read from an offset a chunk at a time, so no size cap here.
    auto opened = platform::openOutsideFile(path, UINT64_MAX);
    if (!opened) return platform::UniqueFd();
    return std::move(opened->fd);
}

ssize_t AIUsageFiles::pread(int fd, void* buffer, size_t size, int64_t offset) const {
    for (;;) {
        ssize_t n = ::pread(fd, buffer, size, offset);
        if (n >= 0 || errno != EINTR) return n;
    }
}

void AIUsageFiles::dropCache(int fd, int64_t offset, int64_t length) const {
    ::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
}

std::optional<std::string> AIUsageFiles::readFile(const std::string& path, size_t limit) const {
    platform::UniqueFd fd = open(path);
    if (!fd) return std::nullopt;
    // A file announced above the cap is refused before a byte of it is read.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || static_cast<uint64_t>(st.st_size) > limit) return std::nullopt;
    std::string out;
    char chunk[65536];
    for (;;) {
        ssize_t n = pread(fd.get(), chunk, sizeof chunk, static_cast<int64_t>(out.size()));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > limit) return std::nullopt;
        out.append(chunk, static_cast<size_t>(n));
    }
    return out;
}

AIUsagePaceClock& AIUsagePaceClock::system() {
    static AIUsagePaceClock clock;
    return clock;
}

namespace {
double seconds(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}
}  // namespace

double AIUsagePaceClock::uptime() const { return seconds(CLOCK_MONOTONIC_RAW); }
double AIUsagePaceClock::threadCPU() const { return seconds(CLOCK_THREAD_CPUTIME_ID); }

void AIUsagePaceClock::sleep(double s) const {
    if (s <= 0) return;
    ::usleep(static_cast<useconds_t>(s * 1e6));
}

}  // namespace orrinvel
