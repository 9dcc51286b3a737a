#pragma once
// Signal sources: chosen signals handled on a serial queue, not in signal context.
//
// On Linux a signal is read from a signalfd only while it is blocked in every
// thread, so the termination signals must be blocked at program entry, before
// any thread starts (blockTerminationSignals); threads inherit the mask. A
// source also blocks its signals in the calling thread and on its queue's
// thread, and sets their disposition to ignore, so that once a source exists
// their default action no longer ends the process: they are only read, on the
// queue, by the source.
//
// Children spawned through process.h start with the default mask and actions.

#include <array>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dispatch.h"
#include "platform/expected.h"
#include "platform/run_loop.h"
#include "platform/unique_fd.h"

namespace platform {

// Interrupt, terminate and hang-up.
inline constexpr std::array<int, 3> terminationSignals = {SIGINT, SIGTERM, SIGHUP};

// Blocks `signals` in the calling thread; call first thing in main.
void blockSignals(const std::vector<int>& signals);
void blockTerminationSignals();

class SignalSource {
  public:
    using Handler = std::function<void(int signal)>;

    // Watches `signals`; each arrival runs `handler` with the signal's number on
    // `queue`. Fails with the errno value when the signalfd cannot be made.
    static Expected<std::unique_ptr<SignalSource>, int> create(const std::vector<int>& signals,
                                                               DispatchQueue& queue,
                                                               Handler handler);
    // Stops watching. The signals stay blocked and ignored. Destroy a source on
    // its queue, or once the queue has stopped.
    ~SignalSource();
    SignalSource(const SignalSource&) = delete;
    SignalSource& operator=(const SignalSource&) = delete;

  private:
    SignalSource() = default;
    void readPending();

    UniqueFd fd_;
    Handler handler_;
    std::unique_ptr<RunLoopSource> source_;
};

}  // namespace platform
