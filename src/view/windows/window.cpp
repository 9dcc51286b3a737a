#include "view/windows/window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dispatch.h"
#include "platform/run_loop.h"
#include "platform/screens.h"
#include "view/controls.h"
#include "view/windows/application.h"
#include "view/windows/window_internal.h"

namespace view {

namespace {

using platform::currentDesktop;
using windows_detail::hasStyle;
using windows_detail::saveAutosave;
using windows_detail::toTopLeft;

const ColorValue& windowBackground() {
    static const ColorValue c = ColorValue::dynamic(Color::gray(0.93), Color::gray(0.17));
    return c;
}

View titleBar(const std::string& title) {
    return ZStack(Alignment::center(),
                  ColorFill(ColorValue::dynamic(Color::gray(0.88), Color::gray(0.22))),
                  Text(title).font(Font::system(13, FontWeight::semibold)))
        .frame({.height = kTitleBarHeight, .maxWidth = infinity})
        .accessibilityHidden();
}

// The close, minimise and zoom buttons, centred in a band `height` tall: lit and
// acting where the window allows them, dimmed and inert where it does not.
View standardButtons(Window& window, double height) {
    const Window::TitlebarButtons allowed = window.titlebarButtons();
    auto button = [](bool enabled, Color fill, std::string label, std::function<void()> action) {
        const ColorValue ink = enabled ? ColorValue(fill) : ColorValue::dynamic(Color::gray(0.82), Color::gray(0.36));
        View dot = Circle()
                       .fill(ink)
                       .overlay(Circle().strokeBorder(ColorValue(Color::black(0.12)), 0.5))
                       .frame(12, 12);
        return Button(dot, enabled ? std::move(action) : std::function<void()>{},
                      {.style = plainButtonStyle(), .accessibilityLabel = std::move(label)})
            .disabled(!enabled);
    };
    return HStack({.spacing = 8},
                  button(allowed.close, Color::rgb255(255, 95, 87), "close button", [&window] { window.performClose(); }),
                  button(allowed.minimise, Color::rgb255(254, 188, 46), "minimize button",
                         [&window] { window.performMiniaturize(); }),
                  button(allowed.zoom, Color::rgb255(40, 200, 64), "zoom button", [&window] { window.performZoom(); }))
        .padding(Edge::leading, 14)
        .frame({.height = height, .maxWidth = infinity, .alignment = Alignment::leading()});
}

// Starts a display link on the main screen that calls `tick` with each frame's time.
std::shared_ptr<platform::DisplayLink> frameLink(std::function<void(double)> tick) {
    auto screen = platform::mainScreen();
    if (!screen) return nullptr;
    auto link = platform::displayLink(*screen, [tick](platform::DisplayLink& l) { tick(l.timestamp()); });
    link->add(platform::RunLoop::main());
    return link;
}

}  // namespace

View windowButtons(Window& window, double height) {
    return standardButtons(window, height);
}

// ---- Window ----

Window::Window(Options o)
    : frame_(o.frame), style_(o.styleMask), panel_(o.isPanel), title_(std::move(o.title)) {
    host_.setOnChange([this] {
        relayout();
        if (number_) presentFrame();
    });
    Application::shared().add(this);
    setContent(EmptyView());
}

Window::~Window() {
    if (link_) link_->invalidate();
    if (sheetParent_) sheetParent_->sheet_ = nullptr;
    if (sheet_) sheet_->sheetParent_ = nullptr;
    if (number_) currentDesktop()->closeOwnWindow(number_);
    Application::shared().remove(this);
}

void Window::setContent(View content) {
    content_ = content;
    bool titled = hasStyle(style_, StyleMask::titled);
    bool full = hasStyle(style_, StyleMask::fullSizeContentView);
    if (titled && full && (toolbar_ || titlebarTransparent_)) {
        // The content runs under the band at the top; its safe area keeps clear of it.
        Environment env = host_.environment();
        if (env.safeArea.top != titlebarHeight()) {
            Appearance a = host_.appearance();
            env.safeArea.top = titlebarHeight();
            host_.setEnvironment(env);
            host_.setAppearance(a);
        }
    }
    View body = content.frame({.maxWidth = fit_ ? std::optional<double>() : infinity,
                               .maxHeight = fit_ ? std::optional<double>() : infinity});
    View root;
    const bool buttons = titlebarButtons().shown;
    auto withButtons = [&](View band, double height) {
        if (!buttons) return band;
        return ZStack(Alignment::topLeading(), std::move(band), standardButtons(*this, height));
    };
    if (titled && !full) {
        root = VStack({.spacing = 0},
                      withButtons(titleBar(titleVisibility_ == TitleVisibility::visible ? title_ : ""), kTitleBarHeight),
                      body);
    } else if (titled && titlebarTransparent_) {
        root = body;
        if (buttons)
            root = ZStack(Alignment::top(), body,
                          standardButtons(*this, titlebarHeight())
                              .frame({.maxHeight = infinity, .alignment = Alignment::top()})
                              .ignoresSafeArea(Edge::top));
    } else if (titled) {
        // Content under a transparent title bar takes its own clicks there, but
        // for the standard buttons.
        root = ZStack(Alignment::top(), body, titleBar(title_).opacity(0.0001).allowsHitTesting(false));
        if (buttons)
            root = ZStack(Alignment::top(), root,
                          standardButtons(*this, kTitleBarHeight)
                              .frame({.maxHeight = infinity, .alignment = Alignment::top()})
                              .ignoresSafeArea(Edge::top));
    } else {
        root = body;
    }
    if (titled) root = root.background(ColorFill(background_.value_or(windowBackground())).ignoresSafeArea());
    host_.setRoot(root);
    relayout();
}

void Window::setSizesToFitContent(bool fit) {
    fit_ = fit;
    relayout();
}

Rect Window::contentRect() const {
    if (!hasStyle(style_, StyleMask::titled) || hasStyle(style_, StyleMask::fullSizeContentView)) return frame_;
    return {frame_.minX(), frame_.minY(), frame_.width(), std::max(0.0, frame_.height() - kTitleBarHeight)};
}

void Window::relayout() {
    if (fit_ && !frameTrack_) {
        Size s = host_.fittingSize();
        if (minSize_) s = {std::max(s.width, minSize_->width), std::max(s.height, minSize_->height)};
        if (s != frame_.size) {
            // The top edge stays where it is.
            frame_ = {frame_.minX(), frame_.maxY() - s.height, s.width, s.height};
            sync();
        }
    }
    host_.layout(frame_.size);
}

Rect Window::topLeftBounds() const {
    return toTopLeft(frame_);
}

void Window::sync() {
    if (!number_) return;
    Rect b = topLeftBounds();
    currentDesktop()->updateOwnWindow(number_, {.bounds = b,
                                                .level = level_,
                                                .alpha = alpha_,
                                                .title = title_,
                                                .cornerRadius = cornerRadiusOverride(),
                                                .ignoresMouseEvents = ignoresMouse_});
}

void Window::advance(double now) {
    bool running = false;
    if (frameTrack_) {
        frame_ = frameTrack_->at(now);
        if (frameTrack_->curve.isFinished(now - frameTrack_->start)) {
            frame_ = frameTrack_->to;
            frameTrack_.reset();
            if (!autosave_.empty()) saveAutosave(autosave_, frame_);
            if (auto done = std::move(frameDone_)) done();
        } else {
            running = true;
        }
        host_.layout(frame_.size);
    }
    if (alphaTrack_) {
        alpha_ = alphaTrack_->at(now);
        if (alphaTrack_->curve.isFinished(now - alphaTrack_->start)) {
            alpha_ = alphaTrack_->to;
            alphaTrack_.reset();
            if (auto done = std::move(alphaDone_)) done();
        } else {
            running = true;
        }
    }
    sync();
    if (!running && link_) {
        link_->invalidate();
        link_.reset();
    }
}

void Window::setFrame(Rect r, std::optional<Animation> animation, std::function<void()> completion) {
    if (minSize_) r = {r.minX(), r.minY(), std::max(r.width(), minSize_->width), std::max(r.height(), minSize_->height)};
    if (animation && animationsEnabled() && r != frame_) {
        frameTrack_ = Track<Rect>{frame_, r, platform::mediaTime(), *animation};
        frameDone_ = std::move(completion);
        if (!link_) link_ = frameLink([this](double t) { advance(t); });
        if (!link_) advance(infinity);
        return;
    }
    frameTrack_.reset();
    frameDone_ = {};  // an interrupted move never arrives: its completion is dropped
    frame_ = r;
    if (!autosave_.empty()) saveAutosave(autosave_, frame_);
    sync();
    relayout();
    if (completion) completion();
}

void Window::setFrameTopLeft(Point p) {
    Rect r = frame_;
    setFrame({p.x, p.y - r.height(), r.width(), r.height()});
}

void Window::setMinSize(Size s) {
    minSize_ = s;
    if (frame_.width() < s.width || frame_.height() < s.height) setFrame(frame_);
}

void Window::setFrameAutosaveName(std::string name) {
    autosave_ = std::move(name);
    auto& saves = windowFrameAutosaves();
    if (auto it = saves.find(autosave_); it != saves.end()) setFrame(it->second);
    else saveAutosave(autosave_, frame_);
}

void Window::setAlpha(double a, std::optional<Animation> animation, std::function<void()> completion) {
    a = std::clamp(a, 0.0, 1.0);
    if (animation && animationsEnabled() && a != alpha_) {
        alphaTrack_ = Track<double>{alpha_, a, platform::mediaTime(), *animation};
        alphaDone_ = std::move(completion);
        if (!link_) link_ = frameLink([this](double t) { advance(t); });
        if (!link_) advance(infinity);
        return;
    }
    alphaTrack_.reset();
    alpha_ = a;
    sync();
    if (completion) completion();
}

void Window::setLevel(std::int32_t level) {
    level_ = level;
    sync();
}

void Window::setAppearance(std::optional<Appearance> a) {
    appearance_ = a;
    host_.setAppearance(a.value_or(Appearance::light));
}

void Window::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    if (number_)
        currentDesktop()->setOwnWindowIgnoresMouseEvents(number_, ignores);
}

