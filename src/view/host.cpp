#include "view/host.h"
#include "view/format.h"
#include "view/animation.h"
#include "view/render/damage.h"
#include "view/render/drawing_frame.h"
#include "view/view_nodes.h"

#include <algorithm>

#include "platform/display_link.h"
#include "platform/screens.h"

#include "platform/events.h"
#include "platform/run_loop.h"

#include <cmath>
#include <cstring>
#include <functional>

#include <fmt/format.h>

namespace view {

namespace {

void copyPixels(cairo_surface_t* from, cairo_surface_t* to) {
    cairo_surface_flush(from);
    cairo_surface_flush(to);
    const int h = cairo_image_surface_get_height(from);
    const int stride = cairo_image_surface_get_stride(from);
    if (stride != cairo_image_surface_get_stride(to) || h != cairo_image_surface_get_height(to)) return;
    std::memcpy(cairo_image_surface_get_data(to), cairo_image_surface_get_data(from),
                static_cast<size_t>(stride) * static_cast<size_t>(h));
    cairo_surface_mark_dirty(to);
}

void dump(const Element& e, int depth, std::string& out) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    out += e.node().typeName();
    out +=
        fmt::format(" ({}, {}, {}, {})", formatNumber(e.frame.minX()), formatNumber(e.frame.minY()),
                    formatNumber(e.frame.width()), formatNumber(e.frame.height()));
    std::string props = e.node().dumpProperties(e);
    if (!props.empty()) out += " " + props;
    out += "\n";
    for (const auto& c : e.children) dump(*c, depth + 1, out);
}

void formatAX(const AXNode& n, int depth, std::string& out) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    out += n.role;
    if (!n.label.empty()) out += " \"" + n.label + "\"";
    if (!n.value.empty()) out += " value=\"" + n.value + "\"";
    if (!n.hint.empty()) out += " hint=\"" + n.hint + "\"";
    if (!n.traits.empty()) out += fmt::format(" traits=[{}]", fmt::join(n.traits, ", "));
    out += "\n";
    for (const auto& c : n.children) formatAX(c, depth + 1, out);
}

// Ticks the hosts that animate, once per frame of the main screen.
class AnimationDriver {
  public:
    static AnimationDriver& shared() {
        static AnimationDriver driver;
        return driver;
    }
    // False when no screen shows frames: the caller finishes its animations.
    bool add(ViewHost* host) {
        if (std::find(hosts_.begin(), hosts_.end(), host) != hosts_.end()) return true;
        if (!link_) {
            auto screen = platform::mainScreen();
            if (!screen) return false;
            link_ = platform::displayLink(*screen, [this](platform::DisplayLink& l) { tick(l.timestamp()); });
            link_->add(platform::RunLoop::main());
        }
        hosts_.push_back(host);
        return true;
    }
    void remove(ViewHost* host) {
        std::erase(hosts_, host);
        if (hosts_.empty() && link_) {
            link_->invalidate();
            link_.reset();
        }
    }

  private:
    void tick(double now) {
        auto hosts = hosts_;
        for (ViewHost* h : hosts)
            if (std::find(hosts_.begin(), hosts_.end(), h) != hosts_.end()) h->advanceAnimations(now);
    }
    std::vector<ViewHost*> hosts_;
    std::shared_ptr<platform::DisplayLink> link_;
};

}  // namespace

namespace detail {
extern std::optional<double> gFrameTime;
}

std::string formatAXTree(const std::vector<AXNode>& nodes) {
    std::string out;
    for (const auto& n : nodes) formatAX(n, 0, out);
    return out;
}

ViewHost::ViewHost() : self_(std::make_shared<ViewHost*>(this)) {
    root_.counters = &counters_;
    std::weak_ptr<ViewHost*> weak = self_;
    counters_.requestUpdate = [weak] {
        platform::RunLoop::main().perform([weak] {
            if (auto host = weak.lock()) (*host)->update();
        });
    };
}

ViewHost::~ViewHost() {
    AnimationDriver::shared().remove(this);
    *self_ = nullptr;
    self_.reset();
}

void ViewHost::setRoot(View root) {
    view_ = std::move(root);
    update();
}

