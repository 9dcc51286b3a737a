#include "view/render/display_list.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "view/render/band_render.h"
#include "view/render/blur_scratch.h"
#include "view/render/cairo_handles.h"
#include "view/render/content_digest.h"
#include "view/render/damage.h"
#include "view/render/drawing_frame.h"
#include "view/render/mask_interior.h"
#include "view/render/mask_placement.h"
#include "view/render/group_extents.h"
#include "view/render/faded_content.h"
#include "view/render/group_parts.h"
#include "view/render/image.h"
#include "view/render/interior_fill.h"
#include "view/render/mask_split.h"
#include "view/render/occlusion.h"
#include "view/render/opaque_interior.h"
#include "view/render/resampled_image.h"
#include "view/render/coverage_mask.h"
#include "view/render/shadow_cache.h"

namespace view {

namespace {

void setColor(cairo_t* cr, Color c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

double deviceScale(cairo_t* cr) {
    double dx = 1, dy = 0;
    cairo_user_to_device_distance(cr, &dx, &dy);
    return std::hypot(dx, dy);
}

// `r` (in the space of `cr` without its matrix) shrunk to the whole pixels of the
// target it covers; null when it covers none.
Rect innerPixels(cairo_t* cr, Rect r) {
    if (r.isNull()) return r;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    const double x0 = std::ceil(r.minX() * sx + ox - 1e-6), y0 = std::ceil(r.minY() * sy + oy - 1e-6);
    const double x1 = std::floor(r.maxX() * sx + ox + 1e-6), y1 = std::floor(r.maxY() * sy + oy + 1e-6);
    if (x1 <= x0 || y1 <= y0) return Rect::null();
    return {(x0 - ox) / sx, (y0 - oy) / sy, (x1 - x0) / sx, (y1 - y0) / sy};
}

// `r` (user space) grown to the whole pixels of the target it touches; `r` itself
// under a rotating matrix.
Rect outerPixels(cairo_t* cr, Rect r) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (r.isNull() || m.xy != 0 || m.yx != 0 || m.xx == 0 || m.yy == 0) return r;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    auto pixel = [](double v, double scale, double offset, bool up) {
        const double p = v * scale + offset;
        return ((up ? std::ceil(p - 1e-6) : std::floor(p + 1e-6)) - offset) / scale;
    };
    double px0 = pixel(std::min(x0, x1), sx, ox, false), py0 = pixel(std::min(y0, y1), sy, oy, false);
    double px1 = pixel(std::max(x0, x1), sx, ox, true), py1 = pixel(std::max(y0, y1), sy, oy, true);
    cairo_device_to_user(cr, &px0, &py0);
    cairo_device_to_user(cr, &px1, &py1);
    return {std::min(px0, px1), std::min(py0, py1), std::fabs(px1 - px0), std::fabs(py1 - py0)};
}

// `r` mapped by `m`, which neither rotates nor shears.
Rect mapped(const cairo_matrix_t& m, Rect r) {
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_matrix_transform_point(&m, &x0, &y0);
    cairo_matrix_transform_point(&m, &x1, &y1);
    return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
}

// `r` in user space, mapped to the space of `cr` without its matrix.
Rect withoutMatrix(cairo_t* cr, Rect r) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (r.isNull() || m.xy != 0 || m.yx != 0) return Rect::null();
    return mapped(m, r);
}

// Where a group's shadows are composited, in the space of `cr` without its matrix,
// on whole pixels: all but what the content about to be drawn covers opaquely,
// where a shadow would be painted over. Empty: everywhere.
using ShadowArea = std::vector<Rect>;

// Clips `cr` (its matrix must be the identity) to `area`.
void clipToArea(cairo_t* cr, const ShadowArea& area) {
    if (area.empty()) return;
    cairo_new_path(cr);
    for (const Rect& r : area) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

// Four bands around `hidden`, out past the clip, so the clip stays a set of boxes.
ShadowArea around(cairo_t* cr, Rect hidden) {
    if (hidden.isNull()) return {};
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    x0 = std::min(x0, hidden.minX()) - 1, y0 = std::min(y0, hidden.minY()) - 1;
    x1 = std::max(x1, hidden.maxX()) + 1, y1 = std::max(y1, hidden.maxY()) + 1;
    return subtractRect(innerPixels(cr, {x0, y0, x1 - x0, y1 - y0}).insetBy(-1, -1), hidden);
}

// Whether `surface` lies on the pixels of the target of `cr`, one to one.
bool onTargetGrid(cairo_t* cr, cairo_surface_t* surface) {
    double ox = 0, oy = 0, sx = 1, sy = 1, tx = 0, ty = 0, tsx = 1, tsy = 1;
    cairo_surface_get_device_offset(surface, &ox, &oy);
    cairo_surface_get_device_scale(surface, &sx, &sy);
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_get_device_offset(target, &tx, &ty);
    cairo_surface_get_device_scale(target, &tsx, &tsy);
    return ox == std::floor(ox) && oy == std::floor(oy) && tx == std::floor(tx) && ty == std::floor(ty) &&
           sx == tsx && sy == tsy;
}

// For a group's content surface: all but its opaque tiles that every clip in force
// (`covered`) lets through whole. Empty when the surface is off the target's pixel
// grid or no tile is hidden.
ShadowArea aroundOpaqueContent(cairo_t* cr, cairo_surface_t* surface, Rect covered) {
    if (covered.isNull() || !onTargetGrid(cr, surface)) return {};
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(surface, &ox, &oy);
    cairo_surface_get_device_scale(surface, &sx, &sy);
    const OpaqueTiles tiles = opaqueTiles(surface);
    if (!tiles.any()) return {};
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    auto place = [&](int x0, int y0, int x1, int y1) {
        return Rect{(x0 - ox) / sx, (y0 - oy) / sy, (x1 - x0) / sx, (y1 - y0) / sy};
    };
    constexpr int n = OpaqueTiles::size;
    auto hidden = [&](int col, int row) {
        if (!tiles.opaque[static_cast<size_t>(row) * tiles.columns + col]) return false;
        const Rect tile = place(col * n, row * n, std::min(w, (col + 1) * n), std::min(h, (row + 1) * n));
        return tile.intersection(covered) == tile;
    };
    ShadowArea area = around(cr, place(0, 0, w, h));
    // Inside, row by row of tiles: the runs of tiles that show.
    bool anyHidden = false;
    for (int row = 0; row < tiles.rows; ++row)
        for (int col = 0; col < tiles.columns;) {
            if (hidden(col, row)) {
                anyHidden = true;
                ++col;
                continue;
            }
            const int start = col;
            while (col < tiles.columns && !hidden(col, row)) ++col;
            area.push_back(place(start * n, row * n, std::min(w, col * n), std::min(h, (row + 1) * n)));
        }
    return anyHidden ? area : ShadowArea{};
}


struct GroupFrame {
    op::BeginGroup group;
    CairoPattern content;  // set once the mask starts
    bool widened = false;  // its content is drawn past a repaint's area (one more save)
    size_t index = 0;      // of its BeginGroup
    Rect drawn = Rect::null();  // where its content lies, when its effects do not move it
    Rect opaque = Rect::null();  // without the matrix: where its content is certainly opaque, when known so
};

// The pixels of a popped group's surface.
double keptPixels(cairo_pattern_t* content) {
    cairo_surface_t* surface = nullptr;
    cairo_pattern_get_surface(content, &surface);
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
    return static_cast<double>(cairo_image_surface_get_width(surface)) * cairo_image_surface_get_height(surface);
}

std::vector<uint8_t> alphaOf(cairo_surface_t* image) {
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<size_t>(y) * w + x] =
                reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24;
    return out;
}

void restoreAlpha(cairo_surface_t* image, const std::vector<uint8_t>& alpha) {
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            double a = (p >> 24) & 0xff, want = alpha[static_cast<size_t>(y) * w + x];
            if (a <= 0) {
                row[x] = 0;
                continue;
            }
            auto ch = [&](int bit) {
                return static_cast<uint32_t>(
                    std::clamp(std::lround(((p >> bit) & 0xff) * want / a), 0L, 255L));
            };
            row[x] = (static_cast<uint32_t>(want) << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
        }
    }
}

