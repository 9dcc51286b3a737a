#pragma once
// The simulated desktop: an in-memory model of the screens, running applications, their
// windows, input, Accessibility trust, the screen lock and the session. It is a
// platform::Desktop, the back-end of every platform header that talks to "the system".
//
// Tests, the scenario player and the executables build the world they need here and
// drive it; the rest of the code meets it only through the platform headers.
// SimDesktop::reset() makes a fresh, empty desktop (only this program runs) and
// installs it, so no state leaks between tests.
//
// Thread-safe: one lock guards the whole model; it is never held while a message waits
// for an application, nor while a callback of the program runs. Everything that the
// program observes (hot keys, monitors, workspace notifications) is delivered on the main
// run loop, as blocks performed there; a test runs them with RunLoop::main().runUntilIdle().

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/desktop.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/hot_keys.h"
#include "platform/info_value.h"
#include "platform/screens.h"
#include "platform/window_server.h"
#include "platform/workspace.h"

namespace platform::sim {

struct SimScreen {
    DisplayID displayID = 0;  // 0: the desktop gives the next free id
    std::string name = "Display";
    Rect frame{};         // bottom-left global coordinates; the first screen's origin is (0, 0)
    Rect visibleFrame{};  // an empty rectangle: the whole frame
    bool builtIn = false;
    int maximumFramesPerSecond = 60;
    std::string uuid{};        // empty: made from the display id
    bool hasUUID = true;     // false: the platform makes no UUID for the display
    bool hasScreenNumber = true;  // false: the device description lacks "NSScreenNumber"
    bool displayLinkTicks = true;  // false: display links of the screen never tick
    std::optional<std::string> desktopPictureURL{};  // the screen's desktop picture (a URL); none: plain
    double backingScaleFactor = 2;  // device pixels per point
};

struct SimApp {
    pid_t pid = 0;  // 0: the desktop gives the next free pid
    std::optional<std::string> bundleIdentifier{};
    std::optional<std::string> localizedName{};
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool hidden = false;
    std::optional<std::string> bundleURL{};

    // How it answers Accessibility messages.
    double answerLatency = 0;  // seconds of (virtual) time per message
    bool hung = false;         // answers nothing: every message times out
    std::optional<AXError> windowsError{};  // "AXWindows" fails with this error
    bool reportsFocusedWindow = true;     // false: "AXFocusedWindow" has no value
    std::optional<bool> enhancedUserInterface{};  // none: the attribute is unsupported
};

struct SimWindow {
    WindowID number = 0;  // 0: the desktop gives the next free number (never 0)
    pid_t pid = 0;
    std::optional<std::string> ownerName{};  // none: the owning application's localized name
    std::int32_t layer = 0;
    Rect bounds{};  // top-left global coordinates (window server and Accessibility)
    double alpha = 1;
    bool onScreen = true;  // on the current space and shown; minimised windows are not
    bool desktopElement = false;

    // What Accessibility sees.
    bool accessible = true;  // listed in the application's "AXWindows"
    std::optional<std::string> title{};
    std::string role = "AXWindow";
    std::optional<std::string> subrole = std::string("AXStandardWindow");
    bool minimized = false;
    bool fullScreen = false;
    bool positionSettable = true;
    bool sizeSettable = true;
    std::optional<Size> minimumSize{};    // a smaller size is refused: the window stays at this
    std::optional<Size> maximumSize{};
    std::optional<Size> sizeIncrement{};  // takes only whole steps above the minimum (a terminal)
    bool ignoresStaleElementWrites = false;  // writes through an element older than the last change do nothing
    bool minimizedAsNumber = false;          // "AXMinimized" is a number object, not a Boolean
    std::set<std::string, std::less<>> unsupportedAttributes{};

    // Changes to the window-server description: entries set or replaced, keys removed.
    InfoDictionary descriptionPatch{};
    std::set<std::string, std::less<>> descriptionOmits{};