void Window::orderFront() {
    auto desktop = currentDesktop();
    if (hasStyle(style_, StyleMask::titled))
        if (Rect c = constrainFrameRect(frame_, screen()); c != frame_) {
            frame_ = c;
            relayout();
        }
    if (!number_) {
        number_ = desktop->openOwnWindow({.bounds = topLeftBounds(),
                                          .level = level_,
                                          .alpha = alpha_,
                                          .title = title_,
                                          .cornerRadius = cornerRadiusOverride(),
                                          .ignoresMouseEvents = ignoresMouse_,
                                          .systemDialog = panel_});
    } else {
        desktop->raiseOwnWindow(number_);
    }
    Application::shared().ensureMonitor();
}

void Window::makeKey() {
    if (!canBecomeKey_) return;
    if (!number_) orderFront();
    Application::shared().setKey(this);
}

void Window::makeKeyAndOrderFront() {
    orderFront();
    makeKey();
}

void Window::orderOut() {
    if (!number_) return;
    currentDesktop()->closeOwnWindow(number_);
    number_ = 0;
    auto& app = Application::shared();
    if (app.key_ == this) app.setKey(nullptr);
    if (app.main_ == this) app.main_ = nullptr;
    if (app.hovered_ == this) {
        app.hovered_ = nullptr;
        // The pointer leaves whatever it was over here (a tooltip waiting on it goes).
        host_.handlePointer({.kind = PointerEvent::Kind::exit});
    }
    if (app.pressed_ == this) app.pressed_ = nullptr;
}

