#include "view/render/shadow_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "view/render/display_list.h"
#include "view/render/pixel_filters.h"
#include "view/render/drawing_frame.h"
#include "view/render/mask_interior.h"
#include "view/render/mask_shift.h"
#include "view/render/shared_pixels.h"
#include "view/render/stand_in_history.h"

namespace view {

namespace {

// The masks of one screenful of lists; what is used least recently goes first.
constexpr std::size_t kMaxBytes = 48u << 20;

struct Key {
    int width = 0, height = 0;
    double sigma = 0;
    double offsetX = 0, offsetY = 0;  // the device offset's part within a pixel
    double scaleX = 1, scaleY = 1;
    XXH64_hash_t pixels = 0;  // of the alpha channel
    // Shape masks: the mapped path and fill alpha (empty for masks of pixels).
    std::vector<double> shape;
    friend bool operator==(const Key&, const Key&) = default;
};

struct Entry {
    Key key;
    CairoSurface mask;
    std::size_t bytes = 0;
    std::uint64_t lastUse = 0;
    // Shape masks: the shape wherever it lies (relative to its bounding box), where
    // its box starts in the mask, and the frame the mask was made in.
    std::vector<double> moved;
    double originX = 0, originY = 0;
    std::uint64_t frame = 0;
    // Masks of pixels: the digest of the content (0: none) and the mask's pixel
    // at the content's origin.
    std::uint64_t digest = 0;
    double pixelX = 0, pixelY = 0;
};

struct Cache {
    std::mutex lock;  // guards everything below
    std::vector<Entry> entries;
    std::size_t bytes = 0;
    std::uint64_t clock = 0;
    ShadowCacheStats stats;
    StandInHistory<Key> asked;  // of both kinds of mask
};

Cache& cache() {
    static Cache c;
    return c;
}

// A kept mask as one drawing gets it: over the kept pixels, placed by that drawing
// alone (bands of one frame place the same mask at once).
CairoSurface placeable(cairo_surface_t* kept) {
    CairoSurface out = surfaceOverPixels(kept);
    copyMaskInterior(kept, out.get());
    return out;
}

double fraction(double v) {
    return v - std::floor(v);
}

// The alpha of `blurred` (ARGB32) as an A8 surface with its device offset and
// scale: a quarter of the memory, and composited as a mask by pixman's fast paths.
CairoSurface alphaOnly(cairo_surface_t* blurred) {
    const int w = cairo_image_surface_get_width(blurred), h = cairo_image_surface_get_height(blurred);
    CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return retainSurface(blurred);
    cairo_surface_flush(blurred);
    const int from = cairo_image_surface_get_stride(blurred), to = cairo_image_surface_get_stride(out.get());
    const unsigned char* src = cairo_image_surface_get_data(blurred);
    unsigned char* dst = cairo_image_surface_get_data(out.get());
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * from);
        unsigned char* o = dst + static_cast<std::ptrdiff_t>(y) * to;
        for (int x = 0; x < w; ++x) o[x] = static_cast<unsigned char>(row[x] >> 24);
    }
    cairo_surface_mark_dirty(out.get());
    placeLike(out.get(), blurred);
    return out;
}

