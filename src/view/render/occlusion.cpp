#include "view/render/occlusion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "view/render/damage.h"
#include "view/render/path_memo.h"

namespace view {

namespace {

std::atomic<bool> gCulling{true};

// Op areas below this many device pixels are not worth a clip of their own, nor
// are hidden parts smaller than it.
constexpr double kWorthPixels = 1024;
// More boxes than this and a clip costs more than the pixels it spares.
constexpr size_t kMostBoxes = 12;

double areaOf(Rect r) {
    return r.isNull() ? 0 : r.width() * r.height();
}

// The box in points of device pixels [x0, x1) × [y0, y1); null when empty.
Rect boxOfPixels(const PixelGrid& grid, double x0, double y0, double x1, double y1) {
    if (x1 <= x0 || y1 <= y0) return Rect::null();
    const double s = grid.scale;
    return {(x0 - grid.originX) / s, (y0 - grid.originY) / s, (x1 - x0) / s, (y1 - y0) / s};
}

}  // namespace

Rect wholePixelsInside(const PixelGrid& grid, Rect r) {
    if (r.isNull()) return r;
    const double s = grid.scale;
    const double x0 = std::ceil(r.minX() * s + grid.originX - 1e-6), y0 = std::ceil(r.minY() * s + grid.originY - 1e-6);
    const double x1 = std::floor(r.maxX() * s + grid.originX + 1e-6), y1 = std::floor(r.maxY() * s + grid.originY + 1e-6);
    return boxOfPixels(grid, x0, y0, x1, y1);
}

namespace {

// Boxes snapped to the grid's whole pixels: shrunk inward or grown outward.
struct Snap {
    PixelGrid grid;
    Rect inner(Rect r) const { return wholePixelsInside(grid, r); }
    Rect outer(Rect r) const {
        if (r.isNull()) return r;
        const double s = grid.scale;
        const double x0 = std::floor(r.minX() * s + grid.originX + 1e-6),
                     y0 = std::floor(r.minY() * s + grid.originY + 1e-6);
        const double x1 = std::ceil(r.maxX() * s + grid.originX - 1e-6), y1 = std::ceil(r.maxY() * s + grid.originY - 1e-6);
        return box(x0, y0, x1, y1);
    }
    Rect box(double x0, double y0, double x1, double y1) const { return boxOfPixels(grid, x0, y0, x1, y1); }
    double pixels(Rect r) const { return areaOf(r) * grid.scale * grid.scale; }
};

// Whether `r` is big enough to count and meets `within` (null: everywhere).
bool worthLooking(Rect r, Rect within, const Snap& snap) {
    return !r.isNull() && snap.pixels(r) >= kWorthPixels / 4 && (within.isNull() || r.intersects(within));
}

// Where an op paints every pixel opaquely (points, whole pixels), before clips;
// null when nowhere, or nowhere that meets `within`.
Rect opaqueBox(const DisplayOp& o, Appearance appearance, const Snap& snap, Rect within) {
    if (const auto* f = std::get_if<op::Fill>(&o)) {
        const auto* c = std::get_if<ColorValue>(&f->paint);
        if (!c || c->resolve(appearance).alpha < 1) return Rect::null();
        if (f->mode != CAIRO_OPERATOR_OVER && f->mode != CAIRO_OPERATOR_SOURCE) return Rect::null();
        if (!worthLooking(f->path.boundingBox(), within, snap)) return Rect::null();
        return snap.inner(interiorBox(f->path));
    }
    if (const auto* im = std::get_if<op::Image>(&o)) {
        if (!im->bitmap || !im->bitmap->surface() || im->rect.width() <= 0 || im->rect.height() <= 0)
            return Rect::null();
        if (im->tint && im->tint->resolve(appearance).alpha < 1) return Rect::null();
        if (!worthLooking(im->rect, within, snap)) return Rect::null();
        if (!isOpaqueBitmap(im->bitmap)) return Rect::null();
        // Two pixels in from its edge: past the reach of resampling and of a
        // placement drawn from a neighbouring one.
        const double in = 2 / snap.grid.scale;
        return snap.inner(im->rect.insetBy(in, in));
    }
    return Rect::null();
}

bool isDrawingOp(const DisplayOp& o) {
    return std::holds_alternative<op::Fill>(o) || std::holds_alternative<op::Stroke>(o) ||
           std::holds_alternative<op::Material>(o) || std::holds_alternative<op::Text>(o) ||
           std::holds_alternative<op::Image>(o);
}

// Per BeginGroup (by index): whether all its own content is drawn over (as
// composesOver answers, for every group in one walk).
std::vector<bool> groupsComposingOver(const std::vector<DisplayOp>& ops) {
    std::vector<bool> over(ops.size(), true);
    std::vector<size_t> open;
    for (size_t i = 0; i < ops.size(); ++i) {
        const DisplayOp& o = ops[i];
        if (std::holds_alternative<op::BeginGroup>(o)) {
            open.push_back(i);
        } else if (std::holds_alternative<op::EndGroup>(o)) {
            if (!open.empty()) open.pop_back();
        } else if (!open.empty()) {
            const auto* f = std::get_if<op::Fill>(&o);
            const auto* s = std::get_if<op::Stroke>(&o);
            if ((f && f->mode != CAIRO_OPERATOR_OVER) || (s && s->mode != CAIRO_OPERATOR_OVER)) over[open.back()] = false;
        }
    }
    return over;
}

// A group whose composite puts its content's opaque pixels on the target as they are.
bool compositesUnchanged(const op::BeginGroup& g, bool composesOver) {
    return g.opacity >= 1 && !g.masked && g.blurRadius <= 0 && g.scale == 1 && g.saturation == 1 &&
           g.brightness == 0 && composesOver;
}

struct Occluder {
    size_t index;
    Rect box;
};

// `pieces` less `hole`; false (and `pieces` left as they were) past kMostBoxes.
bool cutOut(std::vector<Rect>& pieces, Rect hole, size_t most) {
    std::vector<Rect> out;
    bool changed = false;
    for (const Rect& p : pieces) {
        if (!p.intersects(hole)) {
            out.push_back(p);
            continue;
        }
        changed = true;
        for (const Rect& r : subtractRect(p, hole)) out.push_back(r);
    }
    if (!changed) return true;
    if (out.size() > most) return false;
    pieces = std::move(out);
    return true;
}

}  // namespace

void setOcclusionCulling(bool on) {
    gCulling.store(on);
}

bool occlusionCulling() {
    return gCulling.load();
}

std::vector<Rect> subtractRect(Rect a, Rect b) {
    if (a.isNull()) return {};
    const Rect i = a.intersection(b);
    if (i.isNull() || !a.intersects(b)) return {a};
    std::vector<Rect> out;
    auto add = [&](double l, double t, double r, double bo) {
        if (r > l && bo > t) out.push_back({l, t, r - l, bo - t});
    };
    add(a.minX(), a.minY(), a.maxX(), i.minY());
    add(a.minX(), i.maxY(), a.maxX(), a.maxY());
    add(a.minX(), i.minY(), i.minX(), i.maxY());
    add(i.maxX(), i.minY(), a.maxX(), i.maxY());
    return out;
}

std::optional<Rect> rectangleOf(const Path& path) {
    const auto& els = path.elements();
    size_t n = els.size();
    while (n > 0 && els[n - 1].op == Path::Op::move) --n;  // pieces begun and left empty
    if (n < 4 || els[0].op != Path::Op::move) return std::nullopt;
    std::vector<Point> corners{els[0].p[0]};
    for (size_t i = 1; i < n; ++i) {
        if (els[i].op == Path::Op::line) corners.push_back(els[i].p[0]);
        else if (els[i].op != Path::Op::close || i != n - 1) return std::nullopt;
    }
    if (corners.size() == 5 && corners.back() == corners.front()) corners.pop_back();
    if (corners.size() != 4) return std::nullopt;
    // Each side along an axis, turning one way round.
    for (size_t i = 0; i < 4; ++i) {
        const Point a = corners[i], b = corners[(i + 1) % 4];
        if ((a.x != b.x) == (a.y != b.y)) return std::nullopt;
    }
    const Point a = corners[0], c = corners[2];
    if (a.x == c.x || a.y == c.y) return std::nullopt;
    return Rect{std::min(a.x, c.x), std::min(a.y, c.y), std::fabs(c.x - a.x), std::fabs(c.y - a.y)};
}

Path cutRectangle(const Path& rectangle, Rect box) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& e : rectangle.elements())
        if (e.op == Path::Op::move || e.op == Path::Op::line) {
            x0 = std::min(x0, e.p[0].x), y0 = std::min(y0, e.p[0].y);
            x1 = std::max(x1, e.p[0].x), y1 = std::max(y1, e.p[0].y);
        }
    // Each edge is one of the two it is picked from, never a sum that rounds.
    x0 = std::max(x0, box.minX()), y0 = std::max(y0, box.minY());
    x1 = std::min(x1, box.maxX()), y1 = std::min(y1, box.maxY());
    Path out;
    if (x1 <= x0 || y1 <= y0) return out;
    out.moveTo({x0, y0});
    out.lineTo({x1, y0});
    out.lineTo({x1, y1});
    out.lineTo({x0, y1});
    out.close();
    return out;
}

