#include "view/render/kept_layer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <type_traits>
#include <variant>

#include "view/render/damage.h"
#include "view/render/drawing_frame.h"
#include "view/render/surface_store.h"

namespace view {

namespace {

// A page's worth of surfaces at 2 ×, a few times over.
constexpr std::size_t kMaxEntries = 4;
constexpr double kMaxPixels = 8.0 * 1024 * 1024;
// Comparing more ops than this each frame would cost more than drawing them.
constexpr std::size_t kMaxOps = 4096;

std::atomic<std::uint64_t> gDrawn{0};

// Pinned while a drawing of some frame is drawing it.
struct Entry : StoredEntry {
    std::vector<DisplayOp> ops;
    LayerPlacement placement;  // as noted, or as drawn
    CairoSurface surface;
    double x = 0, y = 0;  // device pixel of the surface's first pixel, where it was drawn
    std::uint64_t notedIn = 0;
};

using Store = SurfaceStore<Entry>;

Store& store() {
    static Store s(kMaxEntries, kMaxPixels);
    return s;
}

// Positions laid out again after a move round apart from the kept ones moved by
// the same amount in their last bits, far below what lands on another pixel.
constexpr double kNear = 1e-9;  // points

bool near(double kept, double d, double now) {
    return std::fabs(kept + d - now) <= kNear;
}
bool near(Point kept, double dx, double dy, Point now) {
    return near(kept.x, dx, now.x) && near(kept.y, dy, now.y);
}
bool near(Rect kept, double dx, double dy, Rect now) {
    if (kept.isNull() || now.isNull()) return kept.isNull() == now.isNull();
    return near(kept.minX(), dx, now.minX()) && near(kept.minY(), dy, now.minY()) &&
           near(kept.width(), 0, now.width()) && near(kept.height(), 0, now.height());
}
bool near(const Path& kept, double dx, double dy, const Path& now) {
    const auto& a = kept.elements();
    const auto& b = now.elements();
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].op != b[i].op) return false;
        // The points the element has: a curve's three, a move's or line's one.
        const int points = a[i].op == Path::Op::curve ? 3 : a[i].op == Path::Op::close ? 0 : 1;
        for (int k = 0; k < points; ++k)
            if (!near(a[i].p[k], dx, dy, b[i].p[k])) return false;
    }
    return true;
}

// Whether `kept` moved by (dx, dy) points is `now`: its positions within kNear,
// all else the same.
bool movedOnto(const DisplayOp& kept, const DisplayOp& now, double dx, double dy) {
    if (kept.index() != now.index()) return false;
    if (dx == 0 && dy == 0) return sameOp(kept, now);
    return std::visit(
        [&](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(now);
            T m = x;  // with the positions of `now`, once they are near enough
            if constexpr (std::is_same_v<T, op::Fill>) {
                if (!near(x.path, dx, dy, y.path) || !near(x.paintRect, dx, dy, y.paintRect)) return false;
                m.path = y.path;
                m.paintRect = y.paintRect;
            } else if constexpr (std::is_same_v<T, op::Stroke>) {
                if (!near(x.path, dx, dy, y.path) || !near(x.paintRect, dx, dy, y.paintRect) ||
                    x.ring.has_value() != y.ring.has_value() || (x.ring && !near(*x.ring, dx, dy, *y.ring)))
                    return false;
                m.path = y.path;
                m.paintRect = y.paintRect;
                m.ring = y.ring;
            } else if constexpr (std::is_same_v<T, op::Material> || std::is_same_v<T, op::PushClip>) {
                if (!near(x.path, dx, dy, y.path)) return false;
                m.path = y.path;
            } else if constexpr (std::is_same_v<T, op::Text>) {
                if (!near(x.origin, dx, dy, y.origin)) return false;
                m.origin = y.origin;
            } else if constexpr (std::is_same_v<T, op::Image>) {
                if (!near(x.rect, dx, dy, y.rect)) return false;
                m.rect = y.rect;
            } else if constexpr (std::is_same_v<T, op::BeginGroup>) {
                // Unscaled, a group's anchor draws nothing.
                const bool anchors = x.scale != 1 || y.scale != 1;
                if (!near(x.bounds, dx, dy, y.bounds) || (anchors && !near(x.scaleAnchor, dx, dy, y.scaleAnchor)))
                    return false;
                m.bounds = y.bounds;
                m.scaleAnchor = y.scaleAnchor;
            }
            return sameOp(m, now);
        },
        kept);
}