CairoSurface makeMask(cairo_surface_t* image, double sigma) {
    // Straight from the content's alpha where it is ARGB32: the same mask.
    if (CairoSurface direct = gaussianBlurredAlpha(image, sigma)) {
        noteMaskInterior(direct.get());
        return direct;
    }
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    CairoSurface alpha(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    placeLike(alpha.get(), image);
    {
        CairoContext cr(cairo_create(alpha.get()));
        cairo_set_source_surface(cr.get(), image, 0, 0);
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(alpha.get());
    gaussianBlur(alpha.get(), sigma, true);
    cairo_surface_mark_dirty(alpha.get());
    CairoSurface mask = alphaOnly(alpha.get());
    noteMaskInterior(mask.get());
    return mask;
}

// The mask is made of the alpha channel alone, so only it is keyed: content that
// changes colour under the same coverage (a glyph animating on an opaque card)
// casts the same shadow.
// The alpha bytes of one row of ARGB32 pixels. (Vectorised even where the build's
// optimisation level would not: a window's shadowed panels are hashed every frame.)
__attribute__((optimize("tree-vectorize"))) void alphaRow(const std::uint32_t* __restrict px,
                                                          unsigned char* __restrict out, int width) {
    for (int x = 0; x < width; ++x) out[x] = static_cast<unsigned char>(px[x] >> 24);
}

XXH64_hash_t alphaHash(const unsigned char* data, int width, int height, int stride) {
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    std::vector<unsigned char> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const auto* px = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        alphaRow(px, row.data(), width);
        XXH3_64bits_update(state, row.data(), row.size());
    }
    const XXH64_hash_t h = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return h;
}

CairoSurface lookup(const Key& key) {
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    for (Entry& e : c.entries)
        if (e.key == key) {
            e.lastUse = ++c.clock;
            ++c.stats.hits;
            return placeable(e.mask.get());
        }
    return {};
}

// The kept shape mask standing in for `key` while the shape moves (see ShapeMask),
// with where its box starts in it; none for a shape at rest or new.
const Entry* standIn(Cache& c, const Key& key, const std::vector<double>& moved, double originX, double originY) {
    const std::uint64_t frame = drawingFrame();
    auto match = [&](const Entry& e) {
        return e.key.sigma == key.sigma && e.key.scaleX == key.scaleX && e.key.scaleY == key.scaleY &&
               e.moved == moved;
    };
    auto nearest = [&](const std::optional<Key>& from) -> const Entry* {
        const Entry* found = nullptr;
        double best = 0;
        for (const Entry& e : c.entries) {
            if (!match(e) || (from ? !(e.key == *from) : !drawnBefore(e.frame, frame))) continue;
            const double dx = originX - e.originX, dy = originY - e.originY;
            if (!found || dx * dx + dy * dy < best) found = &e, best = dx * dx + dy * dy;
        }
        return found;
    };
    return c.asked.ask(key, frame, nearest, [](const Entry& e) { return e.key; });
}

void keep(Key key, cairo_surface_t* mask, std::size_t bytes) {
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    ++c.stats.misses;
    if (bytes > kMaxBytes) return;
    while (!c.entries.empty() && c.bytes + bytes > kMaxBytes) {
        auto oldest =
            std::min_element(c.entries.begin(), c.entries.end(),
                             [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        c.bytes -= oldest->bytes;
        c.entries.erase(oldest);
    }
    c.entries.push_back({std::move(key), retainSurface(mask), bytes, ++c.clock, {}, 0, 0, drawingFrame()});
    c.bytes += bytes;
}

}  // namespace

ShapeMask blurredShapeMask(const Path& path, double sx, double sy, double dx, double dy,
                           double alpha, double sigma) {
    if (path.empty() || !(alpha > 0)) return {};
    const Path mapped = path.transformed(sx, sy, dx, dy);
    const Rect box = mapped.boundingBox();
    if (!std::isfinite(box.minX()) || !std::isfinite(box.maxY())) return {};
    // Three box passes of about sigma each reach 3 sigma; a little more keeps the
    // mask's edge clear, as the clamped blur needs.
    const double reach = std::ceil(3 * sigma) + 4;
    const double x0 = std::floor(box.minX() - reach), y0 = std::floor(box.minY() - reach);
    const double x1 = std::ceil(box.maxX() + reach), y1 = std::ceil(box.maxY() + reach);
    if (x1 - x0 > 32767 || y1 - y0 > 32767) return {};
    ShapeMask out;
    out.x = static_cast<int>(x0), out.y = static_cast<int>(y0);
    Key key;
    key.width = static_cast<int>(x1 - x0), key.height = static_cast<int>(y1 - y0);
    key.sigma = sigma;
    const Path local = mapped.transformed(1, 1, -x0, -y0);
    key.shape.reserve(local.elements().size() * 7 + 1);
    key.shape.push_back(alpha);
    for (const auto& e : local.elements()) {
        key.shape.push_back(static_cast<double>(e.op));
        const int used = e.op == Path::Op::curve ? 3 : (e.op == Path::Op::close ? 0 : 1);
        // To 1/256 of a pixel: the same shape placed elsewhere differs in the last
        // bits only, and no mask shows a difference that small.
        for (int i = 0; i < used; ++i)
            key.shape.push_back(std::round(e.p[i].x * 256)),
                key.shape.push_back(std::round(e.p[i].y * 256));
    }
    out.mask = lookup(key);
    if (out.mask) return out;
    // The same shape wherever it lies: relative to its box, to 1/256 of a pixel.
    std::vector<double> moved;
    moved.reserve(key.shape.size() + 2);
    moved.push_back(alpha);
    for (const auto& e : mapped.elements()) {
        moved.push_back(static_cast<double>(e.op));
        const int used = e.op == Path::Op::curve ? 3 : (e.op == Path::Op::close ? 0 : 1);
        for (int i = 0; i < used; ++i)
            moved.push_back(std::round((e.p[i].x - box.minX()) * 256)),
                moved.push_back(std::round((e.p[i].y - box.minY()) * 256));
    }
    const double originX = box.minX() - x0, originY = box.minY() - y0;
    {
        Cache& c = cache();
        std::lock_guard<std::mutex> g(c.lock);
        if (const Entry* near = standIn(c, key, moved, originX, originY)) {
            out.mask = placeable(near->mask.get());
            out.shiftX = originX - near->originX, out.shiftY = originY - near->originY;
            ++c.stats.hits;
            noteStandIn();
            return out;
        }
    }
    out.mask.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.width, key.height));
    {
        CairoContext cr(cairo_create(out.mask.get()));
        local.addTo(cr.get());
        cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
        cairo_set_source_rgba(cr.get(), 0, 0, 0, alpha);
        cairo_fill(cr.get());
    }
    cairo_surface_flush(out.mask.get());
    gaussianBlur(out.mask.get(), sigma, true);
    cairo_surface_mark_dirty(out.mask.get());
    out.mask = alphaOnly(out.mask.get());
    noteMaskInterior(out.mask.get());
    const std::size_t bytes =
        static_cast<std::size_t>(cairo_image_surface_get_stride(out.mask.get())) *
        static_cast<std::size_t>(key.height);
    keep(std::move(key), out.mask.get(), bytes);
    {
        // What a moving copy of the shape looks for.
        Cache& c = cache();
        std::lock_guard<std::mutex> g(c.lock);
        for (Entry& e : c.entries)
            if (e.mask.get() == out.mask.get()) e.moved = std::move(moved), e.originX = originX, e.originY = originY;
    }
    out.mask = placeable(out.mask.get());
    return out;
}

