#include "view/render/faded_content.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include "view/render/damage.h"
#include "view/render/drawing_frame.h"
#include "view/render/surface_store.h"

namespace view {

bool operator==(const FadedPlacement& a, const FadedPlacement& b) {
    const cairo_matrix_t &m = a.matrix, &n = b.matrix;
    return m.xx == n.xx && m.yx == n.yx && m.xy == n.xy && m.yy == n.yy && m.x0 == n.x0 &&
           m.y0 == n.y0 && a.offsetX == b.offsetX && a.offsetY == b.offsetY &&
           a.scaleX == b.scaleX && a.scaleY == b.scaleY && a.width == b.width &&
           a.height == b.height && a.appearance == b.appearance && a.clips == b.clips;
}

namespace {

// At most this many contents are known, and their kept surfaces hold at most
// this many pixels together (a window's worth at 2 ×, a few times over).
constexpr std::size_t kMaxEntries = 8;
constexpr double kMaxPixels = 8.0 * 1024 * 1024;
// Content of more ops than this is not looked up: comparing and copying them
// each frame would cost more than drawing a page of them.
constexpr std::size_t kMaxOps = 4096;

struct Entry : StoredEntry {
    std::shared_ptr<const std::vector<DisplayOp>> ops;
    FadedPlacement placement;
    CairoSurface content;     // as popped from its group
    cairo_matrix_t matrix{};  // of the popped pattern
    Rect ink;                 // the pixels of `content` that are not clear (null: none)
    // The drawing frame it was first asked for in: asked again in that frame (by
    // another band or rectangle of one repaint), the content is not yet at rest.
    std::uint64_t notedIn = 0;
};

using Store = SurfaceStore<Entry>;

// Kept content composited so far, under the store's lock (tests read it).
std::uint64_t composited = 0;

Store& store() {
    static Store s(kMaxEntries, kMaxPixels);
    return s;
}

bool sameOps(const std::vector<DisplayOp>& kept, const std::vector<DisplayOp>& ops,
             std::size_t begin, std::size_t end) {
    if (kept.size() != end - begin) return false;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!sameOp(kept[i], ops[begin + i])) return false;
    return true;
}

// The entry for exactly this content, or the end. Under the lock; the ops of
// the candidates are compared there, which is short next to drawing them.
std::vector<Entry>::iterator findEntry(Store& s, const std::vector<DisplayOp>& ops,
                                       std::size_t begin, std::size_t end,
                                       const FadedPlacement& placement) {
    return std::find_if(s.entries.begin(), s.entries.end(), [&](const Entry& e) {
        return e.placement == placement && sameOps(*e.ops, ops, begin, end);
    });
}

// An entry for the content in `ops[begin, end)` so placed, with nothing kept yet.
Entry noted(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end,
            const FadedPlacement& placement) {
    Entry e;
    e.ops = std::make_shared<const std::vector<DisplayOp>>(ops.begin() + static_cast<std::ptrdiff_t>(begin),
                                                           ops.begin() + static_cast<std::ptrdiff_t>(end));
    e.placement = placement;
    e.notedIn = drawingFrame();
    return e;
}

// The box of the pixels of `surface` (ARGB, premultiplied) that are not clear, in
// its own space.
Rect inkOf(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!data || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return Rect{-1e9, -1e9, 2e9, 2e9};  // unknown: all of it
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = y;
            }
    }
    if (x1 < 0) return Rect::null();
    // In the surface's own space, which its pattern's matrix maps onto.
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(surface, &ox, &oy);
    cairo_surface_get_device_scale(surface, &sx, &sy);
    return Rect{(x0 - ox) / sx, (y0 - oy) / sy, (x1 + 1 - x0) / sx, (y1 + 1 - y0) / sy};
}

// `ink` (pixels of the kept surface) in the user space the pattern is placed from.
Rect inUserSpace(const cairo_matrix_t& patternFromUser, Rect ink) {
    if (ink.isNull()) return ink;
    cairo_matrix_t m = patternFromUser;
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return Rect::null();
    double ax = ink.minX(), ay = ink.minY(), bx = ink.maxX(), by = ink.maxY();
    cairo_matrix_transform_point(&m, &ax, &ay);
    cairo_matrix_transform_point(&m, &bx, &by);
    return Rect{std::min(ax, bx), std::min(ay, by), std::fabs(bx - ax), std::fabs(by - ay)};
}

}  // namespace

FadedLookup findFadedContent(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end,
                             const FadedPlacement& placement) {
    if (begin > end || end > ops.size() || end - begin > kMaxOps) return {};
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    auto e = findEntry(s, ops, begin, end, placement);
    if (e != s.entries.end()) {
        s.touch(*e);
        if (!e->content) return {{}, e->notedIn != drawingFrame()};
        // A pattern of its own for each drawing: the kept surface is only read.
        ++composited;
        CairoPattern content(cairo_pattern_create_for_surface(e->content.get()));
        cairo_pattern_set_matrix(content.get(), &e->matrix);
        return {std::move(content), true, inUserSpace(e->matrix, e->ink)};
    }
    s.add(noted(ops, begin, end, placement));
    s.evict();
    return {};
}

void keepFadedContent(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end,
                      const FadedPlacement& placement, CairoPattern content, double pixels) {
    if (!content || begin > end || end > ops.size() || end - begin > kMaxOps || pixels > kMaxPixels)
        return;
    cairo_surface_t* surface = nullptr;
    if (cairo_pattern_get_surface(content.get(), &surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return;
    cairo_matrix_t matrix;
    cairo_pattern_get_matrix(content.get(), &matrix);
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    auto e = findEntry(s, ops, begin, end, placement);
    Entry& kept = e != s.entries.end() ? *e : s.add(noted(ops, begin, end, placement));
    s.keep(kept, pixels);
    kept.content = retainSurface(surface);
    kept.matrix = matrix;
    kept.ink = inkOf(surface);
    s.evict();
}

void clearFadedContent() {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    s.clear();
}

std::uint64_t fadedContentComposited() {
    Store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    return composited;
}

}  // namespace view
