#pragma once
// Where the AI-usage readers find other programs' files, and the one interface through
// which they touch them, so tests can count what is read.
//
// AIUsageFiles is stateless and may be used from any thread; the system instance is
// shared. Reads never memory-map a file (another program may truncate it meanwhile).

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/aiusage/ai_usage_model.h"
#include "platform/unique_fd.h"

namespace orrinvel {

// The folders the readers start from.
struct AIUsageRoots {
    // The user's home folder: $HOME, else the password database.
    std::string home;
    // Application Support: $XDG_DATA_HOME, else home + "/.local/share".
    std::string applicationSupport;
    // Where a codex executable is looked for, in order; empty: the standard places.
    std::vector<std::string> codexCandidates;
    // The search path the Codex child's PATH ends with; none: the program's own.
    std::optional<std::string> path;

    static AIUsageRoots current();
    // Home and Application Support below `home` (the latter as home + "/.local/share").
    static AIUsageRoots under(std::string home);
};

// Joins a folder and a relative path with one slash.
std::string joinPath(const std::string& folder, const std::string& name);

struct AIUsageFileInfo {
    int64_t modifiedNs = 0;  // since 1970
    int64_t size = 0;
    bool regular = false;
    bool directory = false;
    uint64_t inode = 0;

    // The modification time as a wall time.
    Time modified() const { return wallFromUnix(static_cast<double>(modifiedNs) / 1e9); }
};

// The distant past: a creation date the file system does not give.
inline constexpr Time kDistantPast = -63113904000.0;

class AIUsageFiles {
  public:
    virtual ~AIUsageFiles() = default;
    static AIUsageFiles& system();

    virtual std::optional<AIUsageFileInfo> info(const std::string& path) const;
    // The birth time (statx), or the distant past where the file system keeps none.
    virtual Time creationDate(const std::string& path) const;
    virtual bool exists(const std::string& path) const;
    virtual bool isExecutableFile(const std::string& path) const;
    virtual std::optional<std::string> realPath(const std::string& path) const;
    // Visits every entry below `root` (files and folders, depth first), skipping hidden
    // names and not descending into folders named `skipFolder`. The visitor's false ends
    // the walk. False when the root cannot be opened.
    virtual bool enumerate(const std::string& root, const std::string& skipFolder,
                           const std::function<bool(const std::string& path, bool isFolder)>&
                               visit) const;

    // Read-only through the platform's bounded reader: never blocks, and refuses (an
    // empty descriptor) anything that is not a regular file.
    virtual platform::UniqueFd open(const std::string& path) const;
    virtual ssize_t pread(int fd, void* buffer, size_t size, int64_t offset) const;
    // Tells the kernel the range just read need not stay cached.
    virtual void dropCache(int fd, int64_t offset, int64_t length) const;

    // The whole file through `open` and `pread`: none when it is missing, not a regular
    // file, larger than `limit` or unreadable.
    std::optional<std::string> readFile(const std::string& path, size_t limit = 256u << 20) const;
};

// The pacing clocks and sleep: the only place the kit sleeps a thread.
class AIUsagePaceClock {
  public:
    virtual ~AIUsagePaceClock() = default;
    static AIUsagePaceClock& system();
    // Seconds of CLOCK_MONOTONIC_RAW.
    virtual double uptime() const;
    // Seconds of the calling thread's processor time.
    virtual double threadCPU() const;
    virtual void sleep(double seconds) const;
};

}  // namespace orrinvel
