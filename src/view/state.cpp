#include "view/state.h"

#include "platform/run_loop.h"

namespace view {

namespace {

class ObservingNode : public Node {
  public:
    ObservingNode(std::string name, std::vector<platform::ObservableObject*> objects,
                  std::function<View(const Environment&)> body)
        : name_(std::move(name)), objects_(std::move(objects)), body_(std::move(body)) {}
    std::string_view typeName() const override { return name_; }
    bool isComponent() const override { return true; }
    // The body's captures are inputs too and cannot be compared: a parent that
    // rebuilds it runs it again (the watch is kept while the objects stay).
    bool sameInputs(const Node&) const override { return false; }
    std::vector<View> childViews(const Environment& env, Element& e) const override {
        auto watch = std::dynamic_pointer_cast<Watch>(e.state);
        if (!watch || watch->objects != objects_) {
            if (watch) watch->detach();
            watch = std::make_shared<Watch>();
            watch->objects = objects_;
            Element* owner = &e;
            for (auto* o : objects_)
                watch->tokens.push_back(o->observeWillChange([owner] { owner->invalidate(); }));
            e.state = watch;
        }
        return {body_(env)};
    }

  private:
    struct Watch : ElementState {
        std::vector<platform::ObservableObject*> objects;
        std::vector<platform::ObservableObject::Token> tokens;
        void detach() override {
            for (size_t i = 0; i < tokens.size(); ++i) objects[i]->removeObserver(tokens[i]);
            tokens.clear();
        }
    };
    std::string name_;
    std::vector<platform::ObservableObject*> objects_;
    std::function<View(const Environment&)> body_;
};

struct Lifecycle : ElementState {
    LifecycleHooks hooks;
    Element::Counters* counters = nullptr;
    std::optional<Size> size;
    void detach() override {
        if (hooks.onDisappear && counters) counters->pending.push_back(hooks.onDisappear);
    }
};

class LifecycleNode : public Node {
  public:
    LifecycleNode(View child, LifecycleHooks hooks) : child_(std::move(child)), hooks_(std::move(hooks)) {}
    std::string_view typeName() const override { return "Lifecycle"; }
    std::vector<View> childViews(const Environment&, Element& e) const override {
        auto life = std::dynamic_pointer_cast<Lifecycle>(e.state);
        if (!life) {
            life = std::make_shared<Lifecycle>();
            life->counters = e.counters;
            e.state = life;
            if (hooks_.onAppear && e.counters) e.counters->pending.push_back(hooks_.onAppear);
        }
        life->hooks = hooks_;
        return {child_};
    }
    void placeChildren(Rect f, Element& e) const override {
        Node::placeChildren(f, e);
        auto life = std::dynamic_pointer_cast<Lifecycle>(e.state);
        if (!life || life->size == f.size) return;
        life->size = f.size;
        if (life->hooks.onSizeChange && e.counters)
            e.counters->pending.push_back([f = life->hooks.onSizeChange, s = f.size] { f(s); });
    }

  private:
    View child_;
    LifecycleHooks hooks_;
};

struct Subscription : ElementState {
    platform::NotificationCenter* center = nullptr;
    platform::NotificationToken token;
    std::string name;
    std::shared_ptr<std::function<void(const platform::Notification&)>> handler;
    void detach() override {
        if (center) center->removeObserver(token);
        center = nullptr;
    }
};

class ReceiveNode : public Node {
  public:
    ReceiveNode(View child, platform::NotificationCenter& center, std::string name,
                std::function<void(const platform::Notification&)> handler)
        : child_(std::move(child)), center_(&center), name_(std::move(name)), handler_(std::move(handler)) {}
    std::string_view typeName() const override { return "OnReceive"; }
    std::vector<View> childViews(const Environment&, Element& e) const override {
        auto sub = std::dynamic_pointer_cast<Subscription>(e.state);
        if (!sub || sub->center != center_ || sub->name != name_) {
            if (sub) sub->detach();
            sub = std::make_shared<Subscription>();
            sub->center = center_;
            sub->name = name_;
            sub->handler = std::make_shared<std::function<void(const platform::Notification&)>>();
            std::weak_ptr<std::function<void(const platform::Notification&)>> weak = sub->handler;
            sub->token = center_->addObserver(name_, std::nullopt, platform::RunLoop::main(),
                                              [weak](const platform::Notification& n) {
                                                  if (auto h = weak.lock(); h && *h) (*h)(n);
                                              });
            e.state = sub;
        }
        *sub->handler = handler_;
        return {child_};
    }

  private:
    View child_;
    platform::NotificationCenter* center_;
    std::string name_;
    std::function<void(const platform::Notification&)> handler_;
};

}  // namespace

View onReceive(View content, platform::NotificationCenter& center, std::string name,
               std::function<void(const platform::Notification&)> handler) {
    return View(std::make_shared<ReceiveNode>(std::move(content), center, std::move(name), std::move(handler)));
}

View Observing(std::string name, std::vector<platform::ObservableObject*> objects,
               std::function<View(const Environment&)> body) {
    return View(std::make_shared<ObservingNode>(std::move(name), std::move(objects), std::move(body)));
}

View withLifecycle(View content, LifecycleHooks hooks) {
    return View(std::make_shared<LifecycleNode>(std::move(content), std::move(hooks)));
}

}  // namespace view
