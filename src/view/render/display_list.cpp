#include "view/render/display_list.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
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
#include "view/render/value_hash.h"
#include "view/render/group_parts.h"
#include "view/render/image.h"
#include "view/render/interior_fill.h"
#include "view/render/kept_layer.h"
#include "view/render/mask_split.h"
#include "view/render/occlusion.h"
#include "view/render/opaque_interior.h"
#include "view/render/resampled_image.h"
#include "view/render/coverage_mask.h"
#include "view/render/shadow_cache.h"
#include "view/render/shared_pixels.h"
#include "view/render/device_pixels.h"
#include "view/render/group_compositing.h"
#include "view/render/image_drawing.h"
#include "view/render/repaint_planning.h"

namespace view {

using namespace drawing;

namespace {

std::atomic<bool> gFastPaths{true};

// Sparing hidden drawing is a fast path too.
bool culling() {
    return occlusionCulling() && fastPaths();
}

void play(const std::vector<DisplayOp>& ops_, cairo_t* cr, Appearance appearance, const RepaintArea* repaint,
          const OcclusionPlan* plan = nullptr);

// A group drawn in parts: nothing inside a rectangle; in each band around it,
// the whole group, mask and all.
struct MaskSplit {
    Rect inside;
    std::vector<Rect> bands;
    size_t end = 0;
};

}  // namespace

void setFastPaths(bool on) {
    gFastPaths.store(on, std::memory_order_relaxed);
}

bool fastPaths() {
    return gFastPaths.load(std::memory_order_relaxed);
}

void DisplayList::render(cairo_t* cr, Appearance appearance) const {
    // A large target in bands on several threads, over what it holds.
    if (renderInBands(cr, *this, appearance, std::nullopt, false)) return;
    startDrawingFrame();
    std::optional<OcclusionPlan> plan;
    if (auto grid = culling() ? pixelGridOf(cr) : std::nullopt)
        plan = planOcclusion(ops_, appearance, *grid, {});
    play(ops_, cr, appearance, nullptr, plan ? &*plan : nullptr);
}

void DisplayList::renderOverCleared(cairo_t* cr, Appearance appearance) const {
    startDrawingFrame();
    std::optional<OcclusionPlan> plan;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    const std::vector<Rect> all{Rect{x0, y0, x1 - x0, y1 - y0}};
    if (auto grid = culling() ? pixelGridOf(cr) : std::nullopt)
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
    if (auto grid = culling() ? pixelGridOf(cr) : std::nullopt)
        plan = planOcclusion(ops_, appearance, *grid, area);
    if (clear) clearUncovered(cr, plan ? &*plan : nullptr, area);
    play(ops_, cr, appearance, &repaint, plan ? &*plan : nullptr);
    cairo_restore(cr);
}

namespace {

// A group drawn in parts: around a rectangle of whole pixels where it leaves the
// target alone (its mask or content cut out). Outside that rectangle its content
// must give the same pixels clipped anywhere. Nothing when it must be drawn
// whole. (Content drawn straight where the mask is opaque is not exact: at the
// mask's curved edge the plain composite rounds apart by tens of levels.)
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
    split.end = end;
    // Where the group leaves the target alone, it is not drawn.
    split.inside = onPixels(clearArea(ops, begin, appearance, area.intersection(clip)));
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
    if (!saves(split.inside)) return std::nullopt;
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
std::vector<GroupPart> fadedParts(cairo_t* cr, const std::vector<DisplayOp>& ops, size_t begin, bool fades,
                                  size_t end, const std::vector<Rect>& extents) {
    if (!fades || extents[begin].isNull()) return {};
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double scale = deviceScale(cr);
    // Off whole pixels the parts' edges would be antialiased apart.
    if (m.xy != 0 || m.yx != 0 || scale != std::floor(scale)) return {};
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

constexpr size_t kNoGroup = static_cast<size_t>(-1);

// One clip, group or clip-drawn mask open in a play, innermost last: the one
// stack of a play, shared by the plays of its parts.
struct FrameRecord {
    enum class Kind {
        clip,         // a clip set: a PushClip's, or one a fast path sets around a part
        passthrough,  // a group drawn straight, with no surface and no clip of its own
        group,        // a group on a surface of its own, clipped to its area
        clipMask,     // a masked group whose mask's shapes clip its content
    };
    Kind kind = Kind::clip;
    ClipRecord clip;                     // but for a passthrough: the clip it set
    Rect cover;                          // where that clip lets everything through
    const Path* outline = nullptr;       // a PushClip's outline, for a clip's own ops
    bool applied = true;                 // a PushClip's: false when the clip in force was its outline already
    // A clip's outline's rectangles it lets everything through, on whole pixels
    // (as `cover`, and along a rounded outline's straight edges); made when asked.
    mutable std::optional<std::vector<Rect>> interiors;
    std::unique_ptr<Path> maskShapes;    // a clip-drawn mask's outline (the clip's path)
    GroupFrame group;                    // a group: its surface and where its content lies
    bool inMask = false;                 // a group: its mask is being drawn
    ClipMask mask;                       // a clip-drawn mask: where its mask starts and its group ends
};

// What the plays of the parts of one list share.
struct PlayState {
    const std::vector<DisplayOp>& ops;
    cairo_t* cr;
    Appearance appearance;
    std::vector<Rect> extents;
    std::vector<size_t> ends;             // per BeginGroup: its EndGroup (the list's end when left open)
    const OcclusionPlan* plan = nullptr;  // what later opaque drawing hides
    bool whole = true;                    // a whole play, not a repaint of an area
    bool fast = true;                     // false: the plain reference, with no fast path
    bool startClipBoxes = false;          // the clip it began under is boxes of whole pixels
    std::vector<FrameRecord> frames;
};

// Per BeginGroup, its EndGroup, as matchingEnd finds it.
std::vector<size_t> groupEnds(const std::vector<DisplayOp>& ops) {
    std::vector<size_t> ends(ops.size(), ops.size());
    std::vector<size_t> open;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (std::holds_alternative<op::BeginGroup>(ops[i])) {
            open.push_back(i);
        } else if (std::holds_alternative<op::EndGroup>(ops[i]) && !open.empty()) {
            ends[open.back()] = i;
            open.pop_back();
        }
    }
    return ends;
}

bool setsClip(const FrameRecord& f) {
    return f.kind != FrameRecord::Kind::passthrough;
}

// Notes the clip just set on `s.cr` as a frame of `kind`.
FrameRecord& pushClip(PlayState& s, FrameRecord::Kind kind, ClipRecord clip) {
    FrameRecord& f = s.frames.emplace_back();
    f.kind = kind;
    f.clip = clip;
    f.cover = clipCover(s.cr, clip);
    return f;
}

// Forgets the innermost clip in force.
void popClip(PlayState& s) {
    for (auto it = s.frames.rbegin(); it != s.frames.rend(); ++it)
        if (setsClip(*it)) {
            s.frames.erase(std::next(it).base());
            return;
        }
}

// Where every clip in force lets everything through.
Rect covered(const PlayState& s) {
    constexpr double far = 1 << 20;  // points: past the edge of any surface
    Rect all{-far, -far, 2 * far, 2 * far};
    for (const FrameRecord& f : s.frames)
        if (setsClip(f)) all = f.cover.isNull() ? Rect::null() : all.intersection(f.cover);
    return all;
}

// Before a group's surface is pushed in a repaint: the clips in force again,
// without the area, and the group's allocation.
void widenClipInForce(PlayState& s, Rect allocation, double scale) {
    widenClip(
        s.cr,
        [&](auto apply) {
            for (const FrameRecord& f : s.frames)
                if (setsClip(f)) apply(f.clip);
        },
        allocation, scale);
}

// Whether `path` outlines the innermost clip in force again, which cuts nothing more.
bool repeatsClip(const PlayState& s, const Path& path) {
    const FrameRecord* innermost = nullptr;
    for (auto it = s.frames.rbegin(); it != s.frames.rend() && !innermost; ++it)
        if (setsClip(*it)) innermost = &*it;
    if (!innermost || !innermost->outline) return false;
    const auto& a = innermost->outline->elements();
    const auto& b = path.elements();
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Path::Element& x, const Path::Element& y) {
               return x.op == y.op && x.p[0] == y.p[0] && x.p[1] == y.p[1] && x.p[2] == y.p[2];
           });
}

