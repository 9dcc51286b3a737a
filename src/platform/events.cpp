// Input values, monitors, event taps and hot keys; the installed desktop delivers them.
#include "platform/events.h"

#include "platform/desktop.h"
#include "platform/hot_keys.h"

namespace platform {

std::string charactersForKeyCode(std::uint16_t keyCode) {
    // The US layout's keys by code; a blank stands for a code that types nothing.
    static constexpr std::string_view letters = "asdfhgzxcv bqweryt123465=97-80]ou[ip\rlj'k;\\,/nm.\t `";
    if (keyCode == 36) return "\r";
    if (keyCode == 48) return "\t";
    if (keyCode == 49) return " ";
    if (keyCode == 53) return "\x1b";
    if (keyCode >= letters.size() || letters[keyCode] == ' ') return {};
    return std::string(1, letters[keyCode]);
}

std::unique_ptr<EventMonitor> addGlobalMonitor(std::uint64_t mask, std::function<void(const Event&)> handler) {
    return currentDesktop()->addGlobalMonitor(mask, std::move(handler));
}

std::unique_ptr<EventMonitor> addLocalMonitor(std::uint64_t mask,
                                              std::function<std::optional<Event>(const Event&)> handler) {
    return currentDesktop()->addLocalMonitor(mask, std::move(handler));
}

std::unique_ptr<EventMonitor> addApplicationEventHandler(std::uint64_t mask, std::function<void(const Event&)> handler) {
    return currentDesktop()->addApplicationEventHandler(mask, std::move(handler));
}

std::unique_ptr<EventTap> EventTap::create(std::uint64_t mask, Kind kind, Callback callback) {
    return currentDesktop()->createEventTap(mask, kind, std::move(callback));
}

Point mouseLocation() { return currentDesktop()->mouseLocation(); }
std::uint32_t pressedMouseButtons() { return currentDesktop()->pressedMouseButtons(); }

bool preflightListenEventAccess() { return currentDesktop()->preflightListenEventAccess(); }
bool preflightPostEventAccess() { return currentDesktop()->preflightPostEventAccess(); }

void postSystemDefinedEvent(const SystemDefinedEvent& event) { currentDesktop()->postSystemDefinedEvent(event); }

std::ostream& operator<<(std::ostream& os, EventType t) { return os << "EventType(" << static_cast<int>(t) << ")"; }

std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "Event(" << e.type << " at " << e.location << " flags " << std::hex << e.modifierFlags << std::dec
              << " key " << e.keyCode << ")";
}

// Hot keys

Expected<EventHotKeyID, OSStatus> HotKeyEvent::hotKeyID() const {
    if (!id_) return unexpected(kEventParameterNotFoundErr);
    return *id_;
}

HotKeyHandlerRef installHotKeyHandler(HotKeyHandler handler) {
    return currentDesktop()->installHotKeyHandler(std::move(handler));
}

OSStatus removeHotKeyHandler(HotKeyHandlerRef handler) { return currentDesktop()->removeHotKeyHandler(handler); }

Expected<HotKeyRef, OSStatus> registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers, EventHotKeyID id,
                                                  std::uint32_t) {
    return currentDesktop()->registerHotKey(keyCode, modifiers, id);
}

OSStatus unregisterEventHotKey(HotKeyRef ref) { return currentDesktop()->unregisterHotKey(ref); }

std::ostream& operator<<(std::ostream& os, const EventHotKeyID& id) {
    return os << "EventHotKeyID(" << std::hex << id.signature << std::dec << ", " << id.id << ")";
}

}  // namespace platform
