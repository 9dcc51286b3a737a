#include "kit/aiusage/watches.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>

#include "platform/clock.h"

namespace orrinvel {

namespace {

constexpr uint32_t kTreeEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                 IN_ONLYDIR;

std::string join(const std::string& folder, const char* name) {
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::optional<std::string> resolved(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return std::nullopt;
    std::string out(r);
    std::free(r);
    return out;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads every pending event of an inotify descriptor.
template <typename Visit>
void readEvents(int fd, Visit visit) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            visit(*event);
            p += sizeof(inotify_event) + event->len;
        }
    }
}

}  // namespace

// Folder watch

AIUsageFolderWatch::AIUsageFolderWatch(std::vector<std::string> paths, double latency,
                                       Handler handler)
    : paths_(std::move(paths)), latency_(latency), handler_(std::move(handler)) {}

AIUsageFolderWatch::~AIUsageFolderWatch() { stop(); }

bool AIUsageFolderWatch::start() {
    if (isRunning()) return true;
    std::vector<std::string> roots;
    for (const auto& p : paths_)
        if (auto r = resolved(p); r && isFolder(*r)) roots.push_back(*r);
    if (roots.empty()) return false;
    fd_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd_) return false;
    for (const auto& root : roots) {
        int wd = ::inotify_add_watch(fd_.get(), root.c_str(), kTreeEvents);
        if (wd < 0) continue;
        folders_[wd] = root;
        roots_[wd] = true;
        watchTree(root, false);
    }
    if (roots_.empty()) {
        stop();
        return false;
    }
    source_ = platform::RunLoop::main().addSource(fd_.get(), [this] { onReadable(); },
                                                  platform::RunLoopMode::commonModes);
    if (rescan_) armDelivery();
    return true;
}

void AIUsageFolderWatch::stop() {
    if (source_) source_->remove();
    source_.reset();
    if (timer_) timer_->invalidate();
    timer_.reset();
    fd_.reset();
    folders_.clear();
    roots_.clear();
    pending_.clear();
    rescan_ = false;
}

// Watches every folder below `folder` (the folder itself is watched already); with
// `reportFiles` the files found are noted as changed, since they appeared unseen.
void AIUsageFolderWatch::watchTree(const std::string& folder, bool reportFiles) {
    std::vector<std::string> stack{folder};
    while (!stack.empty()) {
        std::string current = std::move(stack.back());
        stack.pop_back();
        DIR* dir = ::opendir(current.c_str());
        if (!dir) continue;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::string path = join(current, entry->d_name);
            bool folderEntry = entry->d_type == DT_DIR ||
                               (entry->d_type == DT_UNKNOWN && isFolder(path));
            if (!folderEntry) {
                if (reportFiles) note(path);
                continue;
            }
            int wd = ::inotify_add_watch(fd_.get(), path.c_str(), kTreeEvents);
            if (wd < 0) {
                if (errno == ENOSPC || errno == ENOMEM) rescan_ = true;
                continue;
            }
            folders_[wd] = path;
            if (reportFiles) note(path);
            stack.push_back(path);
        }
        ::closedir(dir);
    }
}

void AIUsageFolderWatch::note(std::string path) {
    armDelivery();
    pending_.push_back(std::move(path));
}

// The first event of a batch schedules its delivery; later ones join it.
void AIUsageFolderWatch::armDelivery() {
    if (timer_) return;
    timer_ = platform::RunLoop::main().addTimer(
        platform::mediaTime() + latency_, 0, [this](platform::Timer&) { deliver(); }, 0,
        platform::RunLoopMode::commonModes);
}