// A shadow mask about to be composited `x`, `y` away (user space without the
// matrix) that falls within a device pixel: the same mask moved by that part, kept,
// and the distance left on whole pixels, where compositing takes a fast path.
void placeOnWholePixels(cairo_t* cr, CairoSurface& mask, double& x, double& y) {
    if (!mask) return;
    double ds = 1, dsy = 1;
    cairo_surface_get_device_scale(cairo_get_group_target(cr), &ds, &dsy);
    const double px = x * ds, py = y * dsy;
    const double wx = std::floor(px + 1e-9), wy = std::floor(py + 1e-9);
    const double fx = px - wx, fy = py - wy;
    if (fx < 1e-9 && fy < 1e-9) return;
    if (CairoSurface shifted = shiftedMask(mask.get(), fx, fy)) {
        mask = std::move(shifted);
        x = wx / ds, y = wy / dsy;
    }
}

// What a shadowed group's content is wherever it lies, and where it lies: for the
// masks of content that slides within a pixel.
MovingContent movingContent(cairo_t* cr, const std::vector<DisplayOp>& ops, size_t begin, size_t end,
                            Appearance appearance, Rect unclipped = Rect::null()) {
    const auto* g = std::get_if<op::BeginGroup>(&ops[begin]);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (!g || g->shadows.empty() || m.xy != 0 || m.yx != 0) return {};
    double x = g->bounds.minX(), y = g->bounds.minY(), ds = 1, dsy = 1;
    cairo_user_to_device(cr, &x, &y);
    cairo_surface_get_device_scale(cairo_get_group_target(cr), &ds, &dsy);
    return {contentDigest(ops, begin, end, {g->bounds.minX(), g->bounds.minY()}, m.xx * ds, appearance, unclipped),
            x * ds, y * dsy};
}

// Draws the image surface of a popped group through its effects.
void finishGroup(cairo_t* cr, GroupFrame& frame, CairoPattern mask, Appearance appearance, Rect covered,
                 const MovingContent* moving = nullptr) {
    const auto& g = frame.group;
    CairoPattern content = std::move(frame.content);
    cairo_surface_t* surface = nullptr;
    cairo_pattern_get_surface(content.get(), &surface);
    bool image = surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE;
    double scale = deviceScale(cr);
    if (image) {
        cairo_surface_flush(surface);
        if (g.saturation != 1) adjustSaturation(surface, g.saturation);
        if (g.brightness != 0) adjustBrightness(surface, g.brightness);
        if (g.blurRadius > 0) {
            std::vector<uint8_t> alpha;
            if (g.blurOpaque) alpha = alphaOf(surface);
            gaussianBlur(surface, g.blurRadius * scale / 2, false);
            // An opaque blur keeps the content's own coverage: edges do not fade out.
            if (g.blurOpaque) restoreAlpha(surface, alpha);
        }
        cairo_surface_mark_dirty(surface);
    }
    // Where the content is opaque and composited whole, it hides its shadows.
    ShadowArea area;
    if (image && !g.shadows.empty() && g.opacity >= 1 && !mask && g.scale == 1)
        area = !frame.opaque.isNull() && onTargetGrid(cr, surface)
                   ? around(cr, innerPixels(cr, frame.opaque.intersection(covered)))
                   : aroundOpaqueContent(cr, surface, covered);
    // Shadows, bottom first: the content's alpha, blurred, in the shadow's colour.
    for (const auto& s : g.shadows) {
        Color c = s.color.resolve(appearance);
        if (c.alpha <= 0 || !image) continue;
        // The mask shares the group surface's device space, so its pixels line up
        // one to one (a group that starts away from the origin, drawn at 2 ×, included).
        CairoSurface alpha = blurredAlphaMask(surface, s.radius * scale / 2, moving);
        // The mask's device offset is in the context's space without its matrix
        // (as the group surface's is), so it is placed there, moved by the offset.
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        double ox = s.x, oy = s.y;
        cairo_matrix_transform_distance(&m, &ox, &oy);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        clipToArea(cr, area);
        // A stand-in lies off the pixel grid by its own offset too.
        alpha = onWholeDeviceOffset(alpha.get(), ox, oy);
        placeOnWholePixels(cr, alpha, ox, oy);
        cairo_translate(cr, ox, oy);
        setColor(cr, c.opacity(g.opacity));
        maskThroughInterior(cr, alpha.get(), 0, 0);
        cairo_restore(cr);
    }
    cairo_set_source(cr, content.get());
    if (mask) {
        if (g.opacity < 1) {
            cairo_push_group(cr);
            cairo_set_source(cr, content.get());
            cairo_mask(cr, mask.get());
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, g.opacity);
        } else {
            cairo_mask(cr, mask.get());
        }
    } else if (!frame.drawn.isNull()) {
        // Past its content the surface is clear and compositing it changes nothing.
        cairo_save(cr);
        const Rect drawn = outerPixels(cr, frame.drawn);
        cairo_new_path(cr);
        cairo_rectangle(cr, drawn.minX(), drawn.minY(), drawn.width(), drawn.height());
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, g.opacity);
        cairo_restore(cr);
    } else {
        cairo_paint_with_alpha(cr, g.opacity);
    }
}

// A template image is its tint painted through its pixels; any other, its pixels.
void paintImage(cairo_t* cr, cairo_pattern_t* pattern, const op::Image& im, Appearance appearance) {
    if (im.tint) {
        setColor(cr, im.tint->resolve(appearance));
        cairo_mask(cr, pattern);
    } else {
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
    }
}

void drawImageDirectly(cairo_t* cr, const op::Image& im, Appearance appearance) {
    if (!im.bitmap || !im.bitmap->surface()) return;
    cairo_surface_t* s = im.bitmap->surface();
    double w = im.bitmap->pixelSize().width, h = im.bitmap->pixelSize().height;
    if (w <= 0 || h <= 0 || im.rect.width() <= 0 || im.rect.height() <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, im.rect.minX(), im.rect.minY());
    cairo_scale(cr, im.rect.width() / w, im.rect.height() / h);
    CairoPattern pattern(cairo_pattern_create_for_surface(s));
    cairo_pattern_set_filter(pattern.get(), im.highQuality ? CAIRO_FILTER_BEST : CAIRO_FILTER_FAST);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    paintImage(cr, pattern.get(), im, appearance);
    cairo_restore(cr);
}

// A moving image from the kept resampling of a nearby placement: its pixels moved
// by less than one with a bilinear filter, a tiny blur no one sees while it moves.
void drawShifted(cairo_t* cr, const op::Image& im, Appearance appearance, const NearbyResampling& nearby, double ux,
                 double uy) {
    double ds = 1, dsy = 1;
    cairo_surface_get_device_scale(nearby.pixels.get(), &ds, &dsy);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    CairoPattern pattern(cairo_pattern_create_for_surface(nearby.pixels.get()));
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -(ux + nearby.shiftX / ds), -(uy + nearby.shiftY / dsy));
    cairo_pattern_set_matrix(pattern.get(), &m);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
    paintImage(cr, pattern.get(), im, appearance);
    cairo_restore(cr);
}

// Resampled images bigger than this are drawn directly.
constexpr double kMaxResampledPixels = 4096.0 * 4096.0;

// Draws an image that is resampled (drawn at another size than its pixels, or off
// the pixel grid) from the kept resampling of its placement, made on first use by
// the direct drawing into a surface on the target's pixel grid. False when the
// image is drawn directly.
bool drawImageResampled(cairo_t* cr, const op::Image& im, Appearance appearance) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double ox = 0, oy = 0, ds = 1, dsy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &ds, &dsy);
    const double sx = m.xx * ds, sy = m.yy * dsy;
    const double dx = m.x0 * ds + ox, dy = m.y0 * dsy + oy;
    const double x0 = im.rect.minX() * sx + dx, y0 = im.rect.minY() * sy + dy;
    const double w = im.rect.width() * sx, h = im.rect.height() * sy;
    const Size pixels = im.bitmap->pixelSize();
    if (w == pixels.width && h == pixels.height && x0 == std::floor(x0) && y0 == std::floor(y0)) return false;
    const double px0 = std::floor(x0), py0 = std::floor(y0);
    const double pw = std::ceil(x0 + w) - px0, ph = std::ceil(y0 + h) - py0;
    if (pw <= 0 || ph <= 0 || pw * ph > kMaxResampledPixels) return false;
    const ImagePlacement placement{w, h, x0 - px0, y0 - py0, ds, dsy, im.highQuality};
    CairoSurface kept = findResampledImage(im.bitmap, placement);
    if (!kept) {
        if (auto nearby = findNearbyResampledImage(im.bitmap, placement)) {
            drawShifted(cr, im, appearance, *nearby, (px0 - ox) / ds, (py0 - oy) / dsy);
            noteStandIn();
            return true;
        }
    }
    if (!kept) {
        kept.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pw), static_cast<int>(ph)));
        if (cairo_surface_status(kept.get()) != CAIRO_STATUS_SUCCESS) return false;
        {
            CairoContext c(cairo_create(kept.get()));
            cairo_matrix_t placed;
            cairo_matrix_init(&placed, sx, 0, 0, sy, dx - px0, dy - py0);
            cairo_set_matrix(c.get(), &placed);
            op::Image plain = im;
            plain.tint.reset();
            drawImageDirectly(c.get(), plain, appearance);
        }
        cairo_surface_flush(kept.get());
        cairo_surface_set_device_scale(kept.get(), ds, dsy);
        keepResampledImage(im.bitmap, placement, retainSurface(kept.get()));
    }
    // Copied one pixel to one pixel: user space without the matrix.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    const double ux = (px0 - ox) / ds, uy = (py0 - oy) / dsy;
    if (im.tint) {
        setColor(cr, im.tint->resolve(appearance));
        cairo_mask_surface(cr, kept.get(), ux, uy);
    } else {
        cairo_set_source_surface(cr, kept.get(), ux, uy);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    return true;
}