namespace {

Rect workOutInteriorBox(const Path& path) {
    const auto& els = path.elements();
    if (els.empty() || els[0].op != Path::Op::move) return Rect::null();
    // One piece: its points on the outline, and the control points of each curve
    // (by the index of the point it starts from).
    std::vector<Point> poly{els[0].p[0]};
    struct Bulge {
        size_t from;
        Point c1, c2;
    };
    std::vector<Bulge> bulges;
    bool closed = false;
    for (size_t i = 1; i < els.size(); ++i) {
        const auto& e = els[i];
        if (closed) {
            if (e.op != Path::Op::move) return Rect::null();
            continue;  // a piece begun and left empty
        }
        switch (e.op) {
            case Path::Op::line: poly.push_back(e.p[0]); break;
            case Path::Op::curve:
                bulges.push_back({poly.size() - 1, e.p[0], e.p[1]});
                poly.push_back(e.p[2]);
                break;
            case Path::Op::close: closed = true; break;
            case Path::Op::move: return Rect::null();
        }
    }
    if (poly.size() > 1 && poly.back() == poly.front()) poly.pop_back();
    const size_t n = poly.size();
    if (n < 3) return Rect::null();
    auto cross = [](Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    double twiceArea = 0;
    for (size_t i = 0; i < n; ++i) twiceArea += poly[i].x * poly[(i + 1) % n].y - poly[(i + 1) % n].x * poly[i].y;
    if (std::fabs(twiceArea) < 1e-9) return Rect::null();
    const double sign = twiceArea > 0 ? 1 : -1;
    // Convex: every turn the same way (straight runs allowed).
    for (size_t i = 0; i < n; ++i)
        if (sign * cross(poly[i], poly[(i + 1) % n], poly[(i + 2) % n]) < -1e-9) return Rect::null();
    // Each curve stays in the hull of its points, so with its control points
    // outside its chord it only adds to the polygon.
    for (const Bulge& b : bulges) {
        const Point a = poly[b.from % n], c = poly[(b.from + 1) % n];
        if (sign * cross(a, c, b.c1) > 1e-9 || sign * cross(a, c, b.c2) > 1e-9) return Rect::null();
    }
    auto inside = [&](Point p) {
        for (size_t i = 0; i < n; ++i)
            if (sign * cross(poly[i], poly[(i + 1) % n], p) < -1e-9) return false;
        return true;
    };
    Rect box = Rect::null();
    for (const Point& p : poly) box = box.unionWith(Rect{p.x, p.y, 0, 0});
    auto fits = [&](double d) {
        const Rect r = box.insetBy(d, d);
        return r.width() > 0 && r.height() > 0 && inside({r.minX(), r.minY()}) && inside({r.maxX(), r.minY()}) &&
               inside({r.minX(), r.maxY()}) && inside({r.maxX(), r.maxY()});
    };
    if (fits(0)) return box;
    double lo = 0, hi = std::min(box.width(), box.height()) / 2 * 0.999;
    if (!fits(hi)) return Rect::null();
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        (fits(mid) ? hi : lo) = mid;
    }
    return box.insetBy(hi, hi);
}

}  // namespace