// A BeginGroup's kind, worked out once when the play reaches it.
struct GroupKind {
    const op::BeginGroup* g = nullptr;
    size_t end = 0;                   // its EndGroup
    bool onlyFades = false;           // opacity and nothing else to composite
    bool nothingToComposite = false;  // full opacity, no mask, no effect, no shadow that shows
};

GroupKind groupKind(const PlayState& s, size_t index, const op::BeginGroup& g) {
    bool visibleShadow = false;
    for (const auto& shadow : g.shadows)
        visibleShadow = visibleShadow || shadow.color.resolve(s.appearance).alpha > 0;
    const bool plain = !g.masked && !visibleShadow && g.blurRadius <= 0 && g.saturation == 1 &&
                       g.brightness == 0 && g.scale == 1 && !g.layer;
    return {&g, s.ends[index], g.opacity < 1 && plain, g.opacity >= 1 && plain};
}

// Plays ops [from, to), a balanced part of the list; the group opened at `whole`
// is drawn whole rather than split.
void playRange(PlayState& s, const RepaintArea* repaint, size_t from, size_t to, size_t whole);

// One op the play has reached, as a fast path sees it.
struct Step {
    PlayState& s;
    const RepaintArea* repaint;
    size_t whole;            // the group this part draws whole (kNoGroup: none)
    size_t index;            // of the op; a fast path that takes it leaves it at the last op it drew
    const GroupKind* group;  // at a BeginGroup: its kind
};

// Whether `outer` holds all of `inner`.
bool holdsRect(Rect outer, Rect inner) {
    return !outer.isNull() && outer.minX() <= inner.minX() + 1e-6 && outer.minY() <= inner.minY() + 1e-6 &&
           outer.maxX() >= inner.maxX() - 1e-6 && outer.maxY() >= inner.maxY() - 1e-6;
}

// A group composited at no opacity, shadows and all, leaves nothing.
bool skipInvisibleGroup(Step& at) {
    if (at.group->g->opacity > 0) return false;
    at.index = at.group->end;
    return true;
}

// All a group and its effects draw lies in its extent, clear of the clip.
bool skipGroupClearOfClip(Step& at) {
    if (!groupClear(at.s.cr, at.s.extents[at.index])) return false;
    at.index = at.group->end;
    return true;
}

