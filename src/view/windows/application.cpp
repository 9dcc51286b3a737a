#include "view/windows/application.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dispatch.h"
#include "platform/run_loop.h"
#include "platform/screens.h"
#include "view/behind_window_blur.h"
#include "view/controls.h"
#include "view/state.h"
#include "view/symbols.h"
#include "view/windows/status_item.h"
#include "view/windows/window_internal.h"

namespace view {

namespace {

using platform::currentDesktop;
using windows_detail::hasStyle;
using windows_detail::primaryHeight;
using windows_detail::toTopLeft;

Application* gApplication = nullptr;

}  // namespace

std::map<std::string, Rect>& windowFrameAutosaves() {
    static std::map<std::string, Rect> saves;
    return saves;
}

std::function<void(const std::string&, Rect)>& windowFrameAutosaveListener() {
    static std::function<void(const std::string&, Rect)> listener;
    return listener;
}

namespace windows_detail {
void saveAutosave(const std::string& name, Rect frame) {
    windowFrameAutosaves()[name] = frame;
    if (auto& listener = windowFrameAutosaveListener()) listener(name, frame);
}
}  // namespace windows_detail

// ---- Application ----

Application& Application::shared() {
    if (!gApplication) gApplication = new Application();  // lives as long as the process
    return *gApplication;
}

void Application::reset() {
    Application& a = shared();
    if (a.menu_ && a.menu_->scrollTimer) a.menu_->scrollTimer->invalidate();
    a.menu_.reset();
    a.tooltip_.reset();
    a.tooltipTimer_.reset();
    a.delegate = {};
    a.mainMenu = {};
    a.policy_ = platform::ActivationPolicy::regular;
    a.terminated_ = false;
    a.key_ = a.main_ = a.pressed_ = a.hovered_ = nullptr;
    a.monitor_.reset();
    a.globalMonitor_.reset();
    a.clickAwayMonitor_.reset();
    a.sessionMonitor_.reset();
    a.inSendEvent_ = false;
    platform::WorkspaceNotificationCenter::shared().removeObserver(a.activationToken_);
    a.activationToken_ = {};
    a.alertAnswers_.clear();
    a.openAnswers_.clear();
    a.alerts_.clear();
    a.openPanels_.clear();
    a.suppressionAnswers_.clear();
    a.lastSuppressed_ = false;
    a.statusVisibility_.clear();
    windowFrameAutosaves().clear();
}

void Application::add(Window* w) {
    windows_.push_back(w);
}

void Application::remove(Window* w) {
    std::erase(windows_, w);
    if (key_ == w) key_ = nullptr;
    if (main_ == w) main_ = nullptr;
    if (pressed_ == w) pressed_ = nullptr;
    if (hovered_ == w) hovered_ = nullptr;
}

void Application::setKey(Window* w) {
    Window* old = key_;
    if (old == w) return;
    key_ = w;
    auto desktop = currentDesktop();
    desktop->setKeyWindow(w && w->number_ ? std::optional<platform::WindowID>(w->number_) : std::nullopt);
    if (w && w->canBecomeMain_ && !w->panel_) main_ = w;
    if (old && old->onKeyChange) old->onKeyChange(false);
    if (w && w->onKeyChange) w->onKeyChange(true);
    if (w && !hasStyle(w->style_, StyleMask::nonactivatingPanel)) activate();
}

void Application::finishLaunching() {
    ensureMonitor();
    if (delegate.didFinishLaunching) delegate.didFinishLaunching();
}

void Application::setActivationPolicy(platform::ActivationPolicy p) {
    policy_ = p;
    currentDesktop()->setOwnActivationPolicy(p);
}

void Application::activate() {
    auto desktop = currentDesktop();
    bool was = isActive();
    desktop->activateApplication(desktop->currentProcessIdentifier());
    if (key_ && key_->number_) desktop->setKeyWindow(key_->number_);
    if (!was && isActive()) {
        if (delegate.didBecomeActive) delegate.didBecomeActive();
        platform::NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
    }
}

bool Application::isActive() const {
    auto desktop = currentDesktop();
    auto front = desktop->frontmostApplication();
    return front && front->processIdentifier == desktop->currentProcessIdentifier();
}

void Application::hide() {
    auto desktop = currentDesktop();
    if (isHidden()) return;
    platform::NotificationCenter::defaultCenter().post(kApplicationWillHideNotification);
    desktop->setApplicationHidden(desktop->currentProcessIdentifier(), true);
    for (Window* w : windows_)
        if (w->number_ && w->canHide_) desktop->setOwnWindowShown(w->number_, false);
    if (delegate.didHide) delegate.didHide();
}

void Application::unhide() {
    auto desktop = currentDesktop();
    if (!isHidden()) return;
    desktop->setApplicationHidden(desktop->currentProcessIdentifier(), false);
    for (Window* w : windows_)
        if (w->number_) desktop->setOwnWindowShown(w->number_, true);
    if (delegate.didUnhide) delegate.didUnhide();
}

bool Application::isHidden() const {
    auto desktop = currentDesktop();
    auto app = desktop->runningApplication(desktop->currentProcessIdentifier());
    return app && app->isHidden;
}

bool Application::terminate() {
    if (terminated_) return true;
    if (delegate.shouldTerminate && !delegate.shouldTerminate()) return false;
    if (delegate.willTerminate) delegate.willTerminate();
    terminated_ = true;
    monitor_.reset();
    globalMonitor_.reset();
    sessionMonitor_.reset();
    return true;
}

void Application::scriptAlertAnswers(std::vector<int> answers) {
    alertAnswers_ = std::move(answers);
}

void Application::scriptOpenPanelAnswers(std::vector<std::optional<std::vector<std::string>>> answers) {
    openAnswers_ = std::move(answers);
}

void Application::scriptAlertSuppressions(std::vector<bool> ticked) {
    suppressionAnswers_ = std::move(ticked);
}

int Application::runAlert(const Alert& alert) {
    alerts_.push_back(alert);
    lastSuppressed_ = false;
    if (alert.suppressionButtonTitle && !suppressionAnswers_.empty()) {
        lastSuppressed_ = suppressionAnswers_.front();
        suppressionAnswers_.erase(suppressionAnswers_.begin());
    }
    int answer = 0;
    if (!alertAnswers_.empty()) {
        answer = alertAnswers_.front();
        alertAnswers_.erase(alertAnswers_.begin());
    }
    // An answer past the buttons is the first (default) button.
    if (answer < 0 || answer >= static_cast<int>(std::max<size_t>(1, alert.buttons.size()))) answer = 0;
    return answer;
}

std::optional<std::vector<std::string>> Application::runOpenPanel(const OpenPanelRequest& request) {
    openPanels_.push_back(request);
    if (openAnswers_.empty()) return std::nullopt;
    auto a = openAnswers_.front();
    openAnswers_.erase(openAnswers_.begin());
    return a;
}

bool Application::sendAction(std::string_view action) {
    Window* target = key_ && key_->sheet_ ? key_->sheet_ : key_;
    return target && target->host().sendAction(action);
}

double Application::menuBarHeight() const {
    auto s = platform::screens();
    if (s.empty()) return 24;
    double h = s.front().frame.maxY() - s.front().visibleFrame.maxY();
    return h > 0 ? h : 24;
}

void Application::layoutStatusItems() {
    auto s = platform::screens();
    if (s.empty()) return;
    Rect screen = s.front().frame;
    double h = menuBarHeight();
    double x = screen.maxX() - 10;
    // The first item sits at the right; later ones line up to its left.
    for (StatusItem* item : statusItems_) {
        if (!item->visible_ || !item->window_) continue;
        double w = item->window_->frame().width();
        if (const auto& place = item->hostedPlace_) {
            Rect f{place->midX() - w / 2, place->minY(), w, h};
            if (f != item->window_->frame()) item->window_->setFrame(f);
            continue;
        }
        x -= w;
        Rect f{x, screen.maxY() - h, w, h};
        if (f != item->window_->frame()) item->window_->setFrame(f);
        x -= 4;
    }
}

void Application::ensureMonitor() {
    if (monitor_ || terminated_) return;
    // The desktop's pictures draw our windows as we do; the scale is what the
    // picture's own transformation gives a point.
    currentDesktop()->setWindowPainter([this](void* context, platform::WindowID n) {
        auto* cr = static_cast<cairo_t*>(context);
        double sx = 1, sy = 0;
        cairo_user_to_device_distance(cr, &sx, &sy);
        return paintWindow(cr, n, std::max(1.0, std::hypot(sx, sy)));
    });
    using platform::EventType;
    std::uint64_t mask = 0;
    for (EventType t : {EventType::leftMouseDown, EventType::leftMouseUp, EventType::rightMouseDown,
                        EventType::rightMouseUp, EventType::mouseMoved, EventType::leftMouseDragged,
                        EventType::keyDown, EventType::scrollWheel})
        mask |= platform::eventMaskBit(t);
    monitor_ = platform::addApplicationEventHandler(mask, [this](const platform::Event& e) { route(e); });
    // The pointer moving over another application's window, or over nothing,
    // leaves ours.
    globalMonitor_ = platform::addGlobalMonitor(
        platform::eventMaskBit(EventType::mouseMoved) | platform::eventMaskBit(EventType::leftMouseDown),
        [this](const platform::Event&) {
            if (hovered_) {
                Window* h = hovered_;
                hovered_ = nullptr;
                h->handlePointer({.kind = PointerEvent::Kind::exit});
            }
        });
    clickAwayMonitor_ = platform::addGlobalMonitor(platform::eventMaskBit(EventType::leftMouseDown) |
                                                       platform::eventMaskBit(EventType::rightMouseDown),
                                                   [this](const platform::Event&) { closeMenu(); });
    // Another application in front takes the keys: our key window resigns (a panel that
    // does not activate this program loses them so too).
    activationToken_ = platform::WorkspaceNotificationCenter::shared().addObserver(
        platform::NSWorkspaceDidActivateApplicationNotification, std::nullopt, platform::mainQueue(),
        [this](const platform::Notification&) {
            if (key_ && currentDesktop()->keyWindow() != std::optional<platform::WindowID>(key_->number_))
                setKey(nullptr);
        });
    sessionMonitor_ = platform::addGlobalMonitor(
        platform::eventMaskBit(EventType::leftMouseDown) | platform::eventMaskBit(EventType::rightMouseDown),
        [this](const platform::Event&) { endStatusItemSessions(); });
}

void Application::endStatusItemSessions() {
    for (StatusItem* s : std::vector<StatusItem*>(statusItems_))
        if (std::find(statusItems_.begin(), statusItems_.end(), s) != statusItems_.end() && s->inSession_)
            s->endSession();
}

Window* Application::mouseTarget(const platform::Event& e) const {
    using platform::EventType;
    Window* under = windowAt(e.tapLocation);
    bool pressedStatusItem = false;
    for (StatusItem* s : statusItems_)
        if (pressed_ && s->window_.get() == pressed_) pressedStatusItem = true;
    switch (e.type) {
        case EventType::leftMouseDragged: return pressed_;
        // A release after a press on a status item belongs to the window it lands
        // on (a panel that opened under the pointer), as with a menu.
        case EventType::leftMouseUp: return pressed_ && !pressedStatusItem ? pressed_ : under ? under : pressed_;
        default: return under;
    }
}

Window* Application::windowAt(Point tl) const {
    auto desktop = currentDesktop();
    for (platform::WindowID n : desktop->windowOrder())
        for (Window* w : windows_)
            if (w->number_ == n && !w->ignoresMouse_ && w->alpha_ > 0 && toTopLeft(w->frame_).contains(tl)) {
                if (auto radius = w->cornerRadiusOverride();
                    radius && !roundedRectPath(toTopLeft(w->frame_), *radius, CornerStyle::continuous).contains(tl))
                    continue;  // the corner belongs to what lies behind
                const Rect b = toTopLeft(w->frame_);
                if (w->passesWhereEmpty_ && !w->host_.hitTest({tl.x - b.minX(), tl.y - b.minY()})) continue;
                return w;
            }
    return nullptr;
}

void Application::route(const platform::Event& e) {
    using platform::EventType;
    using K = PointerEvent::Kind;
    if (!inSendEvent_ && e.type != EventType::keyDown) {
        if (Window* w = mouseTarget(e)) {
            w->sendEvent(e);
            return;
        }
    }
    if (e.type == EventType::keyDown) {
        Window* target = key_ && key_->number_ ? key_ : nullptr;
        if (target && target->sheet_) target = target->sheet_;
        KeyPress k{e.keyCode, e.modifierFlags & platform::EventModifierFlags::deviceIndependentMask, e.characters};
        const bool command = (k.modifiers & platform::EventModifierFlags::command) != 0;
        const bool menuTakesKeys = !mainMenu.keyEquivalentGate || mainMenu.keyEquivalentGate();
        if (command && menuTakesKeys)
            if (const MenuItem* item = mainMenu.itemForKey(k); item && item->action) {
                item->action();
                return;
            }
        if (target && target->handleKey(k)) return;
        if (!command && menuTakesKeys)
            if (const MenuItem* item = mainMenu.itemForKey(k); item && item->action) item->action();
        return;
    }
    Window* under = windowAt(e.tapLocation);
    auto local = [&](Window* w) {
        Rect b = toTopLeft(w->frame_);
        return Point{e.tapLocation.x - b.minX(), e.tapLocation.y - b.minY()};
    };
    auto statusItemOf = [&](Window* w) -> StatusItem* {
        for (StatusItem* s : statusItems_)
            if (s->window_.get() == w) return s;
        return nullptr;
    };
    if (hovered_ != under && e.type != EventType::leftMouseDragged) {
        if (hovered_) hovered_->handlePointer({.kind = K::exit});
        hovered_ = under;
    }
    switch (e.type) {
        case EventType::mouseMoved:
            if (under) under->handlePointer({.kind = K::move, .location = local(under), .modifiers = e.modifierFlags});
            break;
        case EventType::leftMouseDown: {
            StatusItem* hit = under ? statusItemOf(under) : nullptr;
            const bool endsOwnSession = hit && hit->inSession_;
            endStatusItemSessions();
            if (pressed_ && pressed_ != under)
                if (StatusItem* s = statusItemOf(pressed_)) {
                    s->pressed_ = s->removing_ = false;
                    s->rebuild();
                }
            pressed_ = under;
            if (menu_ && under != menu_->window.get()) closeMenu();
            if (!under) break;
            if (StatusItem* s = statusItemOf(under)) {
                s->pressed_ = true;
                s->removing_ = (e.modifierFlags & platform::EventModifierFlags::command) != 0;
                s->rebuild();
                if (!endsOwnSession && !s->removing_ && s->onSessionBegan) {
                    s->inSession_ = true;
                    s->rebuild();
                    s->onSessionBegan();
                }
                break;
            }
            if (!(under->panel_ && under->keyOnlyIfNeeded_)) under->makeKey();
            else if (!hasStyle(under->style_, StyleMask::nonactivatingPanel)) activate();
            under->handlePointer({.kind = K::down, .location = local(under), .modifiers = e.modifierFlags});
            if (under->panel_ && under->keyOnlyIfNeeded_ && under->wantsKeys()) under->makeKey();
            break;
        }
        case EventType::leftMouseDragged:
            // The desktop moves a window dragged by its title bar: follow it.
            if (pressed_ && pressed_->number_)
                if (auto sw = currentDesktop()->ownWindowPlace(pressed_->number_); sw && sw->bounds != toTopLeft(pressed_->frame_))
                    pressed_->frame_ = {sw->bounds.minX(), primaryHeight() - sw->bounds.maxY(), sw->bounds.width(),
                                        sw->bounds.height()};
            if (pressed_) pressed_->handlePointer({.kind = K::drag, .location = local(pressed_), .modifiers = e.modifierFlags});
            break;
        case EventType::leftMouseUp: {
            Window* p = pressed_;
            pressed_ = nullptr;
            if (!p) break;
            if (StatusItem* s = statusItemOf(p)) {
                s->pressed_ = false;
                const bool removing = std::exchange(s->removing_, false);
                s->rebuild();
                if (removing) {
                    // Dropped off the menu bar: the user takes the item out.
                    auto screens = platform::screens();
                    double barBottom = screens.empty() ? 0 : screens.front().frame.maxY() - menuBarHeight();
                    if (s->removalAllowed_ && e.location.y < barBottom) s->userSetVisible(false);
                    break;
                }
                if (p == under && s->onLeftMouseUp) s->onLeftMouseUp();
                break;
            }
            p->handlePointer({.kind = K::up, .location = local(p), .modifiers = e.modifierFlags});
            break;
        }
        case EventType::rightMouseDown:
            endStatusItemSessions();
            if (under && !statusItemOf(under))
                under->handlePointer({.kind = K::rightDown, .location = local(under), .modifiers = e.modifierFlags});
            break;
        case EventType::scrollWheel:
            // To the window under the pointer, whose host finds the scroll view under it.
            if (under && !statusItemOf(under))
                under->handlePointer({.kind = K::scroll,
                                      .location = local(under),
                                      .modifiers = e.modifierFlags,
                                      .scroll = {.x = e.scrollingDeltaX,
                                                 .y = e.scrollingDeltaY,
                                                 .precise = e.hasPreciseScrollingDeltas,
                                                 .phase = e.phase,
                                                 .momentumPhase = e.momentumPhase}});
            break;
        case EventType::rightMouseUp:
            if (!under) break;
            if (StatusItem* s = statusItemOf(under)) {
                if (s->onRightMouseUp) s->onRightMouseUp();
            } else {
                under->handlePointer({.kind = K::rightUp, .location = local(under), .modifiers = e.modifierFlags});
            }
            break;
        default:
            break;
    }
}

View menuView(const Menu& menu, std::function<void(const MenuItem&)> choose) {
    std::vector<View> rows;
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        switch (item.kind) {
            case MenuItem::Kind::divider:
                rows.push_back(Rectangle()
                                   .fill(ColorValue::dynamic(Color::black(0.1), Color::white(0.15)))
                                   .frame({.height = 1, .maxWidth = infinity})
                                   .padding(EdgeInsets{5, 10, 5, 10}));
                break;
            case MenuItem::Kind::header:
                rows.push_back(Text(item.title)
                                   .font(Font::system(11, FontWeight::semibold))
                                   .foregroundStyle(ColorValue::dynamic(Color::black(0.45), Color::white(0.45)))
                                   .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                                   .padding(EdgeInsets{4, 22, 2, 12}));
                break;
            case MenuItem::Kind::action: {
                MenuItem copy = item;
                rows.push_back(StatefulView<bool>("MenuRow", false, [copy, choose](State<bool> hot, const Environment&) {
                    bool lit = hot() && copy.enabled;
                    ColorValue ink = !copy.enabled ? ColorValue::dynamic(Color::black(0.3), Color::white(0.3))
                                     : lit         ? ColorValue(Color::white())
                                                   : ColorValue::dynamic(Color::black(0.85), Color::white(0.9));
                    std::vector<View> parts;
                    parts.push_back(copy.checked ? View(Symbol("checkmark", {.pointSize = 11, .weight = FontWeight::semibold})
                                                            .frame(12, 12))
                                                 : View(Spacer().frame(12, 12)));
                    parts.push_back(Text(copy.title));
                    parts.push_back(Spacer(16));
                    if (!copy.keyEquivalent.empty()) {
                        std::string key;
                        using namespace platform::EventModifierFlags;
                        if (copy.keyModifiers & control) key += "⌃";
                        if (copy.keyModifiers & option) key += "⌥";
                        if (copy.keyModifiers & shift) key += "⇧";
                        if (copy.keyModifiers & command) key += "⌘";
                        for (char c : copy.keyEquivalent) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                        parts.push_back(Text(key));
                    }
                    if (!copy.submenu.empty()) parts.push_back(Symbol("chevron.right", {.pointSize = 10}));
                    View row = HStack({.spacing = 6}, parts)
                                   .foregroundStyle(ink)
                                   .padding(EdgeInsets{3, 8, 3, 12})
                                   .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                                   .background(lit ? View(RoundedRectangle(4).fill(ColorValue(Color::rgb255(10, 132, 255))))
                                                   : EmptyView())
                                   .padding(Edge::horizontal, 5)
                                   .contentShape(Shape::rectangle());
                    return withInput(row, {.hover = [hot](bool in) { hot.set(in); },
                                           .tap = [copy, choose] {
                                               if (copy.enabled && choose) choose(copy);
                                           }})
                        .accessibilityElement(View::AXChildren::ignore)
                        .accessibilityLabel(copy.title)
                        .accessibilityAddTraits(copy.checked ? "selected" : "menuItem");
                }).id("item:" + std::to_string(i)));
                break;
            }
        }
    }
    return VStack({.spacing = 0, .alignment = HAlign::leading}, rows)
        .padding(EdgeInsets{5, 0, 5, 0})
        .fixedSize()
        .background(RoundedRectangle(7).fill(ColorValue::dynamic(Color::gray(0.97), Color::gray(0.2))))
        .overlay(RoundedRectangle(7).strokeBorder(ColorValue(Color::black(0.15)), 0.5).allowsHitTesting(false));
}

