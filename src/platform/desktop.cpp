#include "platform/desktop.h"

#include <unistd.h>

#include <array>
#include <mutex>
#include <utility>

#include "platform/dispatch.h"

namespace platform {

namespace {

constexpr OSStatus kParamErr = -50;

class NoMonitor final : public EventMonitor {
public:
    void remove() override {}
};

// The desktop of a program that installed none: nothing on it but this program.
class EmptyDesktop final : public Desktop {
public:
    std::uint64_t serial() const override { return 0; }

    Expected<AXAttributeValue, AXError> copyAttributeValue(const AXElement&, std::string_view) override {
        return unexpected(AXError::apiDisabled);
    }
    Expected<std::vector<AXAttributeValue>, AXError> copyMultipleAttributeValues(
        const AXElement&, std::span<const std::string_view>, AXElement::CopyMultipleOptions) override {
        return unexpected(AXError::apiDisabled);
    }
    Expected<bool, AXError> isAttributeSettable(const AXElement&, std::string_view) override {
        return unexpected(AXError::apiDisabled);
    }
    Status<AXError> setAttributeValue(const AXElement&, std::string_view, const AXAttributeValue&) override {
        return unexpected(AXError::apiDisabled);
    }
    void setGlobalMessagingTimeout(double) override {}
    bool isProcessTrusted() const override { return false; }
    bool promptForTrust() override { return false; }

    std::optional<std::vector<InfoDictionary>> windowList(std::uint32_t, WindowID) override {
        return std::vector<InfoDictionary>{};
    }
    std::optional<std::vector<InfoDictionary>> describeWindows(std::span<const WindowID>) override {
        return std::vector<InfoDictionary>{};
    }
    std::vector<WindowID> windowOrder() const override { return {}; }
    DisplayID mainDisplayID() const override { return 0; }
    std::vector<DisplayID> activeDisplayList() const override { return {}; }
    bool displayIsBuiltin(DisplayID) const override { return false; }
    std::optional<std::string> displayUUIDString(DisplayID) const override { return std::nullopt; }
    std::optional<InfoDictionary> sessionDictionary() const override { return std::nullopt; }

    std::vector<Screen> screens() const override { return {}; }
    ScreensStamp screensStamp() const override { return {}; }
    bool displayLinkTicks(std::int64_t) const override { return true; }
    std::optional<std::string> desktopImageURL(const Screen&) const override { return std::nullopt; }

    std::vector<RunningApplication> runningApplications() const override { return {currentApplication()}; }
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
    std::optional<RunningApplication> runningApplication(pid_t pid) const override {
        if (pid != currentProcessIdentifier()) return std::nullopt;
        return currentApplication();
    }
    std::vector<RunningApplication> runningApplications(const std::string&) const override { return {}; }
    bool isRunning(const std::string&) const override { return false; }
    RunningApplication currentApplication() const override {
        return {.processIdentifier = currentProcessIdentifier(), .activationPolicy = ActivationPolicy::accessory};
    }
    pid_t currentProcessIdentifier() const override { return ::getpid(); }
    std::optional<std::string> urlForApplication(const std::string&) const override { return std::nullopt; }
    bool activateApplication(pid_t) override { return false; }
    bool terminateApplication(pid_t) override { return false; }
    void setApplicationHidden(pid_t, bool) override {}
    void setOwnActivationPolicy(ActivationPolicy) override {}
    bool openURL(const std::string&) override { return false; }
    bool reducesMotion() const override { return false; }
    std::string localeIdentifier() const override { return "en_US"; }
    int osMajorVersion() const override { return 0; }
    bool revealFiles(const std::vector<std::string>&) override { return false; }
    void drop(Point, std::vector<std::string>) override {}

    std::optional<RunningApplication> menuBarOwningApplication() override { return std::nullopt; }
    void yieldActivation(pid_t) override {}
    bool activateFrom(pid_t) override { return false; }
    void openApplication(const std::string&, OpenConfiguration,
                         std::function<void(std::optional<OpenApplicationError>)> completion) override {
        if (completion) mainQueue().async([completion] { completion(OpenApplicationError::notFound); });
    }

