#include "platform/x11/x11_screens.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/digest.h"
#include "platform/x11/x11_connection.h"

namespace platform::x11 {

PixelRect intersection(const PixelRect& a, const PixelRect& b) {
    const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const int r = std::min(a.right(), b.right()), bottom = std::min(a.bottom(), b.bottom());
    if (r <= x || bottom <= y) return {};
    return {x, y, r - x, bottom - y};
}

std::optional<EdidIdentity> parseEdid(std::string_view bytes) {
    static constexpr unsigned char kHeader[8] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    if (bytes.size() < 128 || std::memcmp(bytes.data(), kHeader, 8) != 0) return std::nullopt;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    EdidIdentity id;
    const unsigned maker = (byte(8) << 8) | byte(9);
    for (int shift : {10, 5, 0}) {
        const unsigned letter = (maker >> shift) & 0x1F;
        if (letter < 1 || letter > 26) return std::nullopt;
        id.vendor += static_cast<char>('A' + letter - 1);
    }
    id.product = static_cast<std::uint16_t>(byte(10) | (byte(11) << 8));
    id.serial = byte(12) | (byte(13) << 8) | (byte(14) << 16) | (std::uint32_t(byte(15)) << 24);
    // Four 18-byte descriptors; 0xFC holds the name, 0xFF the serial as text.
    for (size_t at = 54; at + 18 <= 126; at += 18) {
        if (byte(at) != 0 || byte(at + 1) != 0 || byte(at + 2) != 0) continue;
        std::string text(bytes.substr(at + 5, 13));
        text = text.substr(0, text.find('\n'));
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
        if (byte(at + 3) == 0xFC) id.name = text;
        if (byte(at + 3) == 0xFF) id.serialText = text;
    }
    return id;
}

namespace {

std::string uuidFromText(const std::string& text) {
    const Sha256 digest = sha256(text);
    std::uint8_t bytes[16];
    std::memcpy(bytes, digest.data(), 16);
    // A name-based UUID (version 5 layout), so it reads as one.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return uuidText(bytes);
}

}  // namespace

std::string uuidForEdid(const EdidIdentity& edid) {
    return uuidFromText("edid:" + edid.vendor + ":" + std::to_string(edid.product) + ":" +
                        std::to_string(edid.serial) + ":" + edid.serialText);
}

Strut Strut::whole(std::uint32_t left, std::uint32_t right, std::uint32_t top, std::uint32_t bottom,
                   int rootWidth, int rootHeight) {
    const auto w = static_cast<std::uint32_t>(std::max(rootWidth, 1) - 1);
    const auto h = static_cast<std::uint32_t>(std::max(rootHeight, 1) - 1);
    return Strut{left, right, top, bottom, 0, h, 0, h, 0, w, 0, w};
}

PixelRect visibleFrameOf(const PixelRect& monitor, std::optional<PixelRect> workArea,
                         const std::vector<Strut>& struts, int rootWidth, int rootHeight) {
    PixelRect r = monitor;
    auto overlaps = [](int from, int to, std::uint32_t start, std::uint32_t end) {
        return static_cast<long>(start) < to && static_cast<long>(end) >= from;
    };
    for (const Strut& s : struts) {
        int left = r.x, top = r.y, right = r.right(), bottom = r.bottom();
        // Each band counts only for the monitor it ends inside.
        if (s.left > 0 && overlaps(monitor.y, monitor.bottom(), s.leftStartY, s.leftEndY) &&
            int(s.left) > monitor.x && int(s.left) <= monitor.right())
            left = std::max(left, int(s.left));
        const int rightEdge = rootWidth - int(s.right);
        if (s.right > 0 && overlaps(monitor.y, monitor.bottom(), s.rightStartY, s.rightEndY) &&
            rightEdge >= monitor.x && rightEdge < monitor.right())
            right = std::min(right, rightEdge);
        if (s.top > 0 && overlaps(monitor.x, monitor.right(), s.topStartX, s.topEndX) &&
            int(s.top) > monitor.y && int(s.top) <= monitor.bottom())
            top = std::max(top, int(s.top));
        const int bottomEdge = rootHeight - int(s.bottom);
        if (s.bottom > 0 && overlaps(monitor.x, monitor.right(), s.bottomStartX, s.bottomEndX) &&
            bottomEdge >= monitor.y && bottomEdge < monitor.bottom())
            bottom = std::min(bottom, bottomEdge);
        r = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
    }
    // The work area is one rectangle over every monitor together, so it only
    // tells one monitor's room when it lies inside that monitor.
    if (workArea && !workArea->empty()) {
        const PixelRect inside = intersection(*workArea, monitor);
        if (inside == *workArea) r = intersection(r, inside);
    }
    return r.empty() ? monitor : r;
}

namespace {

double refreshOf(xcb_connection_t* c, xcb_randr_get_screen_resources_current_reply_t* resources,
                 xcb_randr_crtc_t crtc) {
    if (!resources || crtc == XCB_NONE) return 60;
    Reply<xcb_randr_get_crtc_info_reply_t> info(xcb_randr_get_crtc_info_reply(
        c, xcb_randr_get_crtc_info(c, crtc, resources->config_timestamp), nullptr));
    if (!info || info->mode == XCB_NONE) return 60;
    xcb_randr_mode_info_iterator_t it =
        xcb_randr_get_screen_resources_current_modes_iterator(resources);
    for (; it.rem; xcb_randr_mode_info_next(&it)) {
        const xcb_randr_mode_info_t& m = *it.data;
        if (m.id != info->mode) continue;
        double vtotal = m.vtotal;
        if (m.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) vtotal *= 2;
        if (m.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) vtotal /= 2;
        if (m.dot_clock == 0 || m.htotal == 0 || vtotal <= 0) return 60;
        return m.dot_clock / (m.htotal * vtotal);
    }
    return 60;
}

// The rate of the lit CRTC under the middle of `frame`, for a monitor made over
// part of a screen without an output of its own.
double refreshUnder(xcb_connection_t* c, xcb_randr_get_screen_resources_current_reply_t* resources,
                    const PixelRect& frame) {
    if (!resources) return 60;
    const int cx = frame.x + frame.width / 2, cy = frame.y + frame.height / 2;
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources);
    const int n = xcb_randr_get_screen_resources_current_crtcs_length(resources);
    for (int i = 0; i < n; ++i) {
        Reply<xcb_randr_get_crtc_info_reply_t> info(xcb_randr_get_crtc_info_reply(
            c, xcb_randr_get_crtc_info(c, crtcs[i], resources->config_timestamp), nullptr));
        if (!info || info->mode == XCB_NONE) continue;
        if (cx >= info->x && cx < info->x + info->width && cy >= info->y &&
            cy < info->y + info->height)
            return refreshOf(c, resources, crtcs[i]);
    }
    return 60;
}

std::optional<std::string> outputEdid(const Connection& conn, xcb_randr_output_t output) {
    if (conn.atoms().EDID == XCB_ATOM_NONE) return std::nullopt;
    xcb_connection_t* c = conn.raw();
    Reply<xcb_randr_get_output_property_reply_t> reply(xcb_randr_get_output_property_reply(
        c, xcb_randr_get_output_property(c, output, conn.atoms().EDID, XCB_ATOM_ANY, 0, 256, 0, 0),
        nullptr));
    if (!reply || reply->format != 8) return std::nullopt;
    const int n = xcb_randr_get_output_property_data_length(reply.get());
    if (n <= 0) return std::nullopt;
    return std::string(
        reinterpret_cast<const char*>(xcb_randr_get_output_property_data(reply.get())),
        static_cast<size_t>(n));
}

}  // namespace

