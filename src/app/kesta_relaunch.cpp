#include "app/kesta_relaunch.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/shell_services.h"
#include "kit/services/launch_reason.h"
#include "platform/accessibility.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/process.h"

namespace kesta {
namespace {

const platform::Logger& accessLog() {
    static const platform::Logger logger("app.quennorbask.kesta", "access");
    return logger;
}

std::string seconds2(double s) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", s);
    return buffer;
}

}  // namespace

AccessGrantWatch::Decision AccessGrantWatch::update(bool nowTrusted) {
    if (!nowTrusted || trusted || relaunching) {
        trusted = nowTrusted;
        return Decision::none;
    }
    trusted = true;
    if (spent) return Decision::remakeTap;
    relaunching = true;
    return Decision::relaunch;
}

std::string_view rawValue(AccessGrantWatch::Decision d) {
    switch (d) {
        case AccessGrantWatch::Decision::none: return "none";
        case AccessGrantWatch::Decision::relaunch: return "relaunch";
        case AccessGrantWatch::Decision::remakeTap: return "remakeTap";
    }
    return "none";
}

bool isSameApplication(pid_t pid) {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    // A process whose executable cannot be read (another user's) is not ours.
    if (error) return false;
    return platform::Bundle::forExecutable(exe).bundleIdentifier() == platform::Bundle::main().bundleIdentifier();
}

KestaRelaunch& KestaRelaunch::shared() {
    static KestaRelaunch* relaunch = new KestaRelaunch();
    return *relaunch;
}

KestaRelaunch::KestaRelaunch()
    : relaunchedFrom_(relaunchedFromArgument(platform::Defaults::argumentDomain())),
      alive_(std::make_shared<Alive>(Alive{this})) {}

KestaRelaunch::~KestaRelaunch() { alive_->self = nullptr; }

void KestaRelaunch::reset() {
    // Timers and completions of the old run hold the old token: they find it dead.
    alive_->self = nullptr;
    alive_ = std::make_shared<Alive>(Alive{this});
    hooks = {};
    isPending.set(false);
    isWaiting_ = false;
    waited_.reset();
    watch_.reset();
    events_.clear();
    rereadLaunchArgument();
}

platform::Defaults KestaRelaunch::defaults() const { return platform::Defaults::standard(); }

std::optional<pid_t> KestaRelaunch::relaunchedFromArgument(const platform::PlistValue::Dictionary& arguments) {
    const auto it = arguments.find(std::string(argumentName));
    if (it == arguments.end()) return std::nullopt;
    std::optional<std::int64_t> value;
    if (auto text = it->second.stringValue()) {
        // A signed decimal 32-bit integer: an optional sign, then digits only.
        std::string_view digits = *text;
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        std::int64_t parsed = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        if (negative) parsed = -parsed;
        if (parsed > INT32_MAX || parsed < INT32_MIN) return std::nullopt;
        value = parsed;
    } else if (auto number = it->second.integerValue()) {
        value = *number;
    } else if (auto real = it->second.realValue()) {
        value = std::int64_t(*real);
    }
    if (!value || *value <= 0 || *value > INT32_MAX || *value == ::getpid()) return std::nullopt;
    return pid_t(*value);
}

std::string KestaRelaunch::accessDescription() const {
    if (hooks.accessDescription) return hooks.accessDescription();
    const auto word = [](bool b) { return b ? "true" : "false"; };
    return std::string("ax ") + word(platform::axIsProcessTrusted()) + " post " +
           word(platform::preflightPostEventAccess()) + " listen " + word(platform::preflightListenEventAccess());
}

void KestaRelaunch::recordAccessEvent(const std::string& text, bool systemLog, bool error) {
    events_.push_back(platform::formatISO8601(platform::wallTime()) + " " + text);
    while (events_.size() > maxEvents) events_.pop_front();
    if (hooks.engineLog) hooks.engineLog("access: " + text);
    if (systemLog) accessLog().log(error ? platform::LogLevel::error : platform::LogLevel::notice, text);
}

void KestaRelaunch::waitForOlderCopy(std::function<void()> continuation) {
    if (relaunchedFrom_ && platform::isProcessAlive(*relaunchedFrom_) && isSameApplication(*relaunchedFrom_)) {
        recordAccessEvent("waiting for the copy before (" + std::to_string(*relaunchedFrom_) + ") to quit");
        isWaiting_ = true;
        pollOlderCopy(*relaunchedFrom_, platform::wallTime(), std::move(continuation));
        return;
    }
    if (continuation) continuation();
}

