#include "platform/sim/sim_desktop.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/notifications.h"
#include "platform/run_loop.h"

namespace platform::sim {

namespace {

std::mutex& currentLock() {
    static std::mutex m;
    return m;
}
std::shared_ptr<SimDesktop>& currentSim() {
    static std::shared_ptr<SimDesktop> desktop;
    return desktop;
}
std::atomic<std::uint64_t> gNextSerial{1};

constexpr const char* kOwnBundleIdentifier = "app.quennorbask.kesta";
constexpr const char* kOwnName = "Orrinvel Kesta";

}  // namespace

std::shared_ptr<SimDesktop> SimDesktop::current() {
    std::shared_ptr<SimDesktop> made;
    {
        std::lock_guard<std::mutex> g(currentLock());
        auto& d = currentSim();
        if (d) return d;
        made = d = std::make_shared<SimDesktop>();
    }
    installDesktop(made);
    return made;
}

std::shared_ptr<SimDesktop> SimDesktop::reset() {
    auto fresh = std::make_shared<SimDesktop>();
    std::shared_ptr<SimDesktop> old;
    {
        std::lock_guard<std::mutex> g(currentLock());
        old = std::exchange(currentSim(), fresh);
    }
    installDesktop(fresh);
    return fresh;  // `old` is released outside the lock
}

SimDesktop::SimDesktop() : serial_(gNextSerial++), ownPid_(::getpid()) {
    ownBundleIdentifier_ = kOwnBundleIdentifier;
    AppState own;
    own.app.pid = ownPid_;
    own.app.bundleIdentifier = ownBundleIdentifier_;
    own.app.localizedName = kOwnName;
    own.app.activationPolicy = ActivationPolicy::accessory;
    own.launchSerial = nextLaunchSerial_++;
    indexAppLocked(own, 1);
    apps_.push_back(std::move(own));
}

pid_t SimDesktop::ownPid() const { return ownPid_; }

void SimDesktop::setOwnBundleIdentifier(std::optional<std::string> bundleIdentifier) {
    std::lock_guard<std::mutex> g(mutex_);
    ownBundleIdentifier_ = bundleIdentifier;
    if (auto* a = findApp(ownPid_)) {
        indexAppLocked(*a, -1);
        a->app.bundleIdentifier = std::move(bundleIdentifier);
        indexAppLocked(*a, 1);
    }
}

// Screens

DisplayID SimDesktop::addScreen(SimScreen screen) {
    DisplayID id;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (screen.displayID == 0) {
            while (std::any_of(screens_.begin(), screens_.end(),
                               [&](const SimScreen& s) { return s.displayID == nextDisplay_; }))
                ++nextDisplay_;
            screen.displayID = nextDisplay_++;
        }
        if (screen.visibleFrame.isEmpty()) screen.visibleFrame = screen.frame;
        id = screen.displayID;
        screens_.push_back(std::move(screen));
        ++screensVersion_;
    }
    postScreenParameters();
    return id;
}

void SimDesktop::removeScreen(DisplayID display) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        std::erase_if(screens_, [&](const SimScreen& s) { return s.displayID == display; });
        if (mainDisplay_ == display) mainDisplay_.reset();
        ++screensVersion_;
    }
    postScreenParameters();
}

void SimDesktop::updateScreen(DisplayID display, const std::function<void(SimScreen&)>& change) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (auto& s : screens_)
            if (s.displayID == display) change(s);
        ++screensVersion_;
    }
    postScreenParameters();
}

std::vector<SimScreen> SimDesktop::simScreens() const {
    std::lock_guard<std::mutex> g(mutex_);
    return screens_;
}

void SimDesktop::setMainDisplay(DisplayID display) {
    std::lock_guard<std::mutex> g(mutex_);
    mainDisplay_ = display;
}

// Applications

const SimDesktop::AppState* SimDesktop::findApp(pid_t pid) const {
    for (const auto& a : apps_)
        if (a.app.pid == pid) return &a;
    return nullptr;
}

SimDesktop::AppState* SimDesktop::findApp(pid_t pid) {
    for (auto& a : apps_)
        if (a.app.pid == pid) return &a;
    return nullptr;
}

