#include "view/scale_effect.h"

#include <fmt/format.h>

namespace view {
namespace {

double anchorFraction(HAlign h) { return h == HAlign::leading ? 0 : h == HAlign::trailing ? 1 : 0.5; }
double anchorFraction(VAlign v) { return v == VAlign::top ? 0 : v == VAlign::bottom ? 1 : 0.5; }

class ScaleEffectNode : public Node {
  public:
    ScaleEffectNode(View child, double scale, Alignment anchor)
        : child_(std::move(child)), scale_(scale), anchor_(anchor) {}
    std::string_view typeName() const override { return "ScaleEffect"; }
    std::vector<View> childViews(const Environment&) const override { return {child_}; }
    void noteAnimatableValues(Element& e) const override { e.noteScalar("scale", scale_); }
    double shown(const Element& e) const { return e.shownScalar("scale", scale_); }
    void draw(DisplayList& list, const Element& e) const override {
        const double s = shown(e);
        if (s == 1) return Node::draw(list, e);
        op::BeginGroup g;
        g.bounds = e.frame;
        g.scale = s;
        g.scaleAnchor = {e.frame.minX() + anchorFraction(anchor_.horizontal) * e.frame.width(),
                         e.frame.minY() + anchorFraction(anchor_.vertical) * e.frame.height()};
        list.add(g);
        Node::draw(list, e);
        list.add(op::EndGroup{});
    }
    std::string dumpProperties(const Element& e) const override {
        return fmt::format("scale={:.4g}", shown(e));
    }

  private:
    View child_;
    double scale_;
    Alignment anchor_;
};

}  // namespace

View scaleEffect(View content, double scale, Alignment anchor) {
    return View(std::make_shared<ScaleEffectNode>(std::move(content), scale, anchor));
}

double shownScale(const Element& e) {
    if (auto* n = dynamic_cast<const ScaleEffectNode*>(&e.node())) return n->shown(e);
    return 1;
}

}  // namespace view
