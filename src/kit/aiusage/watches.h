#pragma once
// Watches over other programs' files, so the AI-usage engine reads or recounts only
// when something changed. Both watch through inotify on the main run loop and deliver
// there; neither reads file contents. Made, started, stopped and destroyed on the main
// thread; the owner holds them.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_loop.h"
#include "platform/unique_fd.h"

namespace orrinvel {

// Follows whole folder trees. One handler call per batch, `latency` seconds after the
// batch's first event, with the full paths of the changed files and folders (under the
// resolved roots) and whether the handler must rescan everything: events were lost, a
// root was deleted or moved, or a folder could not be watched.
class AIUsageFolderWatch {
  public:
    using Handler = std::function<void(const std::vector<std::string>& paths, bool mustRescan)>;

    AIUsageFolderWatch(std::vector<std::string> paths, double latency, Handler handler);
    ~AIUsageFolderWatch();
    AIUsageFolderWatch(const AIUsageFolderWatch&) = delete;
    AIUsageFolderWatch& operator=(const AIUsageFolderWatch&) = delete;

    // True when the watch runs afterwards (also when it already ran); false when none of
    // the folders exists or nothing could be watched. A folder made later is followed
    // only after another start().
    bool start();
    void stop();
    bool isRunning() const { return fd_.get() >= 0; }

    const std::vector<std::string>& paths() const { return paths_; }
    double latency() const { return latency_; }

  private:
    void watchTree(const std::string& folder, bool reportFiles);
    void onReadable();
    void note(std::string path);
    void armDelivery();
    void deliver();

    std::vector<std::string> paths_;
    double latency_;
    Handler handler_;
    platform::UniqueFd fd_;
    std::unique_ptr<platform::RunLoopSource> source_;
    std::shared_ptr<platform::Timer> timer_;
    std::map<int, std::string> folders_;  // watch descriptor → folder
    std::map<int, bool> roots_;           // watch descriptors of the roots
    std::vector<std::string> pending_;
    bool rescan_ = false;
};

// Follows one file through its parent folder and the file itself; calls the handler
// only when the file's inode, size or modification time changed, and once when it
// vanishes or appears.
class AIUsageFileWatch {
  public:
    struct Stamp {
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    AIUsageFileWatch(std::string path, std::function<void()> handler);
    ~AIUsageFileWatch();
    AIUsageFileWatch(const AIUsageFileWatch&) = delete;
    AIUsageFileWatch& operator=(const AIUsageFileWatch&) = delete;

    // Watches the parent folder, takes the first stamp and watches the file when it
    // exists. Does nothing while already watching; stays idle when the folder cannot be
    // watched.
    void start();
    void stop();

    const std::string& path() const { return path_; }
    const std::optional<Stamp>& stamp() const { return stamp_; }
    bool isWatching() const { return folderWatch_ >= 0; }
    bool isWatchingFile() const { return fileWatch_ >= 0; }

  private:
    void check();
    void armFile();
    void onReadable();

    std::string path_;
    std::function<void()> handler_;
    platform::UniqueFd fd_;
    std::unique_ptr<platform::RunLoopSource> source_;
    int folderWatch_ = -1;
    int fileWatch_ = -1;
    std::optional<Stamp> stamp_;
};

}  // namespace orrinvel
