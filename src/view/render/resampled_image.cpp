#include "view/render/resampled_image.h"

#include <cstdint>
#include <list>
#include <mutex>

#include "view/render/drawing_frame.h"
#include "view/render/stand_in_history.h"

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
    std::uint64_t frame = 0;  // made in
};

// What a resampling is asked for by: the image and its placement.
struct Asking {
    const Bitmap* identity = nullptr;
    ImagePlacement placement;
    friend bool operator==(const Asking&, const Asking&) = default;
};

struct Cache {
    std::mutex lock;
    std::list<Entry> entries;  // most recent first
    std::size_t pixels = 0;
    StandInHistory<Asking> asked;
};

Cache& cache() {
    static Cache c;
    return c;
}

std::size_t pixelCount(cairo_surface_t* s) {
    return static_cast<std::size_t>(cairo_image_surface_get_width(s)) *
           static_cast<std::size_t>(cairo_image_surface_get_height(s));
}

bool sameImageSize(const ImagePlacement& a, const ImagePlacement& b) {
    return a.width == b.width && a.height == b.height && a.scaleX == b.scaleX && a.scaleY == b.scaleY &&
           a.highQuality == b.highQuality;
}

// The kept resampling of the same image and size nearest to `placement` within a
// pixel, made before `frame` (or the one made for `from`).
const Entry* nearest(const Cache& c, const BitmapRef& bitmap, const ImagePlacement& placement, std::uint64_t frame,
                     const std::optional<ImagePlacement>& from = std::nullopt) {
    const Entry* found = nullptr;
    double best = 0;
    for (const Entry& e : c.entries) {
        if (e.identity != bitmap.get() || e.bitmap.expired() || !sameImageSize(e.placement, placement)) continue;
        if (from ? !(e.placement == *from) : !drawnBefore(e.frame, frame)) continue;
        const double dx = placement.phaseX - e.placement.phaseX, dy = placement.phaseY - e.placement.phaseY;
        if (!found || dx * dx + dy * dy < best) found = &e, best = dx * dx + dy * dy;
    }
    return found;
}

NearbyResampling standIn(const Entry& e, const ImagePlacement& placement) {
    return {retainSurface(e.pixels.get()), placement.phaseX - e.placement.phaseX,
            placement.phaseY - e.placement.phaseY};
}

}  // namespace

std::optional<NearbyResampling> findNearbyResampledImage(const BitmapRef& bitmap, const ImagePlacement& placement) {
    if (!bitmap) return std::nullopt;
    const std::uint64_t frame = drawingFrame();
    auto& c = cache();
    std::lock_guard guard(c.lock);
    const Entry* e = c.asked.ask(
        {bitmap.get(), placement}, frame,
        [&](const std::optional<Asking>& from) {
            return nearest(c, bitmap, placement, frame, from ? std::optional(from->placement) : std::nullopt);
        },
        [](const Entry& kept) { return Asking{kept.identity, kept.placement}; });
    if (!e) return std::nullopt;
    return standIn(*e, placement);
}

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
    c.entries.push_front(
        {bitmap, bitmap.get(), placement, std::move(pixels), size, drawingFrame()});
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
    c.asked.clear();
}

std::size_t resampledImageCount() {
    auto& c = cache();
    std::lock_guard guard(c.lock);
    return c.entries.size();
}

}  // namespace view