namespace {

// The height of a scroll arrow row, and how far one step of it scrolls (a row).
constexpr double kMenuArrowHeight = 18;
constexpr double kMenuScrollStep = 19;
constexpr double kMenuScrollInterval = 0.05;

// The screen a menu opening at `p` belongs to: the one holding it, else the main one.
std::optional<platform::Screen> screenAt(Point p) {
    for (const auto& s : platform::screens())
        if (p.x >= s.frame.minX() && p.x <= s.frame.maxX() && p.y >= s.frame.minY() && p.y <= s.frame.maxY())
            return s;
    return platform::mainScreen();
}

View menuArrow(bool up, std::function<void(bool)> hover, std::function<void()> tap) {
    View row = Symbol(up ? "chevron.up" : "chevron.down", {.pointSize = 10, .weight = FontWeight::semibold})
                   .foregroundStyle(ColorValue::dynamic(Color::black(0.6), Color::white(0.7)))
                   .frame({.height = kMenuArrowHeight, .maxWidth = infinity})
                   .background(ColorFill(ColorValue::dynamic(Color::gray(0.97), Color::gray(0.2))))
                   .contentShape(Shape::rectangle());
    return withInput(row, {.hover = std::move(hover), .tap = std::move(tap)})
        .accessibilityElement(View::AXChildren::ignore)
        .accessibilityLabel(up ? "scroll up" : "scroll down")
        .id(up ? "menu.scrollUp" : "menu.scrollDown");
}

}  // namespace