Rect interiorBox(const Path& path) {
    if (auto r = rectangleOf(path)) return *r;
    thread_local PathMemo<Rect> memo;
    return memo.get(path, [&] { return workOutInteriorBox(path); });
}

bool isOpaqueBitmap(const BitmapRef& bitmap) {
    if (!bitmap || !bitmap->surface()) return false;
    cairo_surface_t* s = bitmap->surface();
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    struct Kept {
        std::weak_ptr<const Bitmap> bitmap;
        bool opaque;
    };
    static std::mutex lock;
    static std::unordered_map<const Bitmap*, Kept> kept;
    {
        std::lock_guard<std::mutex> g(lock);
        if (auto it = kept.find(bitmap.get()); it != kept.end() && it->second.bitmap.lock() == bitmap)
            return it->second.opaque;
    }
    bool opaque = false;
    const cairo_format_t format = cairo_image_surface_get_format(s);
    if (format == CAIRO_FORMAT_RGB24) {
        opaque = true;
    } else if (format == CAIRO_FORMAT_ARGB32) {
        cairo_surface_flush(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        std::uint32_t all = ~0u;
        for (int y = 0; data && y < h && (all >> 24) == 0xff; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < w; ++x) all &= row[x];
        }
        opaque = data && w > 0 && h > 0 && (all >> 24) == 0xff;
    }
    std::lock_guard<std::mutex> g(lock);
    // Bounded: the answers for bitmaps gone are dropped first, then all.
    constexpr size_t kMostKept = 256;
    if (kept.size() >= kMostKept) std::erase_if(kept, [](const auto& e) { return e.second.bitmap.expired(); });
    if (kept.size() >= kMostKept) kept.clear();
    kept[bitmap.get()] = {bitmap, opaque};
    return opaque;
}

