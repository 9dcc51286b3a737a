#pragma once
// A picture of the simulated desktop as PNG (Cairo): every screen with its desktop
// picture (desktop_picture_file.h), its menu-bar strip (and Dock strip, where the
// visible frame leaves one), and every shown window of a regular layer as a title bar
// over a body coloured by its application, painted back to front, its application's
// name and title written on it. `scale` is pixels per point.
// Main thread (it reads the desktop under its own lock); a drawn picture is a plain value
// that any one thread may compare or write.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>
#include <string>

#include "platform/expected.h"
#include "platform/sim/sim_desktop.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform::sim {

// What a picture shows, taken now to be drawn later: the screens, and the shown windows
// back to front with the names they show.
struct DesktopScene {
    struct Window {
        WindowID id = 0;
        SimWindow window;
        std::string name;
    };
    std::vector<SimScreen> screens;
    std::vector<Window> windows;
};
DesktopScene captureDesktopScene(const SimDesktop& desktop);

// The desktop drawn in memory, until it is written.
class DesktopPicture {
  public:
    int width() const;
    int height() const;
    // The same pixels: what a reader of the two files would see is the same.
    bool samePixels(const DesktopPicture& other) const;
    // As PNG, compressed for speed rather than size (a scenario writes hundreds).
    Status<std::string> writePNG(const std::filesystem::path& file) const;

  private:
    friend Expected<DesktopPicture, std::string> drawDesktop(const SimDesktop&, double);
    friend Expected<DesktopPicture, std::string> drawDesktop(const DesktopScene&, double);
    static Expected<DesktopPicture, std::string> draw(const DesktopScene& scene,
                                                      const SimDesktop* painter, double scale);
    struct Release {
        void operator()(cairo_surface_t* s) const;
    };
    std::unique_ptr<cairo_surface_t, Release> surface_;
};

Expected<DesktopPicture, std::string> drawDesktop(const SimDesktop& desktop, double scale = 0.35);
// A scene holds no window that this program draws itself: such windows are drawn by the
// desktop's painter as the picture is made, and are left blank in a scene drawn later.
Expected<DesktopPicture, std::string> drawDesktop(const DesktopScene& scene, double scale = 0.35);

Status<std::string> writeDesktopPNG(const SimDesktop& desktop, const std::filesystem::path& file,
                                    double scale = 0.35);

// Gives back the font caches the pictures filled; the next picture fills them again.
void releaseDesktopPictureCaches();

}  // namespace platform::sim