    // Rounded corners of this radius: the pointer at a corner outside them reaches
    // what lies behind the window.
    std::optional<double> cornerRadius{};
    // Clicks pass through it to whatever lies below (a click-through panel).
    bool ignoresMouseEvents = false;
};

// One Accessibility message that reached an application (or failed to).
struct AXMessage {
    enum class Kind { copy, copyMultiple, isSettable, set };
    Kind kind = Kind::copy;
    pid_t pid = 0;
    WindowID window = 0;  // 0 for the application element
    std::vector<std::string> attributes{};
    std::optional<AXAttributeValue> value{};  // what a set wrote
    AXError result = AXError::success;
    double time = 0;  // media time when it was answered
    std::optional<bool> enhancedUserInterface{};  // the application's state when answered
    friend bool operator==(const AXMessage&, const AXMessage&) = default;
};

// Where one input event ended.
struct InputDelivery {
    enum class Receiver { hotKey, otherApplicationHotKey, application, swallowedByTap, nobody };
    Event event{};
    Receiver receiver = Receiver::nobody;
    pid_t pid = 0;  // the application that received it (also this program)
    friend bool operator==(const InputDelivery&, const InputDelivery&) = default;
};

class SimDesktop final : public Desktop, public std::enable_shared_from_this<SimDesktop> {
public:
    // The simulated desktop the platform headers talk to; an empty one is made and
    // installed on first use.
    static std::shared_ptr<SimDesktop> current();
    // Replaces it by a fresh, empty desktop, installs that and returns it.
    static std::shared_ptr<SimDesktop> reset();

    SimDesktop();
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    // This program: its pid (the real process id by default) and bundle identifier.
    pid_t ownPid() const;
    void setOwnBundleIdentifier(std::optional<std::string> bundleIdentifier);

    // Screens, the primary first. Adding, removing or changing one posts the
    // screen-parameters change.
    DisplayID addScreen(SimScreen screen);
    void removeScreen(DisplayID display);
    void updateScreen(DisplayID display, const std::function<void(SimScreen&)>& change);
    std::vector<SimScreen> simScreens() const;
    // The display with the menu bar and key focus; the first screen unless set.
    void setMainDisplay(DisplayID display);

    // Applications. Launching posts the launch notification; a regular application that
    // launches while nothing is in front comes to the front.
    pid_t launch(SimApp app);
    // Removes the application and its windows and posts the termination notification.
    void terminate(pid_t pid);
    // Brings it to the front (its windows above the others of their level).
    void activate(pid_t pid);
    void updateApp(pid_t pid, const std::function<void(SimApp&)>& change);
    std::optional<SimApp> app(pid_t pid) const;
    std::optional<pid_t> frontPid() const;
    // Where the workspace finds an installed application.
    void installApplication(const std::string& bundleIdentifier, const std::string& url);

    // Windows, in front-to-back order within their level. A new window goes in front of
    // the others of its level.
    WindowID addWindow(SimWindow window);
    void closeWindow(WindowID window);
    // A change the application or the user makes (not through Accessibility): it counts
    // as the window's last change, so elements read before it become stale.
    void updateWindow(WindowID window, const std::function<void(SimWindow&)>& change);
    std::optional<SimWindow> window(WindowID window) const;
    // Brings the window in front of its application's others (it becomes the focused one).
    void raiseWindow(WindowID window);
    // Window numbers of the window-server order (front-most first).
    std::vector<WindowID> windowOrder() const override;
    // The window that takes key input: key events go to its application, even
    // while another is in front (a panel that does not activate its application).
    // Activating another application, or closing the window, clears it.
    void setKeyWindow(std::optional<WindowID> window) override;
    std::optional<WindowID> keyWindow() const override;

    // How a window of this program draws itself in a picture of the desktop (the
    // program's painter; see Desktop::WindowPainter). For a window the painter does
    // not draw, the picture draws it its own way.
    void setWindowPainter(WindowPainter painter) override;
    bool paintWindow(void* cairoContext, WindowID window) const;
    // The frames this program presented for one of its windows while it was open: how
    // many, and the damage of the last.
    struct PresentedFrames {
        int count = 0;
        std::vector<Rect> lastDamage{};
        friend bool operator==(const PresentedFrames&, const PresentedFrames&) = default;
    };
    PresentedFrames presentedFrames(WindowID window) const;
    // Stands for a desktop that keeps its windows' pixels at `scale` (and so takes
    // each frame's damage as it comes); none, the default: it keeps none.
    void setKeepsOwnWindowPixels(std::optional<double> scale);
    std::optional<double> ownWindowPixelScale(WindowID window) const override;

    // Accessibility trust; a change posts "com.apple.accessibility.api".
    void setTrusted(bool trusted);
    bool isTrusted() const;
    int trustPromptCount() const;
    void setInputMonitoringAllowed(bool allowed);
    // The messaging timeout of elements that have none of their own (6 s by default).
    double globalMessagingTimeout() const;
    std::vector<AXMessage> axMessages() const;
    void clearAXMessages();
    // Blocks (without time passing) until at least `count` messages wait for an answer:
    // a test calls it before moving the clock for messages sent on other threads.
    void waitUntilMessagesWait(int count) const;
    int waitingMessages() const;
    // Blocks (without time passing) until at least `count` messages have been answered (or
    // have failed) since the list was last cleared.
    void waitUntilMessagesAnswered(std::size_t count) const;

