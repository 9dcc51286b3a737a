#include "view/render/opaque_cover.h"

#include <algorithm>
#include <optional>

#include "view/render/damage.h"
#include "view/render/group_extents.h"
#include "view/render/mask_split.h"
#include "view/render/opaque_interior.h"

namespace view {

namespace {

std::optional<Rect> groupReachOf(const std::vector<DisplayOp>& ops, std::size_t begin,
                                 std::size_t end);

// Where the balanced ops [from, to) draw on the surface they are drawn onto:
// null when nowhere, nothing when unknown. Clips and masks only narrow it.
std::optional<Rect> reachOf(const std::vector<DisplayOp>& ops, std::size_t from, std::size_t to) {
    Rect all = Rect::null();
    for (std::size_t i = from; i < to; ++i) {
        const DisplayOp& o = ops[i];
        if (std::holds_alternative<op::BeginGroup>(o)) {
            const std::size_t end = matchingEnd(ops, i);
            if (end >= to) return std::nullopt;
            const std::optional<Rect> inner = groupReachOf(ops, i, end);
            if (!inner) return std::nullopt;
            all = all.unionWith(*inner);
            i = end;
        } else if (o.index() > 4) {
            continue;  // clips and the start of a mask draw nothing
        } else {
            const std::optional<Rect> b = drawnBounds(o);
            if (!b) return std::nullopt;
            all = all.unionWith(*b);
        }
    }
    return all;
}

// Where the group opened at `begin` (closed at `end`) composites, its effects and scale included.
std::optional<Rect> groupReachOf(const std::vector<DisplayOp>& ops, std::size_t begin,
                                 std::size_t end) {
    const auto& g = std::get<op::BeginGroup>(ops[begin]);
    std::optional<Rect> r = reachOf(ops, begin + 1, end);
    if (!r || r->isNull()) return r;
    if (g.scale != 1) {
        if (!(g.scale > 0)) return std::nullopt;
        const Point a = g.scaleAnchor;
        r = Rect{a.x + (r->minX() - a.x) * g.scale, a.y + (r->minY() - a.y) * g.scale,
                 r->width() * g.scale, r->height() * g.scale};
    }
    const double reach = groupReach(g);
    return r->insetBy(-reach, -reach);
}

// The MaskBegin of the group opened at `begin`, or its end.
std::size_t contentEnd(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end) {
    int depth = 0;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (std::holds_alternative<op::BeginGroup>(ops[i]))
            ++depth;
        else if (std::holds_alternative<op::EndGroup>(ops[i]))
            --depth;
        else if (depth == 0 && std::holds_alternative<op::MaskBegin>(ops[i]))
            return i;
    }
    return end;
}

// The pieces of two regions, each a union of rectangles, that both hold.
std::vector<Rect> intersect(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    std::vector<Rect> out;
    for (const Rect& x : a)
        for (const Rect& y : b)
            if (const Rect r = x.intersection(y); !r.isEmpty()) out.push_back(r);
    return out;
}

bool drawsOver(const DisplayOp& o) {
    if (const auto* f = std::get_if<op::Fill>(&o)) return f->mode == CAIRO_OPERATOR_OVER;
    if (const auto* s = std::get_if<op::Stroke>(&o)) return s->mode == CAIRO_OPERATOR_OVER;
    return true;
}

struct Walk {
    const std::vector<DisplayOp>& ops;
    Appearance appearance;
    Rect unclipped;
    double margin;
    std::size_t base;
    std::vector<bool>& hidden;

    void hide(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) hidden[i - base] = true;
    }

    // One surface's ops [from, to) under the clips in force (the rectangles inside each):
    // marks what they hide and answers where the surface is certainly opaque
    // after them.
    std::vector<Rect> surface(std::size_t from, std::size_t to,
                              std::vector<std::vector<Rect>> clips) {
        std::vector<Rect> opaque;
        const std::size_t inherited = clips.size();
        std::vector<std::size_t> pushes;  // of the clips pushed here
        auto covers = [&](Rect r) {
            r = r.insetBy(-margin, -margin);
            for (const Rect& o : opaque)
                if (o.contains(r)) return true;
            return false;
        };
        for (std::size_t i = from; i < to; ++i) {
            const DisplayOp& o = ops[i];
            if (const auto* g = std::get_if<op::BeginGroup>(&o)) {
                const std::size_t end = matchingEnd(ops, i);
                if (end >= to) return {};
                if (!opaque.empty())
                    if (const auto r = groupReachOf(ops, i, end); r && !r->isNull() && covers(*r)) {
                        hide(i, end + 1);
                        i = end;
                        continue;
                    }
                std::vector<Rect> inner = surface(i + 1, contentEnd(ops, i, end), clips);
                // Composited whole and over, its opaque pixels stay opaque here.
                if (g->opacity >= 1 && !g->masked && g->scale == 1 && g->blurRadius <= 0)
                    opaque.insert(opaque.end(), inner.begin(), inner.end());
                i = end;
                continue;
            }
            if (const auto* c = std::get_if<op::PushClip>(&o)) {
                clips.push_back(convexInteriors(c->path));
                pushes.push_back(i);
                continue;
            }
            if (std::holds_alternative<op::PopClip>(o)) {
                if (clips.size() == inherited) return {};
                clips.pop_back();
                // A clip around nothing but what is left out is left out with it.
                const std::size_t push = pushes.back();
                pushes.pop_back();
                bool all = true;
                for (std::size_t k = push + 1; k < i && all; ++k) all = hidden[k - base];
                if (all) hidden[push - base] = hidden[i - base] = true;
                continue;
            }
            if (o.index() > 4) return {};  // the end of the content, or a mask
            // Past an op that could take alpha away, nothing more is certain.
            if (!drawsOver(o)) return {};
            const std::optional<Rect> b = drawnBounds(o);
            if (b && !b->isNull() && covers(*b)) {
                hidden[i - base] = true;
                continue;
            }
            const auto* f = std::get_if<op::Fill>(&o);
            const auto* colour = f ? std::get_if<ColorValue>(&f->paint) : nullptr;
            if (!colour || colour->resolve(appearance).alpha < 1) continue;
            std::vector<Rect> inside = intersect(convexInteriors(f->path), {unclipped});
            for (const auto& clip : clips) inside = intersect(inside, clip);
            opaque.insert(opaque.end(), inside.begin(), inside.end());
        }
        return opaque;
    }
};

}  // namespace

std::vector<bool> hiddenUnderOpaque(const std::vector<DisplayOp>& ops, std::size_t from,
                                    std::size_t to, Appearance appearance, Rect unclipped,
                                    double pixel) {
    to = std::min(to, ops.size());
    std::vector<bool> hidden(to > from ? to - from : 0, false);
    if (hidden.empty() || unclipped.isNull() || !(pixel > 0)) return hidden;
    Walk walk{ops, appearance, unclipped, 2 * pixel, from, hidden};
    walk.surface(from, to, {});
    return hidden;
}

}  // namespace view
