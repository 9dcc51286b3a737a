// Elements of the view tree (what a view is laid out and drawn as) and the
// defaults of its nodes.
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

// ---- Node defaults ----

Size Node::sizeThatFits(Proposal p, Element& e) const {
    if (e.children.empty()) return {};
    answersAsChild(e, 0);
    return e.child(0)->measure(p);
}

void Node::answersAsChild(Element& e, size_t child) {
    if (child < e.children.size() && child < 128) e.answersAs_ = static_cast<std::int8_t>(child);
}

void Node::placeChildren(Rect f, Element& e) const {
    for (auto& c : e.children) {
        c->measure(Proposal::of(f.size));
        c->place(f);
    }
}

std::optional<double> Node::firstBaseline(Element& e, Size size) const {
    if (e.children.empty()) return std::nullopt;
    return e.child(0)->baseline(size);
}

double Node::layoutPriority(const Element& e) const {
    if (e.children.size() != 1) return 0;
    return e.child(0)->node().layoutPriority(*e.child(0));
}

std::vector<AXNode> Node::accessibility(const Element& e) const {
    std::vector<AXNode> out;
    for (const auto& c : e.children) {
        auto sub = c->node().accessibility(*c);
        out.insert(out.end(), std::make_move_iterator(sub.begin()),
                   std::make_move_iterator(sub.end()));
    }
    return out;
}

void Node::draw(DisplayList& list, const Element& e) const {
    drawBefore(list, e);
    for (const auto& c : e.children) c->node().draw(list, *c);
    for (const auto& g : e.ghosts) g->node().draw(list, *g);
    drawAfter(list, e);
}

const Element* Node::hitTest(const Element& e, Point p) const {
    for (auto it = e.children.rbegin(); it != e.children.rend(); ++it)
        if (const Element* hit = (*it)->node().hitTest(**it, p)) return hit;
    return nullptr;
}


// ---- Element ----

namespace {
std::uint64_t proposalSide(std::optional<double> side) {
    constexpr std::uint64_t absent = 0x7ff8'0000'a6b5'e417;
    return side ? std::bit_cast<std::uint64_t>(*side) : absent;
}
}  // namespace

Size Element::measure(Proposal p) {
    // Chains of modifiers that pass the proposal on (identity, accessibility,
    // environment, input, …) answer as the element they wrap: asking it directly
    // spares each link a cache of the same answers.
    Element* e = this;
    while (e->answersAs_ >= 0 && static_cast<size_t>(e->answersAs_) < e->children.size())
        e = e->children[static_cast<size_t>(e->answersAs_)].get();
    const std::uint64_t w = proposalSide(p.width), h = proposalSide(p.height);
    for (size_t i = 0; i < e->cacheCount_; ++i)
        if (e->cache_[i].width == w && e->cache_[i].height == h) return e->cache_[i].size;
    Size s = e->node().sizeThatFits(p, *e);
    if (e->answersAs_ >= 0) return s;  // learnt just now: the child keeps the answer
    // When full, the oldest answer makes way.
    e->cache_[e->cacheNext_] = {w, h, s};
    e->cacheNext_ = static_cast<std::uint8_t>((e->cacheNext_ + 1) % e->cache_.size());
    e->cacheCount_ =
        static_cast<std::uint8_t>(std::min<size_t>(e->cacheCount_ + 1, e->cache_.size()));
    return s;
}

void Element::place(Rect r) {
    if (layoutValid_ && placed && target_ == r) return;
    const Animation* a = activeAnimation();
    if (a && placed && target_ != r && !environment.reduceMotion) {
        if (!presentation) presentation = std::make_unique<Presentation>();
        presentation->frame = Track<Rect>{frame, r, animationTime(), *a};
        if (counters) counters->mayAnimate = true;
    } else if (placed && target_ == r && presentation && presentation->frame && presentation->frame->to == r) {
        // Laid out again where it is going (its inside changed): its move goes on.
    } else {
        frame = r;
        if (presentation) presentation->frame.reset();
    }
    target_ = r;
    const bool first = !placed;
    placed = true;
    if (auto own = node().animationForChildren(*this, true)) {
        ActiveAnimationScope scope(own);
        node().placeChildren(r, *this);
    } else {
        node().placeChildren(r, *this);
    }
    layoutValid_ = true;
    if (first && inserting_) {
        auto [effect, curve] = *inserting_;
        inserting_.reset();
        startTransition(effect, curve, true);
    }
}