bool wholePixels(double v) {
    return v == std::floor(v);
}

// Whether the entry's ops, moved by (dx, dy) points, are `ops[begin, end)`.
bool sameMoved(const Entry& e, const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end, double dx,
               double dy) {
    if (e.ops.size() != end - begin) return false;
    for (std::size_t i = 0; i < e.ops.size(); ++i)
        if (!movedOnto(e.ops[i], ops[begin + i], dx, dy)) return false;
    return true;
}

// The entry for this content, moved by whole device pixels, or the end.
std::vector<Entry>::iterator findEntry(Store& s, const std::vector<DisplayOp>& ops, std::size_t begin,
                                       std::size_t end, const LayerPlacement& p) {
    return std::find_if(s.entries.begin(), s.entries.end(), [&](const Entry& e) {
        const LayerPlacement& k = e.placement;
        if (k.scale != p.scale || k.appearance != p.appearance) return false;
        const double dx = p.originX - k.originX, dy = p.originY - k.originY;
        if (!wholePixels(dx) || !wholePixels(dy)) return false;
        return sameMoved(e, ops, begin, end, dx / p.scale, dy / p.scale);
    });
}

}  // namespace

LayerLookup findKeptLayer(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end,
                          const LayerPlacement& placement) {
    if (begin > end || end > ops.size() || end - begin > kMaxOps) return {};
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    auto e = findEntry(s, ops, begin, end, placement);
    if (e != s.entries.end()) {
        s.touch(*e);
        if (e->surface) {
            LayerLookup out;
            out.surface = retainSurface(e->surface.get());
            out.x = e->x + (placement.originX - e->placement.originX);
            out.y = e->y + (placement.originY - e->placement.originY);
            return out;
        }
        if (e->pinned || !drawnBefore(e->notedIn, drawingFrame())) return {};
        // Noted in an earlier frame: at rest. Drawn where it is now.
        e->pinned = true;
        e->placement = placement;
        e->ops.assign(ops.begin() + static_cast<std::ptrdiff_t>(begin), ops.begin() + static_cast<std::ptrdiff_t>(end));
        return {{}, 0, 0, true};
    }
    Entry noted;
    noted.ops.assign(ops.begin() + static_cast<std::ptrdiff_t>(begin), ops.begin() + static_cast<std::ptrdiff_t>(end));
    noted.placement = placement;
    noted.notedIn = drawingFrame();
    s.add(std::move(noted));
    s.evict();
    return {};
}

void keepLayer(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end, const LayerPlacement& placement,
               CairoSurface surface, double x, double y) {
    if (begin > end || end > ops.size()) return;
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    auto e = std::find_if(s.entries.begin(), s.entries.end(), [&](const Entry& k) {
        return k.pinned && k.placement.originX == placement.originX &&
               k.placement.originY == placement.originY && sameMoved(k, ops, begin, end, 0, 0);
    });
    if (e == s.entries.end()) return;
    e->pinned = false;
    if (!surface) return;
    const double pixels = static_cast<double>(cairo_image_surface_get_width(surface.get())) *
                          cairo_image_surface_get_height(surface.get());
    if (pixels > kMaxPixels) return;
    s.keep(*e, pixels);
    e->surface = std::move(surface);
    e->x = x;
    e->y = y;
    s.evict();
}

std::uint64_t keptLayersDrawn() {
    return gDrawn.load(std::memory_order_relaxed);
}

void countKeptLayerDrawn() {
    gDrawn.fetch_add(1, std::memory_order_relaxed);
}

void clearKeptLayers() {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    s.clear();
}

}  // namespace view