RunningApplication SimDesktop::runningLocked(const AppState& a) const {
    RunningApplication r;
    r.processIdentifier = a.app.pid;
    r.bundleIdentifier = a.app.bundleIdentifier;
    r.localizedName = a.app.localizedName;
    r.activationPolicy = a.app.activationPolicy;
    r.isActive = front_ == a.app.pid;
    r.isHidden = a.app.hidden;
    r.bundleURL = a.app.bundleURL;
    return r;
}

pid_t SimDesktop::launch(SimApp app) {
    std::optional<RunningApplication> launched, activated;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (app.pid == 0 || findApp(app.pid)) {
            while (nextPid_ == ownPid_ || findApp(nextPid_)) ++nextPid_;
            app.pid = nextPid_++;
        }
        AppState s{std::move(app), nextLaunchSerial_++};
        const pid_t pid = s.app.pid;
        const bool regular = s.app.activationPolicy == ActivationPolicy::regular;
        indexAppLocked(s, 1);
        apps_.push_back(std::move(s));
        launched = runningLocked(*findApp(pid));
        if (!front_ && regular) {
            bringToFrontLocked(pid);
            activated = runningLocked(*findApp(pid));
        }
        changed_.notify_all();
    }
    postWorkspace("NSWorkspaceDidLaunchApplicationNotification", launched);
    if (activated) postWorkspace("NSWorkspaceDidActivateApplicationNotification", activated);
    return launched->processIdentifier;
}

void SimDesktop::terminate(pid_t pid) {
    std::optional<RunningApplication> gone, activated;
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = std::find_if(apps_.begin(), apps_.end(), [&](const AppState& a) { return a.app.pid == pid; });
        if (it == apps_.end() || pid == ownPid_) return;
        gone = runningLocked(*it);
        gone->isActive = false;
        indexAppLocked(*it, -1);
        apps_.erase(it);
        for (auto w = windows_.begin(); w != windows_.end();) {
            if (w->second.window.pid == pid) {
                std::erase(zOrder_, w->first);
                w = windows_.erase(w);
            } else {
                ++w;
            }
        }
        std::erase(activationHistory_, pid);
        if (front_ == pid) {
            front_.reset();
            chooseFrontLocked();
            if (front_) activated = runningLocked(*findApp(*front_));
        }
        changed_.notify_all();
    }
    postWorkspace("NSWorkspaceDidTerminateApplicationNotification", gone);
    if (activated) postWorkspace("NSWorkspaceDidActivateApplicationNotification", activated);
}

void SimDesktop::chooseFrontLocked() {
    for (auto it = activationHistory_.rbegin(); it != activationHistory_.rend(); ++it) {
        if (const auto* a = findApp(*it); a && a->app.activationPolicy == ActivationPolicy::regular) {
            bringToFrontLocked(*it);
            return;
        }
    }
}

void SimDesktop::bringToFrontLocked(pid_t pid) {
    front_ = pid;
    std::erase(activationHistory_, pid);
    activationHistory_.push_back(pid);
    std::stable_partition(zOrder_.begin(), zOrder_.end(),
                          [&](WindowID n) { return windows_.at(n).window.pid == pid; });
}

void SimDesktop::activate(pid_t pid) {
    std::optional<RunningApplication> activated;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (!findApp(pid)) return;
        bool was = front_ == pid;
        if (keyWindow_ && (!windows_.count(*keyWindow_) || windows_.at(*keyWindow_).window.pid != pid))
            keyWindow_.reset();
        bringToFrontLocked(pid);
        if (!was) activated = runningLocked(*findApp(pid));
    }
    if (activated) postWorkspace("NSWorkspaceDidActivateApplicationNotification", activated);
}

void SimDesktop::setKeyWindow(std::optional<WindowID> window) {
    std::lock_guard<std::mutex> g(mutex_);
    keyWindow_ = window;
}

std::optional<WindowID> SimDesktop::keyWindow() const {
    std::lock_guard<std::mutex> g(mutex_);
    if (keyWindow_ && !windows_.count(*keyWindow_)) return std::nullopt;
    return keyWindow_;
}

void SimDesktop::setWindowPainter(WindowPainter painter) {
    std::lock_guard<std::mutex> g(mutex_);
    windowPainter_ = std::move(painter);
}

