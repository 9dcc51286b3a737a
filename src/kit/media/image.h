#pragma once
// Decoded pictures as Cairo image surfaces, decoded with gdk-pixbuf.
//
// An Image shares one immutable surface (ARGB32, premultiplied); copies are cheap and
// may cross threads once made. Decoding reads the header size first, applies the EXIF
// orientation so the picture is upright, and scales down (never up) so that the longer
// side is at most the asked maximum. Picture files are other programs' files: they are
// read through the platform's bounded reader (regular files of at most maxFileBytes),
// and a picture whose header gives more than maxSourcePixels is never decoded. Any
// thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace orrinvel {

class Image {
  public:
    // Takes over one reference of `surface`.
    static std::optional<Image> adopt(cairo_surface_t* surface);
    // A width × height image filled with one un-premultiplied colour (0…255 each).
    static std::optional<Image> filled(int width, int height, std::uint8_t r, std::uint8_t g,
                                       std::uint8_t b, std::uint8_t a);

    int width() const;
    int height() const;
    cairo_surface_t* surface() const { return surface_.get(); }
    bool operator==(const Image& other) const { return surface_ == other.surface_; }

  private:
    explicit Image(std::shared_ptr<cairo_surface_t> s) : surface_(std::move(s)) {}
    std::shared_ptr<cairo_surface_t> surface_;
};

struct PixelSize {
    double width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};

namespace ImageDecoder {
// The largest picture file read, the most pixels decoded, and how much of a file's
// start is read for its header.
inline constexpr std::uint64_t maxFileBytes = 64u << 20;
inline constexpr double maxSourcePixels = 64e6;
inline constexpr std::uint64_t maxHeaderBytes = 1u << 20;

// The stored width and height of a picture, read from its header; none when it is no
// picture the decoder knows (or its header lies past maxHeaderBytes).
std::optional<PixelSize> pixelSize(const std::filesystem::path& file);
// The picture upright, its longer side scaled down to at most `maxLongSide` (0: as is);
// none for what is no picture, a file that cannot be read or is too large, and a
// picture of too many pixels.
std::optional<Image> decodeFile(const std::filesystem::path& file, int maxLongSide);
std::optional<Image> decodeBytes(std::string_view bytes, int maxLongSide);
}  // namespace ImageDecoder

}  // namespace orrinvel