namespace {

// The kept mask of the same moving content standing in for `key` (see
// blurredAlphaMask), or null for content at rest or new.
const Entry* movingStandIn(Cache& c, const Key& key, const MovingContent& moving) {
    const std::uint64_t frame = drawingFrame();
    auto nearest = [&](const std::optional<Key>& from) -> const Entry* {
        const Entry* found = nullptr;
        for (const Entry& e : c.entries) {
            if (e.digest != moving.digest || e.key.sigma != key.sigma || e.key.scaleX != key.scaleX ||
                e.key.scaleY != key.scaleY || !e.moved.empty())
                continue;
            if (from ? !(e.key == *from) : !drawnBefore(e.frame, frame)) continue;
            if (!found || e.lastUse > found->lastUse) found = &e;
        }
        return found;
    };
    return c.asked.ask(key, frame, nearest, [](const Entry& e) { return e.key; });
}

}  // namespace

CairoSurface blurredAlphaMask(cairo_surface_t* image, double sigma, const MovingContent* moving) {
    cairo_surface_flush(image);
    Key key;
    key.width = cairo_image_surface_get_width(image);
    key.height = cairo_image_surface_get_height(image);
    key.sigma = sigma;
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(image, &ox, &oy);
    cairo_surface_get_device_scale(image, &key.scaleX, &key.scaleY);
    key.offsetX = fraction(ox), key.offsetY = fraction(oy);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    if (data) key.pixels = alphaHash(data, key.width, key.height, stride);

    CairoSurface mask = lookup(key);
    if (!mask && moving && moving->digest != 0) {
        Cache& c = cache();
        std::lock_guard<std::mutex> g(c.lock);
        if (const Entry* e = movingStandIn(c, key, *moving)) {
            ++c.stats.hits;
            CairoSurface standIn = placeable(e->mask.get());
            cairo_surface_set_device_offset(standIn.get(), e->pixelX - moving->x, e->pixelY - moving->y);
            cairo_surface_set_device_scale(standIn.get(), key.scaleX, key.scaleY);
            noteStandIn();
            return standIn;
        }
    }
    if (!mask) {
        mask = makeMask(image, sigma);
        keep(key, mask.get(),
             static_cast<std::size_t>(cairo_image_surface_get_stride(mask.get())) *
                 static_cast<std::size_t>(key.height));
        if (moving && moving->digest != 0) {
            Cache& c = cache();
            std::lock_guard<std::mutex> g(c.lock);
            for (Entry& e : c.entries)
                if (e.mask.get() == mask.get())
                    e.digest = moving->digest, e.pixelX = moving->x + ox, e.pixelY = moving->y + oy;
        }
        mask = placeable(mask.get());
    }
    // A mask shared with earlier uses: placed where this content lies now.
    cairo_surface_set_device_offset(mask.get(), ox, oy);
    cairo_surface_set_device_scale(mask.get(), key.scaleX, key.scaleY);
    return mask;
}

