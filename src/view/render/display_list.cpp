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
#include "view/render/device_pixels.h"
#include "view/render/group_compositing.h"
#include "view/render/image_drawing.h"
#include "view/render/repaint_planning.h"

namespace view {

using namespace drawing;

namespace {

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

}  // namespace view