void Application::popUpMenu(Menu menu, std::optional<Point> topLeft) {
    closeMenu();
    Point at = topLeft.value_or(platform::mouseLocation());
    auto open = std::make_unique<OpenMenu>();
    open->menu = std::move(menu);
    open->window = std::make_unique<Window>(Window::Options{
        .frame = {at.x, at.y - 10, 10, 10}, .styleMask = StyleMask::borderless | StyleMask::nonactivatingPanel, .isPanel = true});
    open->window->setLevel(platform::windowLevelForKey(platform::WindowLevelKey::popUpMenu));
    open->window->setCanBecomeKey(false);
    menu_ = std::move(open);
    placeMenu(at);
    menu_->window->orderFront();
}

// Sizes the menu to its rows and keeps it inside the visible frame of the screen
// it opens on, as the platform's menus do.
void Application::placeMenu(Point at) {
    OpenMenu& open = *menu_;
    open.viewport = 0;
    open.offset = 0;
    open.window->setSizesToFitContent(true);
    showMenuRows();
    const Size size = open.window->frame().size;
    auto screen = screenAt(at);
    if (!screen || screen->visibleFrame.isEmpty()) return;
    const Rect area = screen->visibleFrame;
    double x = std::min(at.x, area.maxX() - size.width);
    x = std::max(x, area.minX());
    if (size.height > area.height()) {
        // Taller than the screen: it fills the visible frame's height and scrolls.
        open.rowsHeight = size.height;
        open.viewport = area.height();
        open.window->setSizesToFitContent(false);
        open.window->setFrame({x, area.minY(), size.width, area.height()});
        showMenuRows();
        return;
    }
    double top = at.y;
    if (top - size.height < area.minY()) {
        // No room below: it opens upwards from the point, or sits on the bottom edge.
        top = at.y + size.height <= area.maxY() ? at.y + size.height : area.minY() + size.height;
    }
    top = std::min(top, area.maxY());
    open.window->setFrame({x, top - size.height, size.width, size.height});
}