// A masked group whose mask is opaque plain shapes: its content drawn through
// them as a clip, up to the mask (closeClipMask ends it there).
bool maskThroughClip(Step& at) {
    PlayState& s = at.s;
    cairo_t* cr = s.cr;
    const op::BeginGroup& g = *at.group->g;
    if (!g.masked) return false;
    // Drawn straight (at full opacity), the content must not cut into what is beneath.
    auto clip = clipMaskFor(s.ops, at.index, g);
    if (!clip || !(clip->opacity < 1 || composesOver(s.ops, at.index + 1, clip->maskBegin))) return false;
    // The mask's shapes cut the content as a clip, which the mask itself does not.
    if (!clipIndependent(s.ops, at.index + 1, clip->maskBegin)) return false;
    auto path = maskClipPath(s.ops, clip->maskBegin, clip->end, s.appearance);
    if (!path) return false;
    // Where a clip in force also cuts the mask's soft edge, the plain play takes its
    // coverage once for the content and once for the mask; one clip of both, once.
    if (!holdsRect(covered(s), withoutMatrix(cr, outerPixels(cr, path->boundingBox())))) return false;
    cairo_save(cr);
    cairo_new_path(cr);
    path->addTo(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    auto shapes = std::make_unique<Path>(std::move(*path));
    FrameRecord& f = pushClip(s, FrameRecord::Kind::clipMask, {shapes.get(), {}});
    f.maskShapes = std::move(shapes);
    if (clip->opacity < 1) {
        if (at.repaint) {
            widenClipInForce(s, at.repaint->allocations[at.index], at.repaint->scale);
            clip->widened = true;
        }
        cairo_push_group(cr);
        if (at.repaint) clipToNeed(cr, at.repaint->needs[at.index]);
    }
    s.frames.back().mask = *clip;
    return true;
}

// Whether the op at `index` is where the innermost clip-drawn mask of this part
// starts: its content is drawn, and the mask's shapes were the clip.
bool closeClipMask(PlayState& s, size_t base, size_t& index) {
    if (s.frames.size() <= base) return false;
    FrameRecord& f = s.frames.back();
    if (f.kind != FrameRecord::Kind::clipMask || index != f.mask.maskBegin) return false;
    cairo_t* cr = s.cr;
    if (f.mask.opacity < 1) {
        cairo_pop_group_to_source(cr);
        if (f.mask.widened) {
            // The source outlives the restore, which brings the area's clip back.
            CairoPattern source(cairo_pattern_reference(cairo_get_source(cr)));
            cairo_restore(cr);
            cairo_set_source(cr, source.get());
        }
        cairo_paint_with_alpha(cr, f.mask.opacity);
    }
    cairo_restore(cr);
    index = f.mask.end;
    popClip(s);
    return true;
}

// A group drawn in parts around what it leaves alone (see maskSplitFor).
bool drawInParts(Step& at) {
    PlayState& s = at.s;
    cairo_t* cr = s.cr;
    if (at.index == at.whole) return false;
    auto split = maskSplitFor(cr, s.ops, at.index, *at.group->g, s.appearance, s.extents[at.index]);
    if (!split) return false;
    auto clipTo = [&](Rect r) {
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        cairo_clip(cr);
        pushClip(s, FrameRecord::Kind::clip, {nullptr, r});
    };
    auto unclip = [&] {
        cairo_restore(cr);
        popClip(s);
    };
    for (const Rect& band : split->bands) {
        clipTo(band);
        playRange(s, at.repaint, at.index, split->end + 1, at.index);
        unclip();
    }
    at.index = split->end;
    return true;
}

// Whether the plain play would blur a group's content as its shape's own shadow
// is blurred: no clip cuts the content, and the group's surface (its extent on
// whole pixels, cut by the clip and the target's edge) holds it with a clear
// pixel around, and for a shadow that is moved, all the blur spreads it to. Cut
// there, the plain blur spreads the cut edge (it clamps at the surface's edge),
// and a moved shadow ends where the surface ends.
bool blursWhole(const PlayState& s, const RepaintArea* repaint, const op::BeginGroup& g, Rect extent, Rect content) {
    cairo_t* cr = s.cr;
    if (extent.isNull()) return false;
    const Rect cover = covered(s);
    const Rect drawn = withoutMatrix(cr, outerPixels(cr, content));
    if (!holdsRect(cover, drawn)) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    Rect surface = withoutMatrix(cr, outerPixels(cr, extent));
    if (repaint) {
        // A repaint's area cuts the clip too: there the clips the list sets count,
        // and the target's edge.
        const Rect edge{-ox / sx, -oy / sy, cairo_image_surface_get_width(target) / sx,
                        cairo_image_surface_get_height(target) / sy};
        surface = surface.intersection(cover).intersection(edge);
    } else {
        double x0, y0, x1, y1;
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        surface = surface.intersection(withoutMatrix(cr, Rect{x0, y0, x1 - x0, y1 - y0}));
    }
    // Device pixels a shadow's blur reaches, as the shadow cache blurs it.
    double spread = 1;
    for (const ShadowStyle& shadow : g.shadows)
        if (shadow.x != 0 || shadow.y != 0)
            spread = std::max(spread, std::ceil(3 * shadow.radius * deviceScale(cr) / 2) + 4);
    return holdsRect(surface, drawn.insetBy(-spread / sx, -spread / sy));
}

// A group that only casts the shadows of one plain shape (see drawShapeShadowGroup).
bool drawShapeShadows(Step& at) {
    const PlayState& s = at.s;
    const op::BeginGroup& g = *at.group->g;
    if (g.shadows.empty() || at.index + 2 >= s.ops.size() ||
        !std::holds_alternative<op::EndGroup>(s.ops[at.index + 2]))
        return false;
    const auto* f = std::get_if<op::Fill>(&s.ops[at.index + 1]);
    if (!f || !blursWhole(s, at.repaint, g, s.extents[at.index], f->path.boundingBox()) ||
        !drawShapeShadowGroup(s.cr, g, s.ops[at.index + 1], s.appearance, covered(s)))
        return false;
    at.index += 2;
    return true;
}

// Whether the clip in force is boxes of whole device pixels: inside them content
// draws the same pixels as unclipped.
bool clipIsPixelBoxes(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    const bool boxes = list->status == CAIRO_STATUS_SUCCESS;
    cairo_rectangle_list_destroy(list);
    return boxes;
}

// Whether `path` outlines one axis-aligned rectangle: a single run of straight
// edges, each along an axis, between corners of its box.
bool isRectangle(const Path& path) {
    const auto& e = path.elements();
    if (e.size() < 4 || e.size() > 6 || e.front().op != Path::Op::move) return false;
    const Rect box = path.boundingBox();
    auto corner = [&](Point p) {
        return (p.x == box.minX() || p.x == box.maxX()) && (p.y == box.minY() || p.y == box.maxY());
    };
    Point last = e.front().p[0];
    if (!corner(last)) return false;
    int edges = 0;
    for (size_t i = 1; i < e.size(); ++i) {
        if (e[i].op == Path::Op::close) return i + 1 == e.size() && edges >= 3;
        if (e[i].op != Path::Op::line) return false;
        const Point p = e[i].p[0];
        if (!corner(p) || (p.x != last.x && p.y != last.y)) return false;
        if (p.x != last.x || p.y != last.y) ++edges;
        last = p;
    }
    return edges == 4 && last.x == e.front().p[0].x && last.y == e.front().p[0].y;
}

// Whether a clip the play set is a box of whole device pixels: inside it content
// draws the pixels it draws unclipped.
bool isPixelBox(const PlayState& s, const FrameRecord& f) {
    if (f.clip.path && !isRectangle(*f.clip.path)) return false;
    const Rect shape = withoutMatrix(s.cr, f.clip.path ? f.clip.path->boundingBox() : f.clip.rect);
    const Rect inner = innerPixels(s.cr, shape);
    return holdsRect(inner, shape) && holdsRect(shape, inner);
}

// A clip's outline into `h`: its path, or else its rectangle, told apart.
void addClipOutline(ValueHash& h, const FrameRecord& f) {
    if (f.clip.path) {
        h.add(std::uint64_t{1});
        h.add(*f.clip.path);
    } else {
        h.add(std::uint64_t{2});
        h.add(f.clip.rect);
    }
}

// The clips a fade's content at rest is kept under: those in force but the boxes
// of whole device pixels, which cut it as they cut it unclipped (a scroll view's
// edge across a caption), told apart by a hash of their outlines (0: none).
// Nothing where the content is drawn the general way: a group is open, or the
// clip the play began under is not boxes.
std::optional<std::uint64_t> keptFadeClips(const PlayState& s) {
    if (!s.startClipBoxes) return std::nullopt;
    ValueHash h;
    bool any = false;
    for (const FrameRecord& f : s.frames) {
        if (f.kind == FrameRecord::Kind::passthrough) continue;
        if (f.kind != FrameRecord::Kind::clip) return std::nullopt;
        if (!f.applied || isPixelBox(s, f)) continue;
        any = true;
        addClipOutline(h, f);
    }
    return any ? h.h : 0;
}

// Every clip a repaint draws a fade's content under once its area is widened
// away (see widenClipInForce), as a hash: content that depends on what its clips
// cut (a shadow cast from it) is kept under exactly these.
std::uint64_t clipsInForce(const PlayState& s) {
    ValueHash h;
    h.add(std::uint64_t{3});
    for (const FrameRecord& f : s.frames) {
        if (!setsClip(f)) continue;
        h.add(static_cast<std::uint64_t>(f.kind));
        addClipOutline(h, f);
    }
    return h.h;
}

// Whether every clip the play set but the boxes of whole pixels lets all of `box`
// (user space) through: composited there, content gives the same pixels cut
// anywhere along whole pixels.
bool letThrough(const PlayState& s, Rect box) {
    const Rect drawn = withoutMatrix(s.cr, box);
    for (const FrameRecord& f : s.frames) {
        if (f.kind != FrameRecord::Kind::clip || !f.applied || holdsRect(f.cover, drawn) || isPixelBox(s, f))
            continue;
        if (!f.clip.path) return false;
        if (!f.interiors) {
            f.interiors.emplace();
            for (const Rect& r : convexInteriors(*f.clip.path))
                f.interiors->push_back(innerPixels(s.cr, withoutMatrix(s.cr, r)));
        }
        if (!std::ranges::any_of(*f.interiors, [&](Rect r) { return holdsRect(r, drawn); })) return false;
    }
    return true;
}

// Content at rest under clips of whole-pixel boxes: drawn whole on `box` (its area
// on the target) under only the other clips in force, composited through all of
// them, and kept, so that the boxes cutting it do not make it be drawn again
// every frame.
void drawFadeUnclipped(PlayState& s, const op::BeginGroup& g, size_t index, size_t end, Rect box,
                       const FadedPlacement& placement) {
    cairo_t* cr = s.cr;
    // A play of its own, under those clips alone; what the frame's opaque drawing
    // hides is still drawn, for the frames that show it.
    PlayState own{s.ops, cr, s.appearance, s.extents, s.ends, nullptr};
    own.whole = s.whole;
    own.fast = s.fast;
    cairo_save(cr);
    cairo_reset_clip(cr);
    applyClip(cr, {nullptr, box});
    pushClip(own, FrameRecord::Kind::clip, {nullptr, box});
    // The outlines last, so that the content's own clip repeating the innermost of
    // them is left out as in the frame's play.
    for (const FrameRecord& f : s.frames) {
        if (f.kind != FrameRecord::Kind::clip || !f.applied || isPixelBox(s, f)) continue;
        applyClip(cr, f.clip);
        pushClip(own, FrameRecord::Kind::clip, f.clip).outline = f.outline;
    }
    const std::uint64_t standIns = standInsDrawn;
    cairo_push_group(cr);
    playRange(own, nullptr, index + 1, end, kNoGroup);
    CairoPattern content(cairo_pop_group(cr));
    cairo_restore(cr);
    // Composited as a kept content is.
    cairo_save(cr);
    const Rect area = outerPixels(cr, s.extents[index]);
    cairo_new_path(cr);
    cairo_rectangle(cr, area.minX(), area.minY(), area.width(), area.height());
    cairo_clip(cr);
    cairo_set_source(cr, content.get());
    cairo_paint_with_alpha(cr, g.opacity);
    cairo_restore(cr);
    // Not with a stand-in drawn into it, which the frame at rest replaces.
    if (const double pixels = keptPixels(content.get()); standInsDrawn == standIns && pixels > 0)
        keepFadedContent(s.ops, index + 1, end, placement, std::move(content), pixels);
}

// A group that only fades content at rest: composited from its content kept from
// an earlier frame, or drawn whole once more (past a repaint's area) and kept.
bool drawKeptFade(Step& at) {
    PlayState& s = at.s;
    cairo_t* cr = s.cr;
    const op::BeginGroup& g = *at.group->g;
    const size_t index = at.index, end = at.group->end;
    if (!at.group->onlyFades) return false;
    auto placement = placementOf(cr, s.appearance);
    if (!placement || end >= s.ops.size()) return false;
    const bool independent = clipIndependent(s.ops, index + 1, end);
    const auto clips = independent ? keptFadeClips(s) : std::nullopt;
    if (clips) placement->clips = *clips;
    // In a repaint, content its clips cut differently is drawn under the clips in
    // force alone, so under the same ones it is the same.
    const bool underClips = !independent && at.repaint;
    if (underClips) placement->clips = clipsInForce(s);
    FadedLookup kept = findFadedContent(s.ops, index + 1, end, *placement);
    if (kept.content) {
        // Composited as the general path composites the content drawn again. Where
        // it is clear that leaves the target as it is: content clear all over is not
        // composited, and under clips that let all of it through, only its ink is.
        at.index = end;
        if (kept.ink.isNull()) return true;
        Rect area = outerPixels(cr, s.extents[index].isNull() ? g.bounds : s.extents[index]);
        if (clips && letThrough(s, area)) area = area.intersection(kept.ink);
        if (area.isNull() || area.width() <= 0 || area.height() <= 0) return true;
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, area.minX(), area.minY(), area.width(), area.height());
        cairo_clip(cr);
        cairo_set_source(cr, kept.content.get());
        cairo_paint_with_alpha(cr, g.opacity);
        cairo_restore(cr);
        return true;
    }
    if (!kept.seenBefore || s.extents[index].isNull()) return false;
    // Past the target's edge nothing is drawn, here or where it is composited again.
    const Rect target = withMatrix(cr, {-placement->offsetX / placement->scaleX, -placement->offsetY / placement->scaleY,
                                        placement->width / placement->scaleX, placement->height / placement->scaleY});
    if (const Rect box = outerPixels(cr, s.extents[index]).intersection(target); clips && !box.isNull()) {
        drawFadeUnclipped(s, g, index, end, box, *placement);
        at.index = end;
        return true;
    }
    // Content at rest: drawn whole (past a repaint's area) and kept.
    cairo_save(cr);
    const Rect area = outerPixels(cr, s.extents[index]);
    cairo_new_path(cr);
    cairo_rectangle(cr, area.minX(), area.minY(), area.width(), area.height());
    cairo_clip(cr);
    pushClip(s, FrameRecord::Kind::clip, {nullptr, area});
    if (at.repaint) widenClipInForce(s, area, at.repaint->scale);
    const bool whole = underClips || insideClip(cr, area.intersection(target));
    const std::uint64_t standIns = standInsDrawn;
    cairo_push_group(cr);
    playRange(s, nullptr, index + 1, end, kNoGroup);
    CairoPattern content(cairo_pop_group(cr));
    if (at.repaint) cairo_restore(cr);
    cairo_set_source(cr, content.get());
    cairo_paint_with_alpha(cr, g.opacity);
    cairo_restore(cr);
    popClip(s);
    // Not with a stand-in drawn into it, which the frame at rest replaces.
    if (const double pixels = keptPixels(content.get()); whole && standInsDrawn == standIns && pixels > 0)
        keepFadedContent(s.ops, index + 1, end, *placement, std::move(content), pixels);
    at.index = end;
    return true;
}

