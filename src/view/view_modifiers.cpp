// Modifiers and effects of the view tree: padding, frames, offsets, layers,
// environment, groups and their effects, clips, masks, hit shapes, identity and
// accessibility, and the View methods that apply them.
#include "view/view.h"
#include "view/animation.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cmath>
#include <numeric>
#include <sstream>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "view/format.h"
#include "view/view_nodes.h"

namespace view {

using namespace nodes;

namespace {

class PaddingNode : public SingleChild {
  public:
    PaddingNode(View child, EdgeInsets in) : SingleChild(std::move(child)), in_(in) {}
    std::string_view typeName() const override { return "Padding"; }
    Proposal inner(Proposal p) const {
        auto shrink = [](std::optional<double> v, double by) -> std::optional<double> {
            if (!v) return v;
            return std::max(0.0, *v - by);
        };
        return {shrink(p.width, in_.leading + in_.trailing),
                shrink(p.height, in_.top + in_.bottom)};
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        Size s = e.child(0)->measure(inner(p));
        return {std::max(0.0, s.width + in_.leading + in_.trailing),
                std::max(0.0, s.height + in_.top + in_.bottom)};
    }
    void placeChildren(Rect f, Element& e) const override {
        Size s = e.child(0)->measure(inner(Proposal::of(f.size)));
        e.child(0)->place({f.minX() + in_.leading, f.minY() + in_.top, s.width, s.height});
    }
    std::optional<double> firstBaseline(Element& e, Size size) const override {
        Size s = e.child(0)->measure(inner(Proposal::of(size)));
        auto b = e.child(0)->baseline(s);
        return b ? std::optional<double>(*b + in_.top) : std::nullopt;
    }
    std::string dumpProperties(const Element&) const override {
        return fmt::format("top={} leading={} bottom={} trailing={}", formatNumber(in_.top),
                           formatNumber(in_.leading), formatNumber(in_.bottom),
                           formatNumber(in_.trailing));
    }

  private:
    EdgeInsets in_;
};

class FrameNode : public SingleChild {
  public:
    FrameNode(View child, View::FrameOptions o) : SingleChild(std::move(child)), o_(o) {}
    bool flexible() const {
        return o_.minWidth || o_.maxWidth || o_.minHeight || o_.maxHeight || o_.idealWidth ||
               o_.idealHeight;
    }
    std::string_view typeName() const override { return flexible() ? "FlexFrame" : "Frame"; }

    static std::optional<double> clampProposal(std::optional<double> p, std::optional<double> lo,
                                               std::optional<double> ideal,
                                               std::optional<double> hi) {
        if (!p) {
            if (ideal) return ideal;
            return std::nullopt;
        }
        double v = *p;
        if (hi) v = std::min(v, *hi);
        if (lo) v = std::max(v, *lo);
        return v;
    }
    static double result(double child, std::optional<double> p, std::optional<double> lo,
                         std::optional<double> ideal, std::optional<double> hi) {
        // Asked for its ideal, a frame with an ideal size answers with it.
        if (!p && ideal)
            return std::max(lo.value_or(-infinity), std::min(*ideal, hi.value_or(infinity)));
        double pw = p ? *p : child;
        double v = child;
        if (lo) v = std::max(*lo, std::min(v, pw));
        if (hi) v = std::min(*hi, std::max(v, pw));
        if (lo) v = std::max(v, *lo);  // a minimum above the maximum wins
        return v;
    }
    Proposal childProposal(Proposal p) const {
        if (!flexible()) return {o_.width ? o_.width : p.width, o_.height ? o_.height : p.height};
        return {
            o_.width ? o_.width : clampProposal(p.width, o_.minWidth, o_.idealWidth, o_.maxWidth),
            o_.height ? o_.height
                      : clampProposal(p.height, o_.minHeight, o_.idealHeight, o_.maxHeight)};
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        Size c = e.child(0)->measure(childProposal(p));
        Size out;
        out.width =
            o_.width
                ? *o_.width
                : (flexible() ? result(c.width, p.width, o_.minWidth, o_.idealWidth, o_.maxWidth)
                              : c.width);
        out.height = o_.height ? *o_.height
                               : (flexible() ? result(c.height, p.height, o_.minHeight,
                                                      o_.idealHeight, o_.maxHeight)
                                             : c.height);
        return out;
    }
    void placeChildren(Rect f, Element& e) const override {
        Size c = e.child(0)->measure(childProposal(Proposal::of(f.size)));
        e.child(0)->place(aligned(f, c, o_.alignment));
    }
    std::optional<double> firstBaseline(Element& e, Size size) const override {
        Size c = e.child(0)->measure(childProposal(Proposal::of(size)));
        auto b = e.child(0)->baseline(c);
        if (!b) return b;
        return *b + alignOffset(o_.alignment.vertical, size.height, c.height);
    }
    std::string dumpProperties(const Element&) const override {
        std::string s;
        auto add = [&](const char* name, const std::optional<double>& v) {
            if (v) s += fmt::format("{}{}={}", s.empty() ? "" : " ", name, formatNumber(*v));
        };
        add("width", o_.width);
        add("height", o_.height);
        add("minWidth", o_.minWidth);
        add("idealWidth", o_.idealWidth);
        add("maxWidth", o_.maxWidth);
        add("minHeight", o_.minHeight);
        add("idealHeight", o_.idealHeight);
        add("maxHeight", o_.maxHeight);
        return s;
    }