namespace {
// The element of the transition node in a chain of single children, or null.
Element* transitionElement(Element* e) {
    for (; e; e = e->children.size() == 1 ? e->child(0) : nullptr)
        if (e->node().transition()) return e;
    return nullptr;
}
void moveSubtree(Element& e, double dx, double dy, double now, const Animation& a, bool in) {
    if (!e.presentation) e.presentation = std::make_unique<Element::Presentation>();
    if (e.counters) e.counters->mayAnimate = true;
    Rect at = e.frame;
    Rect away = at.offsetBy(dx, dy);
    e.presentation->frame = Track<Rect>{in ? away : at, in ? at : away, now, a};
    e.frame = in ? away : at;
    for (auto& c : e.children) moveSubtree(*c, dx, dy, now, a, in);
}
}  // namespace

void Element::startTransition(const Transition::Effect& effect, const Animation& a, bool insertion) {
    Element* t = transitionElement(this);
    if (!t) return;
    const double now = animationTime();
    if (effect.opacity) {
        if (!t->presentation) t->presentation = std::make_unique<Presentation>();
        if (counters) counters->mayAnimate = true;
        t->presentation->scalars.insert_or_assign("transition",
                                                  Track<double>{insertion ? 0.0 : 1.0, insertion ? 1.0 : 0.0, now, a});
    }
    if (effect.dx != 0 || effect.dy != 0) moveSubtree(*this, effect.dx, effect.dy, now, a, insertion);
}

bool Element::isAnimating() const {
    if (!ghosts.empty()) return true;
    if (presentation &&
        (presentation->frame || !presentation->scalars.empty() || !presentation->colors.empty()))
        return true;
    for (const auto& c : children)
        if (c->isAnimating()) return true;
    return false;
}

bool Element::advanceAnimations(double now) {
    bool running = false;
    if (presentation) {
        Presentation& p = *presentation;
        if (p.frame) {
            frame = p.frame->at(now);
            if (p.frame->curve.isFinished(now - p.frame->start)) {
                frame = p.frame->to;
                p.frame.reset();
            } else {
                running = true;
            }
        }
        std::erase_if(p.scalars, [&](const auto& kv) { return kv.second.curve.isFinished(now - kv.second.start); });
        std::erase_if(p.colors, [&](const auto& kv) { return kv.second.curve.isFinished(now - kv.second.start); });
        running = running || !p.scalars.empty() || !p.colors.empty();
    }
    for (auto& c : children) running = c->advanceAnimations(now) || running;
    std::erase_if(ghosts, [now](const std::unique_ptr<Element>& g) { return !g->advanceAnimations(now); });
    return running || !ghosts.empty();
}

void Element::noteScalar(std::string_view name, double value) {
    if (!presentation) presentation = std::make_unique<Presentation>();
    Presentation& p = *presentation;
    auto last = p.lastScalar.find(name);
    const Animation* a = activeAnimation();
    if (last != p.lastScalar.end() && last->second != value && a && !environment.reduceMotion) {
        double shown = shownScalar(name, last->second);
        p.scalars.insert_or_assign(std::string(name), Track<double>{shown, value, animationTime(), *a});
        if (counters) counters->mayAnimate = true;
    } else if (last != p.lastScalar.end() && last->second != value) {
        if (auto it = p.scalars.find(name); it != p.scalars.end()) p.scalars.erase(it);
    }
    p.lastScalar.insert_or_assign(std::string(name), value);
}

void Element::noteColor(std::string_view name, Color value) {
    if (!presentation) presentation = std::make_unique<Presentation>();
    Presentation& p = *presentation;
    auto last = p.lastColor.find(name);
    const Animation* a = activeAnimation();
    if (last != p.lastColor.end() && last->second != value && a && !environment.reduceMotion) {
        Color shown = shownColor(name, last->second);
        p.colors.insert_or_assign(std::string(name), Track<Color>{shown, value, animationTime(), *a});
        if (counters) counters->mayAnimate = true;
    } else if (last != p.lastColor.end() && last->second != value) {
        if (auto it = p.colors.find(name); it != p.colors.end()) p.colors.erase(it);
    }
    p.lastColor.insert_or_assign(std::string(name), value);
}

double Element::shownScalar(std::string_view name, double model) const {
    if (!presentation) return model;
    auto it = presentation->scalars.find(name);
    return it == presentation->scalars.end() ? model : it->second.at(animationTime());
}

Color Element::shownColor(std::string_view name, Color model) const {
    if (!presentation) return model;
    auto it = presentation->colors.find(name);
    return it == presentation->colors.end() ? model : it->second.at(animationTime());
}

void Element::clearLayout() {
    cacheCount_ = 0;
    cacheNext_ = 0;
    layoutValid_ = false;
    answersAs_ = -1;
}