// A layer with nothing else to composite, moved whole pixels since it was drawn:
// composited from its kept surface; seen in an earlier frame, drawn whole on a
// surface of its own (past every clip around it) and kept.
bool drawKeptLayer(Step& at) {
    PlayState& s = at.s;
    cairo_t* cr = s.cr;
    const op::BeginGroup& g = *at.group->g;
    const size_t index = at.index, end = at.group->end;
    if (!g.layer || g.opacity != 1 || g.masked || !g.shadows.empty() || g.blurRadius > 0 || g.saturation != 1 ||
        g.brightness != 0 || g.scale != 1 || end >= s.ops.size() || s.extents[index].isNull())
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    double ox = 0, oy = 0, scale = 1, sy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &scale, &sy);
    if (scale != sy || scale != std::floor(scale) || ox != std::floor(ox) || oy != std::floor(oy)) return false;
    auto device = [&](double x, double y) { return Point{(x + m.x0) * scale + ox, (y + m.y0) * scale + oy}; };
    const Rect extent = s.extents[index];
    const Point origin = device(g.bounds.minX(), g.bounds.minY());
    const Point from = device(extent.minX(), extent.minY()), to = device(extent.maxX(), extent.maxY());
    const double x0 = std::floor(from.x + 1e-9), y0 = std::floor(from.y + 1e-9);
    const int w = static_cast<int>(std::ceil(to.x - 1e-9) - x0), h = static_cast<int>(std::ceil(to.y - 1e-9) - y0);
    if (w <= 0 || h <= 0) return false;
    const LayerPlacement placement{origin.x, origin.y, scale, s.appearance};
    LayerLookup kept = findKeptLayer(s.ops, index + 1, end, placement);
    double x = kept.x, y = kept.y;
    if (!kept.surface && kept.draw) {
        // Drawn whole where it lies now: its first pixel on (x0, y0), as placed here.
        CairoSurface layer(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        if (cairo_surface_status(layer.get()) == CAIRO_STATUS_SUCCESS) {
            bool standInsHere = false;
            cairo_surface_set_device_scale(layer.get(), scale, scale);
            cairo_surface_set_device_offset(layer.get(), ox - x0, oy - y0);
            {
                CairoContext lcr(cairo_create(layer.get()));
                cairo_set_matrix(lcr.get(), &m);
                const std::vector<DisplayOp> content(s.ops.begin() + static_cast<std::ptrdiff_t>(index + 1),
                                                     s.ops.begin() + static_cast<std::ptrdiff_t>(end));
                const std::uint64_t standIns = standInsDrawn;
                play(content, lcr.get(), s.appearance, nullptr, nullptr);
                standInsHere = standInsDrawn != standIns;
            }
            cairo_surface_flush(layer.get());
            cairo_surface_set_device_scale(layer.get(), 1, 1);
            cairo_surface_set_device_offset(layer.get(), 0, 0);
            kept.surface = retainSurface(layer.get());
            x = x0, y = y0;
            // Not with a stand-in drawn into it, which content at rest replaces.
            keepLayer(s.ops, index + 1, end, placement, standInsHere ? CairoSurface{} : std::move(layer), x0, y0);
        } else {
            keepLayer(s.ops, index + 1, end, placement, {}, 0, 0);
        }
    }
    if (!kept.surface) return false;
    // A surface object of its own: drawings on other threads place the same pixels.
    CairoSurface pixels = surfaceOverPixels(kept.surface.get());
    const int kw = cairo_image_surface_get_width(pixels.get()), kh = cairo_image_surface_get_height(pixels.get());
    cairo_save(cr);
    // Device pixels as user space: the layer's pixels land on whole ones.
    cairo_identity_matrix(cr);
    cairo_surface_set_device_scale(pixels.get(), scale, scale);
    cairo_surface_set_device_offset(pixels.get(), 0, 0);
    const double ux = (x - ox) / scale, uy = (y - oy) / scale;
    cairo_set_source_surface(cr, pixels.get(), ux, uy);
    cairo_new_path(cr);
    cairo_rectangle(cr, ux, uy, kw / scale, kh / scale);
    cairo_fill(cr);
    cairo_restore(cr);
    countKeptLayerDrawn();
    at.index = end;
    return true;
}