    // The user's locale ("en_US" by default).
    void setLocaleIdentifier(std::string identifier);
    std::string localeIdentifier() const override;

    // The screen lock, sleep, screens' sleep, the session and spaces.
    void setScreenLocked(bool locked);
    bool isScreenLocked() const;
    void sleep();
    void wake();
    void screensSleep();
    void screensWake();
    void sessionResignActive();
    void sessionBecomeActive();
    void changeSpace();

    // Input. Events flow through the taps, then hot keys (key presses), then to the front
    // application or the window under the pointer.
    void pressKey(std::uint16_t keyCode, std::uint64_t modifierFlags = 0, std::string characters = {});
    void mouseMove(Point location);
    void mouseDown(Point location, std::uint64_t modifierFlags = 0);
    void mouseDrag(Point location, std::uint64_t modifierFlags = 0);
    void mouseUp(Point location, std::uint64_t modifierFlags = 0);
    void rightMouseDown(Point location, std::uint64_t modifierFlags = 0);
    void rightMouseDrag(Point location, std::uint64_t modifierFlags = 0);
    void rightMouseUp(Point location, std::uint64_t modifierFlags = 0);
    // A mouse wheel turned by `lines` notches at the pointer (positive: towards what
    // lies above, or to the left for `linesX`): one scroll event without phases.
    void scrollWheel(double lines, double linesX = 0);
    // A two-finger swipe on a trackpad at the pointer, one step a frame in points
    // (positive: towards what lies above): began with the first step, changed with
    // the others, then ended. With momentum, the platform's momentum events follow
    // the fingers: began, changed, each step 0.9 of the one before until it falls
    // under half a point, then ended.
    enum class Momentum { no, yes };
    void trackpadScroll(const std::vector<double>& steps, Momentum momentum = Momentum::yes);
    // The system switches every enabled tap off as if its callback took too long; each
    // tap's callback then receives the disabled-by-timeout notice on its run loop.
    void timeOutTaps();
    Point mouseLocation() const override;
    // The buttons held since their down and before their up (bit 0 left, bit 1 right).
    std::uint32_t pressedMouseButtons() const override;
    // Marks a combination (hot-key modifier mask) as held by another application.
    void holdHotKey(std::uint32_t keyCode, std::uint32_t modifiers, pid_t owner);
    // The combinations that application held are free again (it quit).
    void releaseHotKeysOf(pid_t owner);
    // Makes registering that combination fail with `status` (any status but kNoErr).
    void refuseHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::int32_t status);
    std::vector<InputDelivery> inputDeliveries() const;
    // Modifier keys held down, one key at a time: each change sends a flags-changed event
    // with the flags held after it, and key presses made meanwhile carry them.
    void holdModifiers(std::uint64_t modifierFlags);
    void releaseModifiers(std::uint64_t modifierFlags);
    std::uint64_t heldModifiers() const;
    // While refused, adding a local monitor gives none.
    void setRefusesLocalMonitors(bool refuses);

    // The URLs the program handed to the workspace to open, in order.
    std::vector<std::string> openedURLs() const;
    // The system-defined events the program posted, oldest first.
    std::vector<SystemDefinedEvent> postedSystemEvents() const;

    // The workspace's reduce-motion setting (off by default).
    void setReduceMotion(bool reduce);
    bool reducesMotion() const override;

    // Drag and drop: items dropped at a point (bottom-left global coordinates) land
    // in the front-most window there that is not this program's; the desktop keeps
    // each drop, oldest first.
    struct Drop {
        std::optional<WindowID> window;  // none: dropped on no window
        pid_t pid = 0;                   // the receiving window's application
        std::vector<std::string> urls;
        friend bool operator==(const Drop&, const Drop&) = default;
    };
    void drop(Point location, std::vector<std::string> urls) override;
    std::vector<Drop> drops() const;

    // The distributed notifications this desktop posted, in order (the trust change, the
    // screen lock), until the distributed centre carries them.
    std::vector<std::string> distributedPosts() const;

