// Input, monitors, event taps and hot keys on the simulated desktop.
#include <cmath>
#include "platform/events.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/hot_keys.h"
#include "platform/sim/backend.h"

namespace platform::sim {

using Backend = SimDesktop::Backend;

namespace {

constexpr OSStatus kParamErr = -50;

class SimMonitor final : public EventMonitor {
public:
    SimMonitor(std::weak_ptr<SimDesktop> d, std::uint64_t id) : desktop_(std::move(d)), id_(id) {}
    ~SimMonitor() override { remove(); }
    void remove() override {
        if (auto d = desktop_.lock()) Backend::removeMonitor(*d, id_);
        desktop_.reset();
    }

private:
    std::weak_ptr<SimDesktop> desktop_;
    std::uint64_t id_;
};

class SimTap final : public EventTap {
public:
    SimTap(std::weak_ptr<SimDesktop> d, std::uint64_t id) : desktop_(std::move(d)), id_(id) {}
    ~SimTap() override { invalidate(); }
    void addToRunLoop(std::shared_ptr<RunLoop> loop) override {
        if (auto d = desktop_.lock()) Backend::updateTap(*d, id_, std::move(loop), std::nullopt);
    }
    void setEnabled(bool enabled) override {
        if (auto d = desktop_.lock()) Backend::updateTap(*d, id_, nullptr, enabled);
    }
    bool isEnabled() const override {
        auto d = desktop_.lock();
        return d && Backend::tapEnabled(*d, id_);
    }
    void invalidate() override {
        if (auto d = desktop_.lock()) Backend::removeTap(*d, id_);
        desktop_.reset();
    }

private:
    std::weak_ptr<SimDesktop> desktop_;
    std::uint64_t id_;
};

std::uint32_t hotKeyModifiers(std::uint64_t flags) {
    std::uint32_t m = 0;
    if (flags & EventModifierFlags::command) m |= HotKeyModifier::command;
    if (flags & EventModifierFlags::shift) m |= HotKeyModifier::shift;
    if (flags & EventModifierFlags::option) m |= HotKeyModifier::option;
    if (flags & EventModifierFlags::control) m |= HotKeyModifier::control;
    return m;
}

bool isKeyEvent(EventType t) {
    return t == EventType::keyDown || t == EventType::keyUp || t == EventType::flagsChanged;
}

}  // namespace

std::unique_ptr<EventMonitor> SimDesktop::addGlobalMonitor(std::uint64_t mask,
                                                           std::function<void(const Event&)> handler) {
    return std::make_unique<SimMonitor>(weak_from_this(), Backend::addMonitor(*this, mask, std::move(handler), nullptr));
}

std::unique_ptr<EventMonitor> SimDesktop::addLocalMonitor(std::uint64_t mask,
                                                          std::function<std::optional<Event>(const Event&)> handler) {
    if (Backend::refusesLocalMonitors(*this)) return nullptr;
    return std::make_unique<SimMonitor>(weak_from_this(), Backend::addMonitor(*this, mask, nullptr, std::move(handler)));
}

std::unique_ptr<EventMonitor> SimDesktop::addApplicationEventHandler(std::uint64_t mask,
                                                                     std::function<void(const Event&)> handler) {
    return std::make_unique<SimMonitor>(
        weak_from_this(), Backend::addMonitor(
                              *this, mask, nullptr,
                              [handler = std::move(handler)](const Event& e) -> std::optional<Event> {
                                  handler(e);
                                  return e;
                              },
                              true));
}

std::unique_ptr<EventTap> SimDesktop::createEventTap(std::uint64_t mask, EventTap::Kind kind,
                                                     EventTap::Callback callback) {
    const bool allowed = kind == EventTap::Kind::active ? Backend::trusted(*this) : Backend::inputMonitoring(*this);
    if (!allowed) return nullptr;
    return std::make_unique<SimTap>(weak_from_this(), Backend::addTap(*this, mask, kind, std::move(callback)));
}

bool SimDesktop::preflightListenEventAccess() const { return Backend::inputMonitoring(*this); }
bool SimDesktop::preflightPostEventAccess() const { return Backend::trusted(*this); }

void SimDesktop::postSystemDefinedEvent(const SystemDefinedEvent& event) {
    if (Backend::trusted(*this)) Backend::postSystemEvent(*this, event);
}

HotKeyHandlerRef SimDesktop::installHotKeyHandler(HotKeyHandler handler) {
    return Backend::installHandler(*this, std::move(handler));
}

OSStatus SimDesktop::removeHotKeyHandler(HotKeyHandlerRef handler) { return Backend::removeHandler(*this, handler); }

Expected<HotKeyRef, OSStatus> SimDesktop::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                         EventHotKeyID id) {
    return Backend::registerHotKey(*this, keyCode, modifiers, id);
}

