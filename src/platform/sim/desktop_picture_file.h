#pragma once
// A screen's desktop picture as the picture of the simulated desktop draws it: any image
// the linked image library reads (PNG, JPEG, ...), read whole through the bounded reader
// and refused above a file-size cap; its header's dimensions are refused above a pixel
// cap before anything is decoded, and it is decoded no larger than it is drawn, upright.
// Any thread.

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/expected.h"

namespace platform::sim {

// The caps of the program's own desktop pictures.
inline constexpr std::uint64_t kMaxDesktopPictureBytes = 64u << 20;
inline constexpr double kMaxDesktopPicturePixels = 64e6;

struct PictureFailure {
    enum class Reason {
        unreadable,   // missing, not a regular file, larger than the file cap, unreadable
        notAnImage,   // no image the library knows, or damaged
        tooManyPixels,
    };
    Reason reason = Reason::unreadable;
    std::string detail;
};

using PictureSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The picture at `path` as an ARGB32 surface, downscaled (never up) just enough that it
// still covers `cover` pixels whichever way it turns.
Expected<PictureSurface, PictureFailure> loadDesktopPicture(const std::filesystem::path& path,
                                                            double coverWidth, double coverHeight);

}  // namespace platform::sim