  private:
    View::FrameOptions o_;
};

class FixedSizeNode : public SingleChild {
  public:
    FixedSizeNode(View child, bool h, bool v) : SingleChild(std::move(child)), h_(h), v_(v) {}
    std::string_view typeName() const override { return "FixedSize"; }
    Proposal inner(Proposal p) const {
        return {h_ ? std::nullopt : p.width, v_ ? std::nullopt : p.height};
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        return e.child(0)->measure(inner(p));
    }
    void placeChildren(Rect f, Element& e) const override {
        e.child(0)->place(aligned(f, e.child(0)->measure(inner(Proposal::of(f.size))), {}));
    }

  private:
    bool h_, v_;
};

class AspectNode : public SingleChild {
  public:
    AspectNode(View child, std::optional<double> ratio, ContentMode mode)
        : SingleChild(std::move(child)), ratio_(ratio), mode_(mode) {}
    std::string_view typeName() const override { return "AspectRatio"; }
    Proposal target(Proposal p, Element& e) const {
        Size ideal = e.child(0)->measure({});
        double ratio = ratio_.value_or(ideal.height > 0 ? ideal.width / ideal.height : 1);
        if (ratio <= 0 || !std::isfinite(ratio)) ratio = 1;
        Size s = aspectSize(ratio, mode_, p, ideal);
        if (!p.width && !p.height) s = {ideal.height * ratio, ideal.height};
        return Proposal::of(s);
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        return e.child(0)->measure(target(p, e));
    }
    void placeChildren(Rect f, Element& e) const override {
        e.child(0)->place(aligned(f, e.child(0)->measure(target(Proposal::of(f.size), e)), {}));
    }
    std::string dumpProperties(const Element&) const override {
        return fmt::format("ratio={} {}", ratio_ ? formatNumber(*ratio_) : "ideal",
                           mode_ == ContentMode::fit ? "fit" : "fill");
    }

  private:
    std::optional<double> ratio_;
    ContentMode mode_;
};

class OffsetNode : public SingleChild {
  public:
    OffsetNode(View child, double x, double y) : SingleChild(std::move(child)), x_(x), y_(y) {}
    std::string_view typeName() const override { return "Offset"; }
    void placeChildren(Rect f, Element& e) const override { e.child(0)->place(f.offsetBy(x_, y_)); }
    std::string dumpProperties(const Element&) const override {
        return fmt::format("x={} y={}", formatNumber(x_), formatNumber(y_));
    }

