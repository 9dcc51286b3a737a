#include "gestures/controllers/size_picker.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"
#include "gestures/controllers/size_picker_view.h"
#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "platform/thread.h"
#include "view/animation.h"

namespace kesta {

namespace {

constexpr double kAlmostMaximizeShare = 0.9;
constexpr double kSizeStep = 30;

constexpr std::uint16_t kReturn = 36, kEnter = 76, kEscape = 53;
constexpr std::uint16_t kLeft = 123, kRight = 124, kDown = 125, kUp = 126;

// Where the window lies inside the area, as fractions of it with the origin at its top
// left; none when it lies wholly outside.
std::optional<platform::Rect> windowFractions(const platform::Rect& window,
                                              const platform::Rect& area) {
    const platform::Rect inside = window.intersection(area);
    if (inside.isNull() || inside.isEmpty()) return std::nullopt;
    return platform::Rect{(inside.minX() - area.minX()) / area.width(),
                          (area.maxY() - inside.maxY()) / area.height(),
                          inside.width() / area.width(), inside.height() / area.height()};
}

}  // namespace

platform::Size pickerPanelGridSize(const platform::Rect& usable, const platform::Rect& visible) {
    const double aspect = usable.width() / std::max(1.0, usable.height());
    double width = std::clamp(0.3 * visible.width(), 360.0, 520.0);
    double height = width / aspect;
    const double cap = std::max(200.0, 0.5 * visible.height());
    if (height > cap) {
        height = cap;
        width = aspect * cap;
    }
    return {platform::roundHalfAwayFromZero(width), platform::roundHalfAwayFromZero(height)};
}

std::string KestaSizePicker::rectText(const platform::Rect& r) {
    const auto whole = [](double v) { return static_cast<long long>(std::trunc(v)); };
    return fmt::format("{},{} {}\u00d7{}", whole(r.minX()), whole(r.minY()), whole(r.width()),
                       whole(r.height()));
}

KestaSizePicker::KestaSizePicker()
    : preview(KestaSnapPreview::create()), model(std::make_shared<SizePickerModel>()) {}

KestaSizePicker::~KestaSizePicker() {
    removeMonitors();
}

std::shared_ptr<KestaSizePicker> KestaSizePicker::create() {
    return std::shared_ptr<KestaSizePicker>(new KestaSizePicker());
}

void KestaSizePicker::begin(Target target, std::vector<SnapScreen> screens, int screenIndex) {
    platform::assertMainThread();
    if (session) close();
    auto e = engine.lock();
    if (!e || screenIndex < 0 || screenIndex >= static_cast<int>(screens.size())) return;
    const SnapScreen screen = screens[static_cast<std::size_t>(screenIndex)];
    const platform::Rect area = screen.usableArea();
    if (area.width() <= 0 || area.height() <= 0) return;

    const PickerGrid chosen = e->preferences().pickerGrid();
    const PickerGrid grid = chosen.oriented(area);
    const GridSelection selection =
        GridSelection::covering(grid.columns, grid.rows, target.current, area);
    ++generation_;
    ++opens;

    model->grid.set(grid);
    model->gridSize.set(pickerPanelGridSize(area, screen.visibleFrame));
    model->window.set(windowFractions(target.current, area));
    model->appName.set(target.appName);
    model->windowTitle.set(target.title && !target.title->empty() ? target.title : std::nullopt);
    model->bundleID.set(target.bundleID);
    model->hovered.set(std::nullopt);
    session = Session{std::move(target), std::move(screens), screenIndex, chosen, grid,
                      selection,         std::nullopt,       false};

    std::weak_ptr<KestaSizePicker> weak = weak_from_this();
    model->onPress = [weak](GridCell cell) {
        if (auto self = weak.lock()) self->pressCell(cell);
    };
    model->onDrag = [weak](GridCell cell) {
        if (auto self = weak.lock()) self->dragToCell(cell);
    };
    model->onRelease = [weak] {
        if (auto self = weak.lock()) self->releaseCell();
    };

    select(selection.anchor, selection.active, Animate::no);
    showPanel(screen);
}

void KestaSizePicker::select(GridCell anchor, GridCell active, Animate animated) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!session || !e) return;
    const KestaPreferences& prefs = e->preferences();
    const GridSelection selection =
        GridSelection{anchor, active}.clamped(session->grid.columns, session->grid.rows);
    SnapSettings settings;
    settings.gap = prefs.gap();
    settings.repeatMode = prefs.repeatMode();
    settings.almostMaximizeShare = kAlmostMaximizeShare;
    settings.sizeStep = kSizeStep;
    session->selection = selection;
    session->pick = session->chosen.pick(selection, session->target.current, settings,
                                         session->screens, session->screenIndex,
                                         session->target.limits, session->target.resizable);
    if (animated == Animate::yes)
        view::withAnimation(house::animation(house::OrrinvelMotion::quick()),
                            [&] { updateModel(selection, session->pick); });
    else
        updateModel(selection, session->pick);
    if (session->pick)
        preview->showPreview(session->pick->title, prefs.showsLabel(), session->pick->rect);
}

void KestaSizePicker::updateModel(const GridSelection& selection,
                                  const std::optional<GridPick>& pick) {
    model->selection.setIfChanged(selection);
    model->title.setIfChanged(pick ? pick->title : selection.sizeText());
    model->isAction.setIfChanged(pick && pick->action.has_value());
}

