#pragma once
// The maker's brand mark drawn in code, and the dawn illustration.
//
// OrrinvelMark draws an OrrinvelGlyph (a small vector drawing in glyph units, y down)
// into template images for the menu bar: only opacity counts in a template, so the soft
// ink shows as a lighter shade of whatever colour the bar uses. OrrinvelDawn is a
// landscape at dawn kept as an embedded SVG document and rendered by librsvg once.
//
// Nothing here keeps mutable state; images draw on whichever thread renders them.

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "view/render/image.h"
#include "view/render/path.h"

namespace orrinvel {

struct OrrinvelGlyph {
    // The image's accessibility description.
    std::string name;
    // The part of the glyph's coordinate space the drawing covers (glyph units).
    view::Rect bounds;
    // Draws in glyph units, top-down.
    std::function<void(cairo_t*)> draw;
};

// An image that draws its glyph on demand at a fixed size in points. Always a template.
class MarkImage {
  public:
    MarkImage(OrrinvelGlyph glyph, view::Size size, double scale);

    view::Size size() const { return size_; }
    double scale() const { return scale_; }
    const std::string& accessibilityDescription() const { return glyph_.name; }
    bool isTemplate() const { return true; }

    // Draws into `cr` with its origin at the image's top-left corner. Without a context
    // nothing is drawn and the result is false.
    bool draw(cairo_t* cr) const;
    // A template bitmap at `pixelsPerPoint` (black, the mark in its opacity).
    std::optional<view::BitmapRef> render(double pixelsPerPoint = 1) const;
    // An alpha-only PNG file (8-bit, one channel: the mark's coverage).
    bool writeAlphaPNG(const std::filesystem::path& file, double pixelsPerPoint = 1) const;

  private:
    OrrinvelGlyph glyph_;
    view::Size size_;
    double scale_;
};

namespace OrrinvelMark {

inline constexpr double strokeWidth = 3.2;
inline constexpr double softStrokeWidth = 2.6;

// The brand glyph: two parallel waves, the heavier above the lighter.
const OrrinvelGlyph& glyph();
void drawMark(cairo_t* cr);

// Opaque black, and black at 0.6 opacity; both set fill and stroke colour.
void setFullInk(cairo_t* cr);
void setInk(cairo_t* cr);
// A soft horizontal rule under the mark at height y (glyph units).
void drawRule(cairo_t* cr, double y);

// The scale every glyph is drawn at for an image `height` points tall: the brand glyph's,
// so all glyphs carry the mark's weight (it stops growing above about 18.3 points).
double scaleForHeight(double height);
// An image `height` tall, as wide as the scaled glyph plus one point of air on each side.
MarkImage image(double height, const OrrinvelGlyph& glyph = OrrinvelMark::glyph());
// The brand glyph scaled to `width`; the height is rounded up to whole points.
MarkImage imageOfWidth(double width);

}  // namespace OrrinvelMark

namespace OrrinvelDawn {

inline constexpr double width = 2560;
inline constexpr double height = 1664;

// The SVG document.
const std::string& document();
// The illustration at its canvas size; the same bitmap on every call. None only when
// librsvg cannot render it.
const std::optional<view::BitmapRef>& image();

}  // namespace OrrinvelDawn

}  // namespace orrinvel