  private:
    double x_, y_;
};

class PriorityNode : public SingleChild {
  public:
    PriorityNode(View child, double p) : SingleChild(std::move(child)), p_(p) {}
    std::string_view typeName() const override { return "LayoutPriority"; }
    double layoutPriority(const Element&) const override { return p_; }

  private:
    double p_;
};

class SafeAreaNode : public SingleChild {
  public:
    SafeAreaNode(View child, Edge edges) : SingleChild(std::move(child)), edges_(edges) {}
    std::string_view typeName() const override { return "IgnoresSafeArea"; }
    void placeChildren(Rect f, Element& e) const override {
        const EdgeInsets& s = e.environment.safeArea;
        double t = has(edges_, Edge::top) ? s.top : 0,
               l = has(edges_, Edge::leading) ? s.leading : 0;
        double b = has(edges_, Edge::bottom) ? s.bottom : 0,
               r = has(edges_, Edge::trailing) ? s.trailing : 0;
        Rect grown{f.minX() - l, f.minY() - t, f.width() + l + r, f.height() + t + b};
        e.child(0)->measure(Proposal::of(grown.size));
        e.child(0)->place(grown);
    }

  private:
    Edge edges_;
};

// Background (secondary first) or overlay (primary first) of a view.
class LayerNode : public Node {
  public:
    LayerNode(View primary, View secondary, Alignment a, bool overlay)
        : primary_(std::move(primary)),
          secondary_(std::move(secondary)),
          a_(a),
          overlay_(overlay) {}
    std::string_view typeName() const override { return overlay_ ? "Overlay" : "Background"; }
    size_t primaryIndex() const { return overlay_ ? 0 : 1; }
    std::vector<View> childViews(const Environment&) const override {
        return overlay_ ? std::vector<View>{primary_, secondary_}
                        : std::vector<View>{secondary_, primary_};
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        answersAsChild(e, primaryIndex());
        return e.child(primaryIndex())->measure(p);
    }
    void placeChildren(Rect f, Element& e) const override {
        Element* primary = e.child(primaryIndex());
        Element* secondary = e.child(1 - primaryIndex());
        primary->place(f);
        secondary->place(aligned(f, secondary->measure(Proposal::of(f.size)), a_));
    }
    std::optional<double> firstBaseline(Element& e, Size size) const override {
        return e.child(primaryIndex())->baseline(size);
    }
    double layoutPriority(const Element& e) const override {
        return e.child(primaryIndex())->node().layoutPriority(*e.child(primaryIndex()));
    }
    std::vector<AXNode> accessibility(const Element& e) const override {
        // The secondary layer is decoration unless it says otherwise.
        auto out = e.child(primaryIndex())->node().accessibility(*e.child(primaryIndex()));
        auto extra =
            e.child(1 - primaryIndex())->node().accessibility(*e.child(1 - primaryIndex()));
        out.insert(overlay_ ? out.end() : out.begin(), extra.begin(), extra.end());
        return out;
    }

  private:
    View primary_, secondary_;
    Alignment a_;
    bool overlay_;
};

class EnvironmentNode : public SingleChild {
  public:
    EnvironmentNode(View child, std::function<void(Environment&)> fn, std::string name)
        : SingleChild(std::move(child)), fn_(std::move(fn)), name_(std::move(name)) {}
    std::string_view typeName() const override { return "Environment"; }
    void adjustEnvironment(Environment& env) const override { fn_(env); }
    std::string dumpProperties(const Element&) const override { return name_; }

