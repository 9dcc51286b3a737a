#include "view/render/coverage_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "view/render/cairo_handles.h"

namespace view {

namespace {

// Below this many pixels in its box a ring is as quick to scan-convert.
constexpr double kLeastPixels = 16384;
// The masks of a few screenfuls of cards; what is used least recently goes first.
constexpr std::size_t kMaxBytes = 16u << 20;

// The ring in the library's fixed point (1/256 pixel), relative to the mask's
// first pixel: what its coverage depends on.
struct Key {
    int width = 0, height = 0;
    double tolerance = 0;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_EVEN_ODD;
    // The target's device scale, which the mask is made with: a kept mask is
    // never changed once shared, so that threads may draw it at once.
    double scaleX = 1, scaleY = 1;
    // The clip in force, in mask pixels, where it cuts the ring's box (it changes
    // the coverage along its edges); all zero otherwise.
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    std::vector<std::int32_t> shape;
    XXH64_hash_t hash = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

// Where every mask pixel holds `value` (clear, or whole inside a shape): a cross
// of the box [x0, x1) × [y0, y1) across the middle and its arm [ax0, ax1) ×
// [ay0, ay1) up and down the middle, which the box's rows cut through (a card's
// corners are left out of the one and its sides of the other).
struct Hole {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int ax0 = 0, ay0 = 0, ax1 = 0, ay1 = 0;
    unsigned char value = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

struct Entry {
    Key key;
    CairoSurface mask;
    Hole hole;
    std::size_t bytes = 0;
    std::uint64_t lastUse = 0;
};

struct Cache {
    std::mutex lock;  // guards everything below
    std::vector<Entry> entries;
    std::size_t bytes = 0;
    std::uint64_t clock = 0;
    CoverageMaskStats stats;
    // Shapes seen once and drawn directly, the oldest first: a mask is made for a
    // shape seen again (the next row of a list, the same card next frame), not for
    // one that moves within a pixel every frame.
    std::vector<XXH64_hash_t> seen;
};

// Shapes seen once, at most.
constexpr std::size_t kMaxSeen = 64;

Cache& cache() {
    static Cache c;
    return c;
}

bool whole(double v) {
    return std::abs(v - std::round(v)) < 1e-6;
}

// The sum and product of two doubles, and whether either was rounded.
double sum(double a, double b, bool& exact) {
    const double s = a + b, bb = s - a;
    exact = exact && (a - (s - bb)) + (b - bb) == 0;
    return s;
}
double product(double a, double b, bool& exact) {
    const double p = a * b;
    exact = exact && std::fma(a, b, -p) == 0;
    return p;
}

// Device pixels of user space, as the library maps a path: the matrix, then the
// target's device scale and offset. `exact` is cleared where a step rounds.
struct Mapping {
    double xx = 1, yy = 1, x0 = 0, y0 = 0;   // the matrix
    double ds = 1, dsy = 1, ox = 0, oy = 0;  // the target
    double x(double u, bool& exact) const {
        return sum(product(sum(product(xx, u, exact), x0, exact), ds, exact), ox, exact);
    }
    double y(double v, bool& exact) const {
        return sum(product(sum(product(yy, v, exact), y0, exact), dsy, exact), oy, exact);
    }
    double x(double u) const {
        bool exact = true;
        return x(u, exact);
    }
    double y(double v) const {
        bool exact = true;
        return y(v, exact);
    }
};

// The fixed-point value of device coordinate `v`, rounded as the library rounds
// (to nearest, ties to even). False where `v` was rounded on its way and lies so
// near halfway between two values that a last-bit difference in mapping it could
// round it either way; a value mapped exactly (layout places views on binary
// fractions of a point) is the library's own, halfway or not.
bool toFixed(double v, bool exact, std::int64_t& out) {
    const double scaled = v * 256;
    if (!std::isfinite(scaled) || std::fabs(scaled) > (1 << 30)) return false;
    const double f = scaled - std::floor(scaled);
    if (!exact && std::fabs(f - 0.5) < 1e-4) return false;
    out = static_cast<std::int64_t>(std::nearbyint(scaled));
    return true;
}

// Device pixels [x0, x1) × [y0, y1).
struct Box {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The clip in force as one box of whole device pixels (none: unbounded); false
// for any other clip.
bool clipBox(cairo_t* cr, const Mapping& m, std::optional<Box>& out) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    bool ok = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles <= 1;
    out.reset();
    for (int i = 0; ok && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        const double x0 = m.x(r.x), y0 = m.y(r.y), x1 = m.x(r.x + r.width),
                     y1 = m.y(r.y + r.height);
        ok = whole(x0) && whole(y0) && whole(x1) && whole(y1) && std::fabs(x0) < 1e9 &&
             std::fabs(y0) < 1e9 && std::fabs(x1) < 1e9 && std::fabs(y1) < 1e9;
        if (ok)
            out = Box{static_cast<std::int64_t>(std::round(x0)),
                      static_cast<std::int64_t>(std::round(y0)),
                      static_cast<std::int64_t>(std::round(x1)),
                      static_cast<std::int64_t>(std::round(y1))};
    }
    cairo_rectangle_list_destroy(list);
    return ok;
}

// Whether `target` (an image) is known to have been drawn on: some pixel of a few
// rows across the device box is not clear. A surface the library knows to be
// clear it fills another way, so a shape drawn first on a new or cleared surface
// is left to it; one drawn over a card's fill finds its pixels at once.
bool drawnOnBefore(cairo_surface_t* target, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                   std::int64_t y1) {
    if (cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) return false;
    cairo_surface_flush(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    if (!data) return false;
    const std::int64_t w = cairo_image_surface_get_width(target),
                       h = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    // Device pixels are the surface's own.
    const std::int64_t sx0 = std::clamp<std::int64_t>(x0, 0, w),
                       sx1 = std::clamp<std::int64_t>(x1, 0, w);
    const std::int64_t sy0 = std::clamp<std::int64_t>(y0, 0, h),
                       sy1 = std::clamp<std::int64_t>(y1, 0, h);
    if (sx1 <= sx0 || sy1 <= sy0) return false;
    constexpr std::int64_t kRows = 16;
    for (std::int64_t k = 0; k < kRows; ++k) {
        const std::int64_t y = sy0 + (sy1 - 1 - sy0) * k / (kRows - 1);
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (std::int64_t x = sx0; x < sx1; ++x)
            if (row[x] != 0) return true;
    }
    return false;
}

// Whether the source is one the library composites through coverage: it blends a
// colour it takes for opaque its own way, and it takes a colour whose alpha in
// 16 bits is 0xff00 or more for opaque.
bool libraryTakesOpaque(double alpha) {
    return alpha * 65536 >= 0xff00 - 1;
}

bool blendsThroughCoverage(cairo_t* cr) {
    cairo_pattern_t* source = cairo_get_source(cr);
    switch (cairo_pattern_get_type(source)) {
        case CAIRO_PATTERN_TYPE_SOLID: {
            double r = 0, g = 0, b = 0, a = 0;
            cairo_pattern_get_rgba(source, &r, &g, &b, &a);
            return !libraryTakesOpaque(a);
        }
        case CAIRO_PATTERN_TYPE_LINEAR:
        case CAIRO_PATTERN_TYPE_RADIAL: {
            int stops = 0;
            cairo_pattern_get_color_stop_count(source, &stops);
            for (int i = 0; i < stops; ++i) {
                double o = 0, r = 0, g = 0, b = 0, a = 0;
                cairo_pattern_get_color_stop_rgba(source, i, &o, &r, &g, &b, &a);
                if (!libraryTakesOpaque(a)) return true;
            }
            return false;
        }
        default:
            return false;
    }
}

// The cross through the mask's centre that holds one value, clear or whole: the
// middle row's run of that value grown up and down, and the middle column's run
// as wide as the rows it crosses allow.
Hole findHole(cairo_surface_t* mask) {
    const unsigned char* data = cairo_image_surface_get_data(mask);
    const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    auto at = [&](int x, int y) { return data[static_cast<std::ptrdiff_t>(y) * stride + x]; };
    const int cx = w / 2, cy = h / 2;
    if (!data || w == 0 || h == 0) return {};
    const unsigned char v = at(cx, cy);
    if (v != 0 && v != 255) return {};
    Hole r{cx, cy, cx + 1, cy + 1, cx, cy, cx + 1, cy + 1, v};
    while (r.x0 > 0 && at(r.x0 - 1, cy) == v) --r.x0;
    while (r.x1 < w && at(r.x1, cy) == v) ++r.x1;
    auto rowHolds = [&](int y, int x0, int x1) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        return std::all_of(row + x0, row + x1, [v](unsigned char p) { return p == v; });
    };
    while (r.y0 > 0 && rowHolds(r.y0 - 1, r.x0, r.x1)) --r.y0;
    while (r.y1 < h && rowHolds(r.y1, r.x0, r.x1)) ++r.y1;
    while (r.ay0 > 0 && at(cx, r.ay0 - 1) == v) --r.ay0;
    while (r.ay1 < h && at(cx, r.ay1) == v) ++r.ay1;
    // The arm is as wide as the narrowest run through the middle column of the
    // rows above and below the box.
    r.ax0 = r.x0, r.ax1 = r.x1;
    for (int y = r.ay0; y < r.ay1; ++y) {
        if (y == r.y0) y = r.y1;
        if (y >= r.ay1) break;
        int x0 = cx, x1 = cx + 1;
        while (x0 > r.ax0 && at(x0 - 1, y) == v) --x0;
        while (x1 < r.ax1 && at(x1, y) == v) ++x1;
        r.ax0 = x0, r.ax1 = x1;
    }
    // An arm that does not reach past the box, or sticks out beside it, is none.
    if (r.ax0 < r.x0 || r.ax1 > r.x1 || r.ay0 > r.y0 || r.ay1 < r.y1)
        r.ax0 = r.x0, r.ax1 = r.x1, r.ay0 = r.y0, r.ay1 = r.y1;
    return r;
}

// The shape's coverage: the path (in mask pixels) filled opaque by its rule, as
// the target would fill it.
CairoSurface makeMask(const Key& key, const std::vector<double>& local) {
    CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, key.width, key.height));
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return {};
    CairoContext c(cairo_create(mask.get()));
    cairo_set_tolerance(c.get(), key.tolerance);
    cairo_set_antialias(c.get(), key.antialias);
    if (key.clipX1 > key.clipX0) {
        cairo_rectangle(c.get(), key.clipX0, key.clipY0, key.clipX1 - key.clipX0,
                        key.clipY1 - key.clipY0);
        cairo_clip(c.get());
    }
    for (std::size_t i = 0; i < key.shape.size();) {
        const auto op = static_cast<Path::Op>(key.shape[i++]);
        switch (op) {
            case Path::Op::move:
                cairo_move_to(c.get(), local[i], local[i + 1]), i += 2;
                break;
            case Path::Op::line:
                cairo_line_to(c.get(), local[i], local[i + 1]), i += 2;
                break;
            case Path::Op::curve:
                cairo_curve_to(c.get(), local[i], local[i + 1], local[i + 2], local[i + 3],
                               local[i + 4], local[i + 5]);
                i += 6;
                break;
            case Path::Op::close:
                cairo_close_path(c.get());
                break;
        }
    }
    cairo_set_fill_rule(c.get(), key.rule);
    cairo_set_source_rgba(c.get(), 0, 0, 0, 1);
    cairo_fill(c.get());
    cairo_surface_flush(mask.get());
    return mask;
}

bool lookup(const Key& key, CairoSurface& mask, Hole& hole) {
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    for (Entry& e : c.entries)
        if (e.key.hash == key.hash && e.key == key) {
            e.lastUse = ++c.clock;
            ++c.stats.hits;
            mask = retainSurface(e.mask.get());
            hole = e.hole;
            return true;
        }
    return false;
}

// Whether a shape not kept is seen for the first time lately (noted so).
bool firstSight(XXH64_hash_t hash) {
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    if (auto it = std::find(c.seen.begin(), c.seen.end(), hash); it != c.seen.end()) {
        c.seen.erase(it);
        return false;
    }
    c.seen.push_back(hash);
    if (c.seen.size() > kMaxSeen) c.seen.erase(c.seen.begin());
    return true;
}

void keep(Key key, cairo_surface_t* mask, Hole hole) {
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(mask)) *
                              static_cast<std::size_t>(key.height);
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    ++c.stats.misses;
    if (bytes > kMaxBytes) return;
    for (const Entry& e : c.entries)
        if (e.key.hash == key.hash && e.key == key) return;  // made meanwhile on another thread
    while (!c.entries.empty() && c.bytes + bytes > kMaxBytes) {
        auto oldest =
            std::min_element(c.entries.begin(), c.entries.end(),
                             [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        c.bytes -= oldest->bytes;
        c.entries.erase(oldest);
    }
    c.entries.push_back({std::move(key), retainSurface(mask), hole, bytes, ++c.clock});
    c.bytes += bytes;
}

bool fillThroughCoverage(cairo_t* cr, const Path& ring, cairo_fill_rule_t rule) {
    if (ring.empty() || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    if (matrix.xy != 0 || matrix.yx != 0 || matrix.xx <= 0 || matrix.yy <= 0) return false;
    Mapping m{matrix.xx, matrix.yy, matrix.x0, matrix.y0};
    cairo_surface_get_device_offset(target, &m.ox, &m.oy);
    cairo_surface_get_device_scale(target, &m.ds, &m.dsy);
    if (m.ds <= 0 || m.dsy <= 0 || !whole(m.ox) || !whole(m.oy)) return false;
    // Other rasterisers than the antialiased one are left to the library.
    if (!blendsThroughCoverage(cr) || cairo_get_antialias(cr) != CAIRO_ANTIALIAS_DEFAULT)
        return false;
    const auto& elements = ring.elements();
    // Small shapes and ones without curves first, from their points alone.
    {
        bool anyCurve = false;
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const auto& e : elements) {
            const int used = e.op == Path::Op::curve ? 3 : (e.op == Path::Op::close ? 0 : 1);
            anyCurve = anyCurve || e.op == Path::Op::curve;
            for (int i = 0; i < used; ++i)
                x0 = std::min(x0, e.p[i].x), x1 = std::max(x1, e.p[i].x),
                y0 = std::min(y0, e.p[i].y), y1 = std::max(y1, e.p[i].y);
        }
        if (!anyCurve || !((x1 - x0) * m.xx * m.ds * (y1 - y0) * m.yy * m.dsy >= kLeastPixels / 2))
            return false;
    }

    // The ring in fixed device pixels.
    std::vector<std::int64_t> fixed;
    fixed.reserve(elements.size() * 6);
    Key key;
    key.shape.reserve(elements.size() * 7);
    bool curved = false;
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const auto& e : elements) {
        const int used = e.op == Path::Op::curve ? 3 : (e.op == Path::Op::close ? 0 : 1);
        curved = curved || e.op == Path::Op::curve;
        for (int i = 0; i < used; ++i) {
            std::int64_t fx = 0, fy = 0;
            bool exactX = true, exactY = true;
            const double x = m.x(e.p[i].x, exactX), y = m.y(e.p[i].y, exactY);
            if (!toFixed(x, exactX, fx) || !toFixed(y, exactY, fy)) return false;
            fixed.push_back(fx), fixed.push_back(fy);
            minX = std::min(minX, fx), maxX = std::max(maxX, fx);
            minY = std::min(minY, fy), maxY = std::max(maxY, fy);
        }
    }
    if (!curved || fixed.empty()) return false;
    // Whole pixels around the control points (which hold the curves), one more each way.
    const std::int64_t px0 = (minX >> 8) - 1, py0 = (minY >> 8) - 1;
    const std::int64_t px1 = ((maxX + 255) >> 8) + 1, py1 = ((maxY + 255) >> 8) + 1;
    if (px1 - px0 > 32767 || py1 - py0 > 32767) return false;
    if (static_cast<double>(px1 - px0) * static_cast<double>(py1 - py0) < kLeastPixels)
        return false;
    std::optional<Box> clip;
    if (!clipBox(cr, m, clip)) return false;

    key.width = static_cast<int>(px1 - px0), key.height = static_cast<int>(py1 - py0);
    if (clip && (clip->x0 > px0 || clip->y0 > py0 || clip->x1 < px1 || clip->y1 < py1)) {
        const Box cut{std::max(clip->x0, px0), std::max(clip->y0, py0), std::min(clip->x1, px1),
                      std::min(clip->y1, py1)};
        // Clipped away: nothing of it shows.
        if (cut.empty()) return true;
        key.clipX0 = static_cast<int>(cut.x0 - px0), key.clipY0 = static_cast<int>(cut.y0 - py0);
        key.clipX1 = static_cast<int>(cut.x1 - px0), key.clipY1 = static_cast<int>(cut.y1 - py0);
    }
    key.rule = rule;
    key.scaleX = m.ds, key.scaleY = m.dsy;
    key.tolerance = cairo_get_tolerance(cr);
    key.antialias = cairo_get_antialias(cr);
    std::size_t at = 0;
    for (const auto& e : elements) {
        key.shape.push_back(static_cast<std::int32_t>(e.op));
        const int used = e.op == Path::Op::curve ? 3 : (e.op == Path::Op::close ? 0 : 1);
        for (int i = 0; i < used; ++i, at += 2) {
            key.shape.push_back(static_cast<std::int32_t>(fixed[at] - px0 * 256));
            key.shape.push_back(static_cast<std::int32_t>(fixed[at + 1] - py0 * 256));
        }
    }
    key.hash =
        XXH3_64bits(key.shape.data(), key.shape.size() * sizeof(std::int32_t)) ^
        (static_cast<XXH64_hash_t>(key.clipY0) << 48 ^ static_cast<XXH64_hash_t>(key.clipY1) << 32 ^
         static_cast<XXH64_hash_t>(key.clipX0) << 16 ^ static_cast<XXH64_hash_t>(key.clipX1));

    CairoSurface mask;
    Hole hole;
    if (!lookup(key, mask, hole) && firstSight(key.hash)) return false;
    if (!drawnOnBefore(target, px0, py0, px1, py1)) return false;
    if (!mask) {
        // The vertices on their fixed values, so that the mask is filled from the
        // very ones the target would be.
        std::vector<double> local;
        local.reserve(fixed.size());
        for (std::size_t i = 0; i < fixed.size(); i += 2)
            local.push_back(static_cast<double>(fixed[i] - px0 * 256) / 256),
                local.push_back(static_cast<double>(fixed[i + 1] - py0 * 256) / 256);
        std::vector<double> args;
        args.reserve(key.shape.size());
        std::size_t from = 0;
        for (const auto& e : elements) {
            args.push_back(0);
            const int used = e.op == Path::Op::curve ? 3 : (e.op == Path::Op::close ? 0 : 1);
            for (int i = 0; i < 2 * used; ++i) args.push_back(local[from++]);
        }
        mask = makeMask(key, args);
        if (!mask) return false;
        cairo_surface_set_device_scale(mask.get(), m.ds, m.dsy);
        hole = findHole(mask.get());
        keep(key, mask.get(), hole);
    }
    // Placed on its pixels: user space without the matrix, the mask scaled as the
    // target is, and composited only around its even middle.
    auto ux = [&](double X) { return (X - m.ox) / m.ds; };
    auto uy = [&](double Y) { return (Y - m.oy) / m.dsy; };
    const double l = static_cast<double>(px0), t = static_cast<double>(py0);
    const double r = static_cast<double>(px1), b = static_cast<double>(py1);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (!hole.empty()) {
        const double x0 = l + hole.x0, y0 = t + hole.y0, x1 = l + hole.x1, y1 = t + hole.y1;
        const double ax0 = l + hole.ax0, ay0 = t + hole.ay0, ax1 = l + hole.ax1, ay1 = t + hole.ay1;
        auto box = [&](double bx0, double by0, double bx1, double by1) {
            if (bx1 > bx0 && by1 > by0)
                cairo_rectangle(cr, ux(bx0), uy(by0), ux(bx1) - ux(bx0), uy(by1) - uy(by0));
        };
        // Inside a shape the mask lets everything through: boxes of the source are
        // the same pixels (the compositor's product with 255 is exact).
        if (hole.value == 255) {
            cairo_new_path(cr);
            box(x0, y0, x1, y1);
            box(ax0, ay0, ax1, y0);
            box(ax0, y1, ax1, ay1);
            cairo_fill(cr);
        }
        // The mask everywhere else.
        cairo_new_path(cr);
        box(l, t, r, ay0);
        box(l, ay0, ax0, y0), box(ax1, ay0, r, y0);
        box(l, y0, x0, y1), box(x1, y0, r, y1);
        box(l, y1, ax0, ay1), box(ax1, y1, r, ay1);
        box(l, ay1, r, b);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
    }
    cairo_mask_surface(cr, mask.get(), ux(l), uy(t));
    cairo_restore(cr);
    return true;
}

}  // namespace

bool fillRingThroughMask(cairo_t* cr, const Path& ring) {
    return fillThroughCoverage(cr, ring, CAIRO_FILL_RULE_EVEN_ODD);
}

bool fillShapeThroughMask(cairo_t* cr, const Path& shape) {
    return fillThroughCoverage(cr, shape, CAIRO_FILL_RULE_WINDING);
}

CoverageMaskStats coverageMaskStats() {
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    CoverageMaskStats s = c.stats;
    s.entries = c.entries.size();
    s.bytes = c.bytes;
    return s;
}

void resetCoverageMasks() {
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    c.entries.clear();
    c.bytes = 0;
    c.stats = {};
    c.seen.clear();
}

}  // namespace view