std::vector<Strut> readStruts(const Connection& conn) {
    std::vector<Strut> out;
    const auto& a = conn.atoms();
    const int w = conn.screen().width_in_pixels, h = conn.screen().height_in_pixels;
    for (std::uint32_t client : conn.cardinals(conn.root(), a._NET_CLIENT_LIST)) {
        auto partial = conn.cardinals(client, a._NET_WM_STRUT_PARTIAL);
        if (partial.size() >= 12) {
            out.push_back({partial[0], partial[1], partial[2], partial[3], partial[4], partial[5],
                           partial[6], partial[7], partial[8], partial[9], partial[10],
                           partial[11]});
            continue;
        }
        auto plain = conn.cardinals(client, a._NET_WM_STRUT);
        if (plain.size() >= 4)
            out.push_back(Strut::whole(plain[0], plain[1], plain[2], plain[3], w, h));
    }
    return out;
}

std::vector<X11Monitor> readMonitors(const Connection& conn) {
    xcb_connection_t* c = conn.raw();
    const xcb_window_t root = conn.root();
    const int rootWidth = conn.screen().width_in_pixels;
    const int rootHeight = conn.screen().height_in_pixels;

    std::optional<PixelRect> workArea;
    auto area = conn.cardinals(root, conn.atoms()._NET_WORKAREA);
    const std::uint32_t desktop =
        conn.cardinal(root, conn.atoms()._NET_CURRENT_DESKTOP).value_or(0);
    if (area.size() >= 4 * (desktop + 1)) {
        const size_t at = 4 * desktop;
        workArea =
            PixelRect{int(area[at]), int(area[at + 1]), int(area[at + 2]), int(area[at + 3])};
    }
    const std::vector<Strut> struts = readStruts(conn);

    std::vector<X11Monitor> out;
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    const bool hasMonitors = version && (version->major_version > 1 || version->minor_version >= 5);
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources;
    if (version)
        resources.reset(xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));

    if (hasMonitors) {
        Reply<xcb_randr_get_monitors_reply_t> monitors(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
        if (monitors) {
            xcb_randr_monitor_info_iterator_t it =
                xcb_randr_get_monitors_monitors_iterator(monitors.get());
            for (; it.rem; xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t& info = *it.data;
                X11Monitor m;
                m.connector = conn.atomName(info.name);
                m.name = m.connector;
                m.frame = {info.x, info.y, info.width, info.height};
                m.primary = info.primary != 0;
                m.displayID = info.name;
                std::optional<EdidIdentity> edid;
                const int outputs = xcb_randr_monitor_info_outputs_length(&info);
                const xcb_randr_output_t* output = xcb_randr_monitor_info_outputs(&info);
                if (outputs > 0) {
                    m.displayID = output[0];
                    if (auto bytes = outputEdid(conn, output[0])) edid = parseEdid(*bytes);
                    Reply<xcb_randr_get_output_info_reply_t> oi(xcb_randr_get_output_info_reply(
                        c, xcb_randr_get_output_info(c, output[0], XCB_CURRENT_TIME), nullptr));
                    if (oi) m.refreshRate = refreshOf(c, resources.get(), oi->crtc);
                } else {
                    m.refreshRate = refreshUnder(c, resources.get(), m.frame);
                }
                if (edid && !edid->name.empty()) m.name = edid->name;
                // Without an EDID (virtual outputs) the monitor's own name is all
                // that stays the same from run to run.
                m.uuid = edid ? uuidForEdid(*edid) : uuidFromText("monitor:" + m.connector);
                out.push_back(std::move(m));
            }
        }
    }
    if (out.empty()) {
        X11Monitor whole;
        whole.name = whole.connector = "screen";
        whole.frame = {0, 0, rootWidth, rootHeight};
        whole.primary = true;
        whole.uuid = uuidFromText("monitor:screen");
        out.push_back(whole);
    }
    // The primary first; with none marked, the one at the origin.
    std::stable_sort(out.begin(), out.end(), [](const X11Monitor& a, const X11Monitor& b) {
        return a.primary > b.primary;
    });
    if (!out.front().primary) {
        auto origin = std::find_if(out.begin(), out.end(), [](const X11Monitor& m) {
            return m.frame.x == 0 && m.frame.y == 0;
        });
        if (origin != out.end()) std::rotate(out.begin(), origin, origin + 1);
    }
    for (X11Monitor& m : out)
        m.visibleFrame = visibleFrameOf(m.frame, workArea, struts, rootWidth, rootHeight);
    return out;
}

Rect screenRectFromPixels(const PixelRect& r, const PixelRect& primary, double scale) {
    return Rect((r.x - primary.x) / scale, (primary.bottom() - r.bottom()) / scale, r.width / scale,
                r.height / scale);
}

Rect windowRectFromPixels(const PixelRect& r, const PixelRect& primary, double scale) {
    return Rect((r.x - primary.x) / scale, (r.y - primary.y) / scale, r.width / scale,
                r.height / scale);
}

PixelRect pixelsFromWindowRect(const Rect& r, const PixelRect& primary, double scale) {
    const Rect s = r.standardized();
    auto px = [&](double v) { return static_cast<int>(std::lround(v * scale)); };
    const int x = px(s.minX()) + primary.x, y = px(s.minY()) + primary.y;
    return {x, y, px(s.maxX()) + primary.x - x, px(s.maxY()) + primary.y - y};
}

}  // namespace platform::x11
