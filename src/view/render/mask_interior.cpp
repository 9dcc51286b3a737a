#include "view/render/mask_interior.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "view/render/cairo_handles.h"

namespace view {

namespace {

// Smaller interiors are not worth the extra composites.
constexpr int kMinSide = 16;

struct Pixels {
    const unsigned char* data = nullptr;
    int width = 0, height = 0, stride = 0;
    unsigned char at(int x, int y) const { return data[static_cast<std::ptrdiff_t>(y) * stride + x]; }
    bool rowIs(int y, int x0, int x1, unsigned char v) const {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = x0; x < x1; ++x)
            if (row[x] != v) return false;
        return true;
    }
    bool columnIs(int x, int y0, int y1, unsigned char v) const {
        for (int y = y0; y < y1; ++y)
            if (at(x, y) != v) return false;
        return true;
    }
};

// The run of `v` through the centre along its row, then grown up and down by
// every row that holds `v` across the whole run.
MaskInterior alongRow(const Pixels& p, int cx, int cy, unsigned char v) {
    MaskInterior r{cx, cy, cx + 1, cy + 1, v};
    while (r.x0 > 0 && p.at(r.x0 - 1, cy) == v) --r.x0;
    while (r.x1 < p.width && p.at(r.x1, cy) == v) ++r.x1;
    while (r.y0 > 0 && p.rowIs(r.y0 - 1, r.x0, r.x1, v)) --r.y0;
    while (r.y1 < p.height && p.rowIs(r.y1, r.x0, r.x1, v)) ++r.y1;
    return r;
}

MaskInterior alongColumn(const Pixels& p, int cx, int cy, unsigned char v) {
    MaskInterior r{cx, cy, cx + 1, cy + 1, v};
    while (r.y0 > 0 && p.at(cx, r.y0 - 1) == v) --r.y0;
    while (r.y1 < p.height && p.at(cx, r.y1) == v) ++r.y1;
    while (r.x0 > 0 && p.columnIs(r.x0 - 1, r.y0, r.y1, v)) --r.x0;
    while (r.x1 < p.width && p.columnIs(r.x1, r.y0, r.y1, v)) ++r.x1;
    return r;
}

long area(const MaskInterior& r) {
    return static_cast<long>(r.x1 - r.x0) * (r.y1 - r.y0);
}

const cairo_user_data_key_t kInteriorKey{};

bool whole(double v) {
    return std::abs(v - std::round(v)) < 1e-6;
}

// What compositing the source of `cr` through one mask pixel of `value` over a
// clear pixel leaves: the premultiplied colour that pixel lets through, as the
// compositor computes it.
std::uint32_t throughValue(cairo_pattern_t* source, unsigned char value) {
    double r = 0, g = 0, b = 0, a = 0;
    cairo_pattern_get_rgba(source, &r, &g, &b, &a);
    // The same colour is asked for shadow after shadow.
    thread_local std::array<double, 4> lastColor{-1, -1, -1, -1};
    thread_local int lastValue = -1;
    thread_local std::uint32_t lastPixel = 0;
    if (lastColor == std::array<double, 4>{r, g, b, a} && lastValue == value) return lastPixel;
    CairoSurface one(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    cairo_surface_flush(one.get());
    *cairo_image_surface_get_data(one.get()) = value;
    cairo_surface_mark_dirty(one.get());
    {
        CairoContext cr(cairo_create(out.get()));
        cairo_set_source(cr.get(), source);
        cairo_mask_surface(cr.get(), one.get(), 0, 0);
    }
    cairo_surface_flush(out.get());
    const std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(out.get()));
    lastColor = {r, g, b, a}, lastValue = value, lastPixel = pixel;
    return pixel;
}

// Sets a solid source whose 8-bit premultiplied form is `pixel`: each channel
// asked for in the middle of the range of values that round down to it.
void setPixelColor(cairo_t* cr, std::uint32_t pixel) {
    auto channel = [&](int shift) { return ((pixel >> shift) & 0xff) + 0.5; };
    const double a = channel(24);
    cairo_set_source_rgba(cr, channel(16) / a, channel(8) / a, channel(0) / a, a / 256);
}

}  // namespace

std::optional<MaskInterior> findMaskInterior(cairo_surface_t* mask) {
    if (!mask || cairo_surface_get_type(mask) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(mask) != CAIRO_FORMAT_A8)
        return std::nullopt;
    cairo_surface_flush(mask);
    Pixels p{cairo_image_surface_get_data(mask), cairo_image_surface_get_width(mask),
             cairo_image_surface_get_height(mask), cairo_image_surface_get_stride(mask)};
    if (!p.data || p.width < kMinSide || p.height < kMinSide) return std::nullopt;
    const int cx = p.width / 2, cy = p.height / 2;
    const unsigned char v = p.at(cx, cy);
    if (v == 0) return std::nullopt;
    const MaskInterior byRow = alongRow(p, cx, cy, v), byColumn = alongColumn(p, cx, cy, v);
    const MaskInterior best = area(byRow) >= area(byColumn) ? byRow : byColumn;
    if (best.x1 - best.x0 < kMinSide || best.y1 - best.y0 < kMinSide) return std::nullopt;
    return best;
}

void noteMaskInterior(cairo_surface_t* mask) {
    const auto found = findMaskInterior(mask);
    if (!found) return;
    auto* kept = new MaskInterior(*found);
    if (cairo_surface_set_user_data(mask, &kInteriorKey, kept, [](void* d) { delete static_cast<MaskInterior*>(d); }) !=
        CAIRO_STATUS_SUCCESS)
        delete kept;
}

