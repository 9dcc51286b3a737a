// Cooperative activation on the simulated desktop.
#include "platform/sim/sim_activation.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "platform/app_activation.h"
#include "platform/bundle.h"
#include "platform/dispatch.h"
#include "platform/sim/sim_desktop.h"

namespace platform::sim {
namespace {

// What the program did on the current desktop; a new desktop starts clean.
struct ActivationState {
    std::weak_ptr<SimDesktop> desktop;
    std::map<pid_t, bool> refuses;
    std::optional<pid_t> menuBarOwner;
    std::optional<pid_t> lastRegularFront;
    std::vector<pid_t> yields;
    std::vector<std::string> opened;
    int selfReopens = 0;
};

ActivationState& state() {
    static ActivationState s;
    auto current = SimDesktop::current();
    if (s.desktop.lock() != current) {
        s = {};
        s.desktop = current;
    }
    return s;
}

bool isOwnBundle(const std::string& url) {
    const RunningApplication own = Workspace::currentApplication();
    if (own.bundleURL && *own.bundleURL == url) return true;
    const std::string path = Bundle::main().bundlePath().string();
    return !path.empty() && (url == path || url == "file://" + path || url == "file://" + path + "/");
}

}  // namespace

std::optional<RunningApplication> SimDesktop::menuBarOwningApplication() {
    ActivationState& s = state();
    if (s.menuBarOwner) return Workspace::runningApplication(*s.menuBarOwner);
    auto front = Workspace::frontmostApplication();
    if (front && front->activationPolicy == ActivationPolicy::regular) {
        s.lastRegularFront = front->processIdentifier;
        return front;
    }
    if (s.lastRegularFront) return Workspace::runningApplication(*s.lastRegularFront);
    return std::nullopt;
}

void SimDesktop::yieldActivation(pid_t pid) { state().yields.push_back(pid); }

bool SimDesktop::activateFrom(pid_t pid) {
    ActivationState& s = state();
    if (auto it = s.refuses.find(pid); it != s.refuses.end() && it->second) return false;
    return Workspace::activate(pid);
}

void SimDesktop::openApplication(const std::string& bundleURL, OpenConfiguration configuration,
                                 std::function<void(std::optional<OpenApplicationError>)> completion) {
    ActivationState& s = state();
    s.opened.push_back(bundleURL);
    std::optional<OpenApplicationError> error;
    auto desktop = SimDesktop::current();
    if (isOwnBundle(bundleURL)) {
        ++s.selfReopens;
        if (configuration.activates) desktop->activate(desktop->ownPid());
    } else {
        std::optional<pid_t> running;
        for (const auto& a : Workspace::runningApplications())
            if (a.bundleURL == bundleURL) running = a.processIdentifier;
        if (bundleURL.empty()) {
            error = OpenApplicationError::notFound;
        } else if (!running) {
            const pid_t pid = desktop->launch({.bundleURL = bundleURL});
            if (configuration.activates) desktop->activate(pid);
        } else if (configuration.activates) {
            desktop->activate(*running);
        }
    }
    if (completion) mainQueue().async([completion, error] { completion(error); });
}

void SimActivation::setRefusesActivationFrom(pid_t pid, bool refuses) { state().refuses[pid] = refuses; }
void SimActivation::setMenuBarOwner(std::optional<pid_t> pid) { state().menuBarOwner = pid; }
std::vector<pid_t> SimActivation::yields() { return state().yields; }
std::vector<std::string> SimActivation::openedApplications() { return state().opened; }
int SimActivation::selfReopens() { return state().selfReopens; }

}  // namespace platform::sim
