#include "platform/x11/x11_hot_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/x11/x11_connection.h"

namespace platform::x11 {

namespace {

// The platform's key codes (one per key of the ANSI layout, whatever the
// keyboard's language) and the key symbol each key carries on a US keyboard.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 109> kKeys = {{
    {0, XKB_KEY_a},
    {1, XKB_KEY_s},
    {2, XKB_KEY_d},
    {3, XKB_KEY_f},
    {4, XKB_KEY_h},
    {5, XKB_KEY_g},
    {6, XKB_KEY_z},
    {7, XKB_KEY_x},
    {8, XKB_KEY_c},
    {9, XKB_KEY_v},
    {11, XKB_KEY_b},
    {12, XKB_KEY_q},
    {13, XKB_KEY_w},
    {14, XKB_KEY_e},
    {15, XKB_KEY_r},
    {16, XKB_KEY_y},
    {17, XKB_KEY_t},
    {18, XKB_KEY_1},
    {19, XKB_KEY_2},
    {20, XKB_KEY_3},
    {21, XKB_KEY_4},
    {22, XKB_KEY_6},
    {23, XKB_KEY_5},
    {24, XKB_KEY_equal},
    {25, XKB_KEY_9},
    {26, XKB_KEY_7},
    {27, XKB_KEY_minus},
    {28, XKB_KEY_8},
    {29, XKB_KEY_0},
    {30, XKB_KEY_bracketright},
    {31, XKB_KEY_o},
    {32, XKB_KEY_u},
    {33, XKB_KEY_bracketleft},
    {34, XKB_KEY_i},
    {35, XKB_KEY_p},
    {36, XKB_KEY_Return},
    {37, XKB_KEY_l},
    {38, XKB_KEY_j},
    {39, XKB_KEY_apostrophe},
    {40, XKB_KEY_k},
    {41, XKB_KEY_semicolon},
    {42, XKB_KEY_backslash},
    {43, XKB_KEY_comma},
    {44, XKB_KEY_slash},
    {45, XKB_KEY_n},
    {46, XKB_KEY_m},
    {47, XKB_KEY_period},
    {48, XKB_KEY_Tab},
    {49, XKB_KEY_space},
    {50, XKB_KEY_grave},
    {51, XKB_KEY_BackSpace},
    {53, XKB_KEY_Escape},
    {55, XKB_KEY_Super_L},
    {56, XKB_KEY_Shift_L},
    {57, XKB_KEY_Caps_Lock},
    {58, XKB_KEY_Alt_L},
    {59, XKB_KEY_Control_L},
    {60, XKB_KEY_Shift_R},
    {61, XKB_KEY_Alt_R},
    {62, XKB_KEY_Control_R},
    {64, XKB_KEY_F17},
    {65, XKB_KEY_KP_Decimal},
    {67, XKB_KEY_KP_Multiply},
    {69, XKB_KEY_KP_Add},
    {71, XKB_KEY_Clear},
    {75, XKB_KEY_KP_Divide},
    {76, XKB_KEY_KP_Enter},
    {78, XKB_KEY_KP_Subtract},
    {79, XKB_KEY_F18},
    {80, XKB_KEY_F19},
    {81, XKB_KEY_KP_Equal},
    {82, XKB_KEY_KP_0},
    {83, XKB_KEY_KP_1},
    {84, XKB_KEY_KP_2},
    {85, XKB_KEY_KP_3},
    {86, XKB_KEY_KP_4},
    {87, XKB_KEY_KP_5},
    {88, XKB_KEY_KP_6},
    {89, XKB_KEY_KP_7},
    {90, XKB_KEY_F20},
    {91, XKB_KEY_KP_8},
    {92, XKB_KEY_KP_9},
    {96, XKB_KEY_F5},
    {97, XKB_KEY_F6},
    {98, XKB_KEY_F7},
    {99, XKB_KEY_F3},
    {100, XKB_KEY_F8},
    {101, XKB_KEY_F9},
    {103, XKB_KEY_F11},
    {105, XKB_KEY_F13},
    {106, XKB_KEY_F16},
    {107, XKB_KEY_F14},
    {109, XKB_KEY_F10},
    {111, XKB_KEY_F12},
    {113, XKB_KEY_F15},
    {114, XKB_KEY_Help},
    {115, XKB_KEY_Home},
    {116, XKB_KEY_Prior},
    {117, XKB_KEY_Delete},
    {118, XKB_KEY_F4},
    {119, XKB_KEY_End},
    {120, XKB_KEY_F2},
    {121, XKB_KEY_Next},
    {122, XKB_KEY_F1},
    {123, XKB_KEY_Left},
    {124, XKB_KEY_Right},
    {125, XKB_KEY_Down},
    {126, XKB_KEY_Up},
    {10, XKB_KEY_section},
}};

}  // namespace

std::optional<std::uint32_t> keysymForKeyCode(std::uint32_t keyCode) {
    for (const auto& [code, sym] : kKeys)
        if (code == keyCode) return sym;
    return std::nullopt;
}

std::uint16_t modifierMaskFor(std::uint32_t m) {
    std::uint16_t out = 0;
    if (m & HotKeyModifier::control) out |= XCB_MOD_MASK_CONTROL;
    if (m & HotKeyModifier::option) out |= XCB_MOD_MASK_1;
    if (m & HotKeyModifier::shift) out |= XCB_MOD_MASK_SHIFT;
    if (m & HotKeyModifier::command) out |= XCB_MOD_MASK_4;
    return out;
}

X11HotKeys::X11HotKeys(const Connection& connection) : connection_(connection) {
    loadKeymap();
}