void Window::close() {
    orderOut();
    if (onClose) onClose();
}

bool Window::isKey() const {
    return Application::shared().key_ == this;
}

void Window::performClose() {
    if (shouldClose && !shouldClose()) return;
    close();
}

void Window::miniaturize() {
    if (miniaturized_ || !number_) return;
    miniaturized_ = true;
    currentDesktop()->setOwnWindowMinimized(number_, true);
}

void Window::deminiaturize() {
    if (!miniaturized_) return;
    miniaturized_ = false;
    if (!number_) return;
    currentDesktop()->setOwnWindowMinimized(number_, false);
}

void Window::performMiniaturize() {
    if (!titlebarButtons().minimise) return;
    miniaturize();
    // A minimised window gives up the keys.
    auto& app = Application::shared();
    if (miniaturized_ && app.key_ == this) app.setKey(nullptr);
}

void Window::performZoom() {
    if (!titlebarButtons().zoom) return;
    auto s = screen();
    if (!s || s->visibleFrame.isEmpty()) return;
    // Zoomed and not moved since: back to the frame it had.
    if (unzoomedFrame_ && frame_ == s->visibleFrame) {
        Rect back = *unzoomedFrame_;
        unzoomedFrame_.reset();
        setFrame(back);
        return;
    }
    unzoomedFrame_.reset();
    if (s->visibleFrame == frame_) return;
    const Rect before = frame_;
    setFrame(s->visibleFrame);
    unzoomedFrame_ = before;
}

