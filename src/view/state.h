#pragma once
// State that views read: view-local state tied to an element's identity,
// observable objects whose changes rebuild the views that read them, and hooks
// for an element's appearance, disappearance and size.
//
//   StatefulView<bool>("Disclosure", false, [](State<bool> open, const Environment&) {
//       return Text(open() ? "▾" : "▸").onTapGesture([open] { open.set(!open()); });
//   });
//
// A change marks the element for rebuilding and asks its host for an update,
// which the host performs on the main run loop (or at once, after an event it
// delivers). Everything here is main-thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/notifications.h"
#include "platform/observable.h"
#include "view/binding.h"
#include "view/view.h"

namespace view {

// A value a view owns; copies share it. Setting it rebuilds the view that owns it
// (while that view is on screen; afterwards a set only stores the value).
template <typename T>
class State {
  public:
    State() : box_(std::make_shared<Box>()) {}
    explicit State(T initial) : box_(std::make_shared<Box>()) { box_->value = std::move(initial); }

    const T& operator()() const { return box_->value; }
    const T& get() const { return box_->value; }
    void set(T v) const {
        if constexpr (std::equality_comparable<T>)
            if (box_->value == v) return;
        box_->value = std::move(v);
        if (box_->owner) box_->owner->invalidate();
    }
    Binding<T> binding() const {
        auto box = box_;
        State self = *this;
        return {[box] { return box->value; }, [self](T v) { self.set(std::move(v)); }};
    }

  private:
    template <typename S>
    friend class StatefulNode;
    struct Box : ElementState {
        T value{};
        Element* owner = nullptr;
        void detach() override { owner = nullptr; }
    };
    std::shared_ptr<Box> box_;
};

// A binding computed from another: reads through `get`, writes through `set`.
template <typename T, typename U>
Binding<U> mapBinding(Binding<T> base, std::function<U(const T&)> get,
                      std::function<T(const T&, U)> set) {
    return {[base, get] { return get(base()); },
            [base, get, set](U v) { base = set(base(), std::move(v)); }};
}

template <typename S>
class StatefulNode : public Node {
  public:
    using Body = std::function<View(State<S>, const Environment&)>;
    StatefulNode(std::string name, S initial, Body body)
        : name_(std::move(name)), initial_(std::move(initial)), body_(std::move(body)) {}
    std::string_view typeName() const override { return name_; }
    // The body runs again for a change of state, of the environment, or when the
    // parent replaces the view (its captures may have changed); the state stays.
    bool isComponent() const override { return true; }
    bool sameInputs(const Node&) const override { return false; }
    std::vector<View> childViews(const Environment& env, Element& e) const override {
        auto box = std::dynamic_pointer_cast<typename State<S>::Box>(e.state);
        State<S> state;
        if (box) {
            state.box_ = box;
        } else {
            state.box_->value = initial_;
            state.box_->owner = &e;
            e.state = state.box_;
        }
        return {body_(state, env)};
    }

  private:
    std::string name_;
    S initial_;
    Body body_;
};

// A view with state of its own, made from `initial` when the element first
// appears and kept while its identity lasts (its place and name, or its id). The
// body runs when the state or the environment changes, and when the parent
// rebuilds it.
template <typename S, typename Fn>
View StatefulView(std::string name, S initial, Fn body) {
    return View(std::make_shared<StatefulNode<S>>(std::move(name), std::move(initial),
                                                  typename StatefulNode<S>::Body(std::move(body))));
}

// A view built from observable objects: a change any of them announces rebuilds
// the body, as does a parent rebuilding it. The objects must outlive the views
// that observe them.
View Observing(std::string name, std::vector<platform::ObservableObject*> objects,
               std::function<View(const Environment&)> body);

// Lifecycle hooks: `onAppear` after the update that first shows the element,
// `onDisappear` after the update that removes it, `onSizeChange` after a layout
// that gives the view a new size (and after the first one).
struct LifecycleHooks {
    std::function<void()> onAppear;
    std::function<void()> onDisappear;
    std::function<void(Size)> onSizeChange;
};
View withLifecycle(View content, LifecycleHooks hooks);
inline View onAppear(View content, std::function<void()> f) {
    return withLifecycle(std::move(content), {.onAppear = std::move(f)});
}
inline View onDisappear(View content, std::function<void()> f) {
    return withLifecycle(std::move(content), {.onDisappear = std::move(f)});
}
inline View onSizeChange(View content, std::function<void(Size)> f) {
    return withLifecycle(std::move(content), {.onSizeChange = std::move(f)});
}

// Hears the centre's notifications of `name` on the main run loop while the view
// is on screen; the subscription ends with it.
View onReceive(View content, platform::NotificationCenter& center, std::string name,
               std::function<void(const platform::Notification&)> handler);

}  // namespace view
