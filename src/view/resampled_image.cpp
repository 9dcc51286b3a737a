#include "view/resampled_image.h"

#include <list>
#include <mutex>

namespace view {

namespace {

// A few placements (a window's picture and the miniatures of one page) within a
// bounded number of pixels.
constexpr std::size_t kMaxEntries = 12;
constexpr std::size_t kMaxPixels = 12u << 20;

struct Entry {
    std::weak_ptr<const Bitmap> bitmap;
    const Bitmap* identity = nullptr;
    ImagePlacement placement;
    CairoSurface pixels;
    std::size_t size = 0;
};

struct Cache {
    std::mutex lock;
    std::list<Entry> entries;  // most recent first
    std::size_t pixels = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

std::size_t pixelCount(cairo_surface_t* s) {
    return static_cast<std::size_t>(cairo_image_surface_get_width(s)) *
           static_cast<std::size_t>(cairo_image_surface_get_height(s));
}

}  // namespace

CairoSurface findResampledImage(const BitmapRef& bitmap, const ImagePlacement& placement) {
    auto& c = cache();
    std::lock_guard guard(c.lock);
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
        if (it->identity != bitmap.get() || !(it->placement == placement)) continue;
        // The same address may belong to a later bitmap once the first is gone.
        if (it->bitmap.expired()) continue;
        c.entries.splice(c.entries.begin(), c.entries, it);
        return retainSurface(c.entries.front().pixels.get());
    }
    return {};
}

void keepResampledImage(const BitmapRef& bitmap, const ImagePlacement& placement, CairoSurface pixels) {
    if (!bitmap || !pixels) return;
    const std::size_t size = pixelCount(pixels.get());
    if (size > kMaxPixels) return;
    auto& c = cache();
    std::lock_guard guard(c.lock);
    c.entries.push_front({bitmap, bitmap.get(), placement, std::move(pixels), size});
    c.pixels += size;
    while (c.entries.size() > 1 && (c.entries.size() > kMaxEntries || c.pixels > kMaxPixels)) {
        c.pixels -= c.entries.back().size;
        c.entries.pop_back();
    }
    // Entries whose bitmap is gone are of no more use.
    for (auto it = c.entries.begin(); it != c.entries.end();) {
        if (it->bitmap.expired()) {
            c.pixels -= it->size;
            it = c.entries.erase(it);
        } else {
            ++it;
        }
    }
}

void resetResampledImages() {
    auto& c = cache();
    std::lock_guard guard(c.lock);
    c.entries.clear();
    c.pixels = 0;
}

std::size_t resampledImageCount() {
    auto& c = cache();
    std::lock_guard guard(c.lock);
    return c.entries.size();
}

}  // namespace view
