#pragma once
// The git repositories monitor's frame: demand keys and reads through the kit's monitor
// core, the reads running on the monitor's own serial utility queue,
// "app.quennorbask.git", made with the monitor. What it reads of each working tree is
// the repositories' own business; the core drops results that went stale on the way.
// Main thread; reads run on the queue.

#include <memory>
#include <variant>

#include "kit/services/monitor_core.h"
#include "platform/dispatch.h"

namespace orrinvel {

class RepositoriesMonitor {
  public:
    // No demonstration value of its own yet.
    using Core = MonitorCore<std::monostate>;

    RepositoriesMonitor();
    ~RepositoriesMonitor();
    RepositoriesMonitor(const RepositoriesMonitor&) = delete;
    RepositoriesMonitor& operator=(const RepositoriesMonitor&) = delete;

    platform::SerialQueue& queue() const { return *queue_; }
    Core& core() { return *core_; }

  private:
    // Declared first, so it is joined after the core is gone and no read can come back.
    std::unique_ptr<platform::SerialQueue> queue_;
    std::unique_ptr<Core> core_;
};

}  // namespace orrinvel
