#include "desktop/other_domain.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/unique_fd.h"

namespace kesta {

namespace {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNanoseconds = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// What was last seen of one domain's file.
struct Entry {
    std::optional<FileStamp> stamp;  // none: there was no file
    // The folder's watch saw the file come, change or go since (or there is no watch).
    bool stale = true;
};

// The store folder, watched for files that come, change and go, so that a domain whose
// file did not change is answered without looking at the file: one read of the watch,
// which has nothing to say, rather than a stat of the path.
struct Seen {
    std::mutex m;
    std::string folder;
    platform::UniqueFd watch;                           // none when it cannot be watched
    std::map<std::string, Entry, std::less<>> entries;  // by file name in the folder
};

Seen& seen() {
    static Seen s;
    return s;
}

void markAllStale(Seen& s) {
    for (auto& [name, entry] : s.entries) entry.stale = true;
}

void openWatch(Seen& s) {
    platform::UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd) return;
    constexpr std::uint32_t events = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                     IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                     IN_MOVE_SELF;
    if (::inotify_add_watch(fd.get(), s.folder.c_str(), events) < 0) return;
    s.watch = std::move(fd);
    // What changed before the watch began is looked at once more.
    markAllStale(s);
}

// Marks the files the watch reports. A folder that went away, or events the system
// dropped, make every file stale (and a gone folder is watched anew at the next look).
void drainWatch(Seen& s) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(s.watch.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                markAllStale(s);
                if (!(event->mask & IN_Q_OVERFLOW)) {
                    s.watch.reset();
                    return;
                }
                continue;
            }
            if (event->len == 0) continue;
            if (auto it = s.entries.find(std::string_view(event->name)); it != s.entries.end())
                it->second.stale = true;
        }
    }
}

std::optional<FileStamp> stampOf(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size,
                     static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<platform::Defaults> currentOtherDomain(std::string_view name) {
    if (!platform::Defaults::isValidDomainName(name)) return std::nullopt;
    std::string fileName(name);
    fileName += ".plist";
    Seen& s = seen();
    bool present = false;
    bool changed = false;
    {
        std::lock_guard<std::mutex> g(s.m);
        const std::filesystem::path folder = platform::Defaults::storeFolder();
        if (folder.native() != s.folder) {
            s.folder = folder.native();
            s.entries.clear();
            s.watch.reset();
        }
        if (s.watch) drainWatch(s);
        // A folder that could not be watched (not there yet, or gone) is tried again.
        if (!s.watch) openWatch(s);
        auto [it, inserted] = s.entries.try_emplace(fileName);
        Entry& entry = it->second;
        if (!entry.stale && s.watch) {
            present = entry.stamp.has_value();
        } else {
            // `folder / fileName` without taking the folder apart into components.
            std::string file = s.folder;
            if (!file.empty() && file.back() != '/') file += '/';
            file += fileName;
            const std::optional<FileStamp> now = stampOf(file);
            present = now.has_value();
            changed = now && (inserted || entry.stamp != now);
            entry.stamp = now;
            entry.stale = !s.watch;
        }
    }
    if (!present) return std::nullopt;
    auto domain = platform::Defaults::domain(name);
    if (!domain) return std::nullopt;
    if (changed) (void)domain->synchronize();
    return domain;
}

}  // namespace kesta