void Application::showMenuRows() {
    OpenMenu& open = *menu_;
    View rows = menuView(open.menu, [this](const MenuItem& item) {
        auto action = item.action;
        // Closing first: the action may open another menu.
        platform::RunLoop::main().perform([this, action] {
            closeMenu();
            if (action) action();
        });
    });
    if (open.viewport <= 0) {
        open.window->setContent(rows);
        return;
    }
    const double most = std::max(0.0, open.rowsHeight - open.viewport);
    open.offset = std::clamp(open.offset, 0.0, most);
    auto scrollWhileHovered = [this](double by) {
        return [this, by](bool in) {
            if (!menu_) return;
            if (menu_->scrollTimer) menu_->scrollTimer->invalidate();
            menu_->scrollTimer.reset();
            if (!in) return;
            menu_->scrollTimer = platform::RunLoop::main().addTimer(
                platform::mediaTime() + kMenuScrollInterval, kMenuScrollInterval, [this, by](platform::Timer&) {
                    if (!menu_) return;
                    // The arrow is rebuilt with every step, so its exit may never
                    // come: each step checks that the pointer still rests on it.
                    const Rect f = menu_->window->frame();
                    const Rect arrow = by < 0 ? Rect{f.minX(), f.maxY() - kMenuArrowHeight, f.width(), kMenuArrowHeight}
                                              : Rect{f.minX(), f.minY(), f.width(), kMenuArrowHeight};
                    if (!arrow.containsIncludingEdges(platform::mouseLocation())) {
                        if (menu_->scrollTimer) menu_->scrollTimer->invalidate();
                        menu_->scrollTimer.reset();
                        return;
                    }
                    scrollMenu(by);
                });
        };
    };
    std::vector<View> layers;
    layers.push_back(rows.offset(0, -open.offset)
                         .frame({.height = open.rowsHeight, .alignment = Alignment::top()})
                         .frame({.height = open.viewport, .alignment = Alignment::top()})
                         .clipped());
    View arrows = VStack({.spacing = 0},
                         open.offset > 0 ? menuArrow(true, scrollWhileHovered(-kMenuScrollStep),
                                                     [this] { scrollMenuLater(-kMenuScrollStep); })
                                         : View(EmptyView()),
                         Spacer(),
                         open.offset < most ? menuArrow(false, scrollWhileHovered(kMenuScrollStep),
                                                        [this] { scrollMenuLater(kMenuScrollStep); })
                                            : View(EmptyView()))
                      .frame({.height = open.viewport});
    layers.push_back(arrows);
    open.window->setContent(ZStack(Alignment::top(), layers));
}