void drawImage(cairo_t* cr, const op::Image& im, Appearance appearance) {
    if (!im.bitmap || !im.bitmap->surface()) return;
    if (im.rect.width() <= 0 || im.rect.height() <= 0) return;
    if (drawImageResampled(cr, im, appearance)) return;
    drawImageDirectly(cr, im, appearance);
}

// A box blur of `radius` down every column (edges clamped), with each column's
// running sum in double: the columns advance side by side, row by row, so the
// image is read in memory order and the sums are added in vectors.
// (Vectorised even where the build's optimisation level would not: the blur is
// the renderer's hottest loop.)
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic"))) void boxBlurColumns(
    const float* __restrict in, float* __restrict out, int w, int h, int radius,
                    double* __restrict sums) {
    const size_t width = static_cast<size_t>(w);
    auto row = [&](int y) { return in + static_cast<size_t>(y) * width; };
    if (radius <= 0) {
        std::copy(in, in + width * static_cast<size_t>(h), out);
        return;
    }
    const double span = 2 * radius + 1;
    for (size_t x = 0; x < width; ++x) sums[x] = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float* __restrict r = row(std::clamp(i, 0, h - 1));
        for (size_t x = 0; x < width; ++x) sums[x] += r[x];
    }
    for (int i = 0; i < h; ++i) {
        float* __restrict o = out + static_cast<size_t>(i) * width;
        const float* __restrict add = row(std::min(i + radius + 1, h - 1));
        const float* __restrict sub = row(std::max(i - radius, 0));
        for (size_t x = 0; x < width; ++x) {
            o[x] = static_cast<float>(sums[x] / span);
            sums[x] += add[x] - sub[x];
        }
    }
}

// `out` (w × h) is `in` (h × w) turned about its diagonal, in cache-sized tiles.
void transpose(const float* __restrict in, float* __restrict out, int w, int h) {
    constexpr int tile = 32;
    for (int y0 = 0; y0 < h; y0 += tile)
        for (int x0 = 0; x0 < w; x0 += tile)
            for (int y = y0; y < std::min(y0 + tile, h); ++y)
                for (int x = x0; x < std::min(x0 + tile, w); ++x)
                    out[static_cast<size_t>(x) * h + y] = in[static_cast<size_t>(y) * w + x];
}

}  // namespace

void setPaint(cairo_t* cr, const Paint& paint, Rect rect, Appearance appearance) {
    if (const auto* c = std::get_if<ColorValue>(&paint)) {
        setColor(cr, c->resolve(appearance));
        return;
    }
    const auto& g = std::get<Gradient>(paint);
    auto unit = [&](Point p) {
        return Point{rect.minX() + p.x * rect.width(), rect.minY() + p.y * rect.height()};
    };
    CairoPattern pattern;
    if (g.kind == Gradient::Kind::linear) {
        Point a = unit(g.start), b = unit(g.end);
        pattern.reset(cairo_pattern_create_linear(a.x, a.y, b.x, b.y));
    } else {
        Point c = unit(g.start);
        pattern.reset(cairo_pattern_create_radial(c.x, c.y, g.startRadius, c.x, c.y, g.endRadius));
    }
    for (const auto& s : g.stops) {
        Color c = s.color.resolve(appearance);
        cairo_pattern_add_color_stop_rgba(pattern.get(), s.location, c.red, c.green, c.blue,
                                          c.alpha);
    }
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern.get());
}

double groupReach(const op::BeginGroup& g) {
    double reach = 3 * g.blurRadius;
    for (const auto& s : g.shadows)
        reach = std::max(reach, 3 * s.radius + std::max(std::fabs(s.x), std::fabs(s.y)));
    return reach;
}

std::vector<Rect> groupExtents(const std::vector<DisplayOp>& ops) {
    std::vector<Rect> extents(ops.size(), Rect::null());
    std::vector<size_t> open;
    auto add = [&](Rect r) {
        if (!open.empty() && !r.isNull()) extents[open.back()] = extents[open.back()].unionWith(r);
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        const auto& o = ops[i];
        if (const auto* f = std::get_if<op::Fill>(&o))
            add(f->path.boundingBox());
        else if (const auto* s = std::get_if<op::Stroke>(&o)) {
            double grow = s->style.lineWidth * std::max(1.0, s->style.miterLimit) / 2;
            add(s->path.boundingBox().insetBy(-grow, -grow));
        } else if (const auto* m = std::get_if<op::Material>(&o))
            add(m->path.boundingBox());
        else if (const auto* t = std::get_if<op::Text>(&o)) {
            double grow = t->layout.size.height / 2;
            add(Rect{t->origin, t->layout.size}.insetBy(-grow, -grow));
        } else if (const auto* im = std::get_if<op::Image>(&o))
            add(im->rect);
        else if (std::holds_alternative<op::BeginGroup>(o))
            open.push_back(i);
        else if (std::holds_alternative<op::EndGroup>(o) && !open.empty()) {
            size_t g = open.back();
            open.pop_back();
            double reach = groupReach(std::get<op::BeginGroup>(ops[g])) + 2;
            if (!extents[g].isNull()) extents[g] = extents[g].insetBy(-reach, -reach);
            add(extents[g]);
        }
    }
    return extents;
}

namespace {

// A group that only casts shadows of one filled shape in a plain colour: its
// shadows come from the shape itself, blurred once and kept, and the fill is
// drawn straight onto the target, with no offscreen surface for the content.
// False when the group is anything else (the general path draws it).
bool drawShapeShadowGroup(cairo_t* cr, const op::BeginGroup& g, const DisplayOp& content,
                          Appearance appearance, Rect covered) {
    if (!castsShapeShadows(g, content)) return false;
    const auto* f = std::get_if<op::Fill>(&content);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double ox = 0, oy = 0, ds = 1, dsy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &ds, &dsy);
    const double sx = m.xx * ds, sy = m.yy * dsy;
    const double dx = m.x0 * ds + ox, dy = m.y0 * dsy + oy;
    const Color fill = std::get<ColorValue>(f->paint).resolve(appearance);
    const double scale = deviceScale(cr);
    // An opaque fill hides its shadows where it covers whole pixels.
    const ShadowArea area =
        fill.alpha >= 1 && g.opacity >= 1
            ? around(cr, innerPixels(cr, withoutMatrix(cr, convexInterior(f->path)).intersection(covered)))
            : ShadowArea{};
    for (const auto& s : g.shadows) {
        Color c = s.color.resolve(appearance);
        if (c.alpha <= 0 || fill.alpha <= 0) continue;
        ShapeMask shape =
            blurredShapeMask(f->path, sx, sy, dx, dy, fill.alpha, s.radius * scale / 2);
        if (!shape.mask) continue;
        // Placed in the target's pixels: user space without the matrix, the mask
        // scaled as the target is.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        clipToArea(cr, area);
        cairo_surface_set_device_scale(shape.mask.get(), ds, dsy);
        double x = (shape.x + shape.shiftX - ox) / ds + m.xx * s.x, y = (shape.y + shape.shiftY - oy) / dsy + m.yy * s.y;
        // Placed from the target's pixel grid, so that its part within a pixel is known.
        double gx = x + ox / ds, gy = y + oy / dsy;
        placeOnWholePixels(cr, shape.mask, gx, gy);
        setColor(cr, c.opacity(g.opacity));
        maskThroughInterior(cr, shape.mask.get(), gx - ox / ds, gy - oy / dsy);
        cairo_restore(cr);
    }
    cairo_new_path(cr);
    setColor(cr, fill.opacity(g.opacity));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (!fillThroughInterior(cr, f->path, fill.opacity(g.opacity), CAIRO_OPERATOR_OVER) &&
        !fillShapeThroughMask(cr, f->path)) {
        f->path.addTo(cr);
        cairo_fill(cr);
    }
    return true;
}