OSStatus SimDesktop::unregisterHotKey(HotKeyRef ref) { return Backend::unregisterHotKey(*this, ref); }

void SimDesktop::Backend::postSystemEvent(SimDesktop& d, const SystemDefinedEvent& event) {
    std::lock_guard<std::mutex> g(d.mutex_);
    d.postedSystemEvents_.push_back(event);
}


std::vector<SystemDefinedEvent> SimDesktop::postedSystemEvents() const {
    std::lock_guard<std::mutex> g(mutex_);
    return postedSystemEvents_;
}

HotKeyHandlerRef Backend::installHandler(SimDesktop& d, HotKeyHandler handler) {
    std::lock_guard<std::mutex> g(d.mutex_);
    const std::uint64_t id = d.nextRef_++;
    d.hotKeyHandlers_[id] = std::move(handler);
    return {id};
}

OSStatus Backend::removeHandler(SimDesktop& d, HotKeyHandlerRef ref) {
    std::lock_guard<std::mutex> g(d.mutex_);
    return d.hotKeyHandlers_.erase(ref.value) ? kNoErr : kParamErr;
}

Expected<HotKeyRef, OSStatus> Backend::registerHotKey(SimDesktop& d, std::uint32_t keyCode, std::uint32_t modifiers,
                                                      EventHotKeyID id) {
    std::lock_guard<std::mutex> g(d.mutex_);
    if (auto refused = d.refusedHotKeys_.find({keyCode, modifiers}); refused != d.refusedHotKeys_.end())
        return unexpected(refused->second);
    if (d.heldHotKeys_.count({keyCode, modifiers})) return unexpected(kEventHotKeyExistsErr);
    for (const auto& [ref, k] : d.hotKeys_)
        if (k.keyCode == keyCode && k.modifiers == modifiers) return unexpected(kEventHotKeyExistsErr);
    const std::uint64_t ref = d.nextRef_++;
    d.hotKeys_[ref] = HotKeyState{keyCode, modifiers, id};
    return HotKeyRef{ref};
}

OSStatus Backend::unregisterHotKey(SimDesktop& d, HotKeyRef ref) {
    std::lock_guard<std::mutex> g(d.mutex_);
    return d.hotKeys_.erase(ref.value) ? kNoErr : kEventHotKeyInvalidErr;
}

std::uint64_t Backend::addTap(SimDesktop& d, std::uint64_t mask, EventTap::Kind kind, EventTap::Callback callback) {
    std::lock_guard<std::mutex> g(d.mutex_);
    const std::uint64_t id = d.nextRef_++;
    d.taps_[id] = TapState{mask, kind, std::move(callback), {}, true};
    return id;
}

void Backend::updateTap(SimDesktop& d, std::uint64_t id, std::shared_ptr<RunLoop> loop, std::optional<bool> enabled) {
    std::lock_guard<std::mutex> g(d.mutex_);
    auto it = d.taps_.find(id);
    if (it == d.taps_.end()) return;
    if (loop) it->second.loop = loop;
    if (enabled) it->second.enabled = *enabled;
}

bool Backend::tapEnabled(const SimDesktop& d, std::uint64_t id) {
    std::lock_guard<std::mutex> g(d.mutex_);
    auto it = d.taps_.find(id);
    return it != d.taps_.end() && it->second.enabled;
}

void Backend::removeTap(SimDesktop& d, std::uint64_t id) {
    EventTap::Callback dropped;
    std::lock_guard<std::mutex> g(d.mutex_);
    auto it = d.taps_.find(id);
    if (it == d.taps_.end()) return;
    dropped = std::move(it->second.callback);
    d.taps_.erase(it);
}

std::uint64_t Backend::addMonitor(SimDesktop& d, std::uint64_t mask, std::function<void(const Event&)> global,
                                  std::function<std::optional<Event>(const Event&)> local, bool dispatchesLast) {
    std::lock_guard<std::mutex> g(d.mutex_);
    const std::uint64_t id = d.nextRef_++;
    MonitorState m;
    m.mask = mask;
    m.global = global != nullptr;
    m.globalHandler = std::move(global);
    m.localHandler = std::move(local);
    m.dispatchesLast = dispatchesLast;
    d.monitors_[id] = std::move(m);
    return id;
}

void Backend::removeMonitor(SimDesktop& d, std::uint64_t id) {
    std::lock_guard<std::mutex> g(d.mutex_);
    d.monitors_.erase(id);
}