  private:
    std::function<void(Environment&)> fn_;
    std::string name_;
};

class GroupNode : public SingleChild {
  public:
    GroupNode(View child, op::BeginGroup g, std::string name)
        : SingleChild(std::move(child)), g_(std::move(g)), name_(std::move(name)) {}
    std::string_view typeName() const override { return name_; }
    void noteAnimatableValues(Element& e) const override {
        if (name_ == "Opacity") e.noteScalar("opacity", g_.opacity);
        for (size_t i = 0; i < g_.shadows.size(); ++i)
            e.noteColor("shadow" + std::to_string(i), g_.shadows[i].color.resolve(e.environment.appearance));
    }
    void drawBefore(DisplayList& list, const Element& e) const override {
        op::BeginGroup g = g_;
        g.bounds = e.frame;
        g.opacity = e.shownScalar("opacity", g_.opacity);
        for (size_t i = 0; i < g.shadows.size(); ++i) {
            Color model = g.shadows[i].color.resolve(e.environment.appearance);
            if (Color shown = e.shownColor("shadow" + std::to_string(i), model); shown != model)
                g.shadows[i].color = ColorValue(shown);
        }
        list.add(g);
    }
    void drawAfter(DisplayList& list, const Element&) const override { list.add(op::EndGroup{}); }
    std::string dumpProperties(const Element&) const override {
        std::string s;
        if (g_.opacity != 1) s += " opacity=" + formatNumber(g_.opacity);
        for (const auto& sh : g_.shadows)
            s += fmt::format(" shadow(radius={} x={} y={})", formatNumber(sh.radius),
                             formatNumber(sh.x), formatNumber(sh.y));
        if (g_.blurRadius > 0)
            s += " blur=" + formatNumber(g_.blurRadius) + (g_.blurOpaque ? " opaque" : "");
        if (g_.saturation != 1) s += " saturation=" + formatNumber(g_.saturation);
        if (g_.brightness != 0) s += " brightness=" + formatNumber(g_.brightness);
        if (!s.empty()) s.erase(0, 1);
        return s;
    }

  private:
    op::BeginGroup g_;
    std::string name_;
};

class ClipNode : public SingleChild {
  public:
    ClipNode(View child, Shape shape) : SingleChild(std::move(child)), shape_(std::move(shape)) {}
    std::string_view typeName() const override { return "Clip"; }
    void drawBefore(DisplayList& list, const Element& e) const override {
        list.add(op::PushClip{shape_.path(e.frame)});
    }
    void drawAfter(DisplayList& list, const Element&) const override { list.add(op::PopClip{}); }
    const Element* hitTest(const Element& e, Point p) const override {
        return shape_.contains(e.frame, p) ? Node::hitTest(e, p) : nullptr;
    }

  private:
    Shape shape_;
};

class MaskNode : public Node {
  public:
    MaskNode(View content, View mask, Alignment a)
        : content_(std::move(content)), mask_(std::move(mask)), a_(a) {}
    std::string_view typeName() const override { return "Mask"; }
    std::vector<View> childViews(const Environment&) const override { return {content_, mask_}; }
    Size sizeThatFits(Proposal p, Element& e) const override {
        answersAsChild(e, 0);
        return e.child(0)->measure(p);
    }
    void placeChildren(Rect f, Element& e) const override {
        e.child(0)->place(f);
        e.child(1)->place(aligned(f, e.child(1)->measure(Proposal::of(f.size)), a_));
    }
    std::vector<AXNode> accessibility(const Element& e) const override {
        return e.child(0)->node().accessibility(*e.child(0));
    }
    void draw(DisplayList& list, const Element& e) const override {
        op::BeginGroup g;
        g.bounds = e.frame;
        g.masked = true;
        list.add(g);
        e.child(0)->node().draw(list, *e.child(0));
        list.add(op::MaskBegin{});
        e.child(1)->node().draw(list, *e.child(1));
        list.add(op::EndGroup{});
    }

  private:
    View content_, mask_;
    Alignment a_;
};

class HitShapeNode : public SingleChild {
  public:
    HitShapeNode(View child, std::optional<Shape> shape, bool enabled)
        : SingleChild(std::move(child)), shape_(std::move(shape)), enabled_(enabled) {}
    std::string_view typeName() const override {
        return shape_ ? "ContentShape" : "AllowsHitTesting";
    }
    const Element* hitTest(const Element& e, Point p) const override {
        if (!enabled_) return nullptr;
        if (!shape_) return Node::hitTest(e, p);
        // The shape decides; the deepest child under the point, else this view.
        if (!shape_->contains(e.frame, p)) return nullptr;
        const Element* inner = Node::hitTest(e, p);
        return inner ? inner : &e;
    }