// Twice the signed area of each closed piece of `path` (control points stand in
// for the curves, which keeps the sign of the shapes views make).
void signedAreas(const Path& path, std::vector<double>& out) {
    double sum = 0;
    Point start, last;
    bool open = false;
    auto edge = [&](Point a, Point b) { sum += a.x * b.y - b.x * a.y; };
    auto finish = [&] {
        if (open) {
            edge(last, start);
            out.push_back(sum);
        }
        sum = 0;
        open = false;
    };
    for (const auto& e : path.elements()) {
        switch (e.op) {
            case Path::Op::move:
                finish();
                start = last = e.p[0];
                open = true;
                break;
            case Path::Op::line:
                edge(last, e.p[0]);
                last = e.p[0];
                break;
            case Path::Op::curve:
                edge(last, e.p[0]);
                edge(e.p[0], e.p[1]);
                edge(e.p[1], e.p[2]);
                last = e.p[2];
                break;
            case Path::Op::close:
                finish();
                break;
        }
    }
    finish();
}

// A mask made only of opaque plain fills is the union of their shapes, which a
// clip draws without the two offscreen surfaces a general mask needs. The pieces
// must all turn the same way, so that the non-zero rule on their sum is their
// union. Returns the clip path, or nothing when the group needs the general path.
std::optional<Path> maskClipPath(const std::vector<DisplayOp>& ops, size_t maskBegin,
                                 size_t end, Appearance appearance) {
    Path clip;
    std::vector<double> areas;
    for (size_t i = maskBegin + 1; i < end; ++i) {
        const auto* f = std::get_if<op::Fill>(&ops[i]);
        if (!f || f->mode != CAIRO_OPERATOR_OVER) return std::nullopt;
        const auto* c = std::get_if<ColorValue>(&f->paint);
        if (!c || c->resolve(appearance).alpha < 1) return std::nullopt;
        signedAreas(f->path, areas);
        clip.append(f->path);
    }
    bool positive = false, negative = false;
    for (double a : areas) {
        positive = positive || a > 1e-9;
        negative = negative || a < -1e-9;
    }
    if (positive && negative) return std::nullopt;
    return clip;
}

// A masked group that a clip can draw: where its mask starts and where it ends.
struct ClipMask {
    size_t maskBegin = 0;
    size_t end = 0;
    double opacity = 1;
    bool widened = false;
};

std::optional<ClipMask> maskRange(const std::vector<DisplayOp>& ops, size_t begin,
                                  const op::BeginGroup& g);

std::optional<ClipMask> clipMaskFor(const std::vector<DisplayOp>& ops, size_t begin,
                                    const op::BeginGroup& g) {
    if (!g.masked || !g.shadows.empty() || g.blurRadius > 0 || g.saturation != 1 ||
        g.brightness != 0 || g.scale != 1)
        return std::nullopt;
    return maskRange(ops, begin, g);
}

// Where the mask of the masked group opened at `begin` starts and where the group ends.
std::optional<ClipMask> maskRange(const std::vector<DisplayOp>& ops, size_t begin,
                                  const op::BeginGroup& g) {
    std::optional<size_t> maskBegin;
    int depth = 0;
    for (size_t i = begin + 1; i < ops.size(); ++i) {
        if (std::holds_alternative<op::BeginGroup>(ops[i])) {
            ++depth;
        } else if (std::holds_alternative<op::MaskBegin>(ops[i])) {
            if (depth == 0) {
                if (maskBegin) return std::nullopt;
                maskBegin = i;
            }
        } else if (std::holds_alternative<op::EndGroup>(ops[i])) {
            if (depth-- > 0) continue;
            if (!maskBegin) return std::nullopt;
            return ClipMask{*maskBegin, i, g.opacity};
        }
    }
    return std::nullopt;
}

}  // namespace

namespace {

// A repaint of part of a frame: the area and, per BeginGroup, how far out its
// content must be drawn for the area's pixels to be exact.
struct RepaintArea {
    const std::vector<Rect>* rects = nullptr;
    std::vector<Rect> allocations;         // per BeginGroup: its surface
    std::vector<std::vector<Rect>> needs;  // per BeginGroup: where its content is drawn
    double scale = 1;
};

Rect snapToPixels(Rect r, double scale) {
    const double x0 = std::floor(r.minX() * scale), y0 = std::floor(r.minY() * scale);
    const double x1 = std::ceil(r.maxX() * scale), y1 = std::ceil(r.maxY() * scale);
    return {x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale};
}

// What a group's content must hold for its composite to be exact over `need`:
// the area mapped back through its scale, grown by what its blur and shadows
// gather from around each pixel.
Rect needInside(Rect need, const op::BeginGroup& g) {
    if (need.isNull()) return need;
    if (g.scale != 1 && g.scale > 0) {
        const Point a = g.scaleAnchor;
        auto map = [&](Point p) { return Point{a.x + (p.x - a.x) / g.scale, a.y + (p.y - a.y) / g.scale}; };
        const Point p0 = map(need.origin), p1 = map({need.maxX(), need.maxY()});
        need = Rect{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)}
                   .insetBy(-2, -2);
    }
    const double reach = groupReach(g) + 2;
    return need.insetBy(-reach, -reach);
}

// Per BeginGroup: the area its surface must cover, which holds what its own
// content needs and every nested group's surface.
void groupAllocations(const std::vector<DisplayOp>& ops, RepaintArea& repaint) {
    repaint.allocations.assign(ops.size(), Rect::null());
    repaint.needs.assign(ops.size(), {});
    std::vector<size_t> open;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (const auto* g = std::get_if<op::BeginGroup>(&ops[i])) {
            const std::vector<Rect>& outer = open.empty() ? *repaint.rects : repaint.needs[open.back()];
            std::vector<Rect> need;
            for (const Rect& r : outer) need.push_back(needInside(r, *g));
            need = coalesceDamage(std::move(need), repaint.scale);
            Rect box = Rect::null();
            for (const Rect& r : need) box = box.unionWith(r);
            repaint.allocations[i] = box;
            repaint.needs[i] = std::move(need);
            open.push_back(i);
        } else if (std::holds_alternative<op::EndGroup>(ops[i]) && !open.empty()) {
            const size_t done = open.back();
            open.pop_back();
            if (!open.empty())
                repaint.allocations[open.back()] =
                    repaint.allocations[open.back()].unionWith(repaint.allocations[done]);
        }
    }
}

