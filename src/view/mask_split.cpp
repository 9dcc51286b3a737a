#include "view/mask_split.h"

#include "view/group_extents.h"
#include "view/opaque_interior.h"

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
            if (!best || inside.width() * inside.height() > best->width() * best->height()) best = inside;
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

bool castsShapeShadows(const op::BeginGroup& g, const DisplayOp& content) {
    const auto* f = std::get_if<op::Fill>(&content);
    return f && !g.shadows.empty() && !g.masked && g.blurRadius <= 0 && g.saturation == 1 && g.brightness == 0 &&
           g.scale == 1 && f->mode == CAIRO_OPERATOR_OVER && std::holds_alternative<ColorValue>(f->paint);
}

bool clipIndependent(const std::vector<DisplayOp>& ops, size_t from, size_t to) {
    for (size_t i = from; i < to && i < ops.size(); ++i) {
        const auto* g = std::get_if<op::BeginGroup>(&ops[i]);
        if (!g) continue;
        if (i + 2 < ops.size() && std::holds_alternative<op::EndGroup>(ops[i + 2]) &&
            castsShapeShadows(*g, ops[i + 1])) {
            i += 2;
            continue;
        }
        if (groupReach(*g) > 0 || g->scale != 1) return false;
    }
    return true;
}

}  // namespace view