bool SimDesktop::paintWindow(void* cr, WindowID window) const {
    WindowPainter painter;
    {
        std::lock_guard<std::mutex> g(mutex_);
        painter = windowPainter_;
    }
    return painter && painter(cr, window);
}

void SimDesktop::updateApp(pid_t pid, const std::function<void(SimApp&)>& change) {
    std::lock_guard<std::mutex> g(mutex_);
    if (auto* a = findApp(pid)) {
        indexAppLocked(*a, -1);
        change(a->app);
        a->app.pid = pid;
        indexAppLocked(*a, 1);
    }
    changed_.notify_all();
}

std::optional<SimApp> SimDesktop::app(pid_t pid) const {
    std::lock_guard<std::mutex> g(mutex_);
    if (const auto* a = findApp(pid)) return a->app;
    return std::nullopt;
}

std::optional<pid_t> SimDesktop::frontPid() const {
    std::lock_guard<std::mutex> g(mutex_);
    return front_;
}

void SimDesktop::installApplication(const std::string& bundleIdentifier, const std::string& url) {
    std::lock_guard<std::mutex> g(mutex_);
    installed_[bundleIdentifier] = url;
}

// Windows

SimDesktop::WindowState* SimDesktop::findWindow(WindowID n) {
    auto it = windows_.find(n);
    return it == windows_.end() ? nullptr : &it->second;
}

const SimDesktop::WindowState* SimDesktop::findWindow(WindowID n) const {
    auto it = windows_.find(n);
    return it == windows_.end() ? nullptr : &it->second;
}

WindowID SimDesktop::addWindow(SimWindow window) {
    std::lock_guard<std::mutex> g(mutex_);
    if (window.number == 0 || windows_.count(window.number)) {
        while (windows_.count(nextWindow_)) ++nextWindow_;
        window.number = nextWindow_++;
    }
    const WindowID n = window.number;
    windows_[n] = WindowState{std::move(window), nextEpoch_++};
    zOrder_.insert(zOrder_.begin(), n);
    return n;
}

void SimDesktop::closeWindow(WindowID window) {
    std::lock_guard<std::mutex> g(mutex_);
    windows_.erase(window);
    std::erase(zOrder_, window);
    presented_.erase(window);
}

void SimDesktop::updateWindow(WindowID window, const std::function<void(SimWindow&)>& change) {
    std::lock_guard<std::mutex> g(mutex_);
    if (auto* w = findWindow(window)) {
        change(w->window);
        w->window.number = window;
        w->epoch = nextEpoch_++;
    }
}

std::optional<SimWindow> SimDesktop::window(WindowID window) const {
    std::lock_guard<std::mutex> g(mutex_);
    if (const auto* w = findWindow(window)) return w->window;
    return std::nullopt;
}

void SimDesktop::raiseWindow(WindowID window) {
    std::lock_guard<std::mutex> g(mutex_);
    if (!findWindow(window)) return;
    std::erase(zOrder_, window);
    zOrder_.insert(zOrder_.begin(), window);
}

std::vector<WindowID> SimDesktop::serverOrderLocked() const {
    std::vector<WindowID> order = zOrder_;
    std::stable_sort(order.begin(), order.end(), [&](WindowID a, WindowID b) {
        return windows_.at(a).window.layer > windows_.at(b).window.layer;
    });
    return order;
}

std::vector<WindowID> SimDesktop::windowOrder() const {
    std::lock_guard<std::mutex> g(mutex_);
    return serverOrderLocked();
}

std::vector<WindowID> SimDesktop::appWindowsLocked(pid_t pid) const {
    std::vector<WindowID> out;
    for (WindowID n : serverOrderLocked()) {
        const auto& w = windows_.at(n).window;
        if (w.pid == pid && w.accessible) out.push_back(n);
    }
    return out;
}

std::optional<WindowID> SimDesktop::focusedWindowLocked(pid_t pid) const {
    for (WindowID n : appWindowsLocked(pid))
        if (!windows_.at(n).window.minimized) return n;
    return std::nullopt;
}

// Trust, timeouts, messages

void SimDesktop::setTrusted(bool trusted) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (trusted_ == trusted) return;
        trusted_ = trusted;
    }
    postDistributed(std::string(kAXTrustChangedNotification));
}

bool SimDesktop::isTrusted() const {
    std::lock_guard<std::mutex> g(mutex_);
    return trusted_;
}

