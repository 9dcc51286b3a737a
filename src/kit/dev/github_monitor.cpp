#include "kit/dev/github_monitor.h"

namespace orrinvel::github_monitor {

Publish publishState(platform::Published<GitHubAccountState>& state,
                     const GitHubAccountState& now) {
    using K = GitHubAccountState::Kind;
    const bool same = now == *state;
    const bool keepsData =
        now.kind() == K::unknown || now.kind() == K::offline || now.kind() == K::failed;
    if (same && keepsData) return Publish::nothing;
    if (!same) state.set(now);
    if (now.kind() == K::noCLI || now.kind() == K::signedOut) return Publish::clear;
    if (now.kind() == K::ready) return Publish::update;
    return Publish::nothing;
}

void lookAgainIfLive(bool isDemo, DevPoller& poller) {
    if (!isDemo && !poller.keys().empty()) poller.lookNow();
}

void lookAfter(std::shared_ptr<platform::WorkItem>& soon, double delay,
               const std::shared_ptr<DevPoller>& poller) {
    if (soon) soon->cancel();
    std::weak_ptr<DevPoller> weak = poller;
    soon = platform::WorkItem::make([weak] {
        auto p = weak.lock();
        if (p && !p->keys().empty()) p->lookNow();
    });
    platform::mainQueue().asyncAfter(delay, soon);
}

void setInterval(DevPoller& poller, double interval) {
    if (interval == poller.interval) return;
    poller.interval = interval;
    poller.schedule();
}

}  // namespace orrinvel::github_monitor
