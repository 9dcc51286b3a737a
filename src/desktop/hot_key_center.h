#pragma once
// Global hot keys: the effective shortcut of every shortcut target becomes a system-wide
// hot key, and each press comes back to the owner as its ShortcutTarget. The engine owns
// one centre for its whole life and unregisters its hot keys before it goes.
//
// Main thread only: registration, unregistration and presses all happen there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "geometry/key_modifiers.h"
#include "geometry/key_shortcut.h"
#include "geometry/shortcut_target.h"
#include "platform/hot_keys.h"

namespace kesta {

class KestaHotKeyCenter : public std::enable_shared_from_this<KestaHotKeyCenter> {
public:
    // The first part of every hot-key id this program registers.
    static constexpr std::uint32_t signature = platform::fourCharCode("Kvrn");

    static std::shared_ptr<KestaHotKeyCenter> create();

    // Called for each recognised press.
    std::function<void(const ShortcutTarget&)> onPress;
    // The result of the last registration attempt of each target tried (0 = registered).
    std::unordered_map<ShortcutTarget, std::int32_t> status;
    // The registered hot keys.
    std::unordered_map<ShortcutTarget, platform::HotKeyRef> refs;
    // Which target a hot-key id number stands for.
    std::unordered_map<std::uint32_t, ShortcutTarget> actionsByID;
    // The one event handler, installed on the first registration and kept from then on.
    std::optional<platform::HotKeyHandlerRef> handler;

    // Replaces every hot key by those of the map. A target's id number is its 1-based
    // position in the registration list: the fixed targets in their order, then the map's
    // other targets by id. Shortcuts that are not allowed are skipped without a status;
    // kEventHotKeyExistsErr in `status` means another application holds the combination.
    void registerHotKeys(const std::unordered_map<ShortcutTarget, KeyShortcut>& shortcuts);
    // Removes every hot key and clears status, refs and actionsByID (the handler stays).
    void unregisterHotKeys();
    // Calls onPress with the target of that id, if both are known.
    void hotKeyPressed(std::uint32_t id);
    // The event handler: presses with this program's signature go to hotKeyPressed;
    // anything else is passed on (kEventNotHandledErr).
    platform::OSStatus handleHotKeyEvent(const platform::HotKeyEvent* event);

    // The hot-key modifier mask of a set of modifier keys.
    static std::uint32_t hotKeyModifiers(KeyModifiers modifiers);
    // The event modifier flags of a key press with those modifiers held.
    static std::uint64_t eventFlags(KeyModifiers modifiers);

private:
    KestaHotKeyCenter() = default;
};

}  // namespace kesta
