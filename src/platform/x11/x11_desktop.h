#pragma once
// The real X11 desktop behind the platform's desktop interface: screens from
// RandR and the work area, other applications and their windows from the
// window manager's lists, Accessibility reads and writes as window-manager
// requests, hot keys as key grabs and the pointer from XInput 2. X11 has no
// Accessibility permission, so trust is always granted.
//
// One connection. A thread of its own waits for the server's events and posts
// what they mean to the main run loop; any thread may ask the server, as the
// connection allows. Writes of a window's place wait (within the element's
// messaging time) for the window manager's answer, so a read after a write sees
// the frame the window really took.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/desktop.h"
#include "platform/notifications.h"
#include "platform/x11/x11_button_grabs.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_hot_keys.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_own_windows.h"
#include "platform/x11/x11_pointer.h"
#include "platform/x11/x11_screens.h"
#include "platform/x11/x11_windows.h"

namespace platform::x11 {

class X11Desktop final : public Desktop, public std::enable_shared_from_this<X11Desktop> {
  public:
    // Connects to `display` ("" for $DISPLAY); the reason says why it could not.
    static Expected<std::shared_ptr<X11Desktop>, std::string> open(const std::string& display = "");
    ~X11Desktop() override;

    // Called on the main run loop once the server has gone (the program ends).
    void setServerLostHandler(std::function<void(const std::string&)> handler);
    const Connection& connection() const { return *conn_; }
    // Root pixels as screen points (bottom-left global coordinates).
    Rect pointsFromPixels(const PixelRect& pixels) const;
    // This program's windows (main thread).
    const X11OwnWindows& ownWindows() const { return *own_; }

    std::uint64_t serial() const override { return serial_; }

    Expected<AXAttributeValue, AXError> copyAttributeValue(const AXElement& element,
                                                           std::string_view attribute) override;
    Expected<std::vector<AXAttributeValue>, AXError> copyMultipleAttributeValues(
        const AXElement& element, std::span<const std::string_view> attributes,
        AXElement::CopyMultipleOptions options) override;
    Expected<bool, AXError> isAttributeSettable(const AXElement& element,
                                                std::string_view attribute) override;
    Status<AXError> setAttributeValue(const AXElement& element, std::string_view attribute,
                                      const AXAttributeValue& value) override;
    void setGlobalMessagingTimeout(double seconds) override;
    bool isProcessTrusted() const override { return true; }
    bool promptForTrust() override { return true; }

    std::optional<std::vector<InfoDictionary>> windowList(std::uint32_t options,
                                                          WindowID relativeTo) override;
    std::optional<std::vector<InfoDictionary>> describeWindows(
        std::span<const WindowID> windows) override;
    std::vector<WindowID> windowOrder() const override;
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
    std::vector<RunningApplication> runningApplications(
        const std::string& bundleIdentifier) const override;
    bool isRunning(const std::string& bundleIdentifier) const override;
    RunningApplication currentApplication() const override;
    pid_t currentProcessIdentifier() const override;
    std::optional<std::string> urlForApplication(
        const std::string& bundleIdentifier) const override;
    bool activateApplication(pid_t pid) override;
    bool terminateApplication(pid_t pid) override;
    void setApplicationHidden(pid_t pid, bool hidden) override;
    void setOwnActivationPolicy(ActivationPolicy policy) override;
    bool openURL(const std::string& url) override;
    bool reducesMotion() const override { return false; }
    std::string localeIdentifier() const override;
    int osMajorVersion() const override { return 14; }
    bool revealFiles(const std::vector<std::string>& fileURLs) override;
    void drop(Point location, std::vector<std::string> fileURLs) override;

    std::optional<RunningApplication> menuBarOwningApplication() override;
    void yieldActivation(pid_t pid) override;
    bool activateFrom(pid_t pid) override;
    void openApplication(
        const std::string& bundleURL, OpenConfiguration configuration,
        std::function<void(std::optional<OpenApplicationError>)> completion) override;

    HotKeyHandlerRef installHotKeyHandler(HotKeyHandler handler) override;
    OSStatus removeHotKeyHandler(HotKeyHandlerRef handler) override;
    Expected<HotKeyRef, OSStatus> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                 EventHotKeyID id) override;
    OSStatus unregisterHotKey(HotKeyRef ref) override;