    // --- platform::Desktop: what the platform headers ask; the program calls them
    // through those headers, not directly. ---
    std::uint64_t serial() const override;
    Expected<AXAttributeValue, AXError> copyAttributeValue(const AXElement& element,
                                                           std::string_view attribute) override;
    Expected<std::vector<AXAttributeValue>, AXError> copyMultipleAttributeValues(
        const AXElement& element, std::span<const std::string_view> attributes,
        AXElement::CopyMultipleOptions options) override;
    Expected<bool, AXError> isAttributeSettable(const AXElement& element, std::string_view attribute) override;
    Status<AXError> setAttributeValue(const AXElement& element, std::string_view attribute,
                                      const AXAttributeValue& value) override;
    void setGlobalMessagingTimeout(double seconds) override;
    bool isProcessTrusted() const override;
    bool promptForTrust() override;
    std::optional<std::vector<InfoDictionary>> windowList(std::uint32_t options, WindowID relativeTo) override;
    std::optional<std::vector<InfoDictionary>> describeWindows(std::span<const WindowID> windows) override;
    std::optional<std::int64_t> windowLevel(WindowID window) override;
    DisplayID mainDisplayID() const override;
    std::vector<DisplayID> activeDisplayList() const override;
    bool displayIsBuiltin(DisplayID display) const override;
    std::optional<std::string> displayUUIDString(DisplayID display) const override;
    std::optional<InfoDictionary> sessionDictionary() const override;
    std::vector<Screen> screens() const override;
    ScreensStamp screensStamp() const override;
    bool displayLinkTicks(std::int64_t displayID) const override;
    std::optional<std::string> desktopImageURL(const Screen& screen) const override;
    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::optional<RunningApplication> runningApplication(pid_t pid) const override;
    std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier) const override;
    bool isRunning(const std::string& bundleIdentifier) const override;
    RunningApplication currentApplication() const override;
    pid_t currentProcessIdentifier() const override;
    std::optional<std::string> urlForApplication(const std::string& bundleIdentifier) const override;
    bool activateApplication(pid_t pid) override;
    bool terminateApplication(pid_t pid) override;
    void setApplicationHidden(pid_t pid, bool hidden) override;
    void setOwnActivationPolicy(ActivationPolicy policy) override;
    bool openURL(const std::string& url) override;
    int osMajorVersion() const override;
    bool revealFiles(const std::vector<std::string>& fileURLs) override;
    std::optional<RunningApplication> menuBarOwningApplication() override;
    void yieldActivation(pid_t pid) override;
    bool activateFrom(pid_t pid) override;
    void openApplication(const std::string& bundleURL, OpenConfiguration configuration,
                         std::function<void(std::optional<OpenApplicationError>)> completion) override;
    HotKeyHandlerRef installHotKeyHandler(HotKeyHandler handler) override;
    OSStatus removeHotKeyHandler(HotKeyHandlerRef handler) override;
    Expected<HotKeyRef, OSStatus> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                 EventHotKeyID id) override;
    OSStatus unregisterHotKey(HotKeyRef ref) override;
    std::unique_ptr<EventMonitor> addGlobalMonitor(std::uint64_t mask,
                                                   std::function<void(const Event&)> handler) override;
    std::unique_ptr<EventMonitor> addLocalMonitor(
        std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) override;
    std::unique_ptr<EventMonitor> addApplicationEventHandler(std::uint64_t mask,
                                                             std::function<void(const Event&)> handler) override;
    std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, EventTap::Kind kind,
                                             EventTap::Callback callback) override;
    bool preflightListenEventAccess() const override;
    bool preflightPostEventAccess() const override;
    void postSystemDefinedEvent(const SystemDefinedEvent& event) override;
    WindowID openOwnWindow(const OwnWindow& window) override;
    void updateOwnWindow(WindowID window, const OwnWindow& state) override;
    void setOwnWindowIgnoresMouseEvents(WindowID window, bool ignores) override;
    void setOwnWindowMinimized(WindowID window, bool minimized) override;
    void setOwnWindowShown(WindowID window, bool shown) override;
    void raiseOwnWindow(WindowID window) override;
    void closeOwnWindow(WindowID window) override;
    std::optional<OwnWindowPlace> ownWindowPlace(WindowID window) const override;
    void presentOwnWindowFrame(WindowID window, std::span<const Rect> damage) override;

    // The simulated side of the platform's stand-ins (this folder's sources only).
    struct Backend;
    friend struct Backend;