namespace {
std::uint64_t nextSerial() {
    static std::uint64_t next = 1;  // elements are made on the main thread only
    return next++;
}
}  // namespace

Element::Element() : serial(nextSerial()) {}

Element::~Element() {
    if (state) state->detach();
}

void Element::invalidate() {
    if (counters && inTransaction()) counters->animation = currentTransaction();
    dirty_ = true;
    clearLayout();
    for (Element* p = parent; p; p = p->parent) {
        p->childDirty_ = true;
        p->clearLayout();
    }
    if (counters && !counters->updateRequested) {
        counters->updateRequested = true;
        if (counters->requestUpdate) counters->requestUpdate();
    }
}

bool Element::update(const View& v, const Environment& env) {
    const Node* old = view.node();
    bool envSame = environment.sameForBuilding(env);
    environment.appearance = env.appearance;
    if (old && envSame && !dirty_) {
        // The same value, or a component with the same inputs: nothing to rebuild
        // but the children that asked for it. The appearance is not compared:
        // drawing resolves it.
        // The shared empty node stands for a fresh element too: it is built anew.
        bool same = old == v.node() && old != sharedEmptyNode().get();
        if (!same && old->isComponent() && old->sameInputs(*v.node())) {
            view = v;
            same = true;
        }
        if (same) {
            bool changed = false;
            if (childDirty_) {
                childDirty_ = false;
                for (auto& c : children)
                    if (c->dirty_ || c->childDirty_) {
                        View cv = c->view;
                        Environment ce = c->environment;
                        changed = c->update(cv, ce) || changed;
                    }
            }
            // A child rebuilt after the last layout has lost its placement (a geometry
            // reader its content): the next layout must reach it through us.
            if (changed) clearLayout();
            return changed;
        }
    }
    dirty_ = false;
    childDirty_ = false;
    if (state && old && old->typeName() != v.node()->typeName()) {
        // Another kind of view in the same place starts without the old one's state.
        state->detach();
        state.reset();
    }
    view = v;
    environment = env;
    local.reset();
    clearLayout();
    if (node().isComponent() && counters) ++counters->rebuilds;
    auto views = node().childViews(env, *this);
    node().noteAnimatableValues(*this);
    std::optional<ActiveAnimationScope> scope;
    if (auto own = node().animationForChildren(*this, false)) scope.emplace(own);
    Environment inner = env;
    node().adjustEnvironment(inner);
    std::vector<std::unique_ptr<Element>> next;
    next.reserve(views.size());
    // Children with an explicit identity keep their element wherever they move
    // among their siblings; the others are matched by position.
    std::unordered_map<std::string, size_t> byID;
    for (size_t i = 0; i < children.size(); ++i)
        if (const std::string* id = children[i]->node().explicitID()) byID.emplace(*id, i);
    for (size_t i = 0; i < views.size(); ++i) {
        std::unique_ptr<Element> el;
        if (const std::string* id = views[i].node()->explicitID()) {
            auto it = byID.find(*id);
            if (it != byID.end() && children[it->second]) el = std::move(children[it->second]);
        } else if (i < children.size() && children[i]) {
            const Node& prev = children[i]->node();
            const Node& now = *views[i].node();
            const std::string* a = prev.explicitID();
            const std::string* b = now.explicitID();
            bool sameKind =
                prev.typeName() == now.typeName() && ((!a && !b) || (a && b && *a == *b));
            if (sameKind) el = std::move(children[i]);
        }
        const bool fresh = !el;
        if (!el) {
            el = std::make_unique<Element>();
            el->counters = counters;
        }
        el->parent = this;
        el->update(views[i], inner);
        if (fresh && activeAnimation() && !inner.reduceMotion)
            if (Element* t = transitionElement(el.get())) {
                const Transition::Effect& in = t->node().transition()->insertion;
                // The outermost new element runs the insertion for the whole chain.
                for (Element* c = el.get(); c; c = c->children.size() == 1 ? c->child(0) : nullptr)
                    c->inserting_.reset();
                el->inserting_ = std::pair{in, in.animation.value_or(*activeAnimation())};
            }
        next.push_back(std::move(el));
    }
    // Children that leave under an animation stay as ghosts while their removal runs.
    for (auto& old : children) {
        if (!old || !old->placed || !activeAnimation() || inner.reduceMotion) continue;
        Element* t = transitionElement(old.get());
        if (!t) continue;
        const Transition::Effect& out = t->node().transition()->removal;
        old->startTransition(out, out.animation.value_or(*activeAnimation()), false);
        ghosts.push_back(std::move(old));
        if (counters) counters->mayAnimate = true;
    }
    children = std::move(next);
    return true;
}

}  // namespace view