// A faded group whose content draws on separate pixels: each part composited
// from a surface of its own (see fadedParts).
bool drawFadedParts(Step& at) {
    PlayState& s = at.s;
    cairo_t* cr = s.cr;
    const op::BeginGroup& g = *at.group->g;
    if (!(g.opacity < 1)) return false;
    const auto parts = fadedParts(cr, s.ops, at.index, at.group->onlyFades, at.group->end, s.extents);
    if (parts.empty()) return false;
    for (const GroupPart& part : parts) {
        if (groupClear(cr, part.box)) continue;
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, part.box.minX(), part.box.minY(), part.box.width(), part.box.height());
        cairo_clip(cr);
        pushClip(s, FrameRecord::Kind::clip, {nullptr, part.box});
        cairo_push_group(cr);
        for (const auto& [from, to] : part.ranges) playRange(s, at.repaint, from, to, kNoGroup);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, g.opacity);
        cairo_restore(cr);
        popClip(s);
    }
    at.index = at.group->end;
    return true;
}

// A drawing op clear of the clip draws nothing.
bool skipOpClearOfClip(Step& at) {
    return cullable(at.s.cr, at.s.ops[at.index]);
}

// An op hidden by opaque drawing after it draws nothing.
bool skipHiddenOp(Step& at) {
    const auto* shows = at.s.plan ? at.s.plan->at(at.index) : nullptr;
    return shows && (*shows)->empty();
}

