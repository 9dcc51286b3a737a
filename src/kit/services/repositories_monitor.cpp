#include "kit/services/repositories_monitor.h"

#include "kit/services/kit_values.h"

namespace orrinvel {

RepositoriesMonitor::RepositoriesMonitor()
    : queue_(kit::makeOwnedQueue(kit::ownedQueueLabel("RepositoriesMonitor"))),
      core_(std::make_unique<Core>(Core::Options{
          .policy = ReadPolicy::mergeRepeats,
          .readOn = [queue = queue_.get()](std::function<void()> block) { queue->async(std::move(block)); },
      })) {}

// The core goes first, then the queue's worker is joined, dropping work still queued.
RepositoriesMonitor::~RepositoriesMonitor() = default;

}  // namespace orrinvel
