#include "view/render/group_parts.h"

#include <algorithm>
#include <optional>

#include "view/render/damage.h"
#include "view/render/mask_split.h"

namespace view {

namespace {

// Past this many pieces at its top level a group is composited whole: joining
// them would cost more than the pixels it saves.
constexpr size_t kMaxPieces = 512;
// Two parts whose joint box wastes no more than this many pixels share one surface.
constexpr double kJoinSlack = 8192;

// Where the ops in [from, to) (balanced) draw, before any clip among them:
// null when nowhere, nothing when unknown.
std::optional<Rect> reachOf(const std::vector<DisplayOp>& ops, size_t from, size_t to,
                            const std::vector<Rect>& extents) {
    Rect all = Rect::null();
    for (size_t i = from; i < to; ++i) {
        const DisplayOp& o = ops[i];
        if (std::holds_alternative<op::BeginGroup>(o)) {
            all = all.unionWith(extents[i]);
            i = matchingEnd(ops, i);
            if (i >= to) return std::nullopt;
        } else if (std::holds_alternative<op::PushClip>(o) ||
                   std::holds_alternative<op::PopClip>(o)) {
            continue;  // a clip only narrows what is drawn
        } else if (std::holds_alternative<op::MaskBegin>(o) ||
                   std::holds_alternative<op::EndGroup>(o)) {
            return std::nullopt;
        } else {
            const std::optional<Rect> b = drawnBounds(o);
            if (!b) return std::nullopt;
            all = all.unionWith(*b);
        }
    }
    return all;
}

// The PopClip that closes the clip pushed at `push`, before `end`.
std::optional<size_t> matchingPop(const std::vector<DisplayOp>& ops, size_t push, size_t end) {
    int depth = 0;
    for (size_t i = push + 1; i < end; ++i) {
        if (std::holds_alternative<op::PushClip>(ops[i]))
            ++depth;
        else if (std::holds_alternative<op::PopClip>(ops[i]) && depth-- == 0)
            return i;
    }
    return std::nullopt;
}

}  // namespace

std::vector<GroupPart> disjointParts(const std::vector<DisplayOp>& ops, size_t begin, size_t end,
                                     const std::vector<Rect>& extents,
                                     const std::function<Rect(Rect)>& toPixels,
                                     const std::function<double(Rect)>& pixelArea) {
    if (begin >= end || end > ops.size() || extents.size() != ops.size()) return {};
    std::vector<GroupPart> parts;
    auto intersecting = [&](Rect box) {
        for (size_t p = 0; p < parts.size(); ++p) {
            const Rect other = parts[p].box;
            if (box.intersects(other) ||
                pixelArea(box.unionWith(other)) - pixelArea(box) - pixelArea(other) <= kJoinSlack)
                return p;
        }
        return parts.size();
    };
    // Each piece joins the parts it shares pixels with, and they one another.
    auto add = [&](Rect box, size_t from, size_t to) {
        GroupPart piece{box, {{from, to}}};
        for (size_t p = intersecting(piece.box); p < parts.size(); p = intersecting(piece.box)) {
            piece.box = piece.box.unionWith(parts[p].box);
            piece.ranges.insert(piece.ranges.end(), parts[p].ranges.begin(), parts[p].ranges.end());
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(p));
        }
        std::sort(piece.ranges.begin(), piece.ranges.end());
        parts.push_back(std::move(piece));
    };
    size_t pieces = 0;
    for (size_t i = begin + 1; i < end; ++i) {
        if (++pieces > kMaxPieces) return {};
        const DisplayOp& o = ops[i];
        size_t last = i;
        std::optional<Rect> reach;
        if (std::holds_alternative<op::BeginGroup>(o)) {
            last = matchingEnd(ops, i);
            if (last >= end) return {};
            reach = toPixels(extents[i]);
        } else if (const auto* clip = std::get_if<op::PushClip>(&o)) {
            const std::optional<size_t> pop = matchingPop(ops, i, end);
            if (!pop) return {};
            last = *pop;
            reach = reachOf(ops, i + 1, last, extents);
            // Antialiased, a clip and what it cuts share the pixels both touch.
            if (reach) reach = toPixels(*reach).intersection(toPixels(clip->path.boundingBox()));
        } else {
            reach = drawnBounds(o);
            if (reach) reach = toPixels(*reach);
        }
        if (!reach) return {};
        // What draws on no pixel is left out.
        if (!reach->isEmpty()) add(*reach, i, last + 1);
        i = last;
    }
    return parts;
}

}  // namespace view
