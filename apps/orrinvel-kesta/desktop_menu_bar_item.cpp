#include "desktop_menu_bar_item.h"

#include <cairo.h>

#include <cmath>

#include "kit/services/brand_images.h"
#include "platform/log.h"
#include "ui/panel/marks.h"
#include "ui/panel/menu_bar_controller.h"
#include "ui/settings/window/settings_window_controller.h"
#include "view/render/cairo_handles.h"
#include "view/windows/application.h"
#include "view/windows/status_item.h"

namespace kesta {

using platform::x11::PixelRect;
using platform::x11::StatusNotifierRequest;
using platform::x11::TrayPixmap;

TrayPixmap menuBarIconPixmap(view::Appearance appearance, double pixelsPerPoint, double opacity) {
    const auto mark =
        orrinvel::OrrinvelMark::image(MenuBarController::imageHeight, ui::kestaGlyph());
    auto bitmap = mark.render(pixelsPerPoint);
    if (!bitmap) return {};
    cairo_surface_t* shape = (*bitmap)->surface();
    const int w = cairo_image_surface_get_width(shape), h = cairo_image_surface_get_height(shape);
    view::CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return {};
    {
        // A template image: only the mark's opacity counts, in the bar's ink.
        view::CairoContext cr(cairo_create(out.get()));
        const view::Color ink = view::StatusItem::templateInk().resolve(appearance);
        cairo_set_source_rgba(cr.get(), ink.red, ink.green, ink.blue, ink.alpha * opacity);
        cairo_mask_surface(cr.get(), shape, 0, 0);
    }
    cairo_surface_flush(out.get());
    return platform::x11::trayPixmapFromPremultiplied(
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(out.get())), w, h,
        cairo_image_surface_get_stride(out.get()));
}

std::unique_ptr<DesktopMenuBarItem> DesktopMenuBarItem::install(platform::x11::X11Desktop& desktop,
                                                                const std::string& busAddress) {
    std::unique_ptr<DesktopMenuBarItem> item(new DesktopMenuBarItem(desktop));
    DesktopMenuBarItem* self = item.get();
    // The icon sits in the desktop's own panel, so it takes the ink of the desktop's
    // light or dark theme, and is drawn again when that changes.
    platform::x11::DesktopThemeOptions themeOptions;
    themeOptions.busAddress = busAddress;
    themeOptions.onChange = [self](platform::x11::DesktopTheme) { self->updateIcon(); };
    item->theme_ = platform::x11::DesktopThemeReader::start(std::move(themeOptions));
    platform::x11::StatusNotifierOptions o;
    o.busAddress = busAddress;
    o.title = "Orrinvel Kesta";
    const TrayPixmap icon = menuBarIconPixmap(item->appearance(), 2);
    o.icon = icon;
    o.menu = {{settingsEntry, "Settings\u2026"}, {quitEntry, "Quit Orrinvel Kesta"}};
    o.onRequest = [self](const StatusNotifierRequest& r) { self->handle(r); };
    // While the panel is gone (it restarts, or quits for good) the item's own window
    // stands in for it.
    o.onWatcher = [self](bool owned) { self->setHosted(owned); };
    static const platform::Logger logger("app.quennorbask.kesta", "menuBarItem");
    auto notifier = platform::x11::StatusNotifierItem::start(std::move(o));
    if (!notifier) {
        logger.info("no item in the desktop's panel: " + notifier.error());
    } else if ((*notifier)->hasWatcher()) {
        item->notifier_ = std::move(*notifier);
        item->host_ = Host::panel;
    }
    if (item->host_ == Host::none) {
        platform::x11::TrayIconOptions t;
        t.icon = icon;
        t.onClick = [self](const PixelRect& at) { self->activate(at); };
        t.onDocked = [self](bool docked) { self->setHosted(docked); };
        if (auto tray = platform::x11::X11TrayIcon::dock(std::move(t))) {
            item->trayIcon_ = std::move(*tray);
            item->host_ = Host::systemTray;
        } else {
            logger.info("no icon in a system tray: " + tray.error());
        }
    }
    if (item->host_ == Host::none) {
        // The hot key centre passes on keys of other signatures.
        static constexpr std::uint32_t signature = platform::fourCharCode("OKmb");
        item->shortcutHandler_ =
            platform::installHotKeyHandler([self](const platform::HotKeyEvent& e) {
                auto id = e.hotKeyID();
                if (!id || id->signature != signature) return platform::kEventNotHandledErr;
                self->activate(std::nullopt, false);
                return platform::kNoErr;
            });
        auto shortcut = platform::registerEventHotKey(panelKeyCode, panelModifiers, {signature, 1});
        if (shortcut)
            item->shortcut_ = *shortcut;
        else
            logger.info("the panel's shortcut is taken: " + std::to_string(shortcut.error()));
    }
    // Without a panel or tray, nothing shows the icon.
    if (item->host_ == Host::none) item->theme_.reset();
    desktop.setStatusItemHosted(item->host_ != Host::none);
    return item;
}