void Application::scrollMenuLater(double by) {
    // Not from inside the click: the rows are rebuilt under the pointer.
    platform::RunLoop::main().perform([this, by] { scrollMenu(by); });
}

void Application::scrollMenu(double by) {
    if (!menu_ || menu_->viewport <= 0) return;
    const double most = std::max(0.0, menu_->rowsHeight - menu_->viewport);
    const double next = std::clamp(menu_->offset + by, 0.0, most);
    if (next == menu_->offset) {
        // At the end: the arrow goes, and so does its timer.
        if (menu_->scrollTimer) menu_->scrollTimer->invalidate();
        menu_->scrollTimer.reset();
        return;
    }
    menu_->offset = next;
    showMenuRows();
}

void Application::closeMenu() {
    if (!menu_) return;
    auto gone = std::move(menu_);
    if (gone->scrollTimer) gone->scrollTimer->invalidate();
    if (pressed_ == gone->window.get()) pressed_ = nullptr;
}

void Application::hoverTooltip(std::string text, bool entered) {
    if (!entered) {
        if (text != tooltipText_) return;
        tooltipText_.clear();
        if (tooltipTimer_) tooltipTimer_->invalidate();
        tooltipTimer_.reset();
        tooltip_.reset();
        return;
    }
    tooltipText_ = text;
    tooltip_.reset();
    if (tooltipTimer_) tooltipTimer_->invalidate();
    tooltipTimer_ = platform::RunLoop::main().addTimer(platform::mediaTime() + 0.5, 0, [this, text](platform::Timer&) {
        if (tooltipText_ != text) return;
        Point at = platform::mouseLocation();
        tooltip_ = std::make_unique<Window>(Window::Options{
            .frame = {at.x, at.y - 22 - 30, 10, 10}, .styleMask = StyleMask::borderless, .isPanel = true});
        tooltip_->setLevel(platform::windowLevelForKey(platform::WindowLevelKey::popUpMenu));
        tooltip_->setCanBecomeKey(false);
        tooltip_->setIgnoresMouseEvents(true);
        tooltip_->setSizesToFitContent(true);
        tooltip_->setContent(Text(text)
                                 .font(Font::system(11))
                                 .padding(EdgeInsets{3, 6, 3, 6})
                                 .background(Rectangle().fill(ColorValue::dynamic(Color::gray(0.98), Color::gray(0.25))))
                                 .overlay(Rectangle().strokeBorder(ColorValue(Color::black(0.2)), 0.5)));
        tooltip_->orderFront();
    });
}