  private:
    std::optional<Shape> shape_;
    bool enabled_;
};

class IDNode : public SingleChild {
  public:
    IDNode(View child, std::string id) : SingleChild(std::move(child)), id_(std::move(id)) {}
    std::string_view typeName() const override { return "ID"; }
    const std::string* explicitID() const override { return &id_; }
    std::string dumpProperties(const Element&) const override { return "id=" + id_; }

  private:
    std::string id_;
};

struct AXChange {
    std::optional<View::AXChildren> children;
    std::optional<std::string> label, value, hint, trait;
    bool hidden = false;
};

class AccessibilityNode : public SingleChild {
  public:
    AccessibilityNode(View child, AXChange c) : SingleChild(std::move(child)), c_(std::move(c)) {}
    std::string_view typeName() const override { return "Accessibility"; }
    void apply(AXNode& n) const {
        if (c_.label) n.label = *c_.label;
        if (c_.value) n.value = *c_.value;
        if (c_.hint) n.hint = *c_.hint;
        if (c_.trait) n.traits.push_back(*c_.trait);
    }
    std::vector<AXNode> accessibility(const Element& e) const override {
        if (c_.hidden) return {};
        auto inner = e.child(0)->node().accessibility(*e.child(0));
        if (c_.children) {
            AXNode n{"group", "", "", "", {}, e.frame, {}};
            if (*c_.children == View::AXChildren::contain) {
                n.children = std::move(inner);
            } else if (*c_.children == View::AXChildren::combine) {
                std::vector<std::string> labels;
                for (const auto& i : inner)
                    if (!i.label.empty()) labels.push_back(i.label);
                n.label = fmt::format("{}", fmt::join(labels, ", "));
            }
            apply(n);
            return {n};
        }
        if (inner.size() == 1) {
            apply(inner[0]);
            return inner;
        }
        if (!c_.label && !c_.value && !c_.hint && !c_.trait) return inner;
        AXNode n{"group", "", "", "", {}, e.frame, std::move(inner)};
        apply(n);
        return {n};
    }