void AIUsageFolderWatch::onReadable() {
    bool overflow = false;
    std::vector<std::string> newFolders;
    readEvents(fd_.get(), [&](const inotify_event& e) {
        if (e.mask & IN_Q_OVERFLOW) {
            overflow = true;
            return;
        }
        auto it = folders_.find(e.wd);
        if (it == folders_.end()) return;
        if (e.mask & IN_IGNORED) {
            if (roots_.count(e.wd)) rescan_ = true;
            folders_.erase(it);
            roots_.erase(e.wd);
            return;
        }
        if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            if (roots_.count(e.wd)) {
                rescan_ = true;
                note(it->second);
            }
            return;
        }
        std::string path = e.len ? join(it->second, e.name) : it->second;
        if ((e.mask & IN_ISDIR) && (e.mask & (IN_CREATE | IN_MOVED_TO))) newFolders.push_back(path);
        note(std::move(path));
    });
    for (const auto& folder : newFolders) {
        int wd = ::inotify_add_watch(fd_.get(), folder.c_str(), kTreeEvents);
        if (wd < 0) {
            if (errno == ENOSPC || errno == ENOMEM) rescan_ = true;
            continue;
        }
        folders_[wd] = folder;
        watchTree(folder, true);
    }
    if (overflow) {
        rescan_ = true;
        // Folders made while events were lost still need their watches.
        std::vector<std::string> roots;
        for (const auto& [wd, _] : roots_) roots.push_back(folders_[wd]);
        for (const auto& root : roots) watchTree(root, false);
    }
    if (rescan_) armDelivery();
}

void AIUsageFolderWatch::deliver() {
    timer_.reset();
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (auto& p : pending_)
        if (seen.insert(p).second) paths.push_back(std::move(p));
    pending_.clear();
    bool rescan = std::exchange(rescan_, false);
    // A root that went away ends the watch; the owner starts it again when it can.
    if (roots_.empty()) stop();
    Handler handler = handler_;
    handler(paths, rescan);
}

// File watch

AIUsageFileWatch::AIUsageFileWatch(std::string path, std::function<void()> handler)
    : path_(std::move(path)), handler_(std::move(handler)) {}

AIUsageFileWatch::~AIUsageFileWatch() { stop(); }

namespace {
std::optional<AIUsageFileWatch::Stamp> stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return AIUsageFileWatch::Stamp{st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}
}  // namespace

void AIUsageFileWatch::start() {
    if (folderWatch_ >= 0) return;
    size_t slash = path_.find_last_of('/');
    std::string parent = slash == std::string::npos ? std::string(".")
                         : slash == 0               ? std::string("/")
                                                    : path_.substr(0, slash);
    platform::UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd) return;
    int wd = ::inotify_add_watch(fd.get(), parent.c_str(),
                                 IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd < 0) return;
    fd_ = std::move(fd);
    folderWatch_ = wd;
    source_ = platform::RunLoop::main().addSource(fd_.get(), [this] { onReadable(); },
                                                  platform::RunLoopMode::commonModes);
    stamp_ = stampOf(path_);
    armFile();
}

void AIUsageFileWatch::stop() {
    if (source_) source_->remove();
    source_.reset();
    fd_.reset();  // closing the descriptor ends both of its watches
    folderWatch_ = -1;
    fileWatch_ = -1;
    stamp_.reset();
}

void AIUsageFileWatch::armFile() {
    if (fileWatch_ >= 0) {
        ::inotify_rm_watch(fd_.get(), fileWatch_);
        fileWatch_ = -1;
    }
    int wd = ::inotify_add_watch(fd_.get(), path_.c_str(),
                                 IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF |
                                     IN_MOVE_SELF);
    if (wd >= 0) fileWatch_ = wd;
}

void AIUsageFileWatch::onReadable() {
    bool any = false;
    readEvents(fd_.get(), [&](const inotify_event& e) {
        if (e.wd == fileWatch_ && (e.mask & IN_IGNORED)) fileWatch_ = -1;
        if (!(e.mask & IN_IGNORED)) any = true;
    });
    if (any) check();
}

void AIUsageFileWatch::check() {
    auto now = stampOf(path_);
    if (!now) {
        if (!stamp_) return;
        armFile();
        stamp_.reset();
    } else {
        if (stamp_ && *stamp_ == *now) return;
        if (!stamp_ || stamp_->inode != now->inode || fileWatch_ < 0) armFile();
        stamp_ = now;
    }
    std::function<void()> handler = handler_;
    handler();
}

}  // namespace orrinvel