void DesktopMenuBarItem::followButton() {
    view::StatusItem* button = MenuBarController::shared().statusButton();
    if (!button || host_ == Host::none) return;
    button->onLookChange = [this] { updateIcon(); };
    updateIcon();
}

view::Appearance DesktopMenuBarItem::appearance() const {
    return theme_ && theme_->theme() == platform::x11::DesktopTheme::dark ? view::Appearance::dark
                                                                          : view::Appearance::light;
}

void DesktopMenuBarItem::updateIcon() {
    // The button's own disabled look.
    view::StatusItem* button = MenuBarController::shared().statusButton();
    const bool dimmed = button && button->appearsDisabled();
    TrayPixmap icon =
        menuBarIconPixmap(appearance(), 2, dimmed ? view::StatusItem::disabledOpacity : 1);
    if (notifier_) notifier_->setIcon(icon);
    if (trayIcon_) trayIcon_->setIcon(std::move(icon));
}

DesktopMenuBarItem::~DesktopMenuBarItem() {
    if (view::StatusItem* button = MenuBarController::shared().statusButton())
        button->onLookChange = nullptr;
    if (shortcut_) platform::unregisterEventHotKey(*shortcut_);
    if (shortcutHandler_.value) platform::removeHotKeyHandler(shortcutHandler_);
    theme_.reset();
    notifier_.reset();
    trayIcon_.reset();
    desktop_.setStatusItemHosted(false);
}

void DesktopMenuBarItem::handle(const StatusNotifierRequest& request) {
    using K = StatusNotifierRequest::Kind;
    switch (request.kind) {
        case K::activate:
            // A host that knows no place gives 0, 0: the panel opens at the pointer.
            if (request.x == 0 && request.y == 0)
                activate(std::nullopt);
            else
                activate(PixelRect{request.x, request.y, 0, 0});
            break;
        case K::menuEntry:
            if (request.entry == settingsEntry) {
                MenuBarController::shared().closePanel();
                SettingsWindowController::shared().showSettings(std::nullopt);
            } else if (request.entry == quitEntry) {
                view::Application::shared().terminate();
            }
            break;
        case K::secondaryActivate:
        case K::contextMenu:  // the host shows the menu itself
        case K::scroll:
            break;
    }
}

void DesktopMenuBarItem::setHosted(bool hosted) {
    desktop_.setStatusItemHosted(hosted);
    // Standing in, the item's own window is back in its place in the bar.
    if (view::StatusItem* button = MenuBarController::shared().statusButton(); button && !hosted)
        button->setHostedPlace(std::nullopt);
}

void DesktopMenuBarItem::activate(std::optional<PixelRect> place, bool hosted) {
    view::StatusItem* button = MenuBarController::shared().statusButton();
    if (!button || !button->onLeftMouseUp) return;
    if (!hosted) {
        button->setHostedPlace(std::nullopt);
    } else {
        platform::Rect at = place ? desktop_.pointsFromPixels(*place)
                                  : platform::Rect{desktop_.mouseLocation(), {0, 0}};
        // The panel hangs down from the item: from a panel at the bottom of a screen it
        // would fall off it, so it hangs from the top of the screen's free area instead.
        for (const platform::Screen& s : desktop_.screens())
            if (s.frame.contains({at.midX(), at.midY()}) && at.midY() < s.frame.midY())
                at = platform::Rect{at.minX(), s.visibleFrame.maxY(), at.width(), 0};
        button->setHostedPlace(at);
    }
    // The item's own click: its rules open the panel, or close an open one.
    button->onLeftMouseUp();
}

}  // namespace kesta