    std::unique_ptr<EventMonitor> addGlobalMonitor(
        std::uint64_t mask, std::function<void(const Event&)> handler) override;
    std::unique_ptr<EventMonitor> addLocalMonitor(
        std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) override;
    std::unique_ptr<EventMonitor> addApplicationEventHandler(
        std::uint64_t mask, std::function<void(const Event&)> handler) override;
    std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, EventTap::Kind kind,
                                             EventTap::Callback callback) override;
    Point mouseLocation() const override;
    std::uint32_t pressedMouseButtons() const override;
    bool preflightListenEventAccess() const override { return true; }
    bool preflightPostEventAccess() const override { return true; }
    void postSystemDefinedEvent(const SystemDefinedEvent& event) override;

    WindowID openOwnWindow(const OwnWindow& window) override;
    void updateOwnWindow(WindowID window, const OwnWindow& state) override;
    void setOwnWindowIgnoresMouseEvents(WindowID window, bool ignores) override;
    void setOwnWindowMinimized(WindowID window, bool minimized) override;
    void setOwnWindowShown(WindowID window, bool shown) override;
    void raiseOwnWindow(WindowID window) override;
    void closeOwnWindow(WindowID window) override;
    std::optional<OwnWindowPlace> ownWindowPlace(WindowID window) const override;
    void setKeyWindow(std::optional<WindowID> window) override;
    std::optional<WindowID> keyWindow() const override;
    void setWindowPainter(WindowPainter painter) override;
    void presentOwnWindowFrame(WindowID window, std::span<const Rect> damage) override;
    std::optional<double> ownWindowPixelScale(WindowID window) const override;

    // While a tray or panel of the desktop shows the menu-bar item, the item's own
    // window (the dock-level one) stays off the screen. Main thread.
    void setStatusItemHosted(bool hosted);

    // What one X event means, handled on the pump thread (public for the tests,
    // which feed events of their own).
    void handleEvent(const xcb_generic_event_t& event);

  private:
    struct Monitor;
    class MonitorHandle;
    class Tap;
    struct Geometry {
        std::vector<X11Monitor> monitors;
        PixelRect primary;
        double scale = 1;
    };

    explicit X11Desktop(std::unique_ptr<Connection> connection);
    void start();
    void pump();
    Geometry geometry() const;
    void refreshScreens();
    void noteClientList();
    std::vector<X11Client> clients() const;  // front-most first
    std::optional<X11Client> client(xcb_window_t window) const;
    std::optional<RunningApplication> applicationOf(const X11Client& c,
                                                    std::optional<xcb_window_t> active) const;
    InfoDictionary describe(const X11Client& c, const Geometry& g) const;
    AXElement windowElement(const X11Client& c) const;
    Expected<AXAttributeValue, AXError> applicationAttribute(pid_t pid, std::string_view attribute);
    Expected<AXAttributeValue, AXError> windowAttribute(const X11Client& c,
                                                        std::string_view attribute);
    Status<AXError> setWindowFrame(const X11Client& c, const PixelRect& frame, double timeout);
    double timeoutOf(const AXElement& element) const;
    // To the monitors and taps that ask for it; active taps get a grabbed press
    // through handleGrabbedPress instead.
    void deliver(Event event, bool grabbed = false);
    void handleGrabbedPress(const xcb_button_press_event_t& press);
    void updateButtonGrabs();
    // This program's own windows: the key events the event thread saw on them, and
    // the one at a place on the screen (none: another client's window, or nothing).
    void handleOwnWindowEvent(const xcb_generic_event_t& event, int type);
    std::optional<xcb_window_t> ownWindowAt(int x, int y) const;  // root pixels
    void deliverToSelf(const Event& event);
    void scheduleRepaint(xcb_window_t window);
    bool keepFrontThroughPopupPress();  // event thread
    Event pointerEvent(const PointerEvent& p) const;

    std::unique_ptr<Connection> conn_;
    std::uint64_t serial_;
    xcb_window_t wakeWindow_ = XCB_WINDOW_NONE;
    std::unique_ptr<X11HotKeys> hotKeys_;  // main thread
    std::unique_ptr<X11Pointer> pointer_;
    std::unique_ptr<X11ButtonGrabs> buttonGrabs_;  // on while an active tap wants presses
    std::unique_ptr<X11OwnWindows> own_;     // main thread, but for its owns()
    std::unique_ptr<X11Keyboard> keyboard_;  // event thread
    std::optional<xcb_window_t> lastActive_;  // event thread: the last client with the focus
    WindowPainter painter_;                  // main thread
    std::set<xcb_window_t> repaints_;        // main thread: whole repaints to come
    bool itemHosted_ = false;                // main thread
    std::map<xcb_window_t, bool> itemShown_;  // main thread: dock windows, shown as asked
    // The press in progress: on one of our windows (where its drags and release go
    // too), and where a title-bar drag may begin. Main thread.
    bool pressOnSelf_ = false;
    std::optional<xcb_window_t> pressWindow_;
    Point pressPoint_;  // top-left global coordinates
    // The place of the pointer event being delivered, while its handlers run (they ask
    // where the pointer is: where the event was). Main thread.
    std::optional<Point> delivering_;
    std::thread pumpThread_;
    std::atomic<bool> stopping_{false};
    std::atomic<double> globalTimeout_{6.0};

    mutable std::mutex mutex_;  // guards what follows
    Geometry geometry_;
    std::uint64_t screensVersion_ = 1;
    std::map<xcb_window_t, std::uint64_t> configureCounts_;
    // How far from the place asked each window lands (see setWindowFrame).
    std::map<xcb_window_t, std::pair<int, int>> placementBias_;
    // The listed clients, with the application of each that has one.
    std::map<xcb_window_t, std::optional<WorkspaceApplication>> listed_;
    std::condition_variable configured_;
    std::vector<std::pair<HotKeyHandlerRef, HotKeyHandler>> hotKeyHandlers_;
    std::uint64_t nextHandler_ = 1;
    std::vector<std::shared_ptr<Monitor>> monitors_;
    std::map<WindowID, OwnWindow> ownWindows_;
    std::optional<WindowID> keyWindow_;
    std::function<void(const std::string&)> serverLost_;
    std::uint16_t buttons_ = 0;
};

}  // namespace platform::x11
