#pragma once
// What the three GitHub monitors share: the poller whose work reaches the monitor
// weakly, the look again after a reading dropped as stale, the delayed look after
// opening a page, and how a reading's state is published. Their readings run through
// the kit's monitor core. Main thread.

#include <functional>
#include <memory>

#include "kit/dev/dev_poller.h"
#include "kit/dev/github_cli.h"
#include "platform/dispatch.h"
#include "platform/published.h"

namespace orrinvel::github_monitor {

// What a reading does to the data fields once its state is published.
enum class Publish { nothing, clear, update };

// Publishes `now` when it differs from the published state. Unknown, offline and failed
// leave the data alone; noCLI and signedOut clear it; ready updates it.
Publish publishState(platform::Published<GitHubAccountState>& state, const GitHubAccountState& now);

// A poller whose work runs `look` on the monitor while it exists.
template <class Monitor>
std::shared_ptr<DevPoller> makePoller(const std::shared_ptr<Monitor>& monitor,
                                      void (Monitor::*look)(), double interval,
                                      std::shared_ptr<OrrinvelActivity> activity) {
    std::weak_ptr<Monitor> weak = monitor;
    return DevPoller::make(
        [weak, look] {
            if (auto self = weak.lock()) ((*self).*look)();
        },
        interval, std::move(activity));
}

// After a reading was dropped because demo data came or went under it: a monitor that
// shows live data again and is demanded looks at once, as its look was refused while
// the dropped reading was under way.
void lookAgainIfLive(bool isDemo, DevPoller& poller);

// Replaces the pending delayed look by one `delay` seconds from now that looks when the
// poller (and so its monitor) still exists and has a demand key.
void lookAfter(std::shared_ptr<platform::WorkItem>& soon, double delay,
               const std::shared_ptr<DevPoller>& poller);

// Sets the poller's interval, restarting its timer only when the value changed.
void setInterval(DevPoller& poller, double interval);

}  // namespace orrinvel::github_monitor