void ViewHost::setEnvironment(Environment env) {
    appearance_ = env.appearance;
    env_ = std::move(env);
    update();
}

void ViewHost::update() {
    counters_.updateRequested = false;
    std::optional<Animation> a = counters_.animation;
    if (inTransaction()) a = currentTransaction();
    counters_.animation.reset();
    {
        ActiveAnimationScope scope(a);
        bool changed = root_.view.node() && root_.update(view_, env_);
        if (layoutSize_) layout(*layoutSize_);
        if (changed && onChange_) onChange_();
    }
    flush();
}

void ViewHost::startAnimating() {
    if (!counters_.mayAnimate) return;
    if (!root_.isAnimating()) {
        counters_.mayAnimate = false;
        return;
    }
    if (!AnimationDriver::shared().add(this)) advanceAnimations(infinity);
}

void ViewHost::advanceAnimations(double now) {
    detail::gFrameTime = now;
    bool running = root_.advanceAnimations(now);
    detail::gFrameTime.reset();
    if (!running) {
        AnimationDriver::shared().remove(this);
        counters_.mayAnimate = false;
    }
    if (onChange_) onChange_();
}

void ViewHost::flush() {
    counters_.updateRequested = false;
    startAnimating();
    syncFocusFromBindings();
    // A view that took the focus (a click, Tab, its binding) is scrolled into sight.
    if (focus_ && focus_->serial != revealed_) {
        revealed_ = focus_->serial;
        reveal(focusedElement());
    }
    // Then a view asked for by its token, laid out by now.
    if (counters_.hasRevealTargets && layoutSize_) revealTarget();
    // Hooks may change state again; those changes wait for the next update.
    auto pending = std::move(counters_.pending);
    counters_.pending.clear();
    for (auto& f : pending) f();
}

Size ViewHost::fittingSize(Proposal p) {
    return root_.measure(p);
}

void ViewHost::layout(Size size) {
    layoutSize_ = size;
    const EdgeInsets& s = env_.safeArea;
    Rect area{s.leading, s.top, std::max(0.0, size.width - s.leading - s.trailing),
              std::max(0.0, size.height - s.top - s.bottom)};
    Size fit = root_.measure(Proposal::of(area.size));
    root_.place({area.minX() + (area.width() - fit.width) / 2,
                 area.minY() + (area.height() - fit.height) / 2, fit.width, fit.height});
    // Size hooks that came due; their changes wait for the next update.
    auto pending = std::move(counters_.pending);
    counters_.pending.clear();
    for (auto& f : pending) f();
}

DisplayList ViewHost::displayList() const {
    DisplayList list;
    // The next frame has about as many ops as the last: grown once, not op by op.
    if (lastFrame_) list.reserve(lastFrame_->list.ops().size() + 16);
    if (root_.view.node()) root_.node().draw(list, root_);
    return list;
}