namespace {

struct Shifted {
    CairoSurface from;  // held, so that the address of its pixels names it
    double fx = 0, fy = 0;
    CairoSurface shifted;
    std::size_t bytes = 0;
};

// Shifts asked for and not kept, at most.
constexpr std::size_t kMaxAsked = 32;
// A shift asked for and not made: the frame it was asked in.
struct AskedShift {
    const unsigned char* from = nullptr;  // the pixels of the mask
    double fx = 0, fy = 0;
    std::uint64_t frame = 0;
};

// The shifted masks of one screenful of shadows, the most recent first.
struct ShiftedMasks {
    std::mutex lock;
    std::vector<Shifted> entries;
    std::size_t bytes = 0;
    std::vector<AskedShift> asked;  // oldest first
};
constexpr std::size_t kMaxShiftedBytes = 16u << 20;

ShiftedMasks& shiftedMasks() {
    static ShiftedMasks s;
    return s;
}

}  // namespace

CairoSurface shiftedMask(cairo_surface_t* mask, double fx, double fy) {
    ShiftedMasks& c = shiftedMasks();
    // A kept mask is placed anew at each use, so the shifted one is placed with it.
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(mask, &ox, &oy);
    cairo_surface_get_device_scale(mask, &sx, &sy);
    // Every drawing gets a surface of its own over a kept mask: its pixels name it.
    const unsigned char* pixels = cairo_image_surface_get_data(mask);
    {
        std::lock_guard<std::mutex> g(c.lock);
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            if (cairo_image_surface_get_data(it->from.get()) == pixels && it->fx == fx && it->fy == fy) {
                std::rotate(c.entries.begin(), it, it + 1);
                CairoSurface out = placeable(c.entries.front().shifted.get());
                cairo_surface_set_device_offset(out.get(), ox, oy);
                cairo_surface_set_device_scale(out.get(), sx, sy);
                return out;
            }
    }
    // Kept only for a shadow that stays put (one asked for in an earlier frame too):
    // a moving one would need a new one every frame. Made either way, so that a
    // shadow is drawn alike in its first frame and in every later one.
    bool keepIt = false;
    {
        std::lock_guard<std::mutex> g(c.lock);
        const std::uint64_t frame = drawingFrame();
        bool seen = false;
        for (auto it = c.asked.begin(); it != c.asked.end(); ++it)
            if (it->from == pixels && it->fx == fx && it->fy == fy) {
                seen = true;
                if (it->frame != frame) {
                    keepIt = true;
                    c.asked.erase(it);
                }
                break;
            }
        if (!seen) {
            c.asked.push_back({pixels, fx, fy, frame});
            if (c.asked.size() > kMaxAsked) c.asked.erase(c.asked.begin());
        }
    }
    const int w = cairo_image_surface_get_width(mask) + 1, h = cairo_image_surface_get_height(mask) + 1;
    CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return {};
    if (!shiftMaskBilinear(mask, fx, fy, out.get())) {
        CairoContext cr(cairo_create(out.get()));
        CairoPattern pattern(cairo_pattern_create_for_surface(mask));
        // Pattern space maps to the mask's pixels through its device offset and scale.
        cairo_matrix_t m;
        cairo_matrix_init(&m, 1 / sx, 0, 0, 1 / sy, (-fx - ox) / sx, (-fy - oy) / sy);
        cairo_pattern_set_matrix(pattern.get(), &m);
        cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source(cr.get(), pattern.get());
        cairo_paint(cr.get());
    }
    cairo_surface_flush(out.get());
    cairo_surface_set_device_offset(out.get(), ox, oy);
    cairo_surface_set_device_scale(out.get(), sx, sy);
    if (!keepIt) return out;
    // The mask it was made from is held too, and counted.
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(out.get())) * h +
                              static_cast<std::size_t>(cairo_image_surface_get_stride(mask)) *
                                  static_cast<std::size_t>(cairo_image_surface_get_height(mask));
    std::lock_guard<std::mutex> g(c.lock);
    c.entries.insert(c.entries.begin(), {retainSurface(mask), fx, fy, retainSurface(out.get()), bytes});
    out = placeable(out.get());
    c.bytes += bytes;
    while (c.entries.size() > 1 && c.bytes > kMaxShiftedBytes) {
        c.bytes -= c.entries.back().bytes;
        c.entries.pop_back();
    }
    return out;
}

ShadowCacheStats shadowCacheStats() {
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    ShadowCacheStats s = c.stats;
    s.entries = c.entries.size();
    return s;
}

void resetShadowCache() {
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    c.entries.clear();
    c.bytes = 0;
    c.stats = {};
    c.asked.clear();
    ShiftedMasks& shifted = shiftedMasks();
    std::lock_guard<std::mutex> s(shifted.lock);
    shifted.entries.clear();
    shifted.bytes = 0;
    shifted.asked.clear();
}

}  // namespace view