bool Backend::inputMonitoring(const SimDesktop& d) {
    std::lock_guard<std::mutex> g(d.mutex_);
    return d.inputMonitoring_;
}

// Input

void SimDesktop::holdHotKey(std::uint32_t keyCode, std::uint32_t modifiers, pid_t owner) {
    std::lock_guard<std::mutex> g(mutex_);
    heldHotKeys_[{keyCode, modifiers}] = owner;
}

void SimDesktop::releaseHotKeysOf(pid_t owner) {
    std::lock_guard<std::mutex> g(mutex_);
    std::erase_if(heldHotKeys_, [&](const auto& entry) { return entry.second == owner; });
}

void SimDesktop::refuseHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::int32_t status) {
    std::lock_guard<std::mutex> g(mutex_);
    refusedHotKeys_[{keyCode, modifiers}] = status;
}

std::vector<InputDelivery> SimDesktop::inputDeliveries() const {
    std::lock_guard<std::mutex> g(mutex_);
    return deliveries_;
}

Point SimDesktop::mouseLocation() const {
    std::lock_guard<std::mutex> g(mutex_);
    return mouse_;
}

std::uint32_t SimDesktop::pressedMouseButtons() const {
    std::lock_guard<std::mutex> g(mutex_);
    return pressedButtons_;
}

void SimDesktop::pressKey(std::uint16_t keyCode, std::uint64_t modifierFlags, std::string characters) {
    Event e;
    e.type = EventType::keyDown;
    e.characters = std::move(characters);
    e.charactersIgnoringModifiers = charactersForKeyCode(keyCode);
    e.keyCode = keyCode;
    e.modifierFlags = modifierFlags;
    e.timestamp = mediaTime();
    {
        std::lock_guard<std::mutex> g(mutex_);
        e.location = mouse_;
        e.modifierFlags |= heldModifiers_;
    }
    deliver(e, 0);
    e.type = EventType::keyUp;
    deliver(e, 0);
}

void SimDesktop::sendMouse(EventType type, Point location, std::uint64_t flags) {
    Event e;
    e.type = type;
    e.location = location;
    e.modifierFlags = flags;
    e.timestamp = mediaTime();
    e.clickCount = type == EventType::leftMouseDown || type == EventType::leftMouseUp ? 1 : 0;
    {
        std::lock_guard<std::mutex> g(mutex_);
        const double height = screens_.empty() ? 0 : screens_.front().frame.maxY();
        e.tapLocation = {location.x, height - location.y};
        mouse_ = location;
        if (type == EventType::leftMouseDown) pressedButtons_ |= 1u;
        if (type == EventType::leftMouseUp) pressedButtons_ &= ~1u;
        if (type == EventType::rightMouseDown) pressedButtons_ |= 2u;
        if (type == EventType::rightMouseUp) pressedButtons_ &= ~2u;
    }
    deliver(e, 0);
}

void SimDesktop::mouseMove(Point location) { sendMouse(EventType::mouseMoved, location, 0); }
void SimDesktop::mouseDown(Point location, std::uint64_t flags) { sendMouse(EventType::leftMouseDown, location, flags); }
void SimDesktop::mouseDrag(Point location, std::uint64_t flags) {
    sendMouse(EventType::leftMouseDragged, location, flags);
}
void SimDesktop::mouseUp(Point location, std::uint64_t flags) { sendMouse(EventType::leftMouseUp, location, flags); }
void SimDesktop::rightMouseDown(Point location, std::uint64_t flags) {
    sendMouse(EventType::rightMouseDown, location, flags);
}
void SimDesktop::rightMouseDrag(Point location, std::uint64_t flags) {
    sendMouse(EventType::rightMouseDragged, location, flags);
}
void SimDesktop::rightMouseUp(Point location, std::uint64_t flags) {
    sendMouse(EventType::rightMouseUp, location, flags);
}

void SimDesktop::sendScroll(double dy, double dx, bool precise, EventPhase phase, EventPhase momentum) {
    Event e;
    e.type = EventType::scrollWheel;
    e.scrollingDeltaX = dx;
    e.scrollingDeltaY = dy;
    e.hasPreciseScrollingDeltas = precise;
    e.phase = phase;
    e.momentumPhase = momentum;
    e.timestamp = mediaTime();
    {
        std::lock_guard<std::mutex> g(mutex_);
        const double height = screens_.empty() ? 0 : screens_.front().frame.maxY();
        e.location = mouse_;
        e.tapLocation = {mouse_.x, height - mouse_.y};
        e.modifierFlags = heldModifiers_;
    }
    deliver(e, 0);
}