CairoSurface ViewHost::render(Size size, double scale) {
    DrawingFor drawing(frames_);
    layout(size);
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    DisplayList list = displayList();
    const bool sameSize = backBuffer_ && cairo_image_surface_get_width(backBuffer_.get()) == w &&
                          cairo_image_surface_get_height(backBuffer_.get()) == h;
    // The last frame's pixels stand only for the same size, scale and appearance.
    const bool keepsPixels =
        sameSize && lastFrame_ && lastFrame_->scale == scale && lastFrame_->appearance == appearance_;
    // Kept memory holds an older frame's pixels: every frame clears what it does not cover.
    auto fresh = [&] {
        CairoSurface s = buffers_.surface(w, h);
        return s ? std::move(s) : CairoSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    };
    if (sameSize && cairo_surface_get_reference_count(backBuffer_.get()) != 1) {
        // The caller still holds the last frame: the next one goes into a copy of it.
        CairoSurface next = fresh();
        if (keepsPixels) copyPixels(backBuffer_.get(), next.get());
        backBuffer_ = std::move(next);
    } else if (!sameSize) {
        // Let go first, so that its memory serves again unless the caller holds it.
        backBuffer_.reset();
        backBuffer_ = fresh();
    }
    cairo_surface_set_device_scale(backBuffer_.get(), scale, scale);
    CairoContext cr(cairo_create(backBuffer_.get()));
    // A frame that is one scaled group (a panel springing open) is its kept
    // content composited at the frame's scale; any other repaints what changed.
    lastRepaint_.reset();
    std::optional<std::vector<Footprint>> footprints;
    if (!scaledFrame_.draw(cr.get(), list, scale, appearance_)) {
        // The surface's whole pixels, so that clipped edges stay on the pixel grid.
        const Rect frame{0, 0, std::ceil(size.width * scale) / scale, std::ceil(size.height * scale) / scale};
        // The last list's footprints in, the new one's out, for the next frame.
        if (keepsPixels) footprints = std::move(lastFrame_->footprints);
        const auto areas = keepsPixels ? repaintAreas(lastFrame_->list, list, frame, scale, &footprints) : std::nullopt;
        const std::uint64_t standIns = standInsDrawn;
        repaint(cr.get(), list, appearance_, areas, true);
        // Content that moved within a pixel is drawn from kept neighbours while it
        // moves; once it is at rest (nothing animates) no next frame would make it
        // exact, so this one is drawn again, where its placements are known.
        if (standInsDrawn != standIns && !isAnimating()) {
            ExactDrawing own;
            repaint(cr.get(), list, appearance_, areas, true);
        }
        lastRepaint_ = areas;
    }
    cairo_surface_flush(backBuffer_.get());
    lastFrame_ = Frame{std::move(list), scale, appearance_, std::move(footprints)};
    return retainSurface(backBuffer_.get());
}

const DisplayList& ViewHost::lastDisplayList() const {
    static const DisplayList none;
    return lastFrame_ ? lastFrame_->list : none;
}

