#include "view/render/group_compositing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "view/render/content_digest.h"
#include "view/render/device_pixels.h"
#include "view/render/group_extents.h"
#include "view/render/interior_fill.h"
#include "view/render/mask_interior.h"
#include "view/render/mask_placement.h"
#include "view/render/mask_split.h"
#include "view/render/occlusion.h"
#include "view/render/coverage_mask.h"
#include "view/render/opaque_interior.h"
#include "view/render/pixel_filters.h"

namespace view {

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

namespace drawing {

namespace {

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

}  // namespace

// The pixels of a popped group's surface.
double keptPixels(cairo_pattern_t* content) {
    cairo_surface_t* surface = nullptr;
    cairo_pattern_get_surface(content, &surface);
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
    return static_cast<double>(cairo_image_surface_get_width(surface)) * cairo_image_surface_get_height(surface);
}

// What a shadowed group's content is wherever it lies, and where it lies: for the
// masks of content that slides within a pixel.
MovingContent movingContent(cairo_t* cr, const std::vector<DisplayOp>& ops, size_t begin, size_t end,
                            Appearance appearance, Rect unclipped) {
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
                 const MovingContent* moving) {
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

// A mask made only of opaque plain fills is the union of their shapes, which a
// clip draws without the two offscreen surfaces a general mask needs. The pieces
// must all turn the same way, so that the non-zero rule on their sum is their
// union. Returns the clip path, or nothing when the group needs the general path.
std::optional<Path> maskClipPath(const std::vector<DisplayOp>& ops, size_t maskBegin,
                                 size_t end, Appearance appearance) {
    Path clip;
    std::vector<double> areas;
    std::vector<Rect> boxes;
    for (size_t i = maskBegin + 1; i < end; ++i) {
        const auto* f = std::get_if<op::Fill>(&ops[i]);
        if (!f || f->mode != CAIRO_OPERATOR_OVER) return std::nullopt;
        const auto* c = std::get_if<ColorValue>(&f->paint);
        if (!c || c->resolve(appearance).alpha < 1) return std::nullopt;
        // Where two fills share a pixel at their soft edges, the mask holds one
        // composited over the other, which no clip of their union gives.
        const Rect box = f->path.boundingBox().insetBy(-2, -2);
        for (const Rect& other : boxes)
            if (box.intersects(other)) return std::nullopt;
        boxes.push_back(box);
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

}  // namespace drawing

}  // namespace view