void SimDesktop::scrollWheel(double lines, double linesX) {
    sendScroll(lines, linesX, false, EventPhase::none, EventPhase::none);
}

void SimDesktop::trackpadScroll(const std::vector<double>& steps, Momentum momentum) {
    if (steps.empty()) return;
    for (size_t i = 0; i < steps.size(); ++i)
        sendScroll(steps[i], 0, true, i == 0 ? EventPhase::began : EventPhase::changed, EventPhase::none);
    sendScroll(0, 0, true, EventPhase::ended, EventPhase::none);
    if (momentum == Momentum::no) return;
    double v = steps.back() * 0.9;
    if (std::abs(v) < 0.5) return;
    for (bool first = true; std::abs(v) >= 0.5; v *= 0.9, first = false)
        sendScroll(v, 0, true, EventPhase::none, first ? EventPhase::began : EventPhase::changed);
    sendScroll(0, 0, true, EventPhase::none, EventPhase::ended);
}

void SimDesktop::timeOutTaps() {
    std::vector<std::pair<std::shared_ptr<RunLoop>, EventTap::Callback>> told;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (auto& [id, tap] : taps_) {
            if (!tap.enabled) continue;
            tap.enabled = false;
            if (auto loop = tap.loop.lock()) told.emplace_back(loop, tap.callback);
        }
    }
    Event notice;
    notice.type = EventType::tapDisabledByTimeout;
    notice.timestamp = mediaTime();
    for (auto& [loop, callback] : told) loop->perform([callback, notice] { callback(notice); });
}

void SimDesktop::deliver(Event event, std::uint64_t afterTap) {
    std::optional<std::uint64_t> tapID;
    TapState tap;
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (auto it = taps_.upper_bound(afterTap); it != taps_.end(); ++it) {
            if (!it->second.enabled || !(it->second.mask & eventMaskBit(event.type))) continue;
            loop = it->second.loop.lock();
            if (!loop || loop->isStopped()) continue;
            tapID = it->first;
            tap = it->second;
            break;
        }
    }
    if (!tapID) {
        dispatch(event);
        return;
    }
    auto self = shared_from_this();
    const std::uint64_t id = *tapID;
    const bool posted = loop->perform([self, event, id, tap] {
        std::optional<Event> passed = tap.callback(event);
        if (tap.kind == EventTap::Kind::listenOnly) passed = event;
        if (passed) {
            self->deliver(*passed, id);
        } else {
            std::lock_guard<std::mutex> g(self->mutex_);
            self->deliveries_.push_back({event, InputDelivery::Receiver::swallowedByTap, 0});
        }
    });
    if (!posted) deliver(event, id);
}

namespace {
// Whether `p` lies inside `bounds` with its corners rounded by `radius` (circular
// corners: the window's own outline is a little fuller, never smaller).
bool insideRoundedCorners(const Rect& bounds, double radius, Point p) {
    const double r = std::clamp(radius, 0.0, std::min(bounds.width(), bounds.height()) / 2);
    const double cx = std::clamp(p.x, bounds.minX() + r, bounds.maxX() - r);
    const double cy = std::clamp(p.y, bounds.minY() + r, bounds.maxY() - r);
    return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= r * r;
}
}  // namespace

std::optional<WindowID> SimDesktop::windowAtLocked(Point topLeft) const {
    for (WindowID n : serverOrderLocked()) {
        const WindowState& ws = windows_.at(n);
        if (!infoLookup(describeLocked(ws), kWindowIsOnscreenKey)) continue;
        if (ws.window.desktopElement || ws.window.alpha <= 0 || ws.window.ignoresMouseEvents) continue;
        if (!ws.window.bounds.contains(topLeft)) continue;
        if (ws.window.cornerRadius && !insideRoundedCorners(ws.window.bounds, *ws.window.cornerRadius, topLeft))
            continue;
        return n;
    }
    return std::nullopt;
}