bool ViewHost::writePNG(const std::filesystem::path& file, Size size, double scale) {
    CairoSurface s = render(size, scale);
    return cairo_surface_write_to_png(s.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::string ViewHost::layoutDump() const {
    std::string out;
    if (root_.view.node()) dump(root_, 0, out);
    return out;
}

std::vector<AXNode> ViewHost::accessibilityTree() const {
    if (!root_.view.node()) return {};
    return root_.node().accessibility(root_);
}

std::string ViewHost::accessibilityDump() const {
    return formatAXTree(accessibilityTree());
}

const Element* ViewHost::find(std::string_view id) const {
    std::function<const Element*(const Element&)> walk = [&](const Element& e) -> const Element* {
        if (const std::string* own = e.node().explicitID(); own && *own == id)
            return e.children.empty() ? &e : e.children[0].get();
        for (const auto& c : e.children)
            if (const Element* f = walk(*c)) return f;
        return nullptr;
    };
    return root_.view.node() ? walk(root_) : nullptr;
}

std::vector<const Element*> ViewHost::findAll(std::string_view type) const {
    std::vector<const Element*> out;
    std::function<void(const Element&)> walk = [&](const Element& e) {
        if (e.node().typeName() == type) out.push_back(&e);
        for (const auto& c : e.children) walk(*c);
    };
    if (root_.view.node()) walk(root_);
    return out;
}

const Element* ViewHost::hitTest(Point p) const {
    return root_.view.node() ? root_.node().hitTest(root_, p) : nullptr;
}

// ---- input ----

const Element* ViewHost::findSerial(std::uint64_t serial) const {
    std::function<const Element*(const Element&)> walk = [&](const Element& e) -> const Element* {
        if (e.serial == serial) return &e;
        for (const auto& c : e.children)
            if (const Element* f = walk(*c)) return f;
        return nullptr;
    };
    return root_.view.node() ? walk(root_) : nullptr;
}

namespace {
// The innermost scroll view whose frame holds `p`, the topmost where they overlap.
const Element* scrollViewAt(const Element& e, Point p) {
    if (e.placed && !e.frame.contains(p)) return nullptr;
    for (auto it = e.children.rbegin(); it != e.children.rend(); ++it)
        if (const Element* inner = scrollViewAt(**it, p)) return inner;
    return nodes::isScrollView(e) && e.frame.contains(p) ? &e : nullptr;
}
}  // namespace

std::vector<const Element*> ViewHost::chainAt(Point p) const {
    std::vector<const Element*> chain;
    for (const Element* e = hitTest(p); e; e = e->parent)
        if (inputHandlers(*e)) chain.push_back(e);
    return chain;
}

Point ViewHost::localPoint(std::uint64_t serial, Point p) const {
    const Element* e = findSerial(serial);
    if (!e) return p;
    return {p.x - e->frame.minX(), p.y - e->frame.minY()};
}

void ViewHost::updateHover(const std::vector<const Element*>& chain, Point p) {
    std::vector<Tracked> now;
    for (const Element* e : chain) {
        const InputHandlers* h = inputHandlers(*e);
        if (h->hover || h->continuousHover) now.push_back({e->serial, *h});
    }
    auto contains = [](const std::vector<Tracked>& v, std::uint64_t s) {
        for (const auto& t : v)
            if (t.serial == s) return true;
        return false;
    };
    std::vector<Tracked> before = std::move(hovered_);
    hovered_ = now;
    for (const auto& t : before)
        if (!contains(now, t.serial)) {
            if (t.handlers.hover) t.handlers.hover(false);
            if (t.handlers.continuousHover) t.handlers.continuousHover(std::nullopt);
        }
    for (const auto& t : now) {
        if (!contains(before, t.serial) && t.handlers.hover) t.handlers.hover(true);
        if (t.handlers.continuousHover) t.handlers.continuousHover(localPoint(t.serial, p));
    }
}

bool ViewHost::handlePointer(const PointerEvent& ev) {
    using K = PointerEvent::Kind;
    bool taken = false;
    std::vector<const Element*> chain;
    if (ev.kind != K::exit) chain = chainAt(ev.location);
    auto enabled = [](const Element* e) { return e->environment.isEnabled; };
    switch (ev.kind) {
        case K::exit:
            updateHover({}, ev.location);
            break;
        case K::move:
            updateHover(chain, ev.location);
            taken = !hovered_.empty();
            break;
        case K::down: {
            updateHover(chain, ev.location);
            press_.reset();
            const Element* focusTarget = nullptr;
            for (const Element* e : chain) {
                const InputHandlers* h = inputHandlers(*e);
                if (!focusTarget && h->focus && enabled(e)) focusTarget = e;
                if (!press_ && (h->press || h->tap || h->drag) && enabled(e))
                    press_ = Press{{e->serial, *h}, ev.location};
            }
            setFocus(focusTarget);
            // The scroll view clicked in takes the page keys while nothing focused does.
            const Element* clicked = scrollViewAt(root_, ev.location);
            keyScroller_ = clicked ? std::optional<std::uint64_t>(clicked->serial) : std::nullopt;
            if (press_ && press_->target.handlers.press) press_->target.handlers.press(true);
            taken = press_.has_value() || focusTarget;
            break;
        }
        case K::drag: {
            updateHover(chain, ev.location);
            if (!press_) break;
            taken = true;
            const InputHandlers& h = press_->target.handlers;
            bool inside = false;
            for (const Element* e : chain) inside = inside || e->serial == press_->target.serial;
            if (inside != press_->inside) {
                press_->inside = inside;
                if (h.press) h.press(inside);
            }
            if (h.drag) {
                Point s = localPoint(press_->target.serial, press_->start);
                Point l = localPoint(press_->target.serial, ev.location);
                if (!press_->dragging &&
                    std::hypot(l.x - s.x, l.y - s.y) >= h.drag->minimumDistance)
                    press_->dragging = true;
                if (press_->dragging && h.drag->onChanged) h.drag->onChanged({s, l});
            }
            break;
        }
        case K::up: {
            updateHover(chain, ev.location);
            if (!press_) break;
            taken = true;
            Press p = std::move(*press_);
            press_.reset();
            const InputHandlers& h = p.target.handlers;
            bool inside = false;
            for (const Element* e : chain) inside = inside || e->serial == p.target.serial;
            if (h.press && p.inside) h.press(false);
            if (p.dragging) {
                Point s = localPoint(p.target.serial, p.start);
                Point l = localPoint(p.target.serial, ev.location);
                if (h.drag->onEnded) h.drag->onEnded({s, l});
            } else if (inside && h.tap) {
                h.tap();
            }
            break;
        }
        case K::rightDown:
            for (const Element* e : chain)
                if (const InputHandlers* h = inputHandlers(*e); h->secondaryClick && enabled(e)) {
                    h->secondaryClick(localPoint(e->serial, ev.location));
                    taken = true;
                    break;
                }
            break;
        case K::rightUp:
            break;
        case K::scroll:
            for (const Element* e : chain)
                if (const InputHandlers* h = inputHandlers(*e); h->scroll && h->scroll(ev.scroll)) {
                    taken = true;
                    break;
                }
            // Then the scroll views under the pointer, the innermost first: one at its
            // end leaves the step to the one around it.
            for (const Element* e = scrollViewAt(root_, ev.location); e && !taken; e = e->parent)
                taken = nodes::isScrollView(*e) && nodes::scrollBy(*e, ev.scroll);
            break;
    }
    update();
    return taken;
}

bool ViewHost::handleKey(const KeyPress& key) {
    using namespace platform::EventModifierFlags;
    const bool types = !key.characters.empty() && static_cast<unsigned char>(key.characters[0]) >= 0x20 &&
                       key.characters[0] != 0x7f && (key.modifiers & (command | control)) == 0;
    // Each view from the focused one up sees the key, then the text it types.
    auto offer = [&](const InputHandlers& h) {
        if (h.keyDown && h.keyDown(key)) return true;
        return types && h.textInput && h.textInput(key.characters);
    };
    bool taken = false;
    if (const Element* f = focusedElement()) {
        std::vector<InputHandlers> up;
        for (const Element* e = f; e; e = e->parent)
            if (const InputHandlers* h = inputHandlers(*e); h && e->environment.isEnabled) up.push_back(*h);
        for (const auto& h : up)
            if ((taken = offer(h))) break;
    } else if (root_.view.node()) {
        std::vector<InputHandlers> all;
        std::function<void(const Element&)> walk = [&](const Element& e) {
            if (const InputHandlers* h = inputHandlers(e); h && h->keyDown && e.environment.isEnabled)
                all.push_back(*h);
            for (const auto& c : e.children) walk(*c);
        };
        walk(root_);
        for (const auto& h : all)
            if ((taken = h.keyDown(key))) break;
    }
    const bool plain = (key.modifiers & (command | control | option)) == 0;
    if (!taken && plain && key.keyCode == KeyCode::tab) taken = moveFocus((key.modifiers & shift) ? -1 : 1);
    if (!taken && plain) {
        // The scroll view the focus is in, or else the one last clicked.
        const Element* scroller = nullptr;
        for (const Element* e = focusedElement(); e && !scroller; e = e->parent)
            if (nodes::isScrollView(*e)) scroller = e;
        if (!scroller && keyScroller_) scroller = findSerial(*keyScroller_);
        if (scroller) taken = nodes::scrollByKey(*scroller, key.keyCode);
    }
    update();
    return taken;
}

bool ViewHost::moveFocus(int step) {
    std::vector<const Element*> focusable;
    std::function<void(const Element&)> walk = [&](const Element& e) {
        if (const InputHandlers* h = inputHandlers(e); h && h->focus && e.environment.isEnabled)
            focusable.push_back(&e);
        for (const auto& c : e.children) walk(*c);
    };
    if (root_.view.node()) walk(root_);
    if (focusable.empty()) return false;
    const Element* current = focusedElement();
    auto at = std::find(focusable.begin(), focusable.end(), current);
    std::ptrdiff_t i = 0;
    const auto n = static_cast<std::ptrdiff_t>(focusable.size());
    if (at != focusable.end()) i = ((at - focusable.begin()) + step + n) % n;
    else if (step < 0) i = n - 1;
    setFocus(focusable[static_cast<size_t>(i)]);
    revealed_ = focusable[static_cast<size_t>(i)]->serial;
    reveal(focusable[static_cast<size_t>(i)]);
    return true;
}

void ViewHost::reveal(const Element* target) {
    if (!target) return;
    Rect shown = target->targetFrame();
    for (const Element* e = target->parent; e; e = e->parent)
        if (nodes::isScrollView(*e)) {
            shown = nodes::scrollToShow(*e, shown);
            // What shows of it is what lies inside this scroll view.
            Rect f = e->targetFrame();
            double top = std::max(shown.minY(), f.minY()), bottom = std::min(shown.maxY(), f.maxY());
            shown = {shown.minX(), top, shown.width(), std::max(0.0, bottom - top)};
        }
}

void ViewHost::revealTarget() {
    const Element* found = nullptr;
    std::uint64_t token = 0;
    bool any = false;
    std::function<void(const Element&)> walk = [&](const Element& e) {
        if (found) return;
        if (const InputHandlers* h = inputHandlers(e); h && h->revealToken) {
            any = true;
            if (h->revealToken > revealedToken_) {
                found = &e;
                token = h->revealToken;
                return;
            }
        }
        for (const auto& c : e.children) walk(*c);
    };
    if (root_.view.node()) walk(root_);
    // Once no view asks any more, later updates skip the walk.
    if (!any) counters_.hasRevealTargets = false;
    if (!found) return;
    revealedToken_ = token;
    reveal(found);  // the scroll views it moved lay out again at the next update
}

bool ViewHost::scrollToReveal(std::string_view id) {
    const Element* e = find(id);
    if (!e) return false;
    reveal(e);
    update();
    return true;
}

bool ViewHost::handleText(const std::string& text) {
    bool taken = false;
    for (const Element* e = focusedElement(); e && !taken; e = e->parent)
        if (const InputHandlers* h = inputHandlers(*e); h && h->textInput && e->environment.isEnabled)
            taken = h->textInput(text);
    return taken;
}

bool ViewHost::sendAction(std::string_view action) {
    std::vector<InputHandlers> up;
    for (const Element* e = focusedElement(); e; e = e->parent)
        if (const InputHandlers* h = inputHandlers(*e); h && h->action && e->environment.isEnabled) up.push_back(*h);
    bool done = false;
    for (const auto& h : up)
        if ((done = h.action(action))) break;
    update();
    return done;
}

const Element* ViewHost::focusedElement() const {
    return focus_ ? findSerial(focus_->serial) : nullptr;
}

void ViewHost::clearFocus() {
    setFocus(nullptr);
}

void ViewHost::setFocus(const Element* e) {
    if (focus_ && e && focus_->serial == e->serial) return;
    std::optional<Tracked> old = std::move(focus_);
    focus_.reset();
    if (e) focus_ = Tracked{e->serial, *inputHandlers(*e)};
    if (old && old->handlers.focus) *old->handlers.focus = false;
    if (focus_ && focus_->handlers.focus) *focus_->handlers.focus = true;
}

void ViewHost::syncFocusFromBindings() {
    if (!root_.view.node()) return;
    // A focus binding that reads true takes the focus; the focused view whose
    // binding reads false (or that went away) gives it up.
    const Element* wants = nullptr;
    // Only a tree that was built with a focus binding has one to read.
    if (counters_.hasFocusBindings) {
        std::function<void(const Element&)> walk = [&](const Element& e) {
            if (const InputHandlers* h = inputHandlers(e); h && h->focus && (*h->focus)()) {
                bool current = focus_ && e.serial == focus_->serial;
                if (!wants || !current) wants = &e;
            }
            for (const auto& c : e.children) walk(*c);
        };
        walk(root_);
    }
    if (wants) {
        if (!focus_ || focus_->serial != wants->serial) {
            std::optional<Tracked> old = std::move(focus_);
            focus_ = Tracked{wants->serial, *inputHandlers(*wants)};
            if (old && old->handlers.focus) *old->handlers.focus = false;
        } else {
            focus_->handlers = *inputHandlers(*wants);
        }
    } else if (focus_) {
        const Element* f = findSerial(focus_->serial);
        if (!f || (focus_->handlers.focus && !(*focus_->handlers.focus)())) focus_.reset();
        else focus_->handlers = *inputHandlers(*f);
    }
}

}  // namespace view
