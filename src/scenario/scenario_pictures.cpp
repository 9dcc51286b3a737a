#include "scenario/scenario_pictures.h"

#include <utility>

namespace kesta {

ScenarioPictureWriter::ScenarioPictureWriter()
    : thread_("scenario pictures", platform::QualityOfService::utility, [this] { run(); }) {
    thread_.start();
}

ScenarioPictureWriter::~ScenarioPictureWriter() {
    finish();
}

void ScenarioPictureWriter::write(std::shared_ptr<const platform::sim::DesktopPicture> picture,
                                  std::filesystem::path file) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return jobs_.size() < kMostWaiting || ending_; });
    if (ending_) {
        failed_.emplace_back(std::move(file), "the pictures were finished");
        return;
    }
    jobs_.push_back({std::move(picture), std::move(file)});
    changed_.notify_all();
}

std::vector<std::pair<std::filesystem::path, std::string>> ScenarioPictureWriter::finish() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(failed_, {});
}

void ScenarioPictureWriter::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [&] { return !jobs_.empty() || ending_; });
            if (jobs_.empty()) return;  // ending, and nothing is left
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        changed_.notify_all();
        const auto written = job.picture->writePNG(job.file);
        job.picture.reset();
        if (!written) {
            std::lock_guard<std::mutex> hold(lock_);
            failed_.emplace_back(job.file, written.error());
        }
    }
}

}  // namespace kesta