const MaskInterior* maskInterior(cairo_surface_t* mask) {
    return mask ? static_cast<const MaskInterior*>(cairo_surface_get_user_data(mask, &kInteriorKey)) : nullptr;
}

void copyMaskInterior(cairo_surface_t* from, cairo_surface_t* to) {
    const MaskInterior* found = maskInterior(from);
    if (!found || !to || from == to) return;
    auto* kept = new MaskInterior(*found);
    if (cairo_surface_set_user_data(to, &kInteriorKey, kept, [](void* d) { delete static_cast<MaskInterior*>(d); }) !=
        CAIRO_STATUS_SUCCESS)
        delete kept;
}

namespace {

// How a mask composited at `x`, `y` lands on the target of `cr`, when it lands
// on whole pixels under a clip of whole pixels; `ok` false otherwise.
struct Placement {
    bool ok = false;
    cairo_matrix_t m{};
    double tox = 0, toy = 0, ds = 1, dsy = 1;
    double left = 0, top = 0;  // the target pixel of the mask's first pixel
    std::vector<cairo_rectangle_t> clip;  // target pixels the clip lets through
    // Target pixels to the user space of `cr`.
    double ux(double X) const { return (X - tox) / ds - m.x0; }
    double uy(double Y) const { return (Y - toy) / dsy - m.y0; }
};

Placement placementOf(cairo_t* cr, cairo_surface_t* mask, double x, double y) {
    Placement p;
    cairo_pattern_t* source = cairo_get_source(cr);
    cairo_get_matrix(cr, &p.m);
    cairo_surface_t* target = cairo_get_group_target(cr);
    double mox = 0, moy = 0, ms = 1, msy = 1;
    cairo_surface_get_device_offset(target, &p.tox, &p.toy);
    cairo_surface_get_device_scale(target, &p.ds, &p.dsy);
    cairo_surface_get_device_offset(mask, &mox, &moy);
    cairo_surface_get_device_scale(mask, &ms, &msy);
    const double px = (x + p.m.x0) * p.ds + p.tox - mox, py = (y + p.m.y0) * p.dsy + p.toy - moy;
    const cairo_matrix_t& m = p.m;
    // Pixels are only the same pixels on an image; other targets keep what they are asked to draw.
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SOLID || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
        m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || ms != p.ds || msy != p.dsy || !whole(px) || !whole(py))
        return p;
    p.left = std::round(px), p.top = std::round(py);
    // A clip of anything but whole pixels lets part of a pixel through, and the
    // box and the mask round that part differently.
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
    bool onPixels = clips->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; onPixels && i < clips->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clips->rectangles[i];
        const cairo_rectangle_t pixels{(r.x + m.x0) * p.ds + p.tox, (r.y + m.y0) * p.dsy + p.toy, r.width * p.ds,
                                       r.height * p.dsy};
        onPixels = whole(pixels.x) && whole(pixels.y) && whole(pixels.width) && whole(pixels.height);
        p.clip.push_back({std::round(pixels.x), std::round(pixels.y), std::round(pixels.width),
                          std::round(pixels.height)});
    }
    cairo_rectangle_list_destroy(clips);
    p.ok = onPixels;
    return p;
}

// Clips `cr` to the parts of [l, r) × [t, b) (target pixels) around `hole`.
void clipToBands(cairo_t* cr, const Placement& p, double l, double t, double r, double b, const MaskInterior& hole) {
    cairo_new_path(cr);
    auto band = [&](double x0, double y0, double x1, double y1) {
        if (x1 > x0 && y1 > y0) cairo_rectangle(cr, p.ux(x0), p.uy(y0), p.ux(x1) - p.ux(x0), p.uy(y1) - p.uy(y0));
    };
    band(l, t, r, hole.y0);
    band(l, hole.y1, r, b);
    band(l, hole.y0, hole.x0, hole.y1);
    band(hole.x1, hole.y0, r, hole.y1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

void throughInterior(cairo_t* cr, cairo_surface_t* mask, double x, double y, const Placement& p,
                     const MaskInterior& in) {
    const double right = p.left + cairo_image_surface_get_width(mask);
    const double bottom = p.top + cairo_image_surface_get_height(mask);
    const MaskInterior box{static_cast<int>(p.left) + in.x0, static_cast<int>(p.top) + in.y0,
                           static_cast<int>(p.left) + in.x1, static_cast<int>(p.top) + in.y1, in.value};
    cairo_save(cr);
    clipToBands(cr, p, p.left, p.top, right, bottom, box);
    cairo_mask_surface(cr, mask, x, y);
    cairo_restore(cr);
    const std::uint32_t pixel = throughValue(cairo_get_source(cr), in.value);
    // A clear colour leaves the target as it is.
    if (pixel == 0) return;
    cairo_save(cr);
    setPixelColor(cr, pixel);
    cairo_new_path(cr);
    cairo_rectangle(cr, p.ux(box.x0), p.uy(box.y0), p.ux(box.x1) - p.ux(box.x0), p.uy(box.y1) - p.uy(box.y0));
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

void maskThroughInterior(cairo_t* cr, cairo_surface_t* mask, double x, double y) {
    const MaskInterior* in = maskInterior(mask);
    const Placement p = in ? placementOf(cr, mask, x, y) : Placement{};
    if (!p.ok) {
        cairo_mask_surface(cr, mask, x, y);
        return;
    }
    throughInterior(cr, mask, x, y, p, *in);
}

}  // namespace view
