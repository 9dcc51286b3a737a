#pragma once
// The menu-bar item on an X11 desktop. Where the desktop's panel hosts
// StatusNotifierItems (a StatusNotifierWatcher runs on the session bus) the item is
// one there, with Settings… and Quit in its context menu; activating it opens the
// panel below it. Without a watcher, an icon in the desktop's XEmbed system tray
// opens the panel below it on a click. With neither it stays the program's own small
// window at the top of the screen, and the panel also opens with a global shortcut,
// ⌃⌥⌘Space (the size picker's ⌃⌥Space with ⌘). While a panel or tray that showed
// the item is gone, the item's own window stands in for it. The icon is drawn in the
// ink of the desktop's light or dark theme, and again when that changes.
//
// Owned by the program's X11 run; main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/hot_keys.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_desktop_theme.h"
#include "platform/x11/x11_status_notifier.h"
#include "platform/x11/x11_tray_icon.h"
#include "view/render/color.h"

namespace kesta {

// The item's icon: the app's mark in the menu bar's ink for `appearance`, at
// `pixelsPerPoint` and `opacity` (the disabled look dims it).
platform::x11::TrayPixmap menuBarIconPixmap(view::Appearance appearance, double pixelsPerPoint,
                                            double opacity = 1);

class DesktopMenuBarItem {
  public:
    enum class Host { panel, systemTray, none };
    static constexpr int settingsEntry = 1;
    static constexpr int quitEntry = 2;
    // The panel's shortcut without a panel or tray to show the item: Space (its key code)
    // with ⌃⌥⌘.
    static constexpr std::uint32_t panelKeyCode = 49;
    static constexpr std::uint32_t panelModifiers = platform::HotKeyModifier::control |
                                                    platform::HotKeyModifier::option |
                                                    platform::HotKeyModifier::command;

    // Before the program finishes launching, so that the item's own window never shows
    // where the desktop shows the item. An empty bus address is the session bus.
    static std::unique_ptr<DesktopMenuBarItem> install(platform::x11::X11Desktop& desktop,
                                                       const std::string& busAddress = "");
    ~DesktopMenuBarItem();
    DesktopMenuBarItem(const DesktopMenuBarItem&) = delete;
    DesktopMenuBarItem& operator=(const DesktopMenuBarItem&) = delete;

    Host host() const { return host_; }
    // Once the program has launched: the icon follows the item's look from now on (dimmed
    // while the program does not tile).
    void followButton();

  private:
    explicit DesktopMenuBarItem(platform::x11::X11Desktop& desktop) : desktop_(desktop) {}
    void handle(const platform::x11::StatusNotifierRequest& request);
    // The icon in the ink of the desktop's theme, dimmed as the item's look says.
    void updateIcon();
    view::Appearance appearance() const;
    // Whether the panel or tray shows the item now.
    void setHosted(bool hosted);
    // Opens (or closes) the panel as a click on the item does. Shown by a host, the item
    // is placed at `place` (root pixels), or at the pointer without one; else it keeps
    // its own window's place.
    void activate(std::optional<platform::x11::PixelRect> place, bool hosted = true);

    platform::x11::X11Desktop& desktop_;
    Host host_ = Host::none;
    std::unique_ptr<platform::x11::StatusNotifierItem> notifier_;
    std::unique_ptr<platform::x11::X11TrayIcon> trayIcon_;
    std::unique_ptr<platform::x11::DesktopThemeReader> theme_;
    platform::HotKeyHandlerRef shortcutHandler_;
    std::optional<platform::HotKeyRef> shortcut_;
};

}  // namespace kesta