// Inside a group pushed for a repaint: its content is drawn only where it is needed.
void clipToNeed(cairo_t* cr, const std::vector<Rect>& need) {
    cairo_new_path(cr);
    for (const Rect& r : need) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    if (need.empty()) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

// The clips in force, kept so that a group widened past a repaint's area can be
// clipped by them again without the area.
struct ClipRecord {
    std::optional<Path> path;
    Rect rect;
};

void applyClip(cairo_t* cr, const ClipRecord& c) {
    cairo_new_path(cr);
    if (c.path) {
        c.path->addTo(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    } else {
        cairo_rectangle(cr, c.rect.minX(), c.rect.minY(), c.rect.width(), c.rect.height());
    }
    cairo_clip(cr);
}

// Before a group's surface is pushed in a repaint: one more save, and the clip
// made of the real clips and the group's allocation instead of the area.
void widenClip(cairo_t* cr, const std::vector<ClipRecord>& clips, Rect allocation, double scale) {
    cairo_save(cr);
    cairo_reset_clip(cr);
    for (const auto& c : clips) applyClip(cr, c);
    if (allocation.isNull()) allocation = Rect{0, 0, 0, 0};
    applyClip(cr, {std::nullopt, snapToPixels(allocation, scale)});
}

void play(const std::vector<DisplayOp>& ops_, cairo_t* cr, Appearance appearance, const RepaintArea* repaint,
          const OcclusionPlan* plan = nullptr);

// A group drawn in parts: inside a rectangle, its content straight onto the
// target or nothing; in each band around it, the whole group, mask and all.
struct MaskSplit {
    Rect inside;
    bool straight = false;
    std::vector<Rect> bands;
    size_t maskBegin = 0;
    size_t end = 0;
};

// Where a clip just set lets everything through (its coverage is whole), in the
// space of `cr` without its matrix: whole pixels inside it; null when unknown.
Rect clipCover(cairo_t* cr, const ClipRecord& c) {
    return innerPixels(cr, withoutMatrix(cr, c.path ? convexInterior(*c.path) : c.rect));
}

// A drawing op clear of the clip (a row scrolled away, most of a frame in a
// repaint) draws nothing and is skipped.
bool cullable(cairo_t* cr, const DisplayOp& o) {
    std::optional<Rect> bounds = drawnBounds(o);
    if (!bounds) return false;
    if (bounds->isNull()) return true;
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return !bounds->intersects(Rect{x0, y0, x1 - x0, y1 - y0});
}

}  // namespace

namespace {

// Clears `area` (within the clip in force) before a play, but for what the
// plan knows later opaque drawing covers.
void clearUncovered(cairo_t* cr, const OcclusionPlan* plan, const std::vector<Rect>& area) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    if (!plan || plan->uncovered == area) {
        cairo_paint(cr);
    } else if (!plan->uncovered.empty()) {
        cairo_new_path(cr);
        for (const Rect& r : plan->uncovered) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

}  // namespace

void DisplayList::render(cairo_t* cr, Appearance appearance) const {
    // A large target in bands on several threads, over what it holds.
    if (renderInBands(cr, *this, appearance, std::nullopt, false)) return;
    startDrawingFrame();
    std::optional<OcclusionPlan> plan;
    if (auto grid = occlusionCulling() ? pixelGridOf(cr) : std::nullopt)
        plan = planOcclusion(ops_, appearance, *grid, {});
    play(ops_, cr, appearance, nullptr, plan ? &*plan : nullptr);
}

void DisplayList::renderOverCleared(cairo_t* cr, Appearance appearance) const {
    startDrawingFrame();
    std::optional<OcclusionPlan> plan;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    const std::vector<Rect> all{Rect{x0, y0, x1 - x0, y1 - y0}};
    if (auto grid = occlusionCulling() ? pixelGridOf(cr) : std::nullopt)
        plan = planOcclusion(ops_, appearance, *grid, all);
    clearUncovered(cr, plan ? &*plan : nullptr, all);
    play(ops_, cr, appearance, nullptr, plan ? &*plan : nullptr);
}

void DisplayList::render(cairo_t* cr, Appearance appearance, const std::vector<Rect>& area) const {
    renderArea(cr, appearance, area, true);
}

void DisplayList::renderOver(cairo_t* cr, Appearance appearance, const std::vector<Rect>& area) const {
    renderArea(cr, appearance, area, false);
}

void DisplayList::renderArea(cairo_t* cr, Appearance appearance, const std::vector<Rect>& area, bool clear) const {
    if (area.empty()) return;
    startDrawingFrame();
    RepaintArea repaint;
    repaint.rects = &area;
    repaint.scale = deviceScale(cr);
    groupAllocations(ops_, repaint);
    cairo_save(cr);
    cairo_new_path(cr);
    for (const Rect& r : area) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    // What opaque drawing will cover need not be cleared first.
    std::optional<OcclusionPlan> plan;
    if (auto grid = occlusionCulling() ? pixelGridOf(cr) : std::nullopt)
        plan = planOcclusion(ops_, appearance, *grid, area);
    if (clear) clearUncovered(cr, plan ? &*plan : nullptr, area);
    play(ops_, cr, appearance, &repaint, plan ? &*plan : nullptr);
    cairo_restore(cr);
}

namespace {

// What the plays of the parts of one list share.
struct PlayState {
    std::vector<Rect> extents;
    std::vector<ClipRecord> clipRecords;  // only kept in a repaint
    std::vector<Rect> covers;             // per clip in force: where it lets everything through
    const OcclusionPlan* plan = nullptr;  // what later opaque drawing hides
    std::vector<const Path*> clipPaths;   // per clip in force: its outline, for a clip's own ops
    bool whole = true;                    // a whole play, not a repaint of an area
};

// Whether `path` outlines the innermost clip in force again, which cuts nothing more.
bool repeatsClip(const PlayState& state, const Path& path) {
    if (state.clipPaths.empty() || !state.clipPaths.back()) return false;
    const auto& a = state.clipPaths.back()->elements();
    const auto& b = path.elements();
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Path::Element& x, const Path::Element& y) {
               return x.op == y.op && x.p[0] == y.p[0] && x.p[1] == y.p[1] && x.p[2] == y.p[2];
           });
}

constexpr size_t kNoGroup = static_cast<size_t>(-1);

// Plays ops [from, to), a balanced part of the list; the group opened at `whole`
// is drawn whole rather than split.
void playRange(const std::vector<DisplayOp>& ops_, cairo_t* cr, Appearance appearance,
               const RepaintArea* repaint, PlayState& state, size_t from, size_t to, size_t whole);

void play(const std::vector<DisplayOp>& ops_, cairo_t* cr, Appearance appearance,
          const RepaintArea* repaint, const OcclusionPlan* plan) {
    PlayState state{groupExtents(ops_), {}, {}, plan};
    state.whole = repaint == nullptr;
    playRange(ops_, cr, appearance, repaint, state, 0, ops_.size(), kNoGroup);
}

// `r` in the space of `cr` without its matrix, mapped to user space.
Rect withMatrix(cairo_t* cr, Rect r) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (r.isNull() || m.xy != 0 || m.yx != 0 || cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS)
        return Rect::null();
    return mapped(m, r);
}

// A group drawn in parts: around a rectangle of whole pixels where it leaves the
// target alone (its mask or content cut out) or, for a masked group whose mask
// is opaque there, where its content is drawn straight. Outside that rectangle
// its content must give the same pixels clipped anywhere. Nothing when it must
// be drawn whole.
std::optional<MaskSplit> maskSplitFor(cairo_t* cr, const std::vector<DisplayOp>& ops, size_t begin,
                                      const op::BeginGroup& g, Appearance appearance, Rect extent) {
    if (!g.shadows.empty() || g.blurRadius > 0 || g.scale != 1 || extent.isNull())
        return std::nullopt;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) return std::nullopt;
    const size_t end = matchingEnd(ops, begin);
    // Only a group that would take a surface of its own: masked, or with a cut-out.
    const auto range = g.masked ? maskRange(ops, begin, g) : std::nullopt;
    if (g.masked ? !range : composesOver(ops, begin + 1, end)) return std::nullopt;
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    const Rect clip{x0, y0, x1 - x0, y1 - y0};
    const Rect area = outerPixels(cr, extent);
    auto onPixels = [&](Rect r) {
        return withMatrix(cr, innerPixels(cr, withoutMatrix(cr, r))).intersection(area);
    };
    MaskSplit split;
    split.maskBegin = range ? range->maskBegin : end;
    split.end = end;
    // Where the group leaves the target alone, it is not drawn.
    split.inside = onPixels(clearArea(ops, begin, appearance, area.intersection(clip)));
    split.straight = false;
    if (!split.inside.isNull() && split.inside.intersection(clip) == clip) return split;
    // At fractional scales a mask's surface cut short lands off the pixel grid.
    const double scale = deviceScale(cr);
    if (scale != std::floor(scale) || !clipIndependent(ops, begin + 1, end)) return std::nullopt;
    // Drawn in parts only where that saves most of a surface.
    const Rect drawn = area.intersection(clip);
    if (drawn.isNull()) return std::nullopt;
    auto saves = [&](Rect inside) {
        const Rect saved = inside.intersection(clip);
        return !saved.isNull() &&
               saved.width() * saved.height() >= 0.25 * drawn.width() * drawn.height();
    };
    if (!saves(split.inside)) {
        // Where the mask is opaque and the content drawn over, the content is drawn straight.
        if (!range || g.opacity < 1 || g.saturation != 1 || g.brightness != 0) return std::nullopt;
        const auto opaque = opaqueMaskRect(ops, range->maskBegin, range->end, appearance);
        if (!opaque || !composesOver(ops, begin + 1, range->maskBegin)) return std::nullopt;
        split.inside = onPixels(*opaque);
        split.straight = true;
        if (!saves(split.inside)) return std::nullopt;
    }
    for (const Rect& band : subtractRect(area, split.inside))
        if (band.intersects(clip)) split.bands.push_back(band);
    return split;
}

