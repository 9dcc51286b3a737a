#include "desktop/hot_key_center.h"

#include <algorithm>

#include "platform/events.h"
#include <vector>

namespace kesta {

std::shared_ptr<KestaHotKeyCenter> KestaHotKeyCenter::create() {
    return std::shared_ptr<KestaHotKeyCenter>(new KestaHotKeyCenter());
}

std::uint32_t KestaHotKeyCenter::hotKeyModifiers(KeyModifiers m) {
    std::uint32_t mask = 0;
    if (m.contains(KeyModifiers::command)) mask += platform::HotKeyModifier::command;
    if (m.contains(KeyModifiers::shift)) mask += platform::HotKeyModifier::shift;
    if (m.contains(KeyModifiers::option)) mask += platform::HotKeyModifier::option;
    if (m.contains(KeyModifiers::control)) mask += platform::HotKeyModifier::control;
    return mask;
}

std::uint64_t KestaHotKeyCenter::eventFlags(KeyModifiers m) {
    std::uint64_t flags = 0;
    if (m.contains(KeyModifiers::control)) flags |= platform::EventModifierFlags::control;
    if (m.contains(KeyModifiers::option)) flags |= platform::EventModifierFlags::option;
    if (m.contains(KeyModifiers::shift)) flags |= platform::EventModifierFlags::shift;
    if (m.contains(KeyModifiers::command)) flags |= platform::EventModifierFlags::command;
    return flags;
}

void KestaHotKeyCenter::registerHotKeys(const std::unordered_map<ShortcutTarget, KeyShortcut>& shortcuts) {
    unregisterHotKeys();
    if (!handler) {
        // The handler holds the centre weakly: once the centre is gone it passes events on.
        std::weak_ptr<KestaHotKeyCenter> weak = weak_from_this();
        handler = platform::installHotKeyHandler([weak](const platform::HotKeyEvent& event) {
            auto self = weak.lock();
            return self ? self->handleHotKeyEvent(&event) : platform::kEventNotHandledErr;
        });
    }
    std::vector<ShortcutTarget> list = ShortcutTarget::all();
    std::vector<ShortcutTarget> extra;
    for (const auto& [target, shortcut] : shortcuts)
        if (std::find(list.begin(), list.end(), target) == list.end()) extra.push_back(target);
    std::stable_sort(extra.begin(), extra.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
    list.insert(list.end(), extra.begin(), extra.end());

    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::uint32_t n = static_cast<std::uint32_t>(i + 1);
        const ShortcutTarget& target = list[i];
        auto found = shortcuts.find(target);
        if (found == shortcuts.end() || !found->second.isAllowed()) continue;
        const KeyShortcut& shortcut = found->second;
        auto ref = platform::registerEventHotKey(shortcut.key.rawValue, hotKeyModifiers(shortcut.modifiers),
                                                 {signature, n}, 0);
        status.insert_or_assign(target, ref ? platform::kNoErr : ref.error());
        if (ref) {
            refs.insert_or_assign(target, *ref);
            actionsByID.insert_or_assign(n, target);
        }
    }
}

void KestaHotKeyCenter::unregisterHotKeys() {
    for (const auto& [target, ref] : refs) (void)platform::unregisterEventHotKey(ref);
    refs.clear();
    actionsByID.clear();
    status.clear();
}

void KestaHotKeyCenter::hotKeyPressed(std::uint32_t id) {
    auto it = actionsByID.find(id);
    if (it == actionsByID.end() || !onPress) return;
    const ShortcutTarget target = it->second;  // onPress may re-register
    onPress(target);
}

platform::OSStatus KestaHotKeyCenter::handleHotKeyEvent(const platform::HotKeyEvent* event) {
    if (!event) return platform::kEventNotHandledErr;
    auto id = event->hotKeyID();
    if (!id || id->signature != signature) return platform::kEventNotHandledErr;
    hotKeyPressed(id->id);
    return platform::kNoErr;
}

}  // namespace kesta
