#pragma once
// The desktop back-end: everything the platform headers ask of "the system" (screens,
// the window list, the session, running applications and activation, Accessibility,
// hot keys, event taps and monitors, the pointer, and this program's own windows).
//
// One back-end is installed at start by the executable (the simulated desktop in
// platform/sim, for the demo and the tests); the free functions of accessibility.h,
// window_server.h, screens.h, workspace.h, app_activation.h, hot_keys.h, events.h,
// display_link.h, locale.h, os_version.h and file_viewer.h forward to it. Until one
// is installed, they talk to an empty desktop: no screens, no other applications, no
// trust, no hot keys; this program's windows are kept but shown nowhere.
//
// Threads: each operation may be called from the threads its platform header allows;
// a back-end guards its own state. Callbacks it is handed (monitors, taps, hot-key
// handlers, the window painter) run where the header says.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"
#include "platform/app_activation.h"
#include "platform/events.h"
#include "platform/expected.h"
#include "platform/geometry.h"
#include "platform/hot_keys.h"
#include "platform/info_value.h"
#include "platform/screens.h"
#include "platform/window_server.h"
#include "platform/workspace.h"

namespace platform {

// One of this program's windows as the desktop shows it.
struct OwnWindow {
    Rect bounds{};  // top-left global coordinates
    std::int32_t level = 0;
    double alpha = 1;
    std::optional<std::string> title{};
    std::optional<double> cornerRadius{};  // the pointer outside rounded corners reaches what lies behind
    bool ignoresMouseEvents = false;
    bool systemDialog = false;  // a panel: Accessibility sees the subrole "AXSystemDialog"
    std::optional<Size> minimumSize{};  // points; a desktop with a window manager tells it
    friend bool operator==(const OwnWindow&, const OwnWindow&) = default;
};

// Where the desktop has one of this program's windows now (the user may have dragged it).
struct OwnWindowPlace {
    Rect bounds{};  // top-left global coordinates
    bool shown = true;  // on screen: not minimised, not hidden with the application
    friend bool operator==(const OwnWindowPlace&, const OwnWindowPlace&) = default;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // Tells desktops apart: elements and screen stamps carry it.
    virtual std::uint64_t serial() const = 0;

    // Accessibility.
    virtual Expected<AXAttributeValue, AXError> copyAttributeValue(const AXElement& element,
                                                                   std::string_view attribute) = 0;
    virtual Expected<std::vector<AXAttributeValue>, AXError> copyMultipleAttributeValues(
        const AXElement& element, std::span<const std::string_view> attributes,
        AXElement::CopyMultipleOptions options) = 0;
    virtual Expected<bool, AXError> isAttributeSettable(const AXElement& element, std::string_view attribute) = 0;
    virtual Status<AXError> setAttributeValue(const AXElement& element, std::string_view attribute,
                                              const AXAttributeValue& value) = 0;
    // The timeout of elements that have none of their own (the system-wide element's).
    virtual void setGlobalMessagingTimeout(double seconds) = 0;
    virtual bool isProcessTrusted() const = 0;
    // Shows the system's trust prompt when untrusted; answers the trust as it stands.
    virtual bool promptForTrust() = 0;

    // The window server.
    virtual std::optional<std::vector<InfoDictionary>> windowList(std::uint32_t options, WindowID relativeTo) = 0;
    virtual std::optional<std::vector<InfoDictionary>> describeWindows(std::span<const WindowID> windows) = 0;
    // One window's level as windowLevel (window_server.h) answers it; by default read from
    // its description.
    virtual std::optional<std::int64_t> windowLevel(WindowID window);
    // Window numbers of the window-server order, front-most first.
    virtual std::vector<WindowID> windowOrder() const = 0;
    virtual DisplayID mainDisplayID() const = 0;
    virtual std::vector<DisplayID> activeDisplayList() const = 0;
    virtual bool displayIsBuiltin(DisplayID display) const = 0;
    virtual std::optional<std::string> displayUUIDString(DisplayID display) const = 0;
    virtual std::optional<InfoDictionary> sessionDictionary() const = 0;

    // Screens: equal stamps, equal screens (readers keep what they built).
    virtual std::vector<Screen> screens() const = 0;
    virtual ScreensStamp screensStamp() const = 0;
    // False for a screen whose display links never tick.
    virtual bool displayLinkTicks(std::int64_t displayID) const = 0;
    virtual std::optional<std::string> desktopImageURL(const Screen& screen) const = 0;

