#pragma once
// The window server: the list of every window of every application, displays and their
// identifiers, window levels and the session.
//
// Window descriptions are dictionaries with the window server's keys (kWindowNumberKey
// and the others below); a reader must check each key's presence and kind. Bounds are in
// the window server's global coordinates: origin at the top left of the primary screen,
// y growing downwards. Lists are front-most first.
//
// Any thread may call these functions. Answered by the installed desktop
// (platform/desktop.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/info_value.h"

namespace platform {

using WindowID = std::uint32_t;
using DisplayID = std::uint32_t;

// Options of windowListCopyWindowInfo, combined as a bit mask.
namespace WindowListOption {
inline constexpr std::uint32_t all = 0;
inline constexpr std::uint32_t onScreenOnly = 1;
inline constexpr std::uint32_t onScreenAboveWindow = 2;
inline constexpr std::uint32_t onScreenBelowWindow = 4;
inline constexpr std::uint32_t includingWindow = 8;
inline constexpr std::uint32_t excludeDesktopElements = 16;
}  // namespace WindowListOption

inline constexpr WindowID kNullWindowID = 0;

// Keys of a window description.
inline constexpr const char* kWindowNumberKey = "kCGWindowNumber";        // integer
inline constexpr const char* kWindowOwnerPIDKey = "kCGWindowOwnerPID";    // integer
inline constexpr const char* kWindowLayerKey = "kCGWindowLayer";          // integer
inline constexpr const char* kWindowBoundsKey = "kCGWindowBounds";        // rectangle dictionary
inline constexpr const char* kWindowIsOnscreenKey = "kCGWindowIsOnscreen";  // Boolean, only when on screen
inline constexpr const char* kWindowOwnerNameKey = "kCGWindowOwnerName";  // text
inline constexpr const char* kWindowAlphaKey = "kCGWindowAlpha";          // real
inline constexpr const char* kWindowNameKey = "kCGWindowName";            // text (withheld without screen recording)

// The rectangle dictionary form: {"X", "Y", "Width", "Height"}.
InfoDictionary rectDictionary(const Rect& r);
// None unless all four entries are numbers.
std::optional<Rect> rectFromDictionary(const InfoDictionary& d);

// The windows of the list (options above), relative to `relativeTo` for the
// above/below/including options. None when the window server gives no list.
std::optional<std::vector<InfoDictionary>> windowListCopyWindowInfo(std::uint32_t options,
                                                                    WindowID relativeTo = kNullWindowID);
// Descriptions of the given windows, in the given order; unknown numbers are left out.
std::optional<std::vector<InfoDictionary>> windowListCreateDescriptionFromArray(
    std::span<const WindowID> windows);
// One window's level (kWindowLayerKey, 0 when its description has none or not an integer),
// without describing it whole; none when the window is not described, or its description
// has no integer number or process.
std::optional<std::int64_t> windowLevel(WindowID window);

// Well-known window levels.
enum class WindowLevelKey {
    base, minimum, desktop, backstopMenu, normal, floating, tornOffMenu, dock, mainMenu,
    status, modalPanel, popUpMenu, dragging, screenSaver, maximum, overlay, help, utility,
    desktopIcon, cursor, assistiveTechHigh,
};
std::int32_t windowLevelForKey(WindowLevelKey key);

// Displays. The main display is the one with the menu bar (the primary screen).
DisplayID mainDisplayID();
std::vector<DisplayID> activeDisplayList();
bool displayIsBuiltin(DisplayID display);
// The display's UUID as text in the platform's form (8-4-4-4-12 upper-case hex digits);
// none when the platform makes none for it.
std::optional<std::string> displayUUIDString(DisplayID display);

// The login session: "CGSSessionScreenIsLocked" (Boolean, present only while the screen is
// locked), "kCGSSessionOnConsoleKey" (Boolean), "kCGSSessionUserNameKey" (text).
inline constexpr const char* kSessionScreenIsLockedKey = "CGSSessionScreenIsLocked";
inline constexpr const char* kSessionOnConsoleKey = "kCGSSessionOnConsoleKey";
inline constexpr const char* kSessionUserNameKey = "kCGSSessionUserNameKey";
std::optional<InfoDictionary> sessionCopyCurrentDictionary();

}  // namespace platform