std::optional<PixelGrid> pixelGridOf(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.xx != m.yy) return std::nullopt;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    if (sx != sy || sx <= 0) return std::nullopt;
    return PixelGrid{m.xx * sx, m.x0 * sx + ox, m.y0 * sy + oy};
}

OcclusionPlan planOcclusion(const std::vector<DisplayOp>& ops, Appearance appearance, PixelGrid grid,
                            const std::vector<Rect>& area) {
    OcclusionPlan plan;
    const Snap snap{grid};
    Rect areaBox = Rect::null();
    for (const Rect& r : area) {
        const Rect in = snap.inner(r);
        auto near = [](double a, double b) { return std::fabs(a - b) < 1e-6; };
        if (in.isNull() || !near(in.minX(), r.minX()) || !near(in.minY(), r.minY()) || !near(in.maxX(), r.maxX()) ||
            !near(in.maxY(), r.maxY())) {
            plan.uncovered = area;
            return plan;
        }
        areaBox = areaBox.unionWith(r);
    }
    // One walk: the opaque boxes, and the ops drawn straight onto the target with
    // the box their pixels lie in.
    std::vector<Occluder> occluders;
    std::vector<Occluder> drawn;
    std::vector<bool> cuttable;  // per op in `drawn`: drawn under clips of whole-pixel boxes only
    std::vector<Rect> covers;  // per clip in force: where it lets everything through
    std::vector<Rect> bounds;  // per clip in force: the whole pixels it can let through
    std::vector<bool> plain;   // per open group: whether its content reaches the target unchanged
    const std::vector<bool> over = groupsComposingOver(ops);
    size_t unknownCovers = 0;  // clips in force whose cover is unknown (or out of the area)
    // Clips in force that are not boxes of whole pixels: under them the drawing
    // library cuts a fill's outline with the clip's, and a rectangle cut in
    // pieces would round its edges otherwise.
    std::vector<bool> boxClips;
    size_t otherClips = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        const DisplayOp& o = ops[i];
        if (const auto* c = std::get_if<op::PushClip>(&o)) {
            const Rect box = c->path.boundingBox();
            covers.push_back(unknownCovers == 0 && worthLooking(box, areaBox, snap) ? snap.inner(interiorBox(c->path))
                                                                                   : Rect::null());
            unknownCovers += covers.back().isNull() ? 1 : 0;
            bounds.push_back(snap.outer(box));
            const std::optional<Rect> r = rectangleOf(c->path);
            boxClips.push_back(r && snap.inner(*r) == snap.outer(*r));
            otherClips += boxClips.back() ? 0 : 1;
        } else if (std::holds_alternative<op::PopClip>(o)) {
            if (!covers.empty()) {
                unknownCovers -= covers.back().isNull() ? 1 : 0;
                otherClips -= boxClips.back() ? 0 : 1;
                covers.pop_back(), bounds.pop_back(), boxClips.pop_back();
            }
        } else if (const auto* g = std::get_if<op::BeginGroup>(&o)) {
            plain.push_back((plain.empty() || plain.back()) && compositesUnchanged(*g, over[i]));
        } else if (std::holds_alternative<op::MaskBegin>(o)) {
            if (!plain.empty()) plain.back() = false;
        } else if (std::holds_alternative<op::EndGroup>(o)) {
            if (!plain.empty()) plain.pop_back();
        } else if (isDrawingOp(o)) {
            if (unknownCovers == 0 && (plain.empty() || plain.back())) {
                Rect box = opaqueBox(o, appearance, snap, areaBox);
                for (const Rect& c : covers) box = box.isNull() || c.isNull() ? Rect::null() : box.intersection(c);
                if (!areaBox.isNull() && !box.isNull()) box = box.intersects(areaBox) ? box.intersection(areaBox) : Rect::null();
                if (!box.isNull() && snap.pixels(box) >= kWorthPixels / 4) occluders.push_back({i, box});
            }
            if (plain.empty()) {
                const std::optional<Rect> reach = drawnBounds(o);
                if (!reach || reach->isNull()) continue;
                Rect box = snap.outer(reach->insetBy(-1 / grid.scale, -1 / grid.scale));
                for (const Rect& b : bounds) box = box.isNull() || !box.intersects(b) ? Rect::null() : box.intersection(b);
                if (!areaBox.isNull() && !box.isNull()) box = box.intersects(areaBox) ? box.intersection(areaBox) : Rect::null();
                if (!box.isNull() && snap.pixels(box) >= kWorthPixels) {
                    drawn.push_back({i, box});
                    cuttable.push_back(otherClips == 0);
                }
            }
        }
    }
    if (occluders.empty()) {
        plan.uncovered = area;
        return plan;
    }
    // Each op straight on the target, less what opaque ops after it cover.
    auto first = occluders.begin();
    for (size_t k = 0; k < drawn.size(); ++k) {
        const Occluder& d = drawn[k];
        while (first != occluders.end() && first->index <= d.index) ++first;
        std::vector<Rect> pieces{d.box};
        bool cut = false;
        for (auto it = first; it != occluders.end() && !pieces.empty(); ++it) {
            if (!it->box.intersects(d.box)) continue;
            if (!cutOut(pieces, it->box, kMostBoxes)) break;
            cut = true;
        }
        if (!cut) continue;
        if (!pieces.empty()) {
            // Only a rectangle's fill is cut into what shows, and only under boxes.
            if (!cuttable[k]) continue;
            // A gradient is stepped along each span from its start, so it is not cut.
            const auto* f = std::get_if<op::Fill>(&ops[d.index]);
            const std::optional<Rect> r =
                f && std::holds_alternative<ColorValue>(f->paint) ? rectangleOf(f->path) : std::nullopt;
            if (!r) continue;
            double left = 0;
            std::vector<Rect> shown;
            for (const Rect& p : pieces)
                if (p.intersects(*r)) shown.push_back(p), left += snap.pixels(p.intersection(*r));
            if (!shown.empty() && snap.pixels(r->intersection(d.box)) - left < kWorthPixels) continue;
            pieces = std::move(shown);
        }
        if (plan.visible.empty()) plan.visible.resize(ops.size());
        plan.visible[d.index] = std::move(pieces);
    }
    // The repaint's area, less what any opaque op covers.
    std::vector<Rect> uncovered = area;
    for (const Occluder& c : occluders)
        if (!cutOut(uncovered, c.box, 4 * kMostBoxes)) {
            uncovered = area;
            break;
        }
    plan.uncovered = std::move(uncovered);
    return plan;
}

}  // namespace view
