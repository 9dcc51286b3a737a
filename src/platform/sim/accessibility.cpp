// Accessibility on the simulated desktop: how its applications answer messages.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "platform/accessibility.h"
#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/backend.h"
#include "platform/thread.h"

namespace platform::sim {

namespace {

// Wakes a waiting message whenever virtual time moves.
class ClockWake final : public ClockObserver {
public:
    ClockWake(std::mutex& m, std::condition_variable& cv) : m_(m), cv_(cv) { VirtualClock::addObserver(this); }
    ~ClockWake() { VirtualClock::removeObserver(this); }
    void clockDidChange() override {
        std::lock_guard<std::mutex> g(m_);
        cv_.notify_all();
    }

private:
    std::mutex& m_;
    std::condition_variable& cv_;
};

// Application attributes that the simulated applications know.
bool isAppAttribute(std::string_view a) {
    return a == AXAttribute::role || a == AXAttribute::title || a == AXAttribute::windows ||
           a == AXAttribute::focusedWindow || a == AXAttribute::mainWindow ||
           a == AXAttribute::frontmost || a == AXAttribute::hidden ||
           a == AXAttribute::enhancedUserInterface;
}

bool isWindowAttribute(std::string_view a) {
    return a == AXAttribute::role || a == AXAttribute::subrole || a == AXAttribute::title ||
           a == AXAttribute::position || a == AXAttribute::size || a == AXAttribute::frame ||
           a == AXAttribute::minimized || a == AXAttribute::fullScreen || a == AXAttribute::main ||
           a == AXAttribute::focused;
}

std::optional<bool> truthOf(const AXAttributeValue& v) {
    if (auto* b = v.boolValue()) return *b;
    if (auto* n = v.numberValue()) return n->value != 0;
    return std::nullopt;
}

// The size a window takes when asked for `asked`: within its limits, in whole steps.
Size acceptedSize(const SimWindow& w, Size asked) {
    Size s = asked;
    if (w.maximumSize) {
        s.width = std::min(s.width, w.maximumSize->width);
        s.height = std::min(s.height, w.maximumSize->height);
    }
    const Size base = w.minimumSize.value_or(Size{0, 0});
    s.width = std::max(s.width, base.width);
    s.height = std::max(s.height, base.height);
    if (w.sizeIncrement) {
        if (w.sizeIncrement->width > 0)
            s.width = base.width + std::floor((s.width - base.width) / w.sizeIncrement->width) * w.sizeIncrement->width;
        if (w.sizeIncrement->height > 0)
            s.height = base.height +
                       std::floor((s.height - base.height) / w.sizeIncrement->height) * w.sizeIncrement->height;
    }
    return s;
}

}  // namespace

bool SimDesktop::Backend::trusted(const SimDesktop& d) {
    std::lock_guard<std::mutex> g(d.mutex_);
    return d.trusted_;
}

bool SimDesktop::Backend::prompt(SimDesktop& d) {
    std::lock_guard<std::mutex> g(d.mutex_);
    if (!d.trusted_) ++d.trustPrompts_;
    return d.trusted_;
}

void SimDesktop::Backend::setGlobalTimeout(SimDesktop& d, double seconds) {
    std::lock_guard<std::mutex> g(d.mutex_);
    d.globalTimeout_ = seconds > 0 ? seconds : 6.0;
}

void SimDesktop::Backend::record(SimDesktop& d, AXMessage::Kind kind, const AXElement& e,
                                 std::vector<std::string> attributes, std::optional<AXAttributeValue> value,
                                 AXError result) {
    std::lock_guard<std::mutex> g(d.mutex_);
    AXMessage message;
    message.kind = kind;
    message.pid = e.identity().pid;
    message.window = e.identity().window;
    message.attributes = std::move(attributes);
    message.value = std::move(value);
    message.result = result;
    message.time = mediaTime();
    if (const auto* a = d.findApp(message.pid)) message.enhancedUserInterface = a->app.enhancedUserInterface;
    d.axMessages_.push_back(std::move(message));
    d.changed_.notify_all();
}

AXError SimDesktop::Backend::await(SimDesktop& d, const AXElement& element) {
    const auto& id = element.identity();
    const double start = mediaTime();
    std::unique_lock<std::mutex> lock(d.mutex_);
    if (!d.trusted_) return AXError::apiDisabled;
    if (id.desktop != d.serial_) return AXError::invalidUIElement;
    if (id.kind == AXElement::Kind::systemWide) return AXError::success;  // answered by the system
    const AppState* app = d.findApp(id.pid);
    if (!app) return AXError::cannotComplete;
    const double timeout = element.messagingTimeout() > 0 ? element.messagingTimeout() : d.globalTimeout_;
    const double deadline = start + timeout;
    double answerAt = start + app->app.answerLatency;
    // The application's latency as it is now: one made to answer promptly again answers
    // what it was still sitting on, as one that hung answers once it no longer hangs.
    auto answered = [&] {
        const AppState* a = d.findApp(id.pid);
        if (!a) return true;
        answerAt = start + a->app.answerLatency;
        return !a->app.hung && mediaTime() >= answerAt;
    };
    if (answered()) return answerAt <= deadline ? AXError::success : AXError::cannotComplete;
    const bool hung = app->app.hung;
    lock.unlock();

    if (VirtualClock::isInstalled() && isMainThread()) {
        // The main thread moves the virtual clock; nobody else can wake it, so the
        // message takes its time here.
        const bool late = hung || answerAt > deadline;
        VirtualClock::setMediaTime(late ? deadline : answerAt);
        return late ? AXError::cannotComplete : AXError::success;
    }

    // Timers at the answer and the deadline make RunLoop::advance stop exactly there.
    auto loop = RunLoop::currentShared();
    auto answerMark = loop->addTimer(std::min(answerAt, deadline), 0, [](Timer&) {});
    auto deadlineMark = loop->addTimer(deadline, 0, [](Timer&) {});
    AXError result = AXError::success;
    {
        ClockWake wake(d.mutex_, d.changed_);  // registered before the lock is taken
        std::optional<RunLoop::ParkedScope> parked;
        if (VirtualClock::isInstalled()) parked.emplace();
        lock.lock();
        ++d.waitingMessages_;
        d.changed_.notify_all();
        for (;;) {
            if (answered() && mediaTime() <= deadline) break;
            const double now = mediaTime();
            if (now >= deadline) {
                result = AXError::cannotComplete;
                break;
            }
            if (VirtualClock::isInstalled()) {
                d.changed_.wait(lock);
            } else {
                const double next = std::max(0.0, std::min(deadline, answerAt) - now);
                d.changed_.wait_for(lock, std::chrono::duration<double>(next > 0 ? next : deadline - now));
            }
        }
        --d.waitingMessages_;
        lock.unlock();
    }
    answerMark->invalidate();
    deadlineMark->invalidate();
    return result;
}

AXError SimDesktop::Backend::checkElementLocked(const SimDesktop& d, const AXElement& e) {
    const auto& id = e.identity();
    if (id.desktop != d.serial_) return AXError::invalidUIElement;
    if (id.kind == AXElement::Kind::systemWide) return AXError::success;
    if (!d.findApp(id.pid)) return AXError::cannotComplete;
    if (id.kind == AXElement::Kind::window) {
        const WindowState* w = d.findWindow(id.window);
        if (!w || w->window.pid != id.pid) return AXError::invalidUIElement;
    }
    return AXError::success;
}

Expected<AXAttributeValue, AXError> SimDesktop::Backend::copyLocked(SimDesktop& d, const AXElement& e,
                                                                    std::string_view a) {
    if (AXError err = checkElementLocked(d, e); err != AXError::success) return unexpected(err);
    const auto& id = e.identity();
    auto windowElement = [&](WindowID n) {
        return AXElement(AXElement::Identity{d.serial_, AXElement::Kind::window, d.windows_.at(n).window.pid, n,
                                             d.windows_.at(n).epoch});
    };
    switch (id.kind) {
        case AXElement::Kind::systemWide:
            if (a == AXAttribute::role) return AXAttributeValue(std::string(AXRole::systemWide));
            if (a == AXAttribute::focusedApplication) {
                if (!d.front_) return unexpected(AXError::noValue);
                return AXAttributeValue(
                    AXElement(AXElement::Identity{d.serial_, AXElement::Kind::application, *d.front_, 0, 0}));
            }
            return unexpected(AXError::attributeUnsupported);
        case AXElement::Kind::application: {
            const SimApp& app = d.findApp(id.pid)->app;
            if (!isAppAttribute(a)) return unexpected(AXError::attributeUnsupported);
            if (a == AXAttribute::role) return AXAttributeValue(std::string(AXRole::application));
            if (a == AXAttribute::title) {
                if (!app.localizedName) return unexpected(AXError::noValue);
                return AXAttributeValue(*app.localizedName);
            }
            if (a == AXAttribute::windows) {
                if (app.windowsError) return unexpected(*app.windowsError);
                AXAttributeValue::Array list;
                for (WindowID n : d.appWindowsLocked(id.pid)) list.push_back(windowElement(n));
                return AXAttributeValue(std::move(list));
            }
            if (a == AXAttribute::focusedWindow || a == AXAttribute::mainWindow) {
                auto n = d.focusedWindowLocked(id.pid);
                if (!app.reportsFocusedWindow || !n) return unexpected(AXError::noValue);
                return AXAttributeValue(windowElement(*n));
            }
            if (a == AXAttribute::frontmost) return AXAttributeValue(d.front_ == id.pid);
            if (a == AXAttribute::hidden) return AXAttributeValue(app.hidden);
            if (!app.enhancedUserInterface) return unexpected(AXError::attributeUnsupported);
            return AXAttributeValue(*app.enhancedUserInterface);
        }
        case AXElement::Kind::window: {
            const SimWindow& w = d.findWindow(id.window)->window;
            if (!isWindowAttribute(a) || w.unsupportedAttributes.count(a))
                return unexpected(AXError::attributeUnsupported);
            if (a == AXAttribute::role) return AXAttributeValue(w.role);
            if (a == AXAttribute::subrole) {
                if (!w.subrole) return unexpected(AXError::noValue);
                return AXAttributeValue(*w.subrole);
            }
            if (a == AXAttribute::title) {
                if (!w.title) return unexpected(AXError::noValue);
                return AXAttributeValue(*w.title);
            }
            if (a == AXAttribute::position) return AXAttributeValue(AXValue::point(w.bounds.origin));
            if (a == AXAttribute::size) return AXAttributeValue(AXValue::size(w.bounds.size));
            if (a == AXAttribute::frame) return AXAttributeValue(AXValue::rect(w.bounds));
            if (a == AXAttribute::minimized) {
                if (w.minimizedAsNumber) return AXAttributeValue(AXNumber{w.minimized ? 1.0 : 0.0});
                return AXAttributeValue(w.minimized);
            }
            if (a == AXAttribute::fullScreen) return AXAttributeValue(w.fullScreen);
            const bool focused = d.focusedWindowLocked(id.pid) == id.window;
            return AXAttributeValue(focused);  // AXMain and AXFocused
        }
    }
    return unexpected(AXError::failure);
}

Expected<bool, AXError> SimDesktop::Backend::settableLocked(SimDesktop& d, const AXElement& e,
                                                            std::string_view a) {
    if (AXError err = checkElementLocked(d, e); err != AXError::success) return unexpected(err);
    const auto& id = e.identity();
    switch (id.kind) {
        case AXElement::Kind::systemWide:
            if (a == AXAttribute::role || a == AXAttribute::focusedApplication) return false;
            return unexpected(AXError::attributeUnsupported);
        case AXElement::Kind::application: {
            const SimApp& app = d.findApp(id.pid)->app;
            if (!isAppAttribute(a)) return unexpected(AXError::attributeUnsupported);
            if (a == AXAttribute::enhancedUserInterface) {
                if (!app.enhancedUserInterface) return unexpected(AXError::attributeUnsupported);
                return true;
            }
            return a == AXAttribute::frontmost || a == AXAttribute::hidden;
        }
        case AXElement::Kind::window: {
            const SimWindow& w = d.findWindow(id.window)->window;
            if (!isWindowAttribute(a) || w.unsupportedAttributes.count(a))
                return unexpected(AXError::attributeUnsupported);
            if (a == AXAttribute::position) return w.positionSettable;
            if (a == AXAttribute::size) return w.sizeSettable;
            return a == AXAttribute::minimized || a == AXAttribute::fullScreen || a == AXAttribute::main ||
                   a == AXAttribute::focused;
        }
    }
    return unexpected(AXError::failure);
}

AXError SimDesktop::Backend::setLocked(SimDesktop& d, const AXElement& e, std::string_view a,
                                       const AXAttributeValue& value) {
    auto settable = settableLocked(d, e, a);
    if (!settable) return settable.error();
    if (!*settable) return AXError::attributeUnsupported;
    const auto& id = e.identity();
    if (id.kind == AXElement::Kind::application) {
        SimApp& app = d.findApp(id.pid)->app;
        auto truth = truthOf(value);
        if (!truth) return AXError::illegalArgument;
        if (a == AXAttribute::enhancedUserInterface) {
            app.enhancedUserInterface = *truth;
        } else if (a == AXAttribute::hidden) {
            app.hidden = *truth;
        } else if (*truth) {
            d.bringToFrontLocked(id.pid);
        }
        return AXError::success;
    }
    WindowState& ws = *d.findWindow(id.window);
    SimWindow& w = ws.window;
    const bool stale = id.epoch < ws.epoch && w.ignoresStaleElementWrites;
    if (a == AXAttribute::position) {
        auto* v = value.axValue();
        if (!v || !v->pointValue()) return AXError::illegalArgument;
        if (!stale) w.bounds.origin = *v->pointValue();
    } else if (a == AXAttribute::size) {
        auto* v = value.axValue();
        if (!v || !v->sizeValue()) return AXError::illegalArgument;
        if (!stale) w.bounds.size = acceptedSize(w, *v->sizeValue());
    } else {
        auto truth = truthOf(value);
        if (!truth) return AXError::illegalArgument;
        if (stale) return AXError::success;
        if (a == AXAttribute::minimized) {
            w.minimized = *truth;
        } else if (a == AXAttribute::fullScreen) {
            w.fullScreen = *truth;
        } else if (*truth) {
            std::erase(d.zOrder_, id.window);
            d.zOrder_.insert(d.zOrder_.begin(), id.window);
        }
    }
    return AXError::success;
}

// The messages of the platform's elements.

namespace {

std::vector<std::string> namesOf(std::span<const std::string_view> attributes) {
    return {attributes.begin(), attributes.end()};
}

}  // namespace

Expected<AXAttributeValue, AXError> SimDesktop::copyAttributeValue(const AXElement& element, std::string_view attribute) {
    SimDesktop* desktop = this;
    AXError waited = Backend::await(*desktop, element);
    std::optional<Expected<AXAttributeValue, AXError>> result;
    if (waited != AXError::success) {
        result.emplace(unexpected(waited));
    } else {
        std::lock_guard<std::mutex> g(Backend::lock(*desktop));
        result.emplace(Backend::copyLocked(*desktop, element, attribute));
    }
    if (waited != AXError::apiDisabled)
        Backend::record(*desktop, AXMessage::Kind::copy, element, {std::string(attribute)}, std::nullopt,
                                   result->hasValue() ? AXError::success : result->error());
    return std::move(*result);
}

Expected<std::vector<AXAttributeValue>, AXError> SimDesktop::copyMultipleAttributeValues(
    const AXElement& element, std::span<const std::string_view> attributes, AXElement::CopyMultipleOptions options) {
    SimDesktop* desktop = this;
    AXError error = Backend::await(*desktop, element);
    std::vector<AXAttributeValue> values;
    if (error == AXError::success) {
        std::lock_guard<std::mutex> g(Backend::lock(*desktop));
        error = Backend::checkElementLocked(*desktop, element);
        for (auto name : attributes) {
            if (error != AXError::success) break;
            auto v = Backend::copyLocked(*desktop, element, name);
            if (v) {
                values.push_back(std::move(*v));
            } else if (options == AXElement::CopyMultipleOptions::stopOnError) {
                error = v.error();
            } else {
                values.push_back(AXValue::error(v.error()));
            }
        }
    }
    if (error != AXError::apiDisabled)
        Backend::record(*desktop, AXMessage::Kind::copyMultiple, element, namesOf(attributes), std::nullopt, error);
    if (error != AXError::success) return unexpected(error);
    return values;
}

Expected<bool, AXError> SimDesktop::isAttributeSettable(const AXElement& element, std::string_view attribute) {
    SimDesktop* desktop = this;
    AXError waited = Backend::await(*desktop, element);
    std::optional<Expected<bool, AXError>> result;
    if (waited != AXError::success) {
        result.emplace(unexpected(waited));
    } else {
        std::lock_guard<std::mutex> g(Backend::lock(*desktop));
        result.emplace(Backend::settableLocked(*desktop, element, attribute));
    }
    if (waited != AXError::apiDisabled)
        Backend::record(*desktop, AXMessage::Kind::isSettable, element, {std::string(attribute)}, std::nullopt,
                                   result->hasValue() ? AXError::success : result->error());
    return std::move(*result);
}

Status<AXError> SimDesktop::setAttributeValue(const AXElement& element, std::string_view attribute,
                                              const AXAttributeValue& value) {
    SimDesktop* desktop = this;
    AXError error = Backend::await(*desktop, element);
    if (error == AXError::success) {
        std::lock_guard<std::mutex> g(Backend::lock(*desktop));
        error = Backend::setLocked(*desktop, element, attribute, value);
    }
    if (error != AXError::apiDisabled)
        Backend::record(*desktop, AXMessage::Kind::set, element, {std::string(attribute)}, value, error);
    if (error != AXError::success) return unexpected(error);
    return {};
}


void SimDesktop::setGlobalMessagingTimeout(double seconds) { Backend::setGlobalTimeout(*this, seconds); }
bool SimDesktop::isProcessTrusted() const { return Backend::trusted(*this); }
bool SimDesktop::promptForTrust() { return Backend::prompt(*this); }
std::uint64_t SimDesktop::serial() const { return serial_; }

}  // namespace platform::sim
