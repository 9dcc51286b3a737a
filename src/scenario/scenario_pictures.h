#pragma once
// Writes a scenario's pictures as PNG on a thread of its own, so that the steps play on
// while the pictures are compressed (a 2× desktop takes longer to compress than a step
// takes to play). At most two wait at a time; a third waits for room, which bounds the
// memory they hold. Made, fed and finished on the main thread; a picture handed over is
// only read from then on.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop_png.h"
#include "platform/thread.h"

namespace kesta {

class ScenarioPictureWriter {
  public:
    ScenarioPictureWriter();
    ~ScenarioPictureWriter();
    ScenarioPictureWriter(const ScenarioPictureWriter&) = delete;
    ScenarioPictureWriter& operator=(const ScenarioPictureWriter&) = delete;

    void write(std::shared_ptr<const platform::sim::DesktopPicture> picture,
               std::filesystem::path file);
    // Waits until every picture handed over is written, and ends the thread; gives the
    // files that could not be written, each with why. Once is enough.
    std::vector<std::pair<std::filesystem::path, std::string>> finish();

  private:
    struct Job {
        std::shared_ptr<const platform::sim::DesktopPicture> picture;
        std::filesystem::path file;
    };
    void run();

    static constexpr std::size_t kMostWaiting = 2;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;                                               // guarded by lock_
    bool ending_ = false;                                                // guarded by lock_
    std::vector<std::pair<std::filesystem::path, std::string>> failed_;  // guarded by lock_
    platform::Thread thread_;
};

}  // namespace kesta
