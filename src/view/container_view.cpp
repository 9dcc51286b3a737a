#include "view/container_view.h"

#include <algorithm>

#include "view/format.h"

#include <fmt/format.h>

namespace view {

// ---- subviews ----

void Subview::redraw() {
    if (container_) container_->subviewMoved();
}

void Subview::setFrame(Rect frame) {
    ++setFrames_;
    if (frame == frame_) return;
    frame_ = frame;
    redraw();
}

namespace {

// Lays a hosted view out in the frame it is given, safe areas ignored; counts the
// layouts that a new size causes.
class HostedNode : public Node {
  public:
    HostedNode(View content, std::shared_ptr<long> layouts, std::shared_ptr<const bool> layer)
        : content_(std::move(content)), layouts_(std::move(layouts)), layer_(std::move(layer)) {}
    std::string_view typeName() const override { return "HostingView"; }
    std::vector<View> childViews(const Environment&) const override { return {content_}; }
    void adjustEnvironment(Environment& env) const override { env.safeArea = {}; }
    Size sizeThatFits(Proposal p, Element&) const override {
        return {p.width.value_or(0), p.height.value_or(0)};
    }
    void placeChildren(Rect f, Element& e) const override {
        Element* c = e.child(0);
        if (!c) return;
        if (!c->placed || c->targetFrame().size != f.size) ++*layouts_;
        Size s = c->measure(Proposal::of(f.size));
        c->place({f.minX() + (f.width() - s.width) / 2, f.minY() + (f.height() - s.height) / 2, s.width, s.height});
    }
    void drawBefore(DisplayList& list, const Element& e) const override {
        if (*layer_) list.add(op::BeginGroup{.bounds = e.frame, .layer = true});
    }
    void drawAfter(DisplayList& list, const Element&) const override {
        if (*layer_) list.add(op::EndGroup{});
    }

  private:
    View content_;
    std::shared_ptr<long> layouts_;
    std::shared_ptr<const bool> layer_;
};

}  // namespace

HostingView::HostingView(View content) : layouts_(std::make_shared<long>(0)), layer_(std::make_shared<bool>(false)) {
    body_ = View(std::make_shared<HostedNode>(std::move(content), layouts_, layer_));
}

void HostingView::setDrawsAsLayer(bool layer) {
    if (*layer_ == layer) return;
    *layer_ = layer;
    // Drawn again: the window's next frame takes its ops as they now stand.
    redraw();
}

MaterialView::MaterialView(MaterialStyle material, BlendingMode blending, State state)
    : material_(std::move(material)), blending_(blending), state_(state) {
    material_.blending = blending == BlendingMode::behindWindow ? 0 : 1;
    material_.state = state == State::active ? 1 : state == State::inactive ? 2 : 0;
    body_ = MaterialFill(Shape::rectangle(), material_);
}

// ---- the container's view ----

// Lets the container know when the element that shows it goes.
struct ContainerShown : ElementState {
    std::weak_ptr<ContainerView> container;
    Element* element = nullptr;
    void detach() override {
        if (auto c = container.lock())
            if (c->element_ == element) c->element_ = nullptr;
    }
};

class ContainerNode : public Node {
  public:
    explicit ContainerNode(std::shared_ptr<ContainerView> c) : c_(std::move(c)) {}
    std::string_view typeName() const override { return "ContainerView"; }
    std::vector<View> childViews(const Environment&, Element& e) const override {
        auto shown = std::dynamic_pointer_cast<ContainerShown>(e.state);
        if (!shown) {
            shown = std::make_shared<ContainerShown>();
            e.state = shown;
        }
        shown->container = c_;
        shown->element = &e;
        c_->element_ = &e;
        return c_->bodies_;
    }
    Size sizeThatFits(Proposal p, Element&) const override {
        return {p.width.value_or(c_->frame_.width()), p.height.value_or(c_->frame_.height())};
    }
    void placeChildren(Rect f, Element& e) const override {
        ContainerView& c = *c_;
        c.inLayout_ = true;
        if (f.size != c.frame_.size) {
            Size old = c.frame_.size;
            c.frame_.size = f.size;
            c.resizeSubviewsWithOldSize(old);
        }
        c.layout();
        c.inLayout_ = false;
        const double h = c.frame_.height();
        for (size_t i = 0; i < c.subviews_.size() && i < e.children.size(); ++i) {
            Rect s = c.subviews_[i]->frame();
            Rect at{f.minX() + s.minX(), f.minY() + h - s.maxY(), s.width(), s.height()};
            e.children[i]->measure(Proposal::of(at.size));
            e.children[i]->place(at);
        }
    }
    void drawBefore(DisplayList& list, const Element& e) const override {
        if (c_->layer.masksToBounds) list.add(op::PushClip{clip().path(e.frame)});
    }
    void drawAfter(DisplayList& list, const Element&) const override {
        if (c_->layer.masksToBounds) list.add(op::PopClip{});
    }
    const Element* hitTest(const Element& e, Point p) const override {
        if (c_->layer.masksToBounds && !clip().contains(e.frame, p)) return nullptr;
        return Node::hitTest(e, p);
    }
    std::string dumpProperties(const Element&) const override {
        if (!c_->layer.masksToBounds) return {};
        return fmt::format("cornerRadius={}", formatNumber(c_->layer.cornerRadius));
    }

  private:
    Shape clip() const {
        if (c_->layer.cornerRadius <= 0) return Shape::rectangle();
        return Shape::roundedRectangle(c_->layer.cornerRadius,
                                       c_->layer.continuousCorners ? CornerStyle::continuous : CornerStyle::circular);
    }
    std::shared_ptr<ContainerView> c_;
};

ContainerView::ContainerView(Rect frame) : frame_(frame) {}

ContainerView::~ContainerView() {
    for (auto& s : subviews_) s->container_ = nullptr;
}

void ContainerView::setFrameSize(Size size) {
    if (size == frame_.size) return;
    Size old = frame_.size;
    frame_.size = size;
    resizeSubviewsWithOldSize(old);
    layout();
    subviewMoved();
}

void ContainerView::addSubview(std::shared_ptr<Subview> subview) {
    if (!subview) return;
    subview->container_ = this;
    bodies_.push_back(subview->body());
    subviews_.push_back(std::move(subview));
    if (element_) element_->invalidate();
}

void ContainerView::subviewMoved() {
    if (inLayout_ || !element_) return;
    element_->invalidate();
}

View ContainerView::view() {
    return View(std::make_shared<ContainerNode>(shared_from_this()));
}

}  // namespace view
