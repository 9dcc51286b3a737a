#include "view/scale_effect.h"

#include <type_traits>

#include "view/format.h"

namespace view {

namespace {

class ScaleNode : public Node {
  public:
    ScaleNode(View content, double scale, Point anchor) : content_(std::move(content)), scale_(scale), anchor_(anchor) {}
    std::string_view typeName() const override { return "ScaleEffect"; }
    std::vector<View> childViews(const Environment&) const override { return {content_}; }
    void noteAnimatableValues(Element& e) const override { e.noteScalar("scale", scale_); }
    std::string dumpProperties(const Element&) const override { return "scale=" + formatNumber(scale_); }

    void draw(DisplayList& list, const Element& e) const override {
        const double s = e.shownScalar("scale", scale_);
        if (s == 1) {
            Node::draw(list, e);
            return;
        }
        DisplayList inner;
        Node::draw(inner, e);
        const double ax = e.frame.minX() + e.frame.width() * anchor_.x;
        const double ay = e.frame.minY() + e.frame.height() * anchor_.y;
        auto path = [&](const Path& p) { return p.transformed(s, s, ax - ax * s, ay - ay * s); };
        auto rect = [&](Rect r) {
            return Rect{ax + (r.minX() - ax) * s, ay + (r.minY() - ay) * s, r.width() * s, r.height() * s};
        };
        for (DisplayOp op : inner.ops()) {
            std::visit(
                [&](auto& o) {
                    using T = std::decay_t<decltype(o)>;
                    if constexpr (std::is_same_v<T, op::Fill>) {
                        o.path = path(o.path);
                        o.paintRect = rect(o.paintRect);
                    } else if constexpr (std::is_same_v<T, op::Stroke>) {
                        o.path = path(o.path);
                        o.paintRect = rect(o.paintRect);
                        o.style.lineWidth *= s;
                        if (o.ring) o.ring = path(*o.ring);
                    } else if constexpr (std::is_same_v<T, op::Material> || std::is_same_v<T, op::PushClip>) {
                        o.path = path(o.path);
                    } else if constexpr (std::is_same_v<T, op::Image>) {
                        o.rect = rect(o.rect);
                    } else if constexpr (std::is_same_v<T, op::Text>) {
                        o.origin = {ax + (o.origin.x - ax) * s, ay + (o.origin.y - ay) * s};
                    } else if constexpr (std::is_same_v<T, op::BeginGroup>) {
                        o.bounds = rect(o.bounds);
                    }
                },
                op);
            list.add(std::move(op));
        }
    }

  private:
    View content_;
    double scale_;
    Point anchor_;
};

}  // namespace

View scaleEffect(View content, double scale, Point anchor) {
    return View(std::make_shared<ScaleNode>(std::move(content), scale, anchor));
}

}  // namespace view