    // The workspace.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    virtual std::optional<RunningApplication> runningApplication(pid_t pid) const = 0;
    virtual std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier) const = 0;
    virtual bool isRunning(const std::string& bundleIdentifier) const = 0;
    virtual RunningApplication currentApplication() const = 0;
    virtual pid_t currentProcessIdentifier() const = 0;
    virtual std::optional<std::string> urlForApplication(const std::string& bundleIdentifier) const = 0;
    virtual bool activateApplication(pid_t pid) = 0;
    virtual bool terminateApplication(pid_t pid) = 0;
    virtual void setApplicationHidden(pid_t pid, bool hidden) = 0;
    virtual void setOwnActivationPolicy(ActivationPolicy policy) = 0;
    // A URL already checked to have a scheme.
    virtual bool openURL(const std::string& url) = 0;
    virtual bool reducesMotion() const = 0;
    virtual std::string localeIdentifier() const = 0;
    virtual int osMajorVersion() const = 0;
    // File URLs already checked.
    virtual bool revealFiles(const std::vector<std::string>& fileURLs) = 0;
    // Items of this program dropped at a point (bottom-left global coordinates).
    virtual void drop(Point location, std::vector<std::string> fileURLs) = 0;

    // Cooperative activation.
    virtual std::optional<RunningApplication> menuBarOwningApplication() = 0;
    virtual void yieldActivation(pid_t pid) = 0;
    virtual bool activateFrom(pid_t pid) = 0;
    virtual void openApplication(const std::string& bundleURL, OpenConfiguration configuration,
                                 std::function<void(std::optional<OpenApplicationError>)> completion) = 0;

    // Hot keys.
    virtual HotKeyHandlerRef installHotKeyHandler(HotKeyHandler handler) = 0;
    virtual OSStatus removeHotKeyHandler(HotKeyHandlerRef handler) = 0;
    virtual Expected<HotKeyRef, OSStatus> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                         EventHotKeyID id) = 0;
    virtual OSStatus unregisterHotKey(HotKeyRef ref) = 0;

    // Input: monitors, taps, the pointer.
    virtual std::unique_ptr<EventMonitor> addGlobalMonitor(std::uint64_t mask,
                                                           std::function<void(const Event&)> handler) = 0;
    virtual std::unique_ptr<EventMonitor> addLocalMonitor(
        std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) = 0;
    virtual std::unique_ptr<EventMonitor> addApplicationEventHandler(std::uint64_t mask,
                                                                     std::function<void(const Event&)> handler) = 0;
    virtual std::unique_ptr<EventTap> createEventTap(std::uint64_t mask, EventTap::Kind kind,
                                                     EventTap::Callback callback) = 0;
    virtual Point mouseLocation() const = 0;
    virtual std::uint32_t pressedMouseButtons() const = 0;
    virtual bool preflightListenEventAccess() const = 0;
    virtual bool preflightPostEventAccess() const = 0;
    virtual void postSystemDefinedEvent(const SystemDefinedEvent& event) = 0;

    // This program's own windows. Main thread.
    virtual WindowID openOwnWindow(const OwnWindow& window) = 0;
    virtual void updateOwnWindow(WindowID window, const OwnWindow& state) = 0;
    virtual void setOwnWindowIgnoresMouseEvents(WindowID window, bool ignores) = 0;
    virtual void setOwnWindowMinimized(WindowID window, bool minimized) = 0;
    // Shown or not with its application (hide, unhide).
    virtual void setOwnWindowShown(WindowID window, bool shown) = 0;
    virtual void raiseOwnWindow(WindowID window) = 0;
    virtual void closeOwnWindow(WindowID window) = 0;
    virtual std::optional<OwnWindowPlace> ownWindowPlace(WindowID window) const = 0;
    // The window that takes key input (none: no window of this program).
    virtual void setKeyWindow(std::optional<WindowID> window) = 0;
    virtual std::optional<WindowID> keyWindow() const = 0;
    // How the desktop gets a window's pixels: the painter draws the window at its bounds
    // into a cairo_t* whose user space is in points, in top-left global coordinates,
    // and answers false for a window it does not draw.
    using WindowPainter = std::function<bool(void* cairoContext, WindowID window)>;
    virtual void setWindowPainter(WindowPainter painter) = 0;
    // A new frame of the window is ready; `damage` (window points, top-left) is what
    // changed since the last. A desktop that keeps pixels paints those again.
    virtual void presentOwnWindowFrame(WindowID window, std::span<const Rect> damage) = 0;
    // The pixels per point of a window whose pixels the desktop keeps (it paints
    // only the damage of each frame); none for a desktop that asks the painter for
    // all of a window whenever it shows it.
    virtual std::optional<double> ownWindowPixelScale(WindowID) const { return std::nullopt; }
};

// The installed back-end (an empty desktop until one is installed). Any thread.
std::shared_ptr<Desktop> currentDesktop();
// Installs the back-end; the executable does this once at start (tests: the simulated
// desktop, afresh for each world). Null puts the empty desktop back.
void installDesktop(std::shared_ptr<Desktop> desktop);

}  // namespace platform
