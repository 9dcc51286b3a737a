#pragma once
// The simulated desktop's side of the platform headers. Only the stand-ins' sources in
// this folder include it.

#include "platform/sim/sim_desktop.h"

namespace platform::sim {

struct SimDesktop::Backend {
    static std::mutex& lock(SimDesktop& d) { return d.mutex_; }

    // Accessibility.
    static std::uint64_t serial(const SimDesktop& d) { return d.serial_; }
    static AXError await(SimDesktop& d, const AXElement& element);
    static Expected<AXAttributeValue, AXError> copyLocked(SimDesktop& d, const AXElement& e,
                                                          std::string_view attribute);
    static Expected<bool, AXError> settableLocked(SimDesktop& d, const AXElement& e,
                                                  std::string_view attribute);
    static AXError setLocked(SimDesktop& d, const AXElement& e, std::string_view attribute,
                             const AXAttributeValue& value);
    static AXError checkElementLocked(const SimDesktop& d, const AXElement& e);
    static void record(SimDesktop& d, AXMessage::Kind kind, const AXElement& e, std::vector<std::string> attributes,
                       std::optional<AXAttributeValue> value, AXError result);
    static void setGlobalTimeout(SimDesktop& d, double seconds);
    static bool prompt(SimDesktop& d);

    // Window server, screens, workspace.
    static std::vector<InfoDictionary> windowList(const SimDesktop& d, std::uint32_t options,
                                                  WindowID relativeTo);
    static std::vector<InfoDictionary> describe(const SimDesktop& d, std::span<const WindowID> windows);
    static DisplayID mainDisplay(const SimDesktop& d);
    // This desktop's serial and the count of its screen changes: equal stamps, equal screens.
    static std::pair<std::uint64_t, std::uint64_t> screensStamp(const SimDesktop& d);
    static std::optional<InfoDictionary> session(const SimDesktop& d);
    static std::vector<RunningApplication> running(const SimDesktop& d);
    // Lookups that copy only the applications they return (they run on every press).
    static std::optional<RunningApplication> front(const SimDesktop& d);
    static std::optional<RunningApplication> runningApp(const SimDesktop& d, pid_t pid);
    static std::vector<RunningApplication> runningWithBundle(const SimDesktop& d,
                                                             const std::string& bundleIdentifier);
    static RunningApplication own(const SimDesktop& d);
    static bool runs(const SimDesktop& d, std::string_view bundleID);
    static std::optional<std::string> installedURL(const SimDesktop& d, const std::string& bundleID);
    static void recordOpenedURL(SimDesktop& d, std::string url);

    // Hot keys and input.
    static HotKeyHandlerRef installHandler(SimDesktop& d, HotKeyHandler handler);
    static OSStatus removeHandler(SimDesktop& d, HotKeyHandlerRef ref);
    static Expected<HotKeyRef, OSStatus> registerHotKey(SimDesktop& d, std::uint32_t keyCode,
                                                        std::uint32_t modifiers, EventHotKeyID id);
    static OSStatus unregisterHotKey(SimDesktop& d, HotKeyRef ref);
    static std::uint64_t addTap(SimDesktop& d, std::uint64_t mask, EventTap::Kind kind,
                                EventTap::Callback callback);
    static void updateTap(SimDesktop& d, std::uint64_t id, std::shared_ptr<RunLoop> loop,
                          std::optional<bool> enabled);
    static bool tapEnabled(const SimDesktop& d, std::uint64_t id);
    static void removeTap(SimDesktop& d, std::uint64_t id);
    static std::uint64_t addMonitor(SimDesktop& d, std::uint64_t mask, std::function<void(const Event&)> global,
                                    std::function<std::optional<Event>(const Event&)> local,
                                    bool dispatchesLast = false);
    static void removeMonitor(SimDesktop& d, std::uint64_t id);
    static bool inputMonitoring(const SimDesktop& d);
    static bool refusesLocalMonitors(const SimDesktop& d);
    static bool trusted(const SimDesktop& d);
    static void postSystemEvent(SimDesktop& d, const SystemDefinedEvent& event);
};

}  // namespace platform::sim