// Where the content of the group opened at `begin` is certainly opaque, known
// without reading its pixels (without the matrix): inside its first op, a plain
// opaque fill behind the whole group, which all the rest only draws over. Null
// otherwise.
Rect opaqueBackground(cairo_t* cr, const std::vector<DisplayOp>& ops, size_t begin, const op::BeginGroup& g,
                      Appearance appearance) {
    if (g.blurRadius > 0 || begin + 1 >= ops.size()) return Rect::null();
    const auto* f = std::get_if<op::Fill>(&ops[begin + 1]);
    if (!f || f->mode != CAIRO_OPERATOR_OVER || !f->path.boundingBox().contains(g.bounds)) return Rect::null();
    const auto* c = std::get_if<ColorValue>(&f->paint);
    if (!c || c->resolve(appearance).alpha < 1) return Rect::null();
    const size_t end = matchingEnd(ops, begin);
    if (end >= ops.size() || !composesOver(ops, begin + 1, end)) return Rect::null();
    return withoutMatrix(cr, convexInterior(f->path));
}

// A group that only fades its content: opacity and nothing else to composite.
bool onlyFades(const op::BeginGroup& g, Appearance appearance) {
    bool visibleShadow = false;
    for (const auto& s : g.shadows) visibleShadow = visibleShadow || s.color.resolve(appearance).alpha > 0;
    return g.opacity < 1 && !g.masked && !visibleShadow && g.blurRadius <= 0 && g.saturation == 1 &&
           g.brightness == 0 && g.scale == 1;
}

// Where a group's content lands on the target; null under a matrix that turns.
std::optional<FadedPlacement> placementOf(cairo_t* cr, Appearance appearance) {
    FadedPlacement p;
    cairo_get_matrix(cr, &p.matrix);
    if (p.matrix.xy != 0 || p.matrix.yx != 0) return std::nullopt;
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_get_device_offset(target, &p.offsetX, &p.offsetY);
    cairo_surface_get_device_scale(target, &p.scaleX, &p.scaleY);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return std::nullopt;
    p.width = cairo_image_surface_get_width(target);
    p.height = cairo_image_surface_get_height(target);
    p.appearance = appearance;
    return p;
}

// Whether `box` (user space) lies inside one rectangle of the clip in force, so
// that what is drawn there is not cut.
bool insideClip(cairo_t* cr, Rect box) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    bool inside = false;
    if (list->status == CAIRO_STATUS_SUCCESS)
        for (int i = 0; i < list->num_rectangles && !inside; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            inside = r.x <= box.minX() + 1e-6 && r.y <= box.minY() + 1e-6 &&
                     r.x + r.width >= box.maxX() - 1e-6 && r.y + r.height >= box.maxY() - 1e-6;
        }
    cairo_rectangle_list_destroy(list);
    return inside;
}

// A group that only fades its content: the parts of its content that draw on
// separate pixels, each to be composited from a surface of its own, when that
// saves much of the group's surface. Nothing when it is drawn whole.
std::vector<GroupPart> fadedParts(cairo_t* cr, const std::vector<DisplayOp>& ops, size_t begin,
                                  const op::BeginGroup& g, Appearance appearance, const std::vector<Rect>& extents) {
    if (!onlyFades(g, appearance) || extents[begin].isNull()) return {};
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double scale = deviceScale(cr);
    // Off whole pixels the parts' edges would be antialiased apart.
    if (m.xy != 0 || m.yx != 0 || scale != std::floor(scale)) return {};
    const size_t end = matchingEnd(ops, begin);
    if (end >= ops.size() || !composesOver(ops, begin + 1, end)) return {};
    auto pixels = [&](Rect r) { return r.isNull() ? 0.0 : r.width() * r.height() * scale * scale; };
    std::vector<GroupPart> parts =
        disjointParts(ops, begin, end, extents, [&](Rect r) { return outerPixels(cr, r); }, pixels);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    const Rect clip{x0, y0, x1 - x0, y1 - y0};
    double cost = 0;
    for (const GroupPart& part : parts) cost += pixels(part.box.intersection(clip)) + 4096;
    if (cost > 0.9 * pixels(outerPixels(cr, extents[begin]).intersection(clip))) return {};
    return parts;
}

// Whether a group's extent lies clear of the clip in force (an empty extent
// draws nothing either).
bool groupClear(cairo_t* cr, Rect extent) {
    if (extent.isNull()) return false;
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return !extent.intersects(Rect{x0, y0, x1 - x0, y1 - y0});
}