void KestaRelaunch::pollOlderCopy(pid_t pid, double start, std::function<void()> continuation) {
    const double elapsed = platform::wallTime() - start;
    const bool gone = !platform::isProcessAlive(pid);
    if (gone || elapsed >= giveUpAfter) {
        waited_ = elapsed;
        isWaiting_ = false;
        recordAccessEvent("the copy before quit after " + seconds2(elapsed) + " s" +
                          (gone ? "" : " (or didn't: gave up waiting)"));
        if (continuation) continuation();
        if (!gone) watchLateQuit(pid);
        return;
    }
    const std::weak_ptr<Alive> weak = alive_;
    platform::mainQueue().asyncAfter(pollInterval, [weak, pid, start, continuation = std::move(continuation)] {
        if (auto a = weak.lock(); a && a->self) a->self->pollOlderCopy(pid, start, continuation);
    });
}

void KestaRelaunch::watchLateQuit(pid_t pid) {
    // The old copy may still hold the shortcuts and the tiling handover: once it is
    // gone, take them back, so this copy is not left without them.
    if (!platform::isProcessAlive(pid)) {
        recordAccessEvent("the copy before (" + std::to_string(pid) + ") quit late: shortcuts and tiling taken back",
                          true);
        if (hooks.olderCopyQuitLate) hooks.olderCopyQuitLate();
        return;
    }
    const std::weak_ptr<Alive> weak = alive_;
    platform::mainQueue().asyncAfter(0.5, [weak, pid] {
        if (auto a = weak.lock(); a && a->self) a->self->watchLateQuit(pid);
    });
}

void KestaRelaunch::accessibilityChanged(bool trusted) {
    if (!watch_) {
        reportLaunchAccess(trusted);
        return;
    }
    switch (watch_->update(trusted)) {
        case AccessGrantWatch::Decision::none: return;
        case AccessGrantWatch::Decision::relaunch: scheduleRelaunch(); return;
        case AccessGrantWatch::Decision::remakeTap:
            recordAccessEvent("Accessibility on (" + accessDescription() + ") in a copy that won't relaunch (" +
                                  (watch_->flagAtLaunch ? "a relaunch for a grant started it" : "its relaunch failed") +
                                  "): its tap is made again",
                              true);
            rebuildTapSoon();
            return;
    }
}

void KestaRelaunch::reportLaunchAccess(bool trusted) {
    platform::Defaults store = defaults();
    const bool flag = store.boolValue(forAccessKey).value_or(false);
    watch_.emplace(trusted, flag);
    const bool cleared = trusted && flag;
    if (cleared) store.remove(forAccessKey);
    std::string line = std::string("launch: Accessibility ") + (trusted ? "on" : "off") + " (" + accessDescription() +
                       "), flag " + (flag ? "true" : "false") + (cleared ? " cleared" : "");
    if (relaunchedFrom_) line += ", relaunched from " + std::to_string(*relaunchedFrom_);
    if (waited_) line += " after waiting " + seconds2(*waited_) + " s";
    recordAccessEvent(line, true);
}

std::optional<std::string> KestaRelaunch::settingsRoute() const {
    return KestaSettingsRouter::shared().settingsRoute();
}

void KestaRelaunch::scheduleRelaunch() {
    const KestaWelcomeLink& welcome = KestaWelcomeLink::shared();
    const std::optional<std::string> step = welcome.prepareForRelaunch ? welcome.prepareForRelaunch() : std::nullopt;
    const auto& window = SettingsWindowController::shared().window;
    const std::optional<std::string> place =
        window && (window->visible || window->minimised) ? settingsRoute() : std::nullopt;
    platform::Defaults store = defaults();
    store.set(forAccessKey, platform::PlistValue::boolean(true));
    if (step) store.set(welcomeStepKey, platform::PlistValue::string(*step));
    else store.remove(welcomeStepKey);
    if (place) store.set(settingsKey, platform::PlistValue::string(*place));
    else store.remove(settingsKey);
    (void)store.synchronize();
    isPending.set(true);
    const double delay = step ? 1.0 : 2.2;
    recordAccessEvent("Accessibility on after launch (" + accessDescription() + "): relaunching in " +
                          (step ? "1.0" : "2.2") + " s; welcome " +
                          step.value_or("-") + ", settings " +
                          place.value_or("-") + ", flag set",
                      true);
    if (!step) {
        SystemSettingsGuide& guide = SystemSettingsGuide::shared();
        guide.showGuidePanel("Orrinvel Kesta", "Orrinvel Kesta is on", "Restarting once, so macOS finishes allowing it",
                             "Orrinvel Kesta is on", "Restarting once, so macOS finishes allowing it");
        guide.markGranted();
    }
    const std::weak_ptr<Alive> weak = alive_;
    platform::mainQueue().asyncAfter(delay, [weak] {
        if (auto a = weak.lock(); a && a->self) a->self->relaunchForAccess("Accessibility switched on");
    });
}

