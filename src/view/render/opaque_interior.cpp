#include "view/render/opaque_interior.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/render/path_memo.h"

namespace view {

namespace {

// The path flattened into one polygon, or nothing when it has more than one piece.
std::vector<Point> flattened(const Path& path) {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoContext cr(cairo_create(surface.get()));
    cairo_set_tolerance(cr.get(), 0.2);
    path.addTo(cr.get());
    CairoPath flat(cairo_copy_path_flat(cr.get()));
    std::vector<Point> points;
    if (!flat || flat.get()->status != CAIRO_STATUS_SUCCESS) return {};
    bool closed = false;
    for (int i = 0; i < flat.get()->num_data; i += flat.get()->data[i].header.length) {
        const cairo_path_data_t* d = &flat.get()->data[i];
        switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                // Cairo starts a new piece after a close at the same point: only that may follow.
                if (closed) break;
                if (!points.empty()) return {};
                points.push_back({d[1].point.x, d[1].point.y});
                break;
            case CAIRO_PATH_LINE_TO:
                if (closed) return {};
                points.push_back({d[1].point.x, d[1].point.y});
                break;
            case CAIRO_PATH_CLOSE_PATH: closed = true; break;
            case CAIRO_PATH_CURVE_TO: return {};
        }
    }
    return points;
}

}  // namespace

bool OpaqueTiles::any() const {
    return std::find(opaque.begin(), opaque.end(), true) != opaque.end();
}

OpaqueTiles opaqueTiles(cairo_surface_t* image) {
    OpaqueTiles out;
    if (!image || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) return out;
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    if (!data || w <= 0 || h <= 0) return out;
    constexpr int n = OpaqueTiles::size;
    out.columns = (w + n - 1) / n, out.rows = (h + n - 1) / n;
    out.opaque.reserve(static_cast<size_t>(out.columns) * out.rows);
    // Per tile, the pixels ANDed together: opaque when the alpha byte stays 0xff.
    std::vector<std::uint32_t> all(static_cast<size_t>(out.columns));
    for (int row = 0; row < out.rows; ++row) {
        std::fill(all.begin(), all.end(), ~0u);
        for (int y = row * n; y < std::min(h, (row + 1) * n); ++y) {
            const auto* px = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int col = 0; col < out.columns; ++col) {
                std::uint32_t a = ~0u;
                for (int x = col * n; x < std::min(w, (col + 1) * n); ++x) a &= px[x];
                all[static_cast<size_t>(col)] &= a;
            }
        }
        for (std::uint32_t a : all) out.opaque.push_back((a >> 24) == 0xff);
    }
    return out;
}

namespace {

// A closed outline flattened to a polygon, when it is convex: every turn the same
// way (straight runs allowed).
struct ConvexOutline {
    std::vector<Point> poly;
    int sign = 0;

    // On the inner side of every edge.
    bool inside(Point p) const {
        const size_t n = poly.size();
        for (size_t i = 0; i < n; ++i) {
            const Point a = poly[i], b = poly[(i + 1) % n];
            if (sign * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) < -1e-9) return false;
        }
        return true;
    }
    bool holds(Rect r) const {
        return r.width() > 0 && r.height() > 0 && inside({r.minX(), r.minY()}) &&
               inside({r.maxX(), r.minY()}) && inside({r.minX(), r.maxY()}) && inside({r.maxX(), r.maxY()});
    }
};

std::optional<ConvexOutline> convexOutline(const Path& path) {
    ConvexOutline out{flattened(path)};
    std::vector<Point>& poly = out.poly;
    if (poly.size() > 1 && std::hypot(poly.back().x - poly.front().x, poly.back().y - poly.front().y) < 1e-9)
        poly.pop_back();
    if (poly.size() < 3) return std::nullopt;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Point a = poly[i], b = poly[(i + 1) % n], c = poly[(i + 2) % n];
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (std::fabs(cross) < 1e-9) continue;
        const int s = cross > 0 ? 1 : -1;
        if (out.sign && s != out.sign) return std::nullopt;
        out.sign = s;
    }
    if (!out.sign) return std::nullopt;
    return out;
}

Rect squareInside(const ConvexOutline& outline, Rect box) {
    auto fits = [&](double d) { return outline.holds(box.insetBy(d, d)); };
    double lo = 0, hi = std::min(box.width(), box.height()) / 2;
    if (fits(lo)) return box.insetBy(0.25, 0.25);
    if (!fits(hi * 0.999)) return Rect::null();
    hi *= 0.999;
    for (int i = 0; i < 10; ++i) {
        const double mid = (lo + hi) / 2;
        (fits(mid) ? hi : lo) = mid;
    }
    // Kept a quarter point clear of the outline, more than drawing flattens its curves by.
    const Rect r = box.insetBy(hi + 0.25, hi + 0.25);
    return r.width() > 0 && r.height() > 0 ? r : Rect::null();
}

}  // namespace

Rect convexInterior(const Path& path) {
    thread_local PathMemo<Rect> memo;
    return memo.get(path, [&] {
        const auto outline = convexOutline(path);
        return outline ? squareInside(*outline, path.boundingBox()) : Rect::null();
    });
}

namespace {

std::vector<Rect> workOutConvexInteriors(const Path& path) {
    const auto outline = convexOutline(path);
    if (!outline) return {};
    const Rect box = path.boundingBox();
    const Rect square = squareInside(*outline, box);
    if (square.isNull()) return {};
    // The least inset across (`wide`: up and down) that keeps the corners inside.
    auto band = [&](bool wide) {
        auto fits = [&](double d) { return outline->holds(wide ? box.insetBy(0.25, d) : box.insetBy(d, 0.25)); };
        double lo = 0, hi = (wide ? box.height() : box.width()) / 2 * 0.999;
        if (!fits(hi)) return Rect::null();
        for (int i = 0; i < 12; ++i) {
            const double mid = (lo + hi) / 2;
            (fits(mid) ? hi : lo) = mid;
        }
        const Rect r = wide ? box.insetBy(0.5, hi + 0.25) : box.insetBy(hi + 0.25, 0.5);
        return r.width() > 0 && r.height() > 0 ? r : Rect::null();
    };
    std::vector<Rect> out{square};
    for (bool wide : {true, false})
        if (const Rect r = band(wide); !r.isNull()) out.push_back(r);
    return out;
}

}  // namespace

std::vector<Rect> convexInteriors(const Path& path) {
    thread_local PathMemo<std::vector<Rect>> memo;
    return memo.get(path, [&] { return workOutConvexInteriors(path); });
}

}  // namespace view
