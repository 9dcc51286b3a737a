#pragma once
// A picture of the simulated desktop as PNG (Cairo): every screen with its desktop
// picture (desktop_picture_file.h), its menu-bar strip (and Dock strip, where the
// visible frame leaves one), and every shown window of a regular layer as a title bar
// over a body coloured by its application, painted back to front, its application's
// name and title written on it. `scale` is pixels per point.
// Main thread (it reads the desktop under its own lock).

#include <filesystem>
#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/sim/sim_desktop.h"

namespace platform::sim {

Status<std::string> writeDesktopPNG(const SimDesktop& desktop, const std::filesystem::path& file,
                                    double scale = 0.35);

// What such a picture shows, taken now to be drawn later: the screens, and the shown
// windows back to front with the names they show.
struct DesktopScene {
    struct Window {
        WindowID id = 0;
        SimWindow window;
        std::string name;
    };
    std::vector<SimScreen> screens;
    std::vector<Window> windows;
};
// For a desktop with no window that this program draws itself: such windows are drawn by
// its painter as the picture is made, and are left out of a scene.
DesktopScene captureDesktopScene(const SimDesktop& desktop);
Status<std::string> writeDesktopPNG(const DesktopScene& scene, const std::filesystem::path& file,
                                    double scale = 0.35);

// Gives back the font caches the pictures filled; the next picture fills them again.
void releaseDesktopPictureCaches();

}  // namespace platform::sim