void KestaRelaunch::relaunchForAccess(const std::string& reason) {
    platform::Defaults store = defaults();
    const std::vector<std::string> arguments = {"-" + std::string(argumentName), std::to_string(::getpid())};
    const bool activate = store.stringValue(welcomeStepKey).has_value() || store.stringValue(settingsKey).has_value();
    recordAccessEvent("relaunching (" + reason + "): " + platform::Bundle::main().bundlePath().string() + " " +
                          arguments[0] + " " + arguments[1],
                      true);
    orrinvel::LaunchReason::markRelaunch(store, platform::wallTime());
    (void)store.synchronize();
    if (!hooks.openNewCopy) {
        relaunchFailed("this copy cannot open another");
        return;
    }
    const std::weak_ptr<Alive> weak = alive_;
    hooks.openNewCopy(arguments, activate, [weak](platform::Expected<std::optional<pid_t>, std::string> answer) {
        platform::mainQueue().async([weak, answer = std::move(answer)] {
            auto a = weak.lock();
            if (!a || !a->self) return;
            if (answer) a->self->newCopyOpened(*answer);
            else a->self->relaunchFailed(answer.error());
        });
    });
}

void KestaRelaunch::newCopyOpened(std::optional<pid_t> pid) {
    recordAccessEvent("the new copy (" + (pid ? std::to_string(*pid) : std::string("?")) + ") is open: quitting");
    if (hooks.terminate) hooks.terminate();
}

void KestaRelaunch::relaunchFailed(const std::string& message) {
    recordAccessEvent("relaunch failed: " + message + "; this copy stays and makes its tap again", true, true);
    if (watch_) watch_->markFailed();
    platform::Defaults store = defaults();
    store.remove(forAccessKey);
    store.remove(welcomeStepKey);
    store.remove(settingsKey);
    store.remove(orrinvel::LaunchReason::relaunchMarkKey);
    (void)store.synchronize();
    isPending.set(false);
    const KestaWelcomeLink& welcome = KestaWelcomeLink::shared();
    if (welcome.showing() && welcome.resumeAfterRelaunchFailed) welcome.resumeAfterRelaunchFailed();
    else SystemSettingsGuide::shared().close();
    rebuildTapSoon();
}

void KestaRelaunch::rebuildTapSoon() {
    const std::weak_ptr<Alive> weak = alive_;
    platform::mainQueue().asyncAfter(1.0, [weak] {
        if (auto a = weak.lock(); a && a->self && a->self->hooks.remakeEventTap) a->self->hooks.remakeEventTap();
    });
}

std::optional<std::string> KestaRelaunch::reopenWelcomeStep() {
    platform::Defaults store = defaults();
    const auto text = store.stringValue(welcomeStepKey);
    if (!store.object(welcomeStepKey)) return std::nullopt;
    store.remove(welcomeStepKey);
    if (!text) return std::nullopt;
    recordAccessEvent("the welcome opens again at " + *text);
    return text;
}

void KestaRelaunch::reopenSettings() {
    platform::Defaults store = defaults();
    if (!store.object(settingsKey)) return;
    const std::optional<std::string> text = store.stringValue(settingsKey);
    store.remove(settingsKey);
    if (!text) return;
    if (!KestaSettingsRouter::shared().applySettingsRoute(*text)) return;
    recordAccessEvent("Settings opens again at " + *text);
    SettingsWindowController::shared().showSettings(std::nullopt);
}

}  // namespace kesta