void SimDesktop::dispatch(const Event& event) {
    constexpr double kTitleBarHeight = 28;
    Event routed = event;  // with the window it belongs to
    std::vector<HotKeyHandler> handlers;
    EventHotKeyID hotKeyID;
    std::vector<std::function<void(const Event&)>> globals;
    std::vector<std::function<std::optional<Event>(const Event&)>> locals;
    {
        std::lock_guard<std::mutex> g(mutex_);
        InputDelivery delivery{event, InputDelivery::Receiver::application, 0};
        bool handled = false;
        if (event.type == EventType::keyDown) {
            const std::uint32_t mods = hotKeyModifiers(event.modifierFlags);
            for (const auto& [ref, k] : hotKeys_) {
                if (k.keyCode != event.keyCode || k.modifiers != mods) continue;
                hotKeyID = k.id;
                for (auto it = hotKeyHandlers_.rbegin(); it != hotKeyHandlers_.rend(); ++it)
                    handlers.push_back(it->second);
                delivery.receiver = InputDelivery::Receiver::hotKey;
                delivery.pid = ownPid_;
                handled = true;
                break;
            }
            if (!handled) {
                auto held = heldHotKeys_.find({event.keyCode, mods});
                if (held != heldHotKeys_.end()) {
                    delivery.receiver = InputDelivery::Receiver::otherApplicationHotKey;
                    delivery.pid = held->second;
                    handled = true;
                }
            }
        } else if (event.type == EventType::keyUp) {
            // The release of a hot key goes nowhere else either.
            const std::uint32_t mods = hotKeyModifiers(event.modifierFlags);
            for (const auto& [ref, k] : hotKeys_)
                if (k.keyCode == event.keyCode && k.modifiers == mods) handled = true;
            if (heldHotKeys_.count({event.keyCode, mods})) handled = true;
            if (handled) return;
        }
        if (!handled) {
            if (isKeyEvent(event.type)) {
                if (keyWindow_ && windows_.count(*keyWindow_)) delivery.pid = windows_.at(*keyWindow_).window.pid;
                else if (front_) delivery.pid = *front_;
            } else {
                auto under = windowAtLocked(event.tapLocation);
                if (event.type == EventType::leftMouseDown) {
                    dragWindow_.reset();
                    if (under) {
                        const auto& w = windows_.at(*under).window;
                        if (w.layer == 0 && event.tapLocation.y < w.bounds.minY() + kTitleBarHeight)
                            dragWindow_ = under;
                        dragLast_ = event.tapLocation;
                    }
                } else if (event.type == EventType::leftMouseDragged && dragWindow_) {
                    // The application moves the window it is dragged by: a change of its own.
                    if (auto* ws = findWindow(*dragWindow_)) {
                        ws->window.bounds = ws->window.bounds.offsetBy(event.tapLocation.x - dragLast_.x,
                                                                       event.tapLocation.y - dragLast_.y);
                        ws->epoch = nextEpoch_++;
                        under = dragWindow_;
                    }
                    dragLast_ = event.tapLocation;
                } else if (event.type == EventType::leftMouseUp) {
                    dragWindow_.reset();
                }
                if (under) delivery.pid = windows_.at(*under).window.pid;
                // The application that took the press follows the button until its release,
                // wherever the pointer goes meanwhile.
                if (event.type == EventType::leftMouseDown) pressOwner_ = delivery.pid;
                if ((event.type == EventType::leftMouseDragged || event.type == EventType::leftMouseUp) && pressOwner_)
                    delivery.pid = *pressOwner_;
                if (event.type == EventType::leftMouseUp) pressOwner_.reset();
            }
            if (delivery.pid == 0) delivery.receiver = InputDelivery::Receiver::nobody;
            const bool toSelf = delivery.pid == ownPid_;
            if (toSelf) {
                std::optional<WindowID> own = isKeyEvent(event.type) ? keyWindow_ : windowAtLocked(event.tapLocation);
                if (own && windows_.count(*own) && windows_.at(*own).window.pid == ownPid_) routed.windowNumber = *own;
            }
            std::vector<std::function<std::optional<Event>(const Event&)>> lastLocals;
            for (const auto& [id, m] : monitors_) {
                if (!(m.mask & eventMaskBit(event.type))) continue;
                if (m.global && !toSelf && (!isKeyEvent(event.type) || trusted_)) globals.push_back(m.globalHandler);
                if (!m.global && toSelf) (m.dispatchesLast ? lastLocals : locals).push_back(m.localHandler);
            }
            locals.insert(locals.end(), lastLocals.begin(), lastLocals.end());
        }
        deliveries_.push_back(delivery);
    }
    if (!handlers.empty() || !globals.empty() || !locals.empty()) {
        RunLoop::main().perform([handlers, hotKeyID, globals, locals, event, routed] {
            if (!handlers.empty()) {
                HotKeyEvent hk(hotKeyID);
                for (const auto& h : handlers)
                    if (h(hk) != kEventNotHandledErr) break;
            }
            for (const auto& g : globals) g(event);
            std::optional<Event> e = routed;
            for (const auto& l : locals)
                if (e) e = l(*e);
        });
    }
}

}  // namespace platform::sim
