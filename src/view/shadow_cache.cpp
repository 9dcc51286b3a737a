#include "view/shadow_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "view/display_list.h"

namespace view {

namespace {

// The masks of one screenful of lists; what is used least recently goes first.
constexpr std::size_t kMaxBytes = 48u << 20;

struct Key {
    int width = 0, height = 0;
    double sigma = 0;
    double offsetX = 0, offsetY = 0;  // the device offset's part within a pixel
    double scaleX = 1, scaleY = 1;
    XXH64_hash_t pixels = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

struct Entry {
    Key key;
    CairoSurface mask;
    std::size_t bytes = 0;
    std::uint64_t lastUse = 0;
};

struct Cache {
    std::mutex lock;  // guards everything below
    std::vector<Entry> entries;
    std::size_t bytes = 0;
    std::uint64_t clock = 0;
    ShadowCacheStats stats;
};

Cache& cache() {
    static Cache c;
    return c;
}

double fraction(double v) {
    return v - std::floor(v);
}

CairoSurface makeMask(cairo_surface_t* image, double sigma) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    CairoSurface alpha(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(image, &ox, &oy);
    cairo_surface_get_device_scale(image, &sx, &sy);
    cairo_surface_set_device_offset(alpha.get(), ox, oy);
    cairo_surface_set_device_scale(alpha.get(), sx, sy);
    {
        CairoContext cr(cairo_create(alpha.get()));
        cairo_set_source_surface(cr.get(), image, 0, 0);
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(alpha.get());
    gaussianBlur(alpha.get(), sigma, true);
    cairo_surface_mark_dirty(alpha.get());
    return alpha;
}

}  // namespace

CairoSurface blurredAlphaMask(cairo_surface_t* image, double sigma) {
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
    if (data)
        key.pixels = XXH3_64bits(
            data, static_cast<std::size_t>(stride) * static_cast<std::size_t>(key.height));

    CairoSurface mask;
    {
        Cache& c = cache();
        std::lock_guard<std::mutex> g(c.lock);
        for (Entry& e : c.entries)
            if (e.key == key) {
                e.lastUse = ++c.clock;
                ++c.stats.hits;
                mask = retainSurface(e.mask.get());
                break;
            }
    }
    if (!mask) {
        mask = makeMask(image, sigma);
        const std::size_t bytes =
            static_cast<std::size_t>(stride) * static_cast<std::size_t>(key.height);
        Cache& c = cache();
        std::lock_guard<std::mutex> g(c.lock);
        ++c.stats.misses;
        if (bytes <= kMaxBytes) {
            while (!c.entries.empty() && c.bytes + bytes > kMaxBytes) {
                auto oldest = std::min_element(
                    c.entries.begin(), c.entries.end(),
                    [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
                c.bytes -= oldest->bytes;
                c.entries.erase(oldest);
            }
            c.entries.push_back({key, retainSurface(mask.get()), bytes, ++c.clock});
            c.bytes += bytes;
        }
    }
    // A mask shared with earlier uses: placed where this content lies now.
    cairo_surface_set_device_offset(mask.get(), ox, oy);
    cairo_surface_set_device_scale(mask.get(), key.scaleX, key.scaleY);
    return mask;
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
}

}  // namespace view
