#pragma once
// The display list: what a laid-out view tree draws, as a flat list of operations
// with unresolved colours. Layout makes it; the renderer plays it into Cairo for
// one appearance, so a change of appearance or a hover repaints without layout,
// and tests read what would be drawn.

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/render/color.h"
#include "view/render/path.h"
#include "view/render/text_layout.h"

namespace view {

struct GradientStop {
    ColorValue color;
    double location = 0;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// A gradient between unit points of the rectangle it paints.
struct Gradient {
    enum class Kind { linear, radial };
    Kind kind = Kind::linear;
    std::vector<GradientStop> stops;
    Point start{0.5, 0};  // unit point (linear) or centre (radial)
    Point end{0.5, 1};
    double startRadius = 0;  // radial, in points
    double endRadius = 0;
    friend bool operator==(const Gradient&, const Gradient&) = default;

    static Gradient linear(std::vector<GradientStop> stops, Point start, Point end) {
        return {Kind::linear, std::move(stops), start, end, 0, 0};
    }
    static Gradient radial(std::vector<GradientStop> stops, Point centre, double r0, double r1) {
        return {Kind::radial, std::move(stops), centre, centre, r0, r1};
    }
};

// A fill or stroke style: a colour or a gradient.
using Paint = std::variant<ColorValue, Gradient>;

struct StrokeStyle {
    double lineWidth = 1;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    double miterLimit = 10;
    std::vector<double> dash;
    double dashPhase = 0;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

struct ShadowStyle {
    ColorValue color;
    double radius = 0;
    double x = 0;
    double y = 0;
    friend bool operator==(const ShadowStyle&, const ShadowStyle&) = default;
};

// A platform material or glass surface drawn as a translucent fill with its
// parameters kept, so tests can read which material a view asked for.
struct MaterialStyle {
    std::string name;     // "thin", "ultraThin", "regular", "popover", "hudWindow", "glass"…
    int material = -1;    // the platform's material number where it has one
    int blending = 0;     // 0: behind the window
    int state = 1;        // 1: always active
    std::string clarity;  // glass only: "regular" or "clear"
    std::optional<ColorValue> tint;
    ColorValue fill;  // what is drawn in its place
    friend bool operator==(const MaterialStyle&, const MaterialStyle&) = default;
};

class Bitmap;

namespace op {
struct Fill {
    Path path;
    Paint paint;
    Rect paintRect;  // the rectangle the gradient's unit points refer to
    cairo_operator_t mode = CAIRO_OPERATOR_OVER;
};
struct Stroke {
    Path path;
    Paint paint;
    Rect paintRect;
    StrokeStyle style;
    cairo_operator_t mode = CAIRO_OPERATOR_OVER;
    // For an undashed line inside a shape's edge: the ring between the outline and
    // the outline shrunk by the line width, which the renderer fills instead (the
    // same pixels, drawn faster).
    std::optional<Path> ring;
};
struct Material {
    Path path;
    MaterialStyle style;
};
struct Text {
    TextLayout layout;
    Point origin;
    ColorValue color;
    std::string text;
};
struct Image {
    std::shared_ptr<const Bitmap> bitmap;
    Rect rect;                       // where the whole image lands (it may reach past the clip)
    std::optional<ColorValue> tint;  // template images: drawn in this colour
    bool highQuality = true;
};
struct PushClip {
    Path path;
};
struct PopClip {};
// A group composited as one: opacity, effects, shadows and an optional mask.
struct BeginGroup {
    Rect bounds;  // the content's frame; effects may reach past it
    double opacity = 1;
    std::vector<ShadowStyle> shadows;
    double blurRadius = 0;
    bool blurOpaque = false;
    double saturation = 1;
    double brightness = 0;
    bool masked = false;  // a MaskBegin follows the content
    // The composited content scaled by this much about `scaleAnchor`.
    double scale = 1;
    Point scaleAnchor;
    // Content at rest that only moves (a page while its window glides): composited
    // from a surface of its own, kept and moved while the same content comes again.
    bool layer = false;
};
// Between the content and the end of a masked group: what follows is the mask.
struct MaskBegin {};
struct EndGroup {};
}  // namespace op

using DisplayOp =
    std::variant<op::Fill, op::Stroke, op::Material, op::Text, op::Image, op::PushClip, op::PopClip,
                 op::BeginGroup, op::MaskBegin, op::EndGroup>;

class DisplayList {
  public:
    void add(DisplayOp o) { ops_.push_back(std::move(o)); }
    const std::vector<DisplayOp>& ops() const { return ops_; }
    void clear() { ops_.clear(); }
    // Room for `n` ops (a frame like the last one).
    void reserve(size_t n) { ops_.reserve(n); }

    // Plays the list into `cr` (user space in points) for one appearance.
    void render(cairo_t* cr, Appearance appearance) const;
    // Repaints only `area` (points, on whole device pixels) of what `cr` holds: it is
    // cleared and the list played clipped to it, each group drawn as far out as its
    // effects gather from, so those pixels come out as a whole play gives them.
    void render(cairo_t* cr, Appearance appearance, const std::vector<Rect>& area) const;
    // Plays the list over `area` of what `cr` holds, not cleared first: those
    // pixels as a whole play over the same pixels gives them.
    void renderOver(cairo_t* cr, Appearance appearance, const std::vector<Rect>& area) const;
    // Plays the list over the whole of what `cr` holds, cleared first where the
    // list does not paint it opaquely: the pixels of a clear and a whole play.
    void renderOverCleared(cairo_t* cr, Appearance appearance) const;

  private:
    void renderArea(cairo_t* cr, Appearance appearance, const std::vector<Rect>& area, bool clear) const;

    std::vector<DisplayOp> ops_;
};

// Turns every fast path of the renderer off and on (on by default). Off, lists
// are played the plain way: every group composited from a surface of its own,
// every op drawn as it stands, nothing kept from earlier frames, no bands, no
// occlusion and no repaint planning. That is the reference whose pixels the fast
// paths must give. Any thread; set it between frames.
void setFastPaths(bool on);
bool fastPaths();

// Sets `paint` as the source of `cr`, mapped onto `rect`.
void setPaint(cairo_t* cr, const Paint& paint, Rect rect, Appearance appearance);

}  // namespace view
