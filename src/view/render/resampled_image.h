#pragma once
// Images drawn at another size than their own pixels (a desktop picture behind a
// window, its miniatures) cost a filtered resampling of every pixel they cover.
// The resampled pixels of one placement are kept and copied again while the image,
// its size in device pixels and its position within a pixel stay the same. Any
// thread (one lock guards the cache).

#include <cstddef>
#include <memory>
#include <optional>

#include "view/render/cairo_handles.h"
#include "view/render/image.h"

namespace view {

// Where an image lands in device pixels: its size, the fraction of a pixel its
// origin sits at, the device scale of the surface it is drawn into and the filter.
struct ImagePlacement {
    double width = 0, height = 0;
    double phaseX = 0, phaseY = 0;
    double scaleX = 1, scaleY = 1;
    bool highQuality = true;
    friend bool operator==(const ImagePlacement&, const ImagePlacement&) = default;
};

// The kept resampling of `bitmap` for `placement`, or null.
CairoSurface findResampledImage(const BitmapRef& bitmap, const ImagePlacement& placement);

// An image that moves within a pixel from one frame to the next (a page sliding
// into place) would need a new resampling every frame. While it moves, the kept
// resampling of the same image at the same size, scale and filter that lies
// nearest within a pixel stands in, to be drawn shifted by `shiftX`, `shiftY`
// device pixels (less than one each way). None (resample exactly) for an image
// at rest: a placement also asked for in the frame before, or of an image with no
// resampling kept from an earlier frame. Asked for once `findResampledImage` found
// nothing; a placement asked for again in the same frame gets the same answer.
struct NearbyResampling {
    CairoSurface pixels;
    double shiftX = 0, shiftY = 0;
};
// Frames are those of drawing_frame.h.
std::optional<NearbyResampling> findNearbyResampledImage(const BitmapRef& bitmap, const ImagePlacement& placement);

// Keeps `pixels` (dropping the oldest beyond the cache's budget).
void keepResampledImage(const BitmapRef& bitmap, const ImagePlacement& placement, CairoSurface pixels);
// Forgets every kept resampling (tests).
void resetResampledImages();
std::size_t resampledImageCount();

}  // namespace view
