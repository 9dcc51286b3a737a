#pragma once
// The Stage Manager strip of each screen, found from the windows the system's Stage
// Manager process shows, gated by the window manager's preferences. Main thread; no state.

#include <map>
#include <span>

#include "geometry/snap_screen.h"
#include "desktop/window_server_window.h"
#include "platform/geometry.h"

namespace kesta {

// The strips of the screens (frames in the engine's order, bottom-left coordinates) that
// show one, by screen index. Empty while Stage Manager is off or its strip hides itself.
std::map<int, StageStrip> buildScreenAreas(std::span<const platform::Rect> screenFrames, double primaryHeight);

// The side the strip takes: opposite the system Dock when that sits at the left or right;
// otherwise the leading side of the locale's writing direction.
StageStrip::Side stageStripSide();

// The rule that turns the Stage Manager process's windows into strips: a screen with more
// than one of them gets a strip of the default size on `side`.
std::map<int, StageStrip> stageStrips(std::span<const WindowServerWindow> windows,
                                      std::span<const platform::Rect> screenFrames, double primaryHeight,
                                      StageStrip::Side side);

}  // namespace kesta
