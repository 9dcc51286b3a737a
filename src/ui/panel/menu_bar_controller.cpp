#include "ui/panel/menu_bar_controller.h"

#include <algorithm>
#include <cmath>

#include "app/mac_tiling.h"
#include "app/shell_services.h"
#include "kit/services/accessibility_access.h"
#include "kit/services/brand_images.h"
#include "platform/screens.h"
#include "ui/panel/marks.h"
#include "ui/panel/panel_content.h"
#include "view/windows/application.h"
#include "view/windows/status_item.h"

namespace kesta {

using platform::Event;
using platform::EventType;
using platform::Rect;

namespace {

std::shared_ptr<MenuBarController>& sharedSlot() {
    static auto* slot = new std::shared_ptr<MenuBarController>();
    return *slot;
}

bool running(const KestaState& s) { return s.isEnabled && s.hasAccessibility && !s.isLocked; }

// The visible frame of the screen that holds `r`, else the main screen's, else empty.
Rect areaFor(Rect r) {
    const platform::Point mid{r.midX(), r.midY()};
    for (const auto& s : platform::screens())
        if (s.frame.contains(mid)) return s.visibleFrame;
    if (auto main = platform::mainScreen()) return main->visibleFrame;
    return {};
}

}  // namespace

MenuBarController& MenuBarController::shared() {
    auto& slot = sharedSlot();
    if (!slot) slot = std::shared_ptr<MenuBarController>(new MenuBarController());
    return *slot;
}

void MenuBarController::resetShared() {
    auto& slot = sharedSlot();
    if (slot) slot->closePanel();
    slot.reset();
}

MenuBarController::~MenuBarController() {
    if (controller_ && stateWatch_) controller_->state.willSet().unsubscribe(*stateWatch_);
}

void MenuBarController::install() { install(KestaController::shared()); }

void MenuBarController::install(KestaController& controller, Services services) {
    if (icon_) return;
    controller_ = &controller;
    services_ = std::move(services);
    const auto mark = orrinvel::OrrinvelMark::image(imageHeight, ui::kestaGlyph());
    item_ = orrinvel::ViewStatusItem::make();
    std::weak_ptr<MenuBarController> weak = weak_from_this();
    icon_ = orrinvel::MenuBarIcon::make(item_, mark, "Orrinvel Kesta",
                                        {.open =
                                             [weak](orrinvel::StatusItem&) {
                                                 if (auto self = weak.lock()) self->showPanel();
                                             },
                                         .close =
                                             [weak] {
                                                 if (auto self = weak.lock()) self->closePanel();
                                             },
                                         .pointer = orrinvel::MenuBarPointer::system()});
    stateWatch_ = controller.state.willSet().subscribe([weak](const KestaState& s) {
        if (auto self = weak.lock()) self->updateIcon(s);
    });
    updateIcon(*controller.state);
}

view::StatusItem* MenuBarController::statusButton() const { return item_ ? &item_->button() : nullptr; }

view::Window* MenuBarController::panelWindow() const { return panel_.get(); }

void MenuBarController::updateIcon(const KestaState& state) {
    if (!item_) return;
    view::StatusItem& button = item_->button();
    const bool disabled = !running(state);
    if (button.appearsDisabled() != disabled || button.appearsDisabledWrites() == 0) button.setAppearsDisabled(disabled);
    const std::string line = state.statusLine();
    if (button.toolTip() != "Orrinvel Kesta: " + line) button.setToolTip("Orrinvel Kesta: " + line);
    if (button.accessibilityValue() != line) button.setAccessibilityValue(line);
}

void MenuBarController::showPanel() {
    if (!item_ || !controller_ || panel_) return;
    view::StatusItem& button = item_->button();
    if (!button.buttonWindow()) return;
    const auto iconFrame = button.buttonWindowFrame();
    if (!iconFrame) return;
    // The panel opens on current state.
    controller_->recheck();
    controller_->refreshState();
    auto panel = makePanel(maxCardHeight(*iconFrame, areaFor(*iconFrame)));
    placePanel(*panel, *iconFrame);
    view::Window& w = *panel;
    w.setAlpha(0);
    w.makeKeyAndOrderFront();
    w.setAlpha(1, view::Animation::easeInOut(fadeInDuration));
    panel_ = panel;
    icon_->setPanel(panel_);
    icon_->setPanelRoom(panelRoom);
    installPanelMonitors();
}

std::optional<double> MenuBarController::maxCardHeight(Rect iconFrame, Rect area) {
    if (area.isEmpty()) return std::nullopt;
    // From the card's top, under the status item, down to the inset above the
    // visible frame's bottom edge.
    return std::max(0.0, iconFrame.minY() - iconGap - (area.minY() + screenInset));
}

std::shared_ptr<orrinvel::MenuBarPanelWindow> MenuBarController::makePanel(std::optional<double> maxCardHeight) {
    std::weak_ptr<MenuBarController> weak = weak_from_this();
    ui::PanelActions actions{
        .openSettings =
            [weak] {
                if (auto self = weak.lock()) self->openSettings();
                else SettingsWindowController::shared().showSettings(std::nullopt);
            },
        .hideIcon =
            [weak] {
                if (auto self = weak.lock()) self->hideIcon();
            },
        .quit =
            [weak] {
                if (auto self = weak.lock()) self->terminate();
                else view::Application::shared().terminate();
            },
        .done =
            [weak] {
                if (auto self = weak.lock()) self->closePanel();
            },
        .openAccessibility =
            [weak] {
                auto self = weak.lock();
                if (!self) return;
                self->closePanel();
                if (self->services_.openAccessibility) self->services_.openAccessibility();
                else orrinvel::AccessibilityAccess::openSettings();
            },
    };
    view::View root = ui::MenuBarPanelView(
        actions,
        [weak] {
            if (auto self = weak.lock()) self->resizePanel();
        },
        *controller_, controller_->preferences(), maxCardHeight);
    view::ViewHost measure;
    measure.setRoot(root);
    const view::Size size = measure.fittingSize();
    auto panel = std::make_shared<orrinvel::MenuBarPanelWindow>(size);
    // The clear margins around the card let clicks through.
    panel->setPassesClicksWhereEmpty(true);
    panel->setContent(root);
    return panel;
}

Rect MenuBarController::placement(platform::Size window, Rect iconFrame, Rect area) {
    const double w = window.width - panelRoom.left - panelRoom.right;
    double x = iconFrame.midX() - w / 2;
    x = std::max(x, area.minX() + screenInset);
    x = std::min(area.maxX() - w - screenInset, x);
    const double top = iconFrame.minY() - iconGap + panelRoom.top;
    return {x - panelRoom.left, top - window.height, window.width, window.height};
}

void MenuBarController::placePanel(orrinvel::MenuBarPanelWindow& panel, Rect iconFrame) {
    const Rect frame = placement(panel.frame().size, iconFrame, areaFor(iconFrame));
    panelTop_ = frame.maxY();
    panel.setFrame(frame);
    ++frameWrites_;
}

void MenuBarController::resizePanel() {
    if (!panel_ || !panelTop_) return;
    view::Window& w = *panel_;
    const view::Size s = w.host().fittingSize();
    const Rect now = w.frame();
    const Rect next{now.minX(), *panelTop_ - s.height, s.width, s.height};
    if (std::fabs(next.minY() - now.minY()) <= resizeTolerance && std::fabs(next.height() - now.height()) <= resizeTolerance)
        return;
    w.setFrame(next);
    ++frameWrites_;
}

void MenuBarController::installPanelMonitors() {
    std::weak_ptr<MenuBarController> weak = weak_from_this();
    const std::uint64_t clicks =
        platform::eventMaskBit(EventType::leftMouseDown) | platform::eventMaskBit(EventType::rightMouseDown);
    monitors_.push_back(platform::addGlobalMonitor(clicks, [weak](const Event& e) {
        if (auto self = weak.lock()) self->panelMouseMonitor(e);
    }));
    monitors_.push_back(platform::addLocalMonitor(
        clicks | platform::eventMaskBit(EventType::keyDown), [weak](const Event& e) -> std::optional<Event> {
            auto self = weak.lock();
            if (!self) return e;
            return self->panelKeyMonitor(e);
        }));
}

bool MenuBarController::pointerOverIcon() const { return icon_ && icon_->pointerOverIcon(); }

void MenuBarController::panelMouseMonitor(const Event&) {
    if (!pointerOverIcon()) closePanel();
}

std::optional<Event> MenuBarController::panelKeyMonitor(const Event& e) {
    if (!panel_) return e;
    if (e.type == EventType::keyDown) {
        if (e.keyCode == escapeKeyCode) {
            closePanel();
            return std::nullopt;
        }
        const std::uint64_t mods = e.modifierFlags & platform::EventModifierFlags::deviceIndependentMask;
        // Caps Lock counts: with it on, Command is not the only modifier.
        const bool commandOnly = mods == platform::EventModifierFlags::command;
        if (commandOnly && e.charactersIgnoringModifiers == ",") {
            openSettings();
            return std::nullopt;
        }
        if (commandOnly && e.charactersIgnoringModifiers == "q") {
            terminate();
            return std::nullopt;
        }
        return e;
    }
    const std::uint32_t panelNumber = panel_->windowNumber();
    const view::Window* itemWindow = item_ ? item_->button().buttonWindow() : nullptr;
    // The desktop reports the panel for a click in its clear margin too, where the
    // click belongs to what lies below: only the visible card counts as the panel.
    const bool inPanel = e.windowNumber != 0 && e.windowNumber == panelNumber && icon_ && icon_->pointerInPanel();
    const bool onItem = e.windowNumber != 0 && itemWindow && e.windowNumber == itemWindow->windowNumber();
    if (!inPanel && !onItem && !pointerOverIcon()) closePanel();
    return e;
}

void MenuBarController::closePanel() {
    for (auto& m : monitors_) m->remove();
    monitors_.clear();
    if (!panel_) return;
    std::shared_ptr<orrinvel::MenuBarPanelWindow> closing = std::move(panel_);
    closing->orderOut();
    if (icon_) icon_->panelDidClose();
    // The window may be closing from inside its own event handling: let it go later.
    platform::mainQueue().async([closing] {});
}

void MenuBarController::openSettings() {
    closePanel();
    if (services_.showSettings) services_.showSettings();
    else SettingsWindowController::shared().showSettings(std::nullopt);
}

void MenuBarController::hideIcon() {
    if (!icon_) return;
    std::shared_ptr<orrinvel::Alerts> alerts = services_.alerts;
    if (!alerts) alerts = std::make_shared<orrinvel::ApplicationAlerts>();
    icon_->confirmHideIcon("Orrinvel Kesta", *alerts);
}

void MenuBarController::terminate() {
    if (services_.terminate) services_.terminate();
    else view::Application::shared().terminate();
}

}  // namespace kesta
