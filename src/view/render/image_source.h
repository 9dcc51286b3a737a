#pragma once
// Image sources: a decoded, downscaled copy of an image held in memory, made
// from its header first so that a picture too large to hold is never decoded.
// Decoding is gdk-pixbuf's, which sniffs the format from the bytes. Any thread.

#include <cstddef>
#include <optional>
#include <string_view>

#include "view/render/image.h"

namespace view {

struct ThumbnailOptions {
    // The longest side of the result, in pixels; a smaller image keeps its size.
    int maxPixelSize = 1600;
    // Images whose header gives more pixels than this are not decoded.
    double maxSourcePixels = 64e6;
    // Applies the image's orientation (EXIF), so the result is upright.
    bool applyOrientation = true;
};

// What an image's header says, without decoding it; none for bytes that are no
// image gdk-pixbuf knows.
struct ImageHeader {
    int width = 0;
    int height = 0;
};
std::optional<ImageHeader> readImageHeader(std::string_view bytes);

// Decodes `bytes` downscaled to the options' size; none when the bytes are no
// image, the header is too large or decoding fails.
std::optional<BitmapRef> thumbnailFromData(std::string_view bytes,
                                           const ThumbnailOptions& options = {});

}  // namespace view
