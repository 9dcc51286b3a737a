#pragma once
// A backdrop of the main screen's desktop picture, filling the space it is offered
// (anchored at the top, centred across, not clipped), for the miniatures of the
// user's screen. Without a readable picture it is plain dark blue.
//
// The picture is read once per process, as a copy at most 1600 pixels on its long
// side; a picture inside the user's Pictures, Desktop, Documents, Downloads or
// cloud-documents folder is never opened. Main thread.

#include <filesystem>
#include <optional>

#include "view/view.h"

namespace ui {

view::View DesktopPicture(bool prefersDawn);
// The same for a space of a known size, drawn at `scale` pixels per point: the
// picture is scaled once to the pixels it fills there and kept (the last size
// asked for), so drawing it again costs a copy.
view::View DesktopPicture(view::Size space, double scale = 2);
// That picture frosted: blurred by `blurRadius` points (edges kept opaque) and its
// saturation raised, made once per size and kept like the sharp one. A plain-colour
// desktop frosts to itself.
view::View FrostedDesktopPicture(view::Size space, double blurRadius, double saturation,
                                 double scale = 2);

// The shared picture (none: the plain colour is drawn).
std::optional<view::BitmapRef> desktopImage();
// What one read of the picture gives, from a picture URL and a home folder.
std::optional<view::BitmapRef> readDesktopImage(const std::optional<std::string>& url,
                                                const std::optional<std::filesystem::path>& home);

}  // namespace ui
