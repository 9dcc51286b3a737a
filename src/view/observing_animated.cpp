#include "view/observing_animated.h"

#include <memory>
#include <utility>

#include "view/animation.h"

namespace view {
namespace {

class ObservingAnimatedNode : public Node {
  public:
    ObservingAnimatedNode(std::string name, std::vector<platform::ObservableObject*> objects,
                          std::function<std::optional<Animation>()> animationOf,
                          std::function<View(const Environment&)> body)
        : name_(std::move(name)),
          objects_(std::move(objects)),
          animationOf_(std::move(animationOf)),
          body_(std::move(body)) {}
    std::string_view typeName() const override { return name_; }
    bool isComponent() const override { return true; }
    // The body's captures cannot be compared: a parent that rebuilds it runs it again.
    bool sameInputs(const Node&) const override { return false; }
    std::vector<View> childViews(const Environment& env, Element& e) const override {
        auto watch = std::dynamic_pointer_cast<Watch>(e.state);
        if (!watch || watch->objects != objects_) {
            if (watch) watch->detach();
            watch = std::make_shared<Watch>();
            watch->objects = objects_;
            e.state = watch;
        }
        // The latest body's question is the one asked.
        watch->animationOf = animationOf_;
        if (watch->tokens.empty()) {
            Element* owner = &e;
            std::weak_ptr<Watch> weak = watch;
            for (auto* o : objects_)
                watch->tokens.push_back(o->observeWillChange([owner, weak] {
                    auto w = weak.lock();
                    std::optional<Animation> a = w && w->animationOf ? w->animationOf() : std::nullopt;
                    if (a) withAnimation(a, [owner] { owner->invalidate(); });
                    else owner->invalidate();
                }));
        }
        return {body_(env)};
    }

  private:
    struct Watch : ElementState {
        std::vector<platform::ObservableObject*> objects;
        std::vector<platform::ObservableObject::Token> tokens;
        std::function<std::optional<Animation>()> animationOf;
        void detach() override {
            for (size_t i = 0; i < tokens.size(); ++i) objects[i]->removeObserver(tokens[i]);
            tokens.clear();
        }
    };
    std::string name_;
    std::vector<platform::ObservableObject*> objects_;
    std::function<std::optional<Animation>()> animationOf_;
    std::function<View(const Environment&)> body_;
};

}  // namespace

View ObservingAnimated(std::string name, std::vector<platform::ObservableObject*> objects,
                       std::function<std::optional<Animation>()> animationOfChange,
                       std::function<View(const Environment&)> body) {
    return View(std::make_shared<ObservingAnimatedNode>(std::move(name), std::move(objects),
                                                        std::move(animationOfChange), std::move(body)));
}

}  // namespace view