void KestaSizePicker::pressCell(GridCell cell) {
    if (!session) return;
    session->dragging = true;
    select(cell, cell, Animate::yes);
}

void KestaSizePicker::dragToCell(GridCell cell) {
    if (!session || !session->dragging) return;
    select(session->selection.anchor, cell, Animate::yes);
}

void KestaSizePicker::releaseCell() {
    if (!session || !session->dragging) return;
    session->dragging = false;
    commit();
}

bool KestaSizePicker::handleKey(std::uint16_t keyCode, bool shift) {
    std::optional<GridKey> arrow;
    switch (keyCode) {
        case kReturn:
        case kEnter:
            commit();
            return true;
        case kEscape:
            cancel();
            return true;
        case kLeft:
            arrow = GridKey::left;
            break;
        case kRight:
            arrow = GridKey::right;
            break;
        case kDown:
            arrow = GridKey::down;
            break;
        case kUp:
            arrow = GridKey::up;
            break;
        default:
            return false;
    }
    if (!session) return true;
    const PickerGrid grid = session->grid;
    const GridSelection next = shift ? session->selection.extended(*arrow, grid.columns, grid.rows)
                                     : session->selection.moved(*arrow, grid.columns, grid.rows);
    select(next.anchor, next.active, Animate::yes);
    return true;
}

SizePickerWindow& KestaSizePicker::makeWindow() {
    if (!window) {
        window = std::make_unique<SizePickerWindow>();
        std::weak_ptr<KestaSizePicker> weak = weak_from_this();
        window->onKey = [weak](std::uint16_t keyCode, bool shift) {
            auto self = weak.lock();
            return self && self->handleKey(keyCode, shift);
        };
        window->setContentView(SizePickerView(*model));
    }
    return *window;
}

void KestaSizePicker::showPanel(const SnapScreen& screen) {
    SizePickerWindow& w = makeWindow();
    w.setAppearance(debugAppearance);
    view::ViewHost& host = w.host();
    host.update();
    const view::Size fitting = host.fittingSize();
    const double width = std::ceil(fitting.width), height = std::ceil(fitting.height);
    if (!(width > 0) || !(height > 0)) return;  // the session stays open without a panel

    const platform::Rect& visible = screen.visibleFrame;
    const platform::Rect frame{platform::roundHalfAwayFromZero(visible.midX() - width / 2),
                               platform::roundHalfAwayFromZero(visible.midY() - height / 2), width,
                               height};
    shownFrame = frame;
    w.setFrame(frame);
    w.setAlpha(0);

    model->appeared.set(false);
    w.setTakesKey(true);
    std::weak_ptr<KestaSizePicker> weak = weak_from_this();
    w.onResign = [weak] {
        if (auto self = weak.lock(); self && self->session) self->cancel();
    };
    w.makeKeyAndOrderFront();

    removeMonitors();
    const std::uint64_t clicks = platform::eventMaskBit(platform::EventType::leftMouseDown) |
                                 platform::eventMaskBit(platform::EventType::rightMouseDown);
    monitors.push_back(platform::addGlobalMonitor(clicks, [weak](const platform::Event&) {
        // A click in another application's window; the desktop delivers it on the main loop.
        if (auto self = weak.lock(); self && self->session) self->cancel();
    }));

    w.setAlpha(1, view::Animation::easeInOut(fadeInDuration));
    view::withAnimation(house::animation(house::OrrinvelMotion::standard()),
                        [&] { model->appeared.set(true); });
}

void KestaSizePicker::removeMonitors() {
    for (auto& monitor : monitors)
        if (monitor) monitor->remove();
    monitors.clear();
}

void KestaSizePicker::close() {
    platform::assertMainThread();
    session.reset();
    shownFrame.reset();
    preview->hidePreview();
    removeMonitors();
    model->onPress = nullptr;
    model->onDrag = nullptr;
    model->onRelease = nullptr;
    if (!window) return;
    window->onResign = nullptr;
    const long closing = generation_;
    std::weak_ptr<KestaSizePicker> weak = weak_from_this();
    window->setAlpha(0, view::Animation::easeInOut(fadeOutDuration), [weak, closing] {
        // A session begun during the fade keeps the panel up.
        if (auto self = weak.lock();
            self && self->window && self->generation_ == closing && !self->session)
            self->window->orderOut();
    });
}

void KestaSizePicker::cancel() {
    platform::assertMainThread();
    if (!session) return;
    close();
    lastOutcome = "cancelled";
    if (auto e = engine.lock()) e->appendLog("size picker: cancelled");
}

void KestaSizePicker::commit() {
    platform::assertMainThread();
    if (!session) return;
    if (!session->pick) {
        cancel();
        return;
    }
    const GridPick pick = *session->pick;
    const Target target = session->target;
    close();
    lastOutcome = "placed " + pick.title + " (" +
                  (pick.action ? std::string(pick.action->rawValue())
                               : "cells " + pick.selection.sizeText()) +
                  ") at " + rectText(pick.rect);
    if (auto e = engine.lock()) e->applyPickerChoice(pick, target);
}

}  // namespace kesta