X11HotKeys::~X11HotKeys() {
    if (!connection_.broken())
        for (const Grab& g : grabs_)
            for (std::uint16_t lock : lockVariants()) ungrab(g.xKey, g.xMods | lock);
    connection_.flush();
}

void X11HotKeys::loadKeymap() {
    keysyms_.clear();
    numLockMask_ = 0;
    xcb_connection_t* c = connection_.raw();
    const xcb_setup_t* setup = xcb_get_setup(c);
    minKeyCode_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr));
    if (!map || map->keysyms_per_keycode == 0) return;
    perKeyCode_ = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int n = xcb_get_keyboard_mapping_keysyms_length(map.get());
    keysyms_.assign(syms, syms + std::max(0, n));
    // Num Lock is whichever core modifier holds the Num_Lock key.
    auto numLock = xKeyCodeFor(XKB_KEY_Num_Lock);
    Reply<xcb_get_modifier_mapping_reply_t> mods(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (numLock && mods) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
        const int per = mods->keycodes_per_modifier;
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < per; ++i)
                if (codes[mod * per + i] == *numLock)
                    numLockMask_ = static_cast<std::uint16_t>(1 << mod);
    }
}

std::optional<xcb_keycode_t> X11HotKeys::xKeyCodeFor(std::uint32_t keysym) const {
    // The key's first (unshifted) symbol: the one its cap shows.
    if (perKeyCode_ == 0) return std::nullopt;
    for (size_t i = 0; i * perKeyCode_ < keysyms_.size(); ++i)
        if (keysyms_[i * perKeyCode_] == keysym) return static_cast<xcb_keycode_t>(minKeyCode_ + i);
    return std::nullopt;
}

std::vector<std::uint16_t> X11HotKeys::lockVariants() const {
    std::vector<std::uint16_t> out = {0, XCB_MOD_MASK_LOCK};
    if (numLockMask_) {
        out.push_back(numLockMask_);
        out.push_back(static_cast<std::uint16_t>(numLockMask_ | XCB_MOD_MASK_LOCK));
    }
    return out;
}

bool X11HotKeys::grab(xcb_keycode_t key, std::uint16_t mods) {
    xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_.raw(), 1, connection_.root(), mods,
                                                    key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(connection_.raw(), cookie);
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
}

void X11HotKeys::ungrab(xcb_keycode_t key, std::uint16_t mods) {
    xcb_ungrab_key(connection_.raw(), key, connection_.root(), mods);
}

Expected<HotKeyRef, OSStatus> X11HotKeys::registerHotKey(std::uint32_t keyCode,
                                                         std::uint32_t modifiers,
                                                         EventHotKeyID id) {
    auto sym = keysymForKeyCode(keyCode);
    if (!sym) return unexpected(kEventHotKeyInvalidErr);
    auto key = xKeyCodeFor(*sym);
    if (!key) return unexpected(kEventHotKeyInvalidErr);
    const std::uint16_t mods = modifierMaskFor(modifiers);
    for (const Grab& g : grabs_)
        if (g.xKey == *key && g.xMods == mods) return unexpected(kEventHotKeyExistsErr);
    // Every lock state, or none: a shortcut that works only with Num Lock off
    // would look broken.
    std::vector<std::uint16_t> done;
    for (std::uint16_t lock : lockVariants()) {
        if (!grab(*key, mods | lock)) {
            for (std::uint16_t undo : done) ungrab(*key, mods | undo);
            connection_.flush();
            return unexpected(kEventHotKeyExistsErr);
        }
        done.push_back(lock);
    }
    Grab g;
    g.ref = HotKeyRef{nextRef_++};
    g.keyCode = keyCode;
    g.modifiers = modifiers;
    g.id = id;
    g.xKey = *key;
    g.xMods = mods;
    grabs_.push_back(g);
    return g.ref;
}

OSStatus X11HotKeys::unregisterHotKey(HotKeyRef ref) {
    auto it =
        std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.ref == ref; });
    if (it == grabs_.end()) return kEventHotKeyInvalidErr;
    for (std::uint16_t lock : lockVariants()) ungrab(it->xKey, it->xMods | lock);
    connection_.flush();
    grabs_.erase(it);
    return kNoErr;
}

std::optional<EventHotKeyID> X11HotKeys::match(const xcb_key_press_event_t& press) const {
    const std::uint16_t relevant =
        XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;
    for (const Grab& g : grabs_)
        if (g.xKey == press.detail && (press.state & relevant) == g.xMods) return g.id;
    return std::nullopt;
}

void X11HotKeys::keyboardMappingChanged() {
    // The server also says so when input moves to another keyboard with the same
    // map (XTest's, say): then the grabs stand, and taking them off even for a moment
    // would lose a press.
    const std::vector<std::uint32_t> oldSymbols = keysyms_;
    const std::vector<std::uint16_t> oldLocks = lockVariants();
    loadKeymap();
    if (keysyms_ == oldSymbols && lockVariants() == oldLocks) return;
    std::vector<Grab> old;
    old.swap(grabs_);
    for (const Grab& g : old)
        for (std::uint16_t lock : oldLocks) ungrab(g.xKey, g.xMods | lock);
    for (const Grab& g : old) {
        auto sym = keysymForKeyCode(g.keyCode);
        auto key = sym ? xKeyCodeFor(*sym) : std::nullopt;
        if (!key) continue;
        bool all = true;
        for (std::uint16_t lock : lockVariants()) all = grab(*key, g.xMods | lock) && all;
        Grab again = g;
        again.xKey = *key;
        if (all) grabs_.push_back(again);
    }
    connection_.flush();
}

}  // namespace platform::x11