private:
    struct AppState {
        SimApp app;
        std::uint64_t launchSerial = 0;
    };
    struct WindowState {
        SimWindow window;
        std::uint64_t epoch = 0;
    };
    struct HotKeyState {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        EventHotKeyID id;
    };
    struct TapState {
        std::uint64_t mask = 0;
        EventTap::Kind kind = EventTap::Kind::active;
        EventTap::Callback callback;
        std::weak_ptr<RunLoop> loop;
        bool enabled = false;
    };
    struct MonitorState {
        std::uint64_t mask = 0;
        bool global = true;
        std::function<void(const Event&)> globalHandler;
        std::function<std::optional<Event>(const Event&)> localHandler;
        bool dispatchesLast = false;  // the program's own event handling: after every other local monitor
    };

    // Everything below is guarded by mutex_.
    const AppState* findApp(pid_t pid) const;
    AppState* findApp(pid_t pid);
    WindowState* findWindow(WindowID n);
    const WindowState* findWindow(WindowID n) const;
    std::vector<WindowID> serverOrderLocked() const;
    std::vector<WindowID> appWindowsLocked(pid_t pid) const;  // accessible ones, front first
    std::optional<WindowID> focusedWindowLocked(pid_t pid) const;
    InfoDictionary describeLocked(const WindowState& w) const;
    void bringToFrontLocked(pid_t pid);
    void chooseFrontLocked();
    RunningApplication runningLocked(const AppState& a) const;
    std::optional<AXAttributeValue> enhancedUILocked(pid_t pid) const;

    // Notifications and delivery on the main run loop (never under mutex_).
    void postWorkspace(const std::string& name, std::optional<RunningApplication> app);
    void postScreenParameters();
    void postDistributed(const std::string& name);
    void deliver(Event event, std::uint64_t afterTap);
    void dispatch(const Event& event);
    std::optional<WindowID> windowAtLocked(Point topLeft) const;
    void sendMouse(EventType type, Point location, std::uint64_t flags);
    void sendScroll(double dy, double dx, bool precise, EventPhase phase, EventPhase momentum);

    const std::uint64_t serial_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;  // notified on every change of an application's answering

    pid_t ownPid_;
    std::optional<std::string> ownBundleIdentifier_;
    std::vector<SimScreen> screens_;
    // Counts changes of screens_, so readers can keep what they built from it.
    std::uint64_t screensVersion_ = 0;
    std::optional<DisplayID> mainDisplay_;
    DisplayID nextDisplay_ = 1;
    std::vector<AppState> apps_;  // launch order; this program first
    // How many running instances each bundle identifier has, kept with apps_ so that
    // "is it running" is one lookup, however many applications run.
    std::map<std::string, int, std::less<>> runningByBundle_;
    void indexAppLocked(const AppState& a, int delta);
    pid_t nextPid_ = 70001;
    std::uint64_t nextLaunchSerial_ = 1;
    std::optional<pid_t> front_;
    std::vector<pid_t> activationHistory_;  // most recent last
    std::map<std::string, std::string, std::less<>> installed_;
    std::map<WindowID, WindowState> windows_;
    std::vector<WindowID> zOrder_;  // front first, before sorting by level
    WindowID nextWindow_ = 1;
    std::uint64_t nextEpoch_ = 1;

    bool trusted_ = true;
    bool inputMonitoring_ = true;
    int trustPrompts_ = 0;
    double globalTimeout_ = 6.0;
    std::vector<AXMessage> axMessages_;
    int waitingMessages_ = 0;

    bool screenLocked_ = false;
    std::string locale_ = "en_US";
    std::vector<std::string> distributedPosts_;
    std::vector<std::string> openedURLs_;
    std::vector<SystemDefinedEvent> postedSystemEvents_;

    std::uint64_t nextRef_ = 1;
    std::map<std::uint64_t, HotKeyHandler> hotKeyHandlers_;
    std::map<std::uint64_t, HotKeyState> hotKeys_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, pid_t> heldHotKeys_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::int32_t> refusedHotKeys_;
    std::map<std::uint64_t, TapState> taps_;
    std::map<std::uint64_t, MonitorState> monitors_;
    Point mouse_;
    bool mouseButtonDown_ = false;
    std::optional<WindowID> dragWindow_;  // the window whose title bar the pointer holds
    Point dragLast_;
    std::vector<InputDelivery> deliveries_;
    std::optional<WindowID> keyWindow_;
    WindowPainter windowPainter_;
    std::map<WindowID, PresentedFrames> presented_;
    std::optional<double> keptPixelScale_;
    std::uint32_t pressedButtons_ = 0;
    std::optional<pid_t> pressOwner_;  // the application that took the left press
    bool reduceMotion_ = false;
    std::vector<Drop> drops_;
    std::uint64_t heldModifiers_ = 0;
    bool refusesLocalMonitors_ = false;
    void sendFlagsChanged(std::uint16_t keyCode, std::uint64_t flags);
};

}  // namespace platform::sim