int SimDesktop::trustPromptCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return trustPrompts_;
}

void SimDesktop::setInputMonitoringAllowed(bool allowed) {
    std::lock_guard<std::mutex> g(mutex_);
    inputMonitoring_ = allowed;
}

double SimDesktop::globalMessagingTimeout() const {
    std::lock_guard<std::mutex> g(mutex_);
    return globalTimeout_;
}

std::vector<AXMessage> SimDesktop::axMessages() const {
    std::lock_guard<std::mutex> g(mutex_);
    return axMessages_;
}

void SimDesktop::clearAXMessages() {
    std::lock_guard<std::mutex> g(mutex_);
    axMessages_.clear();
}

void SimDesktop::waitUntilMessagesWait(int count) const {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return waitingMessages_ >= count; });
}

void SimDesktop::waitUntilMessagesAnswered(std::size_t count) const {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return axMessages_.size() >= count; });
}

int SimDesktop::waitingMessages() const {
    std::lock_guard<std::mutex> g(mutex_);
    return waitingMessages_;
}

// Locale

void SimDesktop::setLocaleIdentifier(std::string identifier) {
    std::lock_guard<std::mutex> g(mutex_);
    locale_ = std::move(identifier);
}

std::string SimDesktop::localeIdentifier() const {
    std::lock_guard<std::mutex> g(mutex_);
    return locale_;
}

// Lock, sleep, session

void SimDesktop::setScreenLocked(bool locked) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (screenLocked_ == locked) return;
        screenLocked_ = locked;
    }
    postDistributed(locked ? "com.apple.screenIsLocked" : "com.apple.screenIsUnlocked");
}

bool SimDesktop::isScreenLocked() const {
    std::lock_guard<std::mutex> g(mutex_);
    return screenLocked_;
}

void SimDesktop::sleep() { postWorkspace("NSWorkspaceWillSleepNotification", std::nullopt); }
void SimDesktop::wake() { postWorkspace("NSWorkspaceDidWakeNotification", std::nullopt); }
void SimDesktop::screensSleep() { postWorkspace("NSWorkspaceScreensDidSleepNotification", std::nullopt); }
void SimDesktop::screensWake() { postWorkspace("NSWorkspaceScreensDidWakeNotification", std::nullopt); }
void SimDesktop::sessionResignActive() {
    postWorkspace("NSWorkspaceSessionDidResignActiveNotification", std::nullopt);
}
void SimDesktop::sessionBecomeActive() {
    postWorkspace("NSWorkspaceSessionDidBecomeActiveNotification", std::nullopt);
}
void SimDesktop::changeSpace() {
    postWorkspace("NSWorkspaceActiveSpaceDidChangeNotification", std::nullopt);
}

// Notifications reach the program through the platform's notification centres; their
// observers choose where they are delivered (the main run loop, as a rule).
void SimDesktop::postWorkspace(const std::string& name, std::optional<RunningApplication> app) {
    if (SimDesktop::current().get() != this) return;  // a replaced desktop says nothing
    PlistValue::Dictionary info;
    if (app) {
        WorkspaceApplication w;
        w.processIdentifier = app->processIdentifier;
        w.bundleIdentifier = app->bundleIdentifier;
        w.localizedName = app->localizedName;
        info[std::string(NSWorkspaceApplicationKey)] = w.toPlist();
    }
    WorkspaceNotificationCenter::shared().post(name, std::nullopt, std::move(info));
}

void SimDesktop::postScreenParameters() {
    if (SimDesktop::current().get() != this) return;
    NotificationCenter::defaultCenter().post(kScreenParametersDidChangeNotification);
}

void SimDesktop::postDistributed(const std::string& name) {
    if (SimDesktop::current().get() != this) return;
    {
        std::lock_guard<std::mutex> g(mutex_);
        distributedPosts_.push_back(name);
    }
    // The system's own posts reach this process only: another test process of the
    // same user must not hear a simulated desktop that is not its own.
    DistributedNotificationCenter& center = DistributedNotificationCenter::defaultCenter();
    center.NotificationCenter::post(Notification{name, std::nullopt, {}});
}

std::vector<std::string> SimDesktop::distributedPosts() const {
    std::lock_guard<std::mutex> g(mutex_);
    return distributedPosts_;
}