Window::TitlebarButtons Window::titlebarButtons() const {
    TitlebarButtons b;
    if (!hasStyle(style_, StyleMask::titled)) return b;
    b.close = hasStyle(style_, StyleMask::closable);
    b.minimise = hasStyle(style_, StyleMask::miniaturizable);
    b.zoom = hasStyle(style_, StyleMask::resizable) && attributes.zoomButtonEnabled;
    // A window that can neither close nor minimise (a sheet) shows none.
    b.shown = b.close || b.minimise;
    return b;
}

bool Window::isMain() const {
    return Application::shared().main_ == this;
}

void Window::beginSheet(Window& sheet) {
    sheet_ = &sheet;
    sheet.sheetParent_ = this;
    Rect f = sheet.frame();
    // Hangs from the top of the content area, centred.
    double top = contentRect().maxY();
    sheet.setFrame({frame_.midX() - f.width() / 2, top - f.height(), f.width(), f.height()});
    sheet.setLevel(level_);
    sheet.makeKeyAndOrderFront();
}

void Window::endSheet() {
    if (!sheet_) return;
    Window* s = sheet_;
    sheet_ = nullptr;
    s->sheetParent_ = nullptr;
    s->orderOut();
    makeKey();
    if (heldSheet_) platform::mainQueue().async([held = std::move(heldSheet_)] {});
}

void Window::beginSheet(std::shared_ptr<Window> sheet) {
    if (!sheet) return;
    beginSheet(*sheet);
    heldSheet_ = std::move(sheet);
}

bool Window::wantsKeys() const {
    return host_.focusedElement() != nullptr;
}

CairoSurface Window::render(double scale) {
    return host_.render(frame_.size, scale);
}

void Window::presentFrame() {
    auto desktop = currentDesktop();
    const Rect whole({0, 0}, frame_.size);
    // A clear window is drawn by nobody: the desktop clears all of it.
    const std::optional<double> scale = alpha_ > 0 ? desktop->ownWindowPixelScale(number_) : std::nullopt;
    if (!scale) {
        // A desktop without kept pixels asks for all of the window when it shows it.
        desktop->presentOwnWindowFrame(number_, {&whole, 1});
        return;
    }
    // One that keeps them paints and puts again only what the renderer drew anew,
    // so the frame is drawn now, at the desktop's scale, to learn where. Each frame
    // a desktop shows is presented, so the host's last frame is the one it has.
    presenting_ = Presenting{host_.render(frame_.size, *scale), *scale};
    const auto& drawn = host_.lastRepaint();
    desktop->presentOwnWindowFrame(number_, drawn ? std::span<const Rect>(*drawn) : std::span<const Rect>(&whole, 1));
    presenting_.reset();
}

