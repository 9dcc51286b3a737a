#pragma once
// The monitors of an X display as screens: RandR 1.5 monitors in X's pixel
// coordinates (origin top left, y down), their EDID identity, refresh rate and
// visible frame (the work area less the struts of docks and panels on that
// monitor). The conversion to the platform's global coordinates is here too, so
// it happens in one place. Main thread, like the connection.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace platform::x11 {

class Connection;

// A rectangle in X pixels: origin top left of the root window, y down.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};
PixelRect intersection(const PixelRect& a, const PixelRect& b);

// What an EDID block names: the maker's three letters, the product and serial
// numbers and the monitor's own name when it gives one.
struct EdidIdentity {
    std::string vendor;
    std::uint16_t product = 0;
    std::uint32_t serial = 0;
    std::string serialText;
    std::string name;
    bool operator==(const EdidIdentity&) const = default;
};
std::optional<EdidIdentity> parseEdid(std::string_view bytes);
// A UUID that stays the same for the same monitor across runs and ports.
std::string uuidForEdid(const EdidIdentity& edid);

struct X11Monitor {
    std::string name;       // the EDID's monitor name, else the RandR monitor or output name
    std::string connector;  // the RandR monitor's own name ("DP-1", or a name given to it)
    std::string uuid;
    PixelRect frame;
    PixelRect visibleFrame;
    bool primary = false;
    double refreshRate = 60;
    std::uint32_t displayID = 0;  // stable within a run: the RandR output, else the name atom
    bool operator==(const X11Monitor&) const = default;
};

// One strut a dock or panel reserves, as _NET_WM_STRUT_PARTIAL gives it
// (left, right, top, bottom, then start and end of each along its edge).
struct Strut {
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
    std::uint32_t leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    std::uint32_t topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
    // A plain _NET_WM_STRUT covers its whole edge.
    static Strut whole(std::uint32_t left, std::uint32_t right, std::uint32_t top,
                       std::uint32_t bottom, int rootWidth, int rootHeight);
    bool operator==(const Strut&) const = default;
};

// The visible frame of `monitor`: inside the work area where the work area
// touches it, less every strut whose reserved band ends inside this monitor (a
// panel on the edge between two monitors takes room from one of them only).
PixelRect visibleFrameOf(const PixelRect& monitor, std::optional<PixelRect> workArea,
                         const std::vector<Strut>& struts, int rootWidth, int rootHeight);

// Every monitor, the primary first, with its visible frame. Empty when RandR
// is missing and the root cannot be read.
std::vector<X11Monitor> readMonitors(const Connection& connection);
// The struts of every managed client.
std::vector<Strut> readStruts(const Connection& connection);

// X pixels to the platform's global coordinates, given the primary monitor and
// the scale (device pixels per point): screens have their origin bottom left
// and y up; window frames top left and y down.
Rect screenRectFromPixels(const PixelRect& r, const PixelRect& primary, double scale);
Rect windowRectFromPixels(const PixelRect& r, const PixelRect& primary, double scale);
PixelRect pixelsFromWindowRect(const Rect& r, const PixelRect& primary, double scale);

}  // namespace platform::x11