void playRange(const std::vector<DisplayOp>& ops_, cairo_t* cr, Appearance appearance,
               const RepaintArea* repaint, PlayState& state, size_t from, size_t to, size_t whole) {
    to = std::min(to, ops_.size());  // a part that ends with a group left open
    const std::vector<Rect>& extents = state.extents;
    std::vector<ClipRecord>& clipRecords = state.clipRecords;
    std::vector<Rect>& covers = state.covers;
    auto record = [&](ClipRecord c) {
        covers.push_back(clipCover(cr, c));
        state.clipPaths.push_back(nullptr);
        if (repaint) clipRecords.push_back(std::move(c));
    };
    auto unrecord = [&] {
        if (!covers.empty()) covers.pop_back();
        if (!state.clipPaths.empty()) state.clipPaths.pop_back();
        if (repaint && !clipRecords.empty()) clipRecords.pop_back();
    };
    auto covered = [&] {
        constexpr double far = 1 << 20;  // points: past the edge of any surface
        Rect all{-far, -far, 2 * far, 2 * far};
        for (const Rect& c : covers) all = c.isNull() ? Rect::null() : all.intersection(c);
        return all;
    };
    size_t index = from;
    std::vector<GroupFrame> groups;
    std::vector<bool> inMask;       // per open group: whether its mask is being drawn
    std::vector<bool> passthrough;  // per BeginGroup: drawn without a group
    std::vector<ClipMask> clipMasks;  // open masked groups drawn through a clip
    for (; index < to; ++index) {
        const DisplayOp& o = ops_[index];
        if (!clipMasks.empty() && index == clipMasks.back().maskBegin) {
            // The content is drawn; the mask's shapes were the clip.
            if (clipMasks.back().opacity < 1) {
                cairo_pop_group_to_source(cr);
                if (clipMasks.back().widened) {
                    // The source outlives the restore, which brings the area's clip back.
                    CairoPattern source(cairo_pattern_reference(cairo_get_source(cr)));
                    cairo_restore(cr);
                    cairo_set_source(cr, source.get());
                }
                cairo_paint_with_alpha(cr, clipMasks.back().opacity);
            }
            cairo_restore(cr);
            unrecord();
            index = clipMasks.back().end;
            clipMasks.pop_back();
            continue;
        }
        if (const auto* g = std::get_if<op::BeginGroup>(&o); g && g->opacity <= 0) {
            // Composited at no opacity, the group and its shadows leave nothing.
            index = matchingEnd(ops_, index);
            continue;
        }
        if (std::holds_alternative<op::BeginGroup>(o) && groupClear(cr, extents[index])) {
            // All the group and its effects draw lies in its extent, clear of the clip.
            index = matchingEnd(ops_, index);
            continue;
        }
        if (const auto* g = std::get_if<op::BeginGroup>(&o); g && g->masked) {
            // Drawn straight (at full opacity), the content must not cut into what is beneath.
            if (auto clip = clipMaskFor(ops_, index, *g);
                clip && (clip->opacity < 1 || composesOver(ops_, index + 1, clip->maskBegin))) {
                if (auto path = maskClipPath(ops_, clip->maskBegin, clip->end, appearance)) {
                    cairo_save(cr);
                    cairo_new_path(cr);
                    path->addTo(cr);
                    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                    cairo_clip(cr);
                    record({*path, {}});
                    if (clip->opacity < 1) {
                        if (repaint) {
                            widenClip(cr, clipRecords, repaint->allocations[index], repaint->scale);
                            clip->widened = true;
                        }
                        cairo_push_group(cr);
                        if (repaint) clipToNeed(cr, repaint->needs[index]);
                    }
                    clipMasks.push_back(*clip);
                    continue;
                }
            }
        }
        if (const auto* g = std::get_if<op::BeginGroup>(&o);
            g && g->opacity > 0 && index != whole) {
            if (auto split = maskSplitFor(cr, ops_, index, *g, appearance, extents[index])) {
                auto clipTo = [&](Rect r) {
                    cairo_save(cr);
                    cairo_new_path(cr);
                    cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
                    cairo_clip(cr);
                    record({std::nullopt, r});
                };
                auto unclip = [&] {
                    cairo_restore(cr);
                    unrecord();
                };
                if (split->straight) {
                    clipTo(split->inside);
                    playRange(ops_, cr, appearance, repaint, state, index + 1, split->maskBegin,
                              kNoGroup);
                    unclip();
                }
                for (const Rect& band : split->bands) {
                    clipTo(band);
                    playRange(ops_, cr, appearance, repaint, state, index, split->end + 1, index);
                    unclip();
                }
                index = split->end;
                continue;
            }
        }
        if (const auto* g = std::get_if<op::BeginGroup>(&o);
            g && !g->shadows.empty() && index + 2 < ops_.size() &&
            std::holds_alternative<op::EndGroup>(ops_[index + 2]) &&
            drawShapeShadowGroup(cr, *g, ops_[index + 1], appearance, covered())) {
            index += 2;
            continue;
        }
        if (const auto* g = std::get_if<op::BeginGroup>(&o); g && onlyFades(*g, appearance)) {
            const size_t end = matchingEnd(ops_, index);
            if (const auto placement = placementOf(cr, appearance); placement && end < ops_.size()) {
                FadedLookup kept = findFadedContent(ops_, index + 1, end, *placement);
                if (kept.content) {
                    // Composited as the general path composites the content drawn again.
                    cairo_save(cr);
                    const Rect area = outerPixels(cr, extents[index].isNull() ? g->bounds : extents[index]);
                    cairo_new_path(cr);
                    cairo_rectangle(cr, area.minX(), area.minY(), area.width(), area.height());
                    cairo_clip(cr);
                    cairo_set_source(cr, kept.content.get());
                    cairo_paint_with_alpha(cr, g->opacity);
                    cairo_restore(cr);
                    index = end;
                    continue;
                }
                if (kept.seenBefore && !extents[index].isNull()) {
                    // Content at rest: drawn whole (past a repaint's area) and kept.
                    cairo_save(cr);
                    const Rect area = outerPixels(cr, extents[index]);
                    cairo_new_path(cr);
                    cairo_rectangle(cr, area.minX(), area.minY(), area.width(), area.height());
                    cairo_clip(cr);
                    record({std::nullopt, area});
                    if (repaint) widenClip(cr, clipRecords, area, repaint->scale);
                    // Past the target's edge nothing is drawn, here or where it is composited again.
                    const Rect target =
                        withMatrix(cr, {-placement->offsetX / placement->scaleX, -placement->offsetY / placement->scaleY,
                                        placement->width / placement->scaleX, placement->height / placement->scaleY});
                    const bool whole = insideClip(cr, area.intersection(target));
                    const std::uint64_t standIns = standInsDrawn;
                    cairo_push_group(cr);
                    playRange(ops_, cr, appearance, nullptr, state, index + 1, end, kNoGroup);
                    CairoPattern content(cairo_pop_group(cr));
                    if (repaint) cairo_restore(cr);
                    cairo_set_source(cr, content.get());
                    cairo_paint_with_alpha(cr, g->opacity);
                    cairo_restore(cr);
                    unrecord();
                    // Not with a stand-in drawn into it, which the frame at rest replaces.
                    if (const double pixels = keptPixels(content.get());
                        whole && standInsDrawn == standIns && pixels > 0)
                        keepFadedContent(ops_, index + 1, end, *placement, std::move(content), pixels);
                    index = end;
                    continue;
                }
            }
        }
        if (const auto* g = std::get_if<op::BeginGroup>(&o); g && g->opacity < 1) {
            if (const auto parts = fadedParts(cr, ops_, index, *g, appearance, extents); !parts.empty()) {
                for (const GroupPart& part : parts) {
                    if (groupClear(cr, part.box)) continue;
                    cairo_save(cr);
                    cairo_new_path(cr);
                    cairo_rectangle(cr, part.box.minX(), part.box.minY(), part.box.width(), part.box.height());
                    cairo_clip(cr);
                    record({std::nullopt, part.box});
                    cairo_push_group(cr);
                    for (const auto& [from, to] : part.ranges)
                        playRange(ops_, cr, appearance, repaint, state, from, to, kNoGroup);
                    cairo_pop_group_to_source(cr);
                    cairo_paint_with_alpha(cr, g->opacity);
                    cairo_restore(cr);
                    unrecord();
                }
                index = matchingEnd(ops_, index);
                continue;
            }
        }
        if (cullable(cr, o)) continue;
        // Hidden by opaque drawing after it: drawn only where it shows, if at all.
        const auto* shows = state.plan ? state.plan->at(index) : nullptr;
        if (shows && (*shows)->empty()) continue;
        std::visit(
            Overloaded{
                [&](const op::Fill& f) {
                    cairo_new_path(cr);
                    setPaint(cr, f.paint, f.paintRect, appearance);
                    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                    cairo_set_operator(cr, f.mode);
                    if (shows) {
                        // One box a fill, as the whole rectangle is drawn.
                        for (const Rect& r : **shows) {
                            cutRectangle(f.path, r).addTo(cr);
                            cairo_fill(cr);
                        }
                    } else if (const auto* c = std::get_if<ColorValue>(&f.paint);
                               (!c || !fillThroughInterior(cr, f.path, c->resolve(appearance), f.mode)) &&
                               !fillShapeThroughMask(cr, f.path)) {
                        f.path.addTo(cr);
                        cairo_fill(cr);
                    }
                    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                },
                [&](const op::Stroke& s) {
                    cairo_new_path(cr);
                    if (s.ring) {
                        setPaint(cr, s.paint, s.paintRect, appearance);
                        cairo_set_operator(cr, s.mode);
                        if (fillRingThroughMask(cr, *s.ring)) {
                            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                            return;
                        }
                        s.ring->addTo(cr);
                        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                        cairo_fill(cr);
                        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                        return;
                    }
                    s.path.addTo(cr);
                    setPaint(cr, s.paint, s.paintRect, appearance);
                    cairo_set_line_width(cr, s.style.lineWidth);
                    cairo_set_line_cap(cr, s.style.cap);
                    cairo_set_line_join(cr, s.style.join);
                    cairo_set_miter_limit(cr, s.style.miterLimit);
                    cairo_set_dash(cr, s.style.dash.data(), static_cast<int>(s.style.dash.size()),
                                   s.style.dashPhase);
                    cairo_set_operator(cr, s.mode);
                    cairo_stroke(cr);
                    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                    cairo_set_dash(cr, nullptr, 0, 0);
                },
                [&](const op::Material& m) {
                    cairo_new_path(cr);
                    m.path.addTo(cr);
                    setColor(cr, m.style.fill.resolve(appearance));
                    cairo_fill(cr);
                    if (m.style.tint) {
                        m.path.addTo(cr);
                        setColor(cr, m.style.tint->resolve(appearance));
                        cairo_fill(cr);
                    }
                },
                [&](const op::Text& t) {
                    setColor(cr, t.color.resolve(appearance));
                    t.layout.draw(cr, t.origin);
                },
                [&](const op::Image& im) { drawImage(cr, im, appearance); },
                [&](const op::PushClip& c) {
                    cairo_save(cr);
                    // A view clipped as its window already is: in a whole play the
                    // drawing library would cut every op by the same outline twice. (A
                    // repaint's area cuts the outline where they cross, and there the
                    // second cut rounds otherwise: it keeps both.)
                    if (!state.whole || !repeatsClip(state, c.path)) {
                        cairo_new_path(cr);
                        c.path.addTo(cr);
                        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                        cairo_clip(cr);
                    }
                    record({c.path, {}});
                    state.clipPaths.back() = &c.path;
                },
                [&](const op::PopClip&) {
                    cairo_restore(cr);
                    unrecord();
                },
                [&](const op::BeginGroup& g) {
                    // A group with nothing to composite (full opacity, no mask, no
                    // effect, no shadows or only ones that resolve to clear) draws its
                    // content directly, unless the content cuts into the group itself.
                    bool visibleShadow = false;
                    for (const auto& s : g.shadows)
                        visibleShadow = visibleShadow || s.color.resolve(appearance).alpha > 0;
                    if (g.opacity >= 1 && !g.masked && !visibleShadow && g.blurRadius <= 0 &&
                        g.saturation == 1 && g.brightness == 0 && g.scale == 1 &&
                        composesOver(ops_, index + 1, matchingEnd(ops_, index))) {
                        passthrough.push_back(true);
                        return;
                    }
                    passthrough.push_back(false);
                    cairo_save(cr);
                    // Bound the group's surface to what its content and effects reach.
                    Rect area = extents[index];
                    if (area.isNull()) area = Rect{g.bounds.minX(), g.bounds.minY(), 0, 0};
                    // On whole pixels (the extent is clear at its edge), so that every
                    // composite under it is clipped to boxes rather than through a mask.
                    area = outerPixels(cr, area);
                    {
                        cairo_new_path(cr);
                        cairo_rectangle(cr, area.minX(), area.minY(), area.width(), area.height());
                        cairo_clip(cr);
                    }
                    record({std::nullopt, area});
                    // A masked group cut short composites its edges differently at
                    // fractional scales, so there its surfaces keep their whole extent.
                    if (repaint) {
                        const bool whole = g.masked && repaint->scale != std::floor(repaint->scale);
                        widenClip(cr, clipRecords, whole ? area : repaint->allocations[index], repaint->scale);
                    }
                    cairo_push_group(cr);
                    if (repaint && !(g.masked && repaint->scale != std::floor(repaint->scale)))
                        clipToNeed(cr, repaint->needs[index]);
                    groups.push_back({g, {}, repaint != nullptr, index});
                    if (!g.shadows.empty()) groups.back().opaque = opaqueBackground(cr, ops_, index, g, appearance);
                    if (g.scale == 1 && g.blurRadius <= 0 && !g.shadows.empty() &&
                        !extents[index].isNull())
                        groups.back().drawn =
                            extents[index].insetBy(groupReach(g) + 2, groupReach(g) + 2);
                    inMask.push_back(false);
                },
                [&](const op::MaskBegin&) {
                    if (groups.empty() || passthrough.empty() || passthrough.back()) return;
                    groups.back().content.reset(cairo_pop_group(cr));
                    cairo_push_group(cr);
                    if (repaint && groups.back().widened && repaint->scale == std::floor(repaint->scale))
                        clipToNeed(cr, repaint->needs[groups.back().index]);
                    inMask.back() = true;
                },
                [&](const op::EndGroup&) {
                    if (passthrough.empty()) return;
                    bool skipped = passthrough.back();
                    passthrough.pop_back();
                    if (skipped || groups.empty()) return;
                    GroupFrame frame = std::move(groups.back());
                    bool masked = inMask.back();
                    groups.pop_back();
                    inMask.pop_back();
                    CairoPattern mask;
                    if (masked)
                        mask.reset(cairo_pop_group(cr));
                    else
                        frame.content.reset(cairo_pop_group(cr));
                    if (frame.group.scale != 1 && frame.group.scale > 0 && frame.content) {
                        // Pattern space from user space: about the anchor, by 1 / scale.
                        cairo_matrix_t popped, about, both;
                        cairo_pattern_get_matrix(frame.content.get(), &popped);
                        const Point a = frame.group.scaleAnchor;
                        cairo_matrix_init_translate(&about, a.x, a.y);
                        cairo_matrix_scale(&about, 1 / frame.group.scale, 1 / frame.group.scale);
                        cairo_matrix_translate(&about, -a.x, -a.y);
                        cairo_matrix_multiply(&both, &about, &popped);
                        cairo_pattern_set_matrix(frame.content.get(), &both);
                    }
                    if (frame.widened) cairo_restore(cr);
                    // Named without what it draws over its own opaque pixels, where no clip around cuts.
                    const MovingContent moving =
                        movingContent(cr, ops_, frame.index, index, appearance, withMatrix(cr, covered()));
                    finishGroup(cr, frame, std::move(mask), appearance, covered(), &moving);
                    cairo_restore(cr);
                    unrecord();
                },
            },
            o);
    }
    // A list cut short still leaves the context balanced.
    while (!groups.empty()) {
        cairo_pattern_destroy(cairo_pop_group(cr));
        if (inMask.back()) cairo_pattern_destroy(cairo_pop_group(cr));
        if (groups.back().widened) cairo_restore(cr);
        groups.pop_back();
        inMask.pop_back();
        cairo_restore(cr);
    }
}

}  // namespace

