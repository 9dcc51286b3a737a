#pragma once
// The miniatures' backdrops on the House kit's desktop picture: the main screen's
// picture filling the space it is offered (anchored at the top, centred across, not
// clipped), else the dawn illustration, else plain dark blue. The picture is the
// kit's one read for the process (guarded folders never opened, at most 1600
// pixels); these add copies scaled, and frosted, for a known space. Main thread.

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