// The fast paths, tried in this order; the first that takes an op draws it (and
// whatever it spans). An op none takes is drawn the plain way.
struct FastPath {
    bool groupsOnly;  // tried at a BeginGroup only
    bool (*take)(Step&);
};
constexpr FastPath kFastPaths[] = {
    {true, skipInvisibleGroup},
    {true, skipGroupClearOfClip},
    {true, maskThroughClip},
    {true, drawInParts},
    {true, drawShapeShadows},
    {true, drawKeptLayer},
    {true, drawKeptFade},
    {true, drawFadedParts},
    {false, skipOpClearOfClip},
    {false, skipHiddenOp},
};

bool takeFastPath(Step& at) {
    for (const FastPath& path : kFastPaths)
        if ((!path.groupsOnly || at.group) && path.take(at)) return true;
    return false;
}

// The plain way of each op.
void drawFill(PlayState& s, size_t index, const op::Fill& f) {
    cairo_t* cr = s.cr;
    const auto* shows = s.plan ? s.plan->at(index) : nullptr;
    cairo_new_path(cr);
    setPaint(cr, f.paint, f.paintRect, s.appearance);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_operator(cr, f.mode);
    if (shows) {
        // One box a fill, as the whole rectangle is drawn.
        for (const Rect& r : **shows) {
            cutRectangle(f.path, r).addTo(cr);
            cairo_fill(cr);
        }
    } else if (const auto* c = std::get_if<ColorValue>(&f.paint);
               !s.fast || ((!c || !fillThroughInterior(cr, f.path, c->resolve(s.appearance), f.mode)) &&
                           !fillShapeThroughMask(cr, f.path))) {
        f.path.addTo(cr);
        cairo_fill(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void drawStroke(PlayState& s, const op::Stroke& st) {
    cairo_t* cr = s.cr;
    cairo_new_path(cr);
    if (st.ring) {
        setPaint(cr, st.paint, st.paintRect, s.appearance);
        cairo_set_operator(cr, st.mode);
        if (s.fast && fillRingThroughMask(cr, *st.ring)) {
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            return;
        }
        st.ring->addTo(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return;
    }
    st.path.addTo(cr);
    setPaint(cr, st.paint, st.paintRect, s.appearance);
    cairo_set_line_width(cr, st.style.lineWidth);
    cairo_set_line_cap(cr, st.style.cap);
    cairo_set_line_join(cr, st.style.join);
    cairo_set_miter_limit(cr, st.style.miterLimit);
    cairo_set_dash(cr, st.style.dash.data(), static_cast<int>(st.style.dash.size()), st.style.dashPhase);
    cairo_set_operator(cr, st.mode);
    cairo_stroke(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_dash(cr, nullptr, 0, 0);
}

void drawMaterial(PlayState& s, const op::Material& m) {
    cairo_t* cr = s.cr;
    cairo_new_path(cr);
    m.path.addTo(cr);
    setColor(cr, m.style.fill.resolve(s.appearance));
    cairo_fill(cr);
    if (m.style.tint) {
        m.path.addTo(cr);
        setColor(cr, m.style.tint->resolve(s.appearance));
        cairo_fill(cr);
    }
}

void pushClipOp(PlayState& s, const op::PushClip& c) {
    cairo_t* cr = s.cr;
    cairo_save(cr);
    // A view clipped as its window already is: in a whole play the drawing library
    // would cut every op by the same outline twice. (A repaint's area cuts the
    // outline where they cross, and there the second cut rounds otherwise: it
    // keeps both.)
    const bool applied = !s.whole || !repeatsClip(s, c.path);
    if (applied) {
        cairo_new_path(cr);
        c.path.addTo(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
    }
    FrameRecord& f = pushClip(s, FrameRecord::Kind::clip, {&c.path, {}});
    f.outline = &c.path;
    f.applied = applied;
}

void popClipOp(PlayState& s) {
    cairo_restore(s.cr);
    popClip(s);
}

void beginGroup(PlayState& s, const RepaintArea* repaint, size_t index, const GroupKind& kind) {
    cairo_t* cr = s.cr;
    const op::BeginGroup& g = *kind.g;
    // A group with nothing to composite draws its content directly, unless the
    // content cuts into the group itself.
    if (kind.nothingToComposite && composesOver(s.ops, index + 1, kind.end)) {
        s.frames.emplace_back().kind = FrameRecord::Kind::passthrough;
        return;
    }
    cairo_save(cr);
    // Bound the group's surface to what its content and effects reach.
    Rect area = s.extents[index];
    if (area.isNull()) area = Rect{g.bounds.minX(), g.bounds.minY(), 0, 0};
    // On whole pixels (the extent is clear at its edge), so that every composite
    // under it is clipped to boxes rather than through a mask.
    area = outerPixels(cr, area);
    cairo_new_path(cr);
    cairo_rectangle(cr, area.minX(), area.minY(), area.width(), area.height());
    cairo_clip(cr);
    pushClip(s, FrameRecord::Kind::group, {nullptr, area});
    // A masked group cut short composites its edges differently at fractional
    // scales, so there its surfaces keep their whole extent.
    const bool keepsExtent = repaint && g.masked && repaint->scale != std::floor(repaint->scale);
    if (repaint) widenClipInForce(s, keepsExtent ? area : repaint->allocations[index], repaint->scale);
    cairo_push_group(cr);
    if (repaint && !keepsExtent) clipToNeed(cr, repaint->needs[index]);
    GroupFrame& frame = s.frames.back().group;
    frame = {g, {}, repaint != nullptr, index};
    if (!g.shadows.empty()) frame.opaque = opaqueBackground(cr, s.ops, index, g, s.appearance);
    if (g.scale == 1 && g.blurRadius <= 0 && !g.shadows.empty() && !s.extents[index].isNull())
        frame.drawn = s.extents[index].insetBy(groupReach(g) + 2, groupReach(g) + 2);
}

// Between a group's content and its mask: the content's surface is kept and the
// mask drawn on one of its own.
void beginMask(PlayState& s, const RepaintArea* repaint, size_t base) {
    if (s.frames.size() <= base || s.frames.back().kind != FrameRecord::Kind::group) return;
    FrameRecord& f = s.frames.back();
    f.group.content.reset(cairo_pop_group(s.cr));
    cairo_push_group(s.cr);
    if (repaint && f.group.widened && repaint->scale == std::floor(repaint->scale))
        clipToNeed(s.cr, repaint->needs[f.group.index]);
    f.inMask = true;
}

void endGroup(PlayState& s, size_t index, size_t base) {
    if (s.frames.size() <= base) return;
    FrameRecord& f = s.frames.back();
    if (f.kind == FrameRecord::Kind::passthrough) {
        s.frames.pop_back();
        return;
    }
    if (f.kind != FrameRecord::Kind::group) return;
    cairo_t* cr = s.cr;
    GroupFrame frame = std::move(f.group);
    CairoPattern mask;
    if (f.inMask)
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
    // (Plain, no kept mask of nearby content stands in.)
    const MovingContent moving =
        s.fast ? movingContent(cr, s.ops, frame.index, index, s.appearance, withMatrix(cr, covered(s)))
               : MovingContent{};
    finishGroup(cr, frame, std::move(mask), s.appearance, covered(s), &moving);
    cairo_restore(cr);
    popClip(s);
}

void playRange(PlayState& s, const RepaintArea* repaint, size_t from, size_t to, size_t whole) {
    to = std::min(to, s.ops.size());  // a part that ends with a group left open
    const size_t base = s.frames.size();
    for (size_t index = from; index < to; ++index) {
        if (closeClipMask(s, base, index)) continue;
        const DisplayOp& o = s.ops[index];
        const auto* g = std::get_if<op::BeginGroup>(&o);
        GroupKind kind;
        if (g) kind = groupKind(s, index, *g);
        if (s.fast) {
            Step at{s, repaint, whole, index, g ? &kind : nullptr};
            if (takeFastPath(at)) {
                index = at.index;
                continue;
            }
        }
        std::visit(Overloaded{
                       [&](const op::Fill& f) { drawFill(s, index, f); },
                       [&](const op::Stroke& st) { drawStroke(s, st); },
                       [&](const op::Material& m) { drawMaterial(s, m); },
                       [&](const op::Text& t) {
                           setColor(s.cr, t.color.resolve(s.appearance));
                           t.layout.draw(s.cr, t.origin);
                       },
                       [&](const op::Image& im) { drawImage(s.cr, im, s.appearance, s.fast); },
                       [&](const op::PushClip& c) { pushClipOp(s, c); },
                       [&](const op::PopClip&) { popClipOp(s); },
                       [&](const op::BeginGroup&) { beginGroup(s, repaint, index, kind); },
                       [&](const op::MaskBegin&) { beginMask(s, repaint, base); },
                       [&](const op::EndGroup&) { endGroup(s, index, base); },
                   },
                   o);
    }
    // A list cut short still leaves the context balanced.
    while (s.frames.size() > base) {
        FrameRecord& f = s.frames.back();
        if (f.kind == FrameRecord::Kind::group) {
            cairo_pattern_destroy(cairo_pop_group(s.cr));
            if (f.inMask) cairo_pattern_destroy(cairo_pop_group(s.cr));
            if (f.group.widened) cairo_restore(s.cr);
            cairo_restore(s.cr);
        }
        s.frames.pop_back();
    }
}

void play(const std::vector<DisplayOp>& ops, cairo_t* cr, Appearance appearance, const RepaintArea* repaint,
          const OcclusionPlan* plan) {
    PlayState s{ops, cr, appearance, groupExtents(ops), groupEnds(ops), plan};
    s.whole = repaint == nullptr;
    s.fast = fastPaths();
    s.startClipBoxes = s.fast && clipIsPixelBoxes(cr);
    playRange(s, repaint, 0, ops.size(), kNoGroup);
}

}  // namespace

}  // namespace view