void SimDesktop::indexAppLocked(const AppState& a, int delta) {
    if (!a.app.bundleIdentifier) return;
    auto it = runningByBundle_.find(*a.app.bundleIdentifier);
    if (it == runningByBundle_.end()) {
        if (delta > 0) runningByBundle_.emplace(*a.app.bundleIdentifier, delta);
        return;
    }
    if ((it->second += delta) <= 0) runningByBundle_.erase(it);
}

}  // namespace platform::sim

namespace platform::sim {

// This program's windows and application, as the platform's windows ask.

WindowID SimDesktop::openOwnWindow(const OwnWindow& own) {
    SimWindow w;
    w.pid = ownPid_;
    w.layer = own.level;
    w.bounds = own.bounds;
    w.alpha = own.alpha;
    w.title = own.title;
    w.cornerRadius = own.cornerRadius;
    w.ignoresMouseEvents = own.ignoresMouseEvents;
    if (own.systemDialog) w.subrole = std::string("AXSystemDialog");
    return addWindow(std::move(w));
}

void SimDesktop::updateOwnWindow(WindowID window, const OwnWindow& own) {
    updateWindow(window, [&](SimWindow& w) {
        w.bounds = own.bounds;
        w.layer = own.level;
        w.alpha = own.alpha;
        w.title = own.title;
        w.cornerRadius = own.cornerRadius;
        w.ignoresMouseEvents = own.ignoresMouseEvents;
    });
}

void SimDesktop::setOwnWindowIgnoresMouseEvents(WindowID window, bool ignores) {
    updateWindow(window, [ignores](SimWindow& w) { w.ignoresMouseEvents = ignores; });
}

void SimDesktop::setOwnWindowMinimized(WindowID window, bool minimized) {
    updateWindow(window, [minimized](SimWindow& w) {
        w.minimized = minimized;
        w.onScreen = !minimized;
    });
}

void SimDesktop::setOwnWindowShown(WindowID window, bool shown) {
    updateWindow(window, [shown](SimWindow& w) { w.onScreen = shown; });
}

void SimDesktop::raiseOwnWindow(WindowID window) { raiseWindow(window); }

void SimDesktop::closeOwnWindow(WindowID window) { closeWindow(window); }

std::optional<OwnWindowPlace> SimDesktop::ownWindowPlace(WindowID window) const {
    std::lock_guard<std::mutex> g(mutex_);
    const WindowState* w = findWindow(window);
    if (!w) return std::nullopt;
    return OwnWindowPlace{.bounds = w->window.bounds, .shown = w->window.onScreen};
}

// Pictures of this desktop ask the painter when they are taken; the frames are only counted.
void SimDesktop::presentOwnWindowFrame(WindowID window, std::span<const Rect> damage) {
    std::lock_guard<std::mutex> g(mutex_);
    if (!findWindow(window)) return;
    PresentedFrames& p = presented_[window];
    ++p.count;
    p.lastDamage.assign(damage.begin(), damage.end());
}

void SimDesktop::setKeepsOwnWindowPixels(std::optional<double> scale) {
    std::lock_guard<std::mutex> g(mutex_);
    keptPixelScale_ = scale;
}

std::optional<double> SimDesktop::ownWindowPixelScale(WindowID window) const {
    std::lock_guard<std::mutex> g(mutex_);
    if (!keptPixelScale_ || !findWindow(window)) return std::nullopt;
    return keptPixelScale_;
}

SimDesktop::PresentedFrames SimDesktop::presentedFrames(WindowID window) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = presented_.find(window);
    return it == presented_.end() ? PresentedFrames{} : it->second;
}

void SimDesktop::setApplicationHidden(pid_t pid, bool hidden) {
    updateApp(pid, [hidden](SimApp& a) { a.hidden = hidden; });
}

void SimDesktop::setOwnActivationPolicy(ActivationPolicy policy) {
    updateApp(ownPid_, [policy](SimApp& a) { a.activationPolicy = policy; });
}

bool SimDesktop::displayLinkTicks(std::int64_t displayID) const {
    std::lock_guard<std::mutex> g(mutex_);
    for (const auto& s : screens_)
        if (static_cast<std::int64_t>(s.displayID) == displayID) return s.displayLinkTicks;
    return true;
}

}  // namespace platform::sim