namespace {

int boxRadius(double sigma) {
    // Three box passes approximate a Gaussian of this sigma.
    return std::max(1, static_cast<int>(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
}

// One channel of a w × h image blurred by three box passes: `load(y, row)` gives
// row y of it as floats, `store(y, row)` takes it back blurred.
template <class Load, class Store>
void blurChannel(const BlurScratch& scratch, int w, int h, int radius, Load load, Store store) {
    float* const a = scratch.image(0);
    float* const b = scratch.image(1);
    float* const t = scratch.image(2);
    double* const sums = scratch.line();
    for (int y = 0; y < h; ++y) load(y, a + static_cast<size_t>(y) * w);
    // Each pass blurs the rows (as the columns of the turned image), then the columns.
    for (int pass = 0; pass < 3; ++pass) {
        transpose(a, b, w, h);
        boxBlurColumns(b, t, h, w, radius, sums);
        transpose(t, b, h, w);
        boxBlurColumns(b, a, w, h, radius, sums);
    }
    for (int y = 0; y < h; ++y) store(y, a + static_cast<size_t>(y) * w);
}

// Rounds half up like lround for these non-negative values, without its call.
uint32_t toByte(float v) {
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

}  // namespace

void gaussianBlur(cairo_surface_t* image, double sigma, bool alphaOnly) {
    if (sigma <= 0.1 || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) return;
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    if (!data || w == 0 || h == 0) return;
    const BlurScratch scratch(static_cast<size_t>(w) * h, static_cast<size_t>(std::max(w, h)));
    int channels = alphaOnly ? 1 : 4;
    for (int ch = 0; ch < channels; ++ch) {
        int shift = alphaOnly ? 24 : ch * 8;
        blurChannel(
            scratch, w, h, boxRadius(sigma),
            [&](int y, float* out) {
                const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
                for (int x = 0; x < w; ++x) out[x] = static_cast<float>((row[x] >> shift) & 0xff);
            },
            [&](int y, const float* in) {
                auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
                for (int x = 0; x < w; ++x) {
                    const uint32_t v = toByte(in[x]);
                    if (alphaOnly)
                        row[x] = v << 24;
                    else
                        row[x] = (row[x] & ~(0xffu << shift)) | (v << shift);
                }
            });
    }
}

CairoSurface gaussianBlurredAlpha(cairo_surface_t* image, double sigma) {
    if (cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) return {};
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return {};
    cairo_surface_flush(image);
    const int from = cairo_image_surface_get_stride(image), to = cairo_image_surface_get_stride(out.get());
    const unsigned char* src = cairo_image_surface_get_data(image);
    unsigned char* dst = cairo_image_surface_get_data(out.get());
    if (!src || !dst) return {};
    auto alphaRow = [&](int y) { return reinterpret_cast<const uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * from); };
    if (sigma <= 0.1 || w == 0 || h == 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) dst[static_cast<std::ptrdiff_t>(y) * to + x] = static_cast<unsigned char>(alphaRow(y)[x] >> 24);
    } else {
        const BlurScratch scratch(static_cast<size_t>(w) * h, static_cast<size_t>(std::max(w, h)));
        blurChannel(
            scratch, w, h, boxRadius(sigma),
            [&](int y, float* row) {
                const uint32_t* in = alphaRow(y);
                for (int x = 0; x < w; ++x) row[x] = static_cast<float>(in[x] >> 24);
            },
            [&](int y, const float* row) {
                unsigned char* o = dst + static_cast<std::ptrdiff_t>(y) * to;
                for (int x = 0; x < w; ++x) o[x] = static_cast<unsigned char>(toByte(row[x]));
            });
    }
    cairo_surface_mark_dirty(out.get());
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(image, &ox, &oy);
    cairo_surface_get_device_scale(image, &sx, &sy);
    cairo_surface_set_device_offset(out.get(), ox, oy);
    cairo_surface_set_device_scale(out.get(), sx, sy);
    return out;
}

namespace {
// Calls `f(pixel)` for every premultiplied ARGB32 pixel of the image, in place.
template <typename F>
void forEachPixel(cairo_surface_t* image, F f) {
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    if (!data) return;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) f(row[x]);
    }
}
uint32_t pack(double a, uint32_t r, uint32_t g, uint32_t b) {
    return (static_cast<uint32_t>(a) << 24) | (r << 16) | (g << 8) | b;
}
}  // namespace

void adjustSaturation(cairo_surface_t* image, double s) {
    forEachPixel(image, [s](uint32_t& p) {
        double a = (p >> 24) & 0xff, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, bl = p & 0xff;
        double lum = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        auto mix = [&](double c) {
            return static_cast<uint32_t>(std::clamp(lum + (c - lum) * s, 0.0, a));
        };
        p = pack(a, mix(r), mix(g), mix(bl));
    });
}

void adjustBrightness(cairo_surface_t* image, double amount) {
    forEachPixel(image, [amount](uint32_t& p) {
        double a = (p >> 24) & 0xff;
        auto shift = [&](int bit) {
            return static_cast<uint32_t>(std::clamp(((p >> bit) & 0xff) + amount * a, 0.0, a));
        };
        p = pack(a, shift(16), shift(8), shift(0));
    });
}

}  // namespace view
