#pragma once
// Readers of the window server's list of windows, and the two questions the engine and the
// drag snapper ask of it. Main thread; no state between calls. Every reader degrades to an
// empty answer.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/info_value.h"

namespace kesta {

// One window of the window-server list.
struct WindowServerWindow {
    std::uint32_t windowID = 0;
    std::int32_t pid = 0;
    std::int64_t level = 0;
    platform::Rect bounds;  // top-left global coordinates, as the window server gives them
    bool onScreen = false;
    std::optional<std::string> ownerName;
    double alpha = 1.0;

    // None without an integer window number and process id; any other missing or
    // mistyped entry takes its default (level 0, zero bounds, off screen, no owner, alpha 1).
    static std::optional<WindowServerWindow> parse(const platform::InfoDictionary& description);

    friend bool operator==(const WindowServerWindow&, const WindowServerWindow&) = default;
};

// Every window but desktop elements, front-most first.
std::vector<WindowServerWindow> allWindowServerWindows();
// The same, on screen only.
std::vector<WindowServerWindow> onScreenWindowServerWindows();
// Those windows by number (a later duplicate wins); an empty list asks nothing.
std::map<std::uint32_t, WindowServerWindow> windowServerWindows(std::span<const std::uint32_t> windowIDs);
// The front-most on-screen window of level 0, not this program's, whose bounds hold the
// point (top-left coordinates; minimum edges inside, maximum edges outside).
std::optional<WindowServerWindow> topWindowAt(platform::Point point);
// Whether the process is another application: false for pid 0 or less, this process and a
// second copy of this program; true for a process without a running application.
bool isOtherAppProcess(pid_t pid);

std::ostream& operator<<(std::ostream& os, const WindowServerWindow& w);

}  // namespace kesta