std::optional<std::string> Application::tooltip() const {
    if (!tooltip_) return std::nullopt;
    return tooltipText_;
}

View contextMenu(View content, Menu menu) {
    return withInput(std::move(content), {.secondaryClick = [menu](Point) { Application::shared().popUpMenu(menu); }});
}

View help(View content, std::string text) {
    return withInput(std::move(content).accessibilityHint(text),
                     {.hover = [text](bool in) { Application::shared().hoverTooltip(text, in); }});
}

View MenuButton(View label, Menu menu) {
    return Button(std::move(label), [menu] { Application::shared().popUpMenu(menu); }, {.style = plainButtonStyle()});
}

bool Application::paintWindow(cairo_t* cr, platform::WindowID n, double scale) {
    for (Window* w : windows_) {
        if (w->number_ != n || n == 0) continue;
        auto sw = currentDesktop()->ownWindowPlace(n);
        if (!sw || !sw->shown || w->alpha_ <= 0) return false;
        Rect b = toTopLeft(w->frame_);
        // Within a present, the frame it drew; else one drawn now.
        CairoSurface s = w->presenting_ && w->presenting_->scale == scale
                             ? retainSurface(w->presenting_->surface.get())
                             : w->render(scale);
        cairo_save(cr);
        if (auto radius = w->cornerRadiusOverride()) {
            roundedRectPath(b, *radius, CornerStyle::continuous).addTo(cr);
            cairo_clip(cr);
        }
        // Its materials (the frame's just drawn) show what lies under the window,
        // blurred, as the platform's do.
        blurBehindMaterials(cr, w->host().lastDisplayList(), b.origin, w->alpha_);
        cairo_set_source_surface(cr, s.get(), b.minX(), b.minY());
        cairo_paint_with_alpha(cr, w->alpha_);
        cairo_restore(cr);
        return true;
    }
    return false;
}

void Application::compositeWindows(cairo_t* cr, Rect screenFrame, double scale, std::int32_t minLevel,
                                   std::int32_t maxLevel) {
    auto order = currentDesktop()->windowOrder();
    Rect screenTL = toTopLeft(screenFrame);
    cairo_save(cr);
    cairo_translate(cr, -screenTL.minX(), -screenTL.minY());
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        for (Window* w : windows_)
            if (w->number_ == *it && w->level_ >= minLevel && w->level_ <= maxLevel &&
                toTopLeft(w->frame_).intersects(screenTL))
                paintWindow(cr, *it, scale);
    cairo_restore(cr);
}

}  // namespace view