  private:
    AXChange c_;
};

}  // namespace

View View::padding(double all) const {
    return padding(Edge::all, all);
}
View View::padding(Edge edges, double a) const {
    return padding(EdgeInsets{has(edges, Edge::top) ? a : 0, has(edges, Edge::leading) ? a : 0,
                              has(edges, Edge::bottom) ? a : 0,
                              has(edges, Edge::trailing) ? a : 0});
}
View View::padding(EdgeInsets insets) const {
    return wrap(std::make_shared<PaddingNode>(*this, insets));
}
View View::frame(FrameOptions o) const {
    return wrap(std::make_shared<FrameNode>(*this, o));
}
View View::frame(double w, double h, Alignment a) const {
    return frame(FrameOptions{.width = w, .height = h, .alignment = a});
}
View View::fixedSize(bool h, bool v) const {
    return wrap(std::make_shared<FixedSizeNode>(*this, h, v));
}
View View::aspectRatio(std::optional<double> r, ContentMode m) const {
    return wrap(std::make_shared<AspectNode>(*this, r, m));
}
View View::offset(double x, double y) const {
    return wrap(std::make_shared<OffsetNode>(*this, x, y));
}
View View::layoutPriority(double p) const {
    return wrap(std::make_shared<PriorityNode>(*this, p));
}
View View::ignoresSafeArea(Edge edges) const {
    return wrap(std::make_shared<SafeAreaNode>(*this, edges));
}
View View::background(View content, Alignment a) const {
    return wrap(std::make_shared<LayerNode>(*this, std::move(content), a, false));
}
View View::overlay(View content, Alignment a) const {
    return wrap(std::make_shared<LayerNode>(*this, std::move(content), a, true));
}

View View::environment(std::function<void(Environment&)> change, std::string name) const {
    return wrap(std::make_shared<EnvironmentNode>(*this, std::move(change), std::move(name)));
}
View View::foregroundStyle(ColorValue c) const {
    return environment([c](Environment& e) { e.foreground = c; }, "foregroundStyle");
}
View View::tint(ColorValue c) const {
    return environment([c](Environment& e) { e.tint = c; }, "tint");
}
View View::font(Font f) const {
    return environment([f](Environment& e) { e.font = f; }, "font");
}
View View::lineLimit(std::optional<int> n) const {
    return environment([n](Environment& e) { e.text.lineLimit = n; }, "lineLimit");
}
View View::lineSpacing(double s) const {
    return environment([s](Environment& e) { e.text.lineSpacing = s; }, "lineSpacing");
}
View View::tracking(double t) const {
    return environment([t](Environment& e) { e.text.tracking = t; }, "tracking");
}
View View::minimumScaleFactor(double f) const {
    return environment([f](Environment& e) { e.text.minimumScaleFactor = f; },
                       "minimumScaleFactor");
}
View View::multilineTextAlignment(TextAlignment a) const {
    return environment([a](Environment& e) { e.text.alignment = a; }, "multilineTextAlignment");
}
View View::disabled(bool d) const {
    return environment([d](Environment& e) { e.isEnabled = e.isEnabled && !d; },
                       d ? "disabled" : "enabled");
}

View View::opacity(double o) const {
    op::BeginGroup g;
    g.opacity = std::clamp(o, 0.0, 1.0);
    return wrap(std::make_shared<GroupNode>(*this, g, "Opacity"));
}
View View::compositingGroup() const {
    return wrap(std::make_shared<GroupNode>(*this, op::BeginGroup{}, "CompositingGroup"));
}
View View::shadow(ColorValue color, double radius, double x, double y) const {
    op::BeginGroup g;
    g.shadows.push_back({color, radius, x, y});
    return wrap(std::make_shared<GroupNode>(*this, g, "Shadow"));
}
View View::blur(double radius, bool opaque) const {
    op::BeginGroup g;
    g.blurRadius = radius;
    g.blurOpaque = opaque;
    return wrap(std::make_shared<GroupNode>(*this, g, "Blur"));
}
View View::saturation(double amount) const {
    op::BeginGroup g;
    g.saturation = amount;
    return wrap(std::make_shared<GroupNode>(*this, g, "Saturation"));
}
View View::brightness(double amount) const {
    op::BeginGroup g;
    g.brightness = amount;
    return wrap(std::make_shared<GroupNode>(*this, g, "Brightness"));
}
View View::destinationOut() const {
    return environment([](Environment& e) { e.destinationOut = true; }, "destinationOut");
}
View View::clipShape(Shape s) const {
    return wrap(std::make_shared<ClipNode>(*this, std::move(s)));
}

View View::mask(View m, Alignment a) const {
    return wrap(std::make_shared<MaskNode>(*this, std::move(m), a));
}

View View::contentShape(Shape s) const {
    return wrap(std::make_shared<HitShapeNode>(*this, std::move(s), true));
}
View View::allowsHitTesting(bool enabled) const {
    return wrap(std::make_shared<HitShapeNode>(*this, std::nullopt, enabled));
}
View View::id(std::string identity) const {
    return wrap(std::make_shared<IDNode>(*this, std::move(identity)));
}

View View::accessibilityElement(AXChildren c) const {
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.children = c}));
}
View View::accessibilityLabel(std::string l) const {
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.label = std::move(l)}));
}
View View::accessibilityValue(std::string v) const {
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.value = std::move(v)}));
}
View View::accessibilityHint(std::string h) const {
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.hint = std::move(h)}));
}
View View::accessibilityAddTraits(std::string t) const {
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.trait = std::move(t)}));
}
View View::accessibilityHidden(bool hidden) const {
    if (!hidden) return *this;
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.hidden = true}));
}

}  // namespace view
