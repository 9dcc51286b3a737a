#include "view/render/mask_split.h"

#include "view/render/damage.h"
#include "view/render/group_extents.h"
#include "view/render/opaque_interior.h"

namespace view {

std::optional<Rect> opaqueMaskRect(const std::vector<DisplayOp>& ops, size_t maskBegin, size_t end,
                                   Appearance appearance) {
    std::optional<Rect> best;
    int depth = 0, clips = 0;
    for (size_t i = maskBegin + 1; i < end && i < ops.size(); ++i) {
        const DisplayOp& o = ops[i];
        if (std::holds_alternative<op::BeginGroup>(o)) {
            ++depth;
        } else if (std::holds_alternative<op::EndGroup>(o)) {
            --depth;
        } else if (depth > 0) {
            continue;
        } else if (std::holds_alternative<op::MaskBegin>(o)) {
            return std::nullopt;
        } else if (std::holds_alternative<op::PushClip>(o)) {
            ++clips;
        } else if (std::holds_alternative<op::PopClip>(o)) {
            --clips;
        } else if (const auto* s = std::get_if<op::Stroke>(&o)) {
            if (s->mode != CAIRO_OPERATOR_OVER) return std::nullopt;
        } else if (const auto* f = std::get_if<op::Fill>(&o)) {
            if (f->mode != CAIRO_OPERATOR_OVER) return std::nullopt;
            const auto* c = std::get_if<ColorValue>(&f->paint);
            if (clips > 0 || !c || c->resolve(appearance).alpha < 1) continue;
            const Rect inside = convexInterior(f->path);
            if (inside.isNull() || inside.width() <= 0 || inside.height() <= 0) continue;
            if (!best || inside.width() * inside.height() > best->width() * best->height())
                best = inside;
        }
    }
    return best;
}

bool composesOver(const std::vector<DisplayOp>& ops, size_t from, size_t to) {
    int depth = 0;
    for (size_t i = from; i < to && i < ops.size(); ++i) {
        const DisplayOp& o = ops[i];
        if (std::holds_alternative<op::BeginGroup>(o))
            ++depth;
        else if (std::holds_alternative<op::EndGroup>(o))
            --depth;
        else if (depth > 0)
            continue;
        else if (const auto* f = std::get_if<op::Fill>(&o); f && f->mode != CAIRO_OPERATOR_OVER)
            return false;
        else if (const auto* s = std::get_if<op::Stroke>(&o); s && s->mode != CAIRO_OPERATOR_OVER)
            return false;
    }
    return true;
}

namespace {

double area(Rect r) {
    return r.isNull() ? 0 : r.width() * r.height();
}

Rect larger(Rect a, Rect b) {
    return area(b) > area(a) ? b : a;
}

// The largest of the pieces of `clear` that `drawn` leaves.
Rect without(Rect clear, Rect drawn) {
    if (clear.isNull() || !clear.intersects(drawn)) return clear;
    Rect best = Rect::null();
    auto piece = [&](double l, double t, double r, double b) {
        if (r > l && b > t) best = larger(best, Rect{l, t, r - l, b - t});
    };
    piece(clear.minX(), clear.minY(), clear.maxX(), drawn.minY());
    piece(clear.minX(), drawn.maxY(), clear.maxX(), clear.maxY());
    piece(clear.minX(), clear.minY(), drawn.minX(), clear.maxY());
    piece(drawn.maxX(), clear.minY(), clear.maxX(), clear.maxY());
    return best;
}

}  // namespace

size_t matchingEnd(const std::vector<DisplayOp>& ops, size_t begin) {
    int depth = 0;
    for (size_t i = begin + 1; i < ops.size(); ++i) {
        if (std::holds_alternative<op::BeginGroup>(ops[i]))
            ++depth;
        else if (std::holds_alternative<op::EndGroup>(ops[i]) && depth-- == 0)
            return i;
    }
    return ops.size();
}

namespace {

// Where in `within` ops [from, to), drawn onto a clear surface, certainly leave it clear.
Rect clearAfter(const std::vector<DisplayOp>& ops, size_t from, size_t to, Appearance appearance,
                Rect within) {
    Rect clear = within;
    int clips = 0;
    for (size_t i = from; i < to && i < ops.size(); ++i) {
        const DisplayOp& o = ops[i];
        if (std::holds_alternative<op::BeginGroup>(o)) {
            const Rect inner = clearArea(ops, i, appearance, within);
            clear = inner.isNull() ? inner : clear.intersection(inner);
            i = matchingEnd(ops, i);
            continue;
        }
        if (std::holds_alternative<op::PushClip>(o)) {
            ++clips;
            continue;
        }
        if (std::holds_alternative<op::PopClip>(o)) {
            --clips;
            continue;
        }
        if (std::holds_alternative<op::MaskBegin>(o) || std::holds_alternative<op::EndGroup>(o))
            return Rect::null();
        cairo_operator_t mode = CAIRO_OPERATOR_OVER;
        if (const auto* f = std::get_if<op::Fill>(&o)) mode = f->mode;
        if (const auto* s = std::get_if<op::Stroke>(&o)) mode = s->mode;
        if (mode == CAIRO_OPERATOR_DEST_OUT) {
            // Takes alpha away: what was clear stays so, and an opaque shape clears its inside.
            const auto* f = std::get_if<op::Fill>(&o);
            const auto* c = f ? std::get_if<ColorValue>(&f->paint) : nullptr;
            // A rounded card is solid from edge to edge between its corners: the
            // widest and the tallest rectangles inside it count as well.
            if (clips == 0 && c && c->resolve(appearance).alpha >= 1)
                for (const Rect& inside : convexInteriors(f->path))
                    clear = larger(clear, inside.intersection(within));
            continue;
        }
        if (mode != CAIRO_OPERATOR_OVER) return Rect::null();
        const std::optional<Rect> drawn = drawnBounds(o);
        if (!drawn) return Rect::null();
        if (!drawn->isNull()) clear = without(clear, *drawn);
    }
    return clear;
}

}  // namespace

Rect clearArea(const std::vector<DisplayOp>& ops, size_t begin, Appearance appearance,
               Rect within) {
    const auto* g = begin < ops.size() ? std::get_if<op::BeginGroup>(&ops[begin]) : nullptr;
    if (!g) return Rect::null();
    if (g->opacity <= 0) return within;
    if (!g->shadows.empty() || g->blurRadius > 0 || g->scale != 1) return Rect::null();
    const size_t end = matchingEnd(ops, begin);
    if (!g->masked) return clearAfter(ops, begin + 1, end, appearance, within);
    int depth = 0;
    for (size_t i = begin + 1; i < end; ++i) {
        if (std::holds_alternative<op::BeginGroup>(ops[i]))
            ++depth;
        else if (std::holds_alternative<op::EndGroup>(ops[i]))
            --depth;
        else if (depth == 0 && std::holds_alternative<op::MaskBegin>(ops[i]))
            return larger(clearAfter(ops, begin + 1, i, appearance, within),
                          clearAfter(ops, i + 1, end, appearance, within));
    }
    return clearAfter(ops, begin + 1, end, appearance, within);
}

bool castsShapeShadows(const op::BeginGroup& g, const DisplayOp& content) {
    const auto* f = std::get_if<op::Fill>(&content);
    return f && !g.shadows.empty() && !g.masked && g.blurRadius <= 0 && g.saturation == 1 &&
           g.brightness == 0 && g.scale == 1 && f->mode == CAIRO_OPERATOR_OVER &&
           std::holds_alternative<ColorValue>(f->paint);
}

bool clipIndependent(const std::vector<DisplayOp>& ops, size_t from, size_t to) {
    for (size_t i = from; i < to && i < ops.size(); ++i) {
        const auto* g = std::get_if<op::BeginGroup>(&ops[i]);
        if (g && (groupReach(*g) > 0 || g->scale != 1)) return false;
    }
    return true;
}

}  // namespace view