    HotKeyHandlerRef installHotKeyHandler(HotKeyHandler) override { return {}; }
    OSStatus removeHotKeyHandler(HotKeyHandlerRef) override { return kParamErr; }
    Expected<HotKeyRef, OSStatus> registerHotKey(std::uint32_t, std::uint32_t, EventHotKeyID) override {
        return unexpected(kParamErr);
    }
    OSStatus unregisterHotKey(HotKeyRef) override { return kEventHotKeyInvalidErr; }

    std::unique_ptr<EventMonitor> addGlobalMonitor(std::uint64_t, std::function<void(const Event&)>) override {
        return std::make_unique<NoMonitor>();
    }
    std::unique_ptr<EventMonitor> addLocalMonitor(std::uint64_t,
                                                  std::function<std::optional<Event>(const Event&)>) override {
        return std::make_unique<NoMonitor>();
    }
    std::unique_ptr<EventMonitor> addApplicationEventHandler(std::uint64_t,
                                                             std::function<void(const Event&)>) override {
        return std::make_unique<NoMonitor>();
    }
    std::unique_ptr<EventTap> createEventTap(std::uint64_t, EventTap::Kind, EventTap::Callback) override {
        return nullptr;
    }
    Point mouseLocation() const override { return {}; }
    std::uint32_t pressedMouseButtons() const override { return 0; }
    bool preflightListenEventAccess() const override { return false; }
    bool preflightPostEventAccess() const override { return false; }
    void postSystemDefinedEvent(const SystemDefinedEvent&) override {}

    WindowID openOwnWindow(const OwnWindow&) override {
        std::lock_guard<std::mutex> g(mutex_);
        return nextWindow_++;
    }
    void updateOwnWindow(WindowID, const OwnWindow&) override {}
    void setOwnWindowIgnoresMouseEvents(WindowID, bool) override {}
    void setOwnWindowMinimized(WindowID, bool) override {}
    void setOwnWindowShown(WindowID, bool) override {}
    void raiseOwnWindow(WindowID) override {}
    void closeOwnWindow(WindowID window) override {
        std::lock_guard<std::mutex> g(mutex_);
        if (keyWindow_ == window) keyWindow_.reset();
    }
    std::optional<OwnWindowPlace> ownWindowPlace(WindowID) const override { return std::nullopt; }
    void setKeyWindow(std::optional<WindowID> window) override {
        std::lock_guard<std::mutex> g(mutex_);
        keyWindow_ = window;
    }
    std::optional<WindowID> keyWindow() const override {
        std::lock_guard<std::mutex> g(mutex_);
        return keyWindow_;
    }
    void setWindowPainter(WindowPainter) override {}
    void presentOwnWindowFrame(WindowID, std::span<const Rect>) override {}

private:
    mutable std::mutex mutex_;
    WindowID nextWindow_ = 1;
    std::optional<WindowID> keyWindow_;
};

std::mutex& installedLock() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Desktop>& installed() {
    static std::shared_ptr<Desktop> desktop;
    return desktop;
}

}  // namespace

std::optional<std::int64_t> Desktop::windowLevel(WindowID window) {
    const std::array<WindowID, 1> ids{window};
    const auto described = describeWindows(ids);
    if (!described || described->empty()) return std::nullopt;
    const InfoDictionary& d = described->back();
    const auto integer = [&](const char* key) -> std::optional<std::int64_t> {
        const InfoValue* v = infoLookup(d, key);
        if (const auto* i = v ? std::get_if<std::int64_t>(&v->value) : nullptr) return *i;
        return std::nullopt;
    };
    if (!integer(kWindowNumberKey) || !integer(kWindowOwnerPIDKey)) return std::nullopt;
    return integer(kWindowLayerKey).value_or(0);
}

std::shared_ptr<Desktop> currentDesktop() {
    std::lock_guard<std::mutex> g(installedLock());
    auto& d = installed();
    if (!d) d = std::make_shared<EmptyDesktop>();
    return d;
}

void installDesktop(std::shared_ptr<Desktop> desktop) {
    std::shared_ptr<Desktop> old;
    {
        std::lock_guard<std::mutex> g(installedLock());
        old = std::exchange(installed(), std::move(desktop));
    }
    // `old` goes outside the lock: its destructor may call back into the platform.
}

}  // namespace platform
