#pragma once
// The screens attached to the machine, as the application layer sees them.
//
// Coordinates are the global screen coordinates with the origin at the bottom left of the
// primary screen and y growing upwards (points). The first screen of the list is the
// primary screen (the one with the menu bar). Values are snapshots: a later change of the
// screens is seen only by asking again; the screen-parameters notification says when.
//
// Main thread only, like the platform's screen object. Answered by the installed
// desktop (platform/desktop.h).

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/info_value.h"

namespace platform {

struct Screen {
    Rect frame;
    // The frame less the menu bar and the Dock.
    Rect visibleFrame;
    // Holds "NSScreenNumber" (the display id, a number) among other entries.
    InfoDictionary deviceDescription;
    std::string localizedName;
    // The most frames per second the screen shows.
    int maximumFramesPerSecond = 60;
    // Device pixels per point.
    double backingScaleFactor = 2;

    friend bool operator==(const Screen&, const Screen&) = default;
};

// Every screen, the primary first.
std::vector<Screen> screens();
// The screen that holds the key window (in this stand-in: the one the desktop marks as
// main); none when there are no screens.
std::optional<Screen> mainScreen();

// Changes whenever screens() may answer differently (a screen added, removed or changed,
// another desktop): a caller that keeps what it built from the screens rebuilds it only
// when the stamp differs. Cheap: no screen is copied.
struct ScreensStamp {
    std::uint64_t desktop = 0;
    std::uint64_t version = 0;
    friend bool operator==(const ScreensStamp&, const ScreensStamp&) = default;
};
ScreensStamp screensStamp();

// Posted on NotificationCenter::defaultCenter() whenever a screen is added, removed or
// changed.
inline constexpr const char* kScreenParametersDidChangeNotification =
    "NSApplicationDidChangeScreenParametersNotification";

// The device-description key that holds the display id.
inline constexpr const char* kScreenNumberKey = "NSScreenNumber";

std::ostream& operator<<(std::ostream& os, const Screen& s);

}  // namespace platform