bool Window::handlePointer(const PointerEvent& e) {
    if (sheet_) return false;  // a window with a sheet takes no input but the sheet's
    bool taken = host_.handlePointer(e);
    // Dragged by its background: a press that no view took, below the title bar
    // (the system drags the title bar itself).
    Point global{topLeftBounds().minX() + e.location.x, topLeftBounds().minY() + e.location.y};
    using K = PointerEvent::Kind;
    if (e.kind == K::down) {
        backgroundDrag_.reset();
        if (!taken && movableByBackground_ && e.location.y >= kTitleBarHeight) backgroundDrag_ = global;
    } else if (e.kind == K::drag && backgroundDrag_) {
        double dx = global.x - backgroundDrag_->x, dy = global.y - backgroundDrag_->y;
        backgroundDrag_ = Point{global.x, global.y};
        if (dx != 0 || dy != 0) setFrame(frame_.offsetBy(dx, -dy));
        return true;
    } else if (e.kind == K::up || e.kind == K::exit) {
        if (e.kind == K::up) backgroundDrag_.reset();
    }
    return taken;
}

void Window::setTitlebarAppearsTransparent(bool transparent) {
    titlebarTransparent_ = transparent;
    setContent(content_);
}

void Window::setTitleVisibility(TitleVisibility visibility) {
    titleVisibility_ = visibility;
    setContent(content_);
}

void Window::setToolbar(std::optional<Toolbar> toolbar) {
    toolbar_ = std::move(toolbar);
    setContent(content_);
}

void Window::setToolbarStyle(ToolbarStyle style) {
    toolbarStyle_ = style;
    setContent(content_);
}

double Window::titlebarHeight() const {
    return toolbar_ ? toolbarBandHeight(toolbarStyle_) : kTitleBarHeight;
}

void Window::setBackgroundColor(std::optional<ColorValue> color) {
    background_ = color;
    setContent(content_);
}


bool Window::handleKey(const KeyPress& k) {
    return host_.handleKey(k);
}

void Window::sendEvent(const platform::Event& e) {
    auto& app = Application::shared();
    const bool was = std::exchange(app.inSendEvent_, true);
    app.route(e);
    app.inSendEvent_ = was;
}

// ---- frames ----

Rect Window::constrainFrameRect(Rect f, const std::optional<platform::Screen>& screen) const {
    if (!hasStyle(style_, StyleMask::titled) || !screen) return f;
    double top = screen->visibleFrame.maxY();
    if (f.maxY() > top) f = f.offsetBy(0, top - f.maxY());
    return f;
}

std::optional<platform::Screen> Window::screen() const {
    std::optional<platform::Screen> best;
    double bestArea = 0;
    for (const auto& s : platform::screens()) {
        if (!s.frame.intersects(frame_)) continue;
        Rect i = s.frame.intersection(frame_);
        double area = i.width() * i.height();
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best ? best : platform::mainScreen();
}

Rect Window::backingAlignedRect(Rect r) const {
    auto s = screen();
    double scale = s && s->backingScaleFactor > 0 ? s->backingScaleFactor : 1;
    auto edge = [scale](double v) { return platform::roundHalfAwayFromZero(v * scale) / scale; };
    double x0 = edge(r.minX()), y0 = edge(r.minY()), x1 = edge(r.maxX()), y1 = edge(r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Window::contentRectForFrameRect(Rect f) const {
    if (!hasStyle(style_, StyleMask::titled) || hasStyle(style_, StyleMask::fullSizeContentView)) return f;
    return {f.minX(), f.minY(), f.width(), std::max(0.0, f.height() - kTitleBarHeight)};
}

}  // namespace view
