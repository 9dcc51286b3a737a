#pragma once
// A picture of the simulated desktop as PNG (Cairo): every screen with its desktop
// picture (desktop_picture_file.h), its menu-bar strip (and Dock strip, where the
// visible frame leaves one), and every shown window of a regular layer as a title bar
// over a body coloured by its application, painted back to front, its application's
// name and title written on it. `scale` is pixels per point.
// Main thread (it reads the desktop under its own lock).

#include <filesystem>
#include <string>

#include "platform/expected.h"
#include "platform/sim/sim_desktop.h"

namespace platform::sim {

Status<std::string> writeDesktopPNG(const SimDesktop& desktop, const std::filesystem::path& file,
                                    double scale = 0.35);

// Gives back the font caches the pictures filled; the next picture fills them again.
void releaseDesktopPictureCaches();

}  // namespace platform::sim
