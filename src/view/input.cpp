#include "view/input.h"

namespace view {

namespace {

class InputNode : public Node {
  public:
    InputNode(View child, InputHandlers h) : child_(std::move(child)), handlers_(std::move(h)) {}
    std::string_view typeName() const override { return "Input"; }
    std::vector<View> childViews(const Environment&) const override { return {child_}; }
    std::vector<View> childViews(const Environment& env, Element& e) const override {
        if (handlers_.focus && e.counters) e.counters->hasFocusBindings = true;
        if (handlers_.revealToken && e.counters) e.counters->hasRevealTargets = true;
        return childViews(env);
    }
    const InputHandlers& handlers() const { return handlers_; }
    const InputHandlers* ownInputHandlers() const override { return &handlers_; }

  private:
    View child_;
    InputHandlers handlers_;
};

}  // namespace

View withInput(View content, InputHandlers handlers) {
    return View(std::make_shared<InputNode>(std::move(content), std::move(handlers)));
}

const InputHandlers* inputHandlers(const Element& e) {
    const Node* n = e.view.node();
    return n ? n->ownInputHandlers() : nullptr;
}

}  // namespace view
