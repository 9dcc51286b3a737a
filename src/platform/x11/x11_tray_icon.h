#pragma once
// The program's icon in an XEmbed system tray, for desktops whose panel has a tray but
// no StatusNotifierWatcher: a small window of its own that the owner of the
// _NET_SYSTEM_TRAY_S<n> selection is asked to dock (SYSTEM_TRAY_REQUEST_DOCK), which
// draws the icon at whatever size the tray gives it and reports clicks with the
// icon's place on the screen. A tray that comes later (its MANAGER message) docks it
// again.
//
// It has a connection and a thread of its own; clicks are performed on the run loop
// given, the main one by default, and so are its dockings. Made and destroyed on that loop's
// thread; destruction joins the thread and drops clicks not yet handled.

#include <xcb/xcb.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/expected.h"
#include "platform/run_loop.h"
#include "platform/unique_fd.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screens.h"
#include "platform/x11/x11_status_notifier.h"

namespace platform::x11 {

struct TrayIconOptions {
    std::string display;  // "" for $DISPLAY
    TrayPixmap icon;
    // Root pixels of the icon when it was clicked.
    std::function<void(const PixelRect&)> onClick;
    // True once a tray has docked the icon, false when it has gone and the icon is
    // off the screen until another tray comes.
    std::function<void(bool)> onDocked;
    std::shared_ptr<RunLoop> loop;  // none: the main loop
};

class X11TrayIcon {
  public:
    // Asks the tray to dock the icon; fails (saying why) when the display has no tray.
    static Expected<std::unique_ptr<X11TrayIcon>, std::string> dock(TrayIconOptions options);
    ~X11TrayIcon();
    X11TrayIcon(const X11TrayIcon&) = delete;
    X11TrayIcon& operator=(const X11TrayIcon&) = delete;

    xcb_window_t window() const { return window_; }
    // A new icon, drawn at once.
    void setIcon(TrayPixmap icon);
    // The selection a tray of this screen owns.
    const std::string& selectionName() const { return selectionName_; }

  private:
    X11TrayIcon() = default;
    bool requestDock();  // false without a tray
    void serve();
    void draw();
    void unmapUnlessDocked();
    void handle(const xcb_generic_event_t& event);

    TrayIconOptions options_;
    std::unique_ptr<Connection> conn_;
    std::string selectionName_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t opcode_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_visualtype_t* visual_ = nullptr;
    bool argb_ = false;  // drawn on a clear ARGB window, else over the tray's own background
    int width_ = 24, height_ = 24;
    std::shared_ptr<RunLoop> loop_;
    std::shared_ptr<std::function<void(const PixelRect&)>> onClick_;
    std::shared_ptr<std::function<void(bool)>> onDocked_;
    UniqueFd wake_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    std::mutex mutex_;  // guards what follows
    TrayPixmap icon_;
    bool iconChanged_ = false;
};

}  // namespace platform::x11
