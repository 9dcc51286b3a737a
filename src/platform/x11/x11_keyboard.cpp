#include "platform/x11/x11_keyboard.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/events.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_hot_keys.h"

namespace platform::x11 {

std::optional<std::uint16_t> keyCodeForKeysym(std::uint32_t keysym) {
    // The table is of unshifted symbols: a capital letter is its key's too.
    const std::uint32_t lower = xkb_keysym_to_lower(keysym);
    for (std::uint16_t code = 0; code < 128; ++code)
        if (auto sym = keysymForKeyCode(code); sym && *sym == lower) return code;
    return std::nullopt;
}

std::uint64_t eventFlagsOfModifiers(std::uint16_t mask) {
    std::uint64_t out = 0;
    if (mask & XCB_MOD_MASK_SHIFT) out |= EventModifierFlags::shift;
    if (mask & XCB_MOD_MASK_LOCK) out |= EventModifierFlags::capsLock;
    if (mask & XCB_MOD_MASK_CONTROL) out |= EventModifierFlags::control;
    if (mask & XCB_MOD_MASK_1) out |= EventModifierFlags::option;
    if (mask & XCB_MOD_MASK_4) out |= EventModifierFlags::command;
    return out;
}

struct X11Keyboard::Impl {
    const Connection* connection = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;  // the modifiers of each press, set from the press itself
    xkb_state* plain = nullptr;  // no modifiers: what each key types unshifted

    void drop() {
        if (state) xkb_state_unref(state);
        if (plain) xkb_state_unref(plain);
        if (keymap) xkb_keymap_unref(keymap);
        state = plain = nullptr;
        keymap = nullptr;
    }
    bool load() {
        drop();
        // The server names the rules, model, layouts, variants and options it built
        // its keyboard from (_XKB_RULES_NAMES, NUL-separated); the same names make
        // the same keymap here.
        std::string names[5];
        if (auto p =
                connection->property(connection->root(), connection->intern("_XKB_RULES_NAMES"),
                                     XCB_ATOM_STRING, 1024)) {
            size_t field = 0;
            for (char ch : p->bytes) {
                if (ch == '\0') {
                    if (++field == 5) break;
                } else {
                    names[field] += ch;
                }
            }
        }
        auto named = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
        const xkb_rule_names rmlvo{named(names[0]), named(names[1]), named(names[2]),
                                   named(names[3]), named(names[4])};
        keymap = xkb_keymap_new_from_names(context, &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap) return false;
        state = xkb_state_new(keymap);
        plain = xkb_state_new(keymap);
        return state && plain;
    }
    ~Impl() {
        drop();
        if (context) xkb_context_unref(context);
    }
};

X11Keyboard::X11Keyboard(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Keyboard::~X11Keyboard() = default;

std::unique_ptr<X11Keyboard> X11Keyboard::create(const Connection& conn) {
    auto impl = std::make_unique<Impl>();
    impl->connection = &conn;
    impl->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!impl->context || !impl->load()) return nullptr;
    return std::unique_ptr<X11Keyboard>(new X11Keyboard(std::move(impl)));
}

void X11Keyboard::reload() {
    impl_->load();
}

namespace {
std::string utf8Of(xkb_state* state, xkb_keycode_t key) {
    char buffer[64];
    const int n = xkb_state_key_get_utf8(state, key, buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
    // Control characters are keys (Return, Escape, ⌃-letters), not text.
    if (n == 1 && (static_cast<unsigned char>(buffer[0]) < 0x20 || buffer[0] == 0x7F)) return {};
    return std::string(buffer, static_cast<size_t>(n));
}
}  // namespace

KeyInput X11Keyboard::translate(const xcb_key_press_event_t& press) {
    KeyInput out;
    out.modifierFlags = eventFlagsOfModifiers(press.state);
    if (!impl_->state) return out;
    // The core state of the press names its modifiers and, in bits 13 and 14, its group.
    const xkb_mod_mask_t mods = press.state & 0xFF;
    const xkb_layout_index_t group = (press.state >> 13) & 3;
    xkb_state_update_mask(impl_->state, mods, 0, 0, 0, 0, group);
    xkb_state_update_mask(impl_->plain, 0, 0, 0, 0, 0, group);
    const xkb_keycode_t key = press.detail;
    out.keysym = xkb_state_key_get_one_sym(impl_->state, key);
    const xkb_keysym_t unshifted = xkb_state_key_get_one_sym(impl_->plain, key);
    out.keyCode = keyCodeForKeysym(unshifted).value_or(0);
    out.modifier = (unshifted >= XKB_KEY_Shift_L && unshifted <= XKB_KEY_Hyper_R) ||
                   unshifted == XKB_KEY_ISO_Level3_Shift || unshifted == XKB_KEY_Num_Lock;
    // ⌃ and ⌘ make a shortcut, not text; the key's own characters still go with it.
    out.textIgnoringModifiers = utf8Of(impl_->plain, key);
    if (!(mods & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4)))
        out.text = utf8Of(impl_->state, key);
    else
        out.text = out.textIgnoringModifiers;
    return out;
}

}  // namespace platform::x11
