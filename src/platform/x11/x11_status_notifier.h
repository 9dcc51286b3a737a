#pragma once
// The program's item in a desktop panel that hosts StatusNotifierItems (KDE Plasma,
// Xfce, Cinnamon, MATE, GNOME with its extension): an org.kde.StatusNotifierItem
// object with a com.canonical.dbusmenu context menu, under the name
// org.kde.StatusNotifierItem-PID-1 on the session bus, registered with the
// org.kde.StatusNotifierWatcher and again whenever the watcher's owner changes.
//
// The bus connection lives on a thread of its own; the host's requests (a click, a
// menu entry chosen) are performed on the run loop given, the main one by default.
// Made and destroyed on that loop's thread; destruction joins the bus thread and
// drops requests not yet handled.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/expected.h"
#include "platform/run_loop.h"
#include "platform/unique_fd.h"

typedef struct sd_bus sd_bus;
typedef struct sd_bus_slot sd_bus_slot;

namespace platform::x11 {

// An icon as the tray protocols carry it: rows of 32-bit ARGB pixels, not
// premultiplied, each pixel's bytes in network order (A, R, G, B).
struct TrayPixmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> argb;  // width × height × 4 bytes
    friend bool operator==(const TrayPixmap&, const TrayPixmap&) = default;
};

// A tray pixmap from premultiplied native-endian ARGB32 pixels (Cairo's image
// format) with `stride` bytes a row. Fully clear pixels become 0.
TrayPixmap trayPixmapFromPremultiplied(const std::uint32_t* pixels, int width, int height,
                                       int stride);

struct StatusNotifierRequest {
    enum class Kind { activate, secondaryActivate, contextMenu, scroll, menuEntry };
    Kind kind = Kind::activate;
    // Root pixels where the host shows the item or was clicked; 0, 0 when it does not say.
    int x = 0, y = 0;
    int delta = 0;              // scroll
    std::string orientation{};  // scroll: "vertical" or "horizontal"
    int entry = 0;              // menuEntry: the chosen entry's id
    friend bool operator==(const StatusNotifierRequest&, const StatusNotifierRequest&) = default;
};

struct StatusNotifierMenuEntry {
    int id = 0;  // above 0; the menu's root is 0
    std::string label;
};

struct StatusNotifierOptions {
    std::string busAddress;  // empty: the session bus
    std::string id = "orrinvel-kesta";
    std::string title;
    TrayPixmap icon;
    std::vector<StatusNotifierMenuEntry> menu;
    std::function<void(const StatusNotifierRequest&)> onRequest;
    // Whether a watcher owns its name, each time that changes after the start.
    std::function<void(bool)> onWatcher;
    std::shared_ptr<RunLoop> loop;  // none: the main loop
};

class StatusNotifierItem {
  public:
    static constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
    static constexpr const char* itemPath = "/StatusNotifierItem";
    static constexpr const char* menuPath = "/MenuBar";

    // Connects, takes the item's name and publishes the objects; the reason says
    // why it could not.
    static Expected<std::unique_ptr<StatusNotifierItem>, std::string> start(
        StatusNotifierOptions options);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    const std::string& busName() const { return name_; }
    // Whether a watcher owns its name now (it may come later, or go).
    bool hasWatcher() const { return watcherOwned_.load(); }
    // How often a watcher has accepted the item so far.
    int registrations() const { return registrations_.load(); }

    // A new icon; hosts are told with NewIcon.
    void setIcon(TrayPixmap icon);

  private:
    StatusNotifierItem() = default;
    struct Calls;
    friend struct Calls;
    void serve();
    void wake();
    void registerWithWatcher();
    void deliver(StatusNotifierRequest request);
    void watcherChanged(bool owned);

    StatusNotifierOptions options_;
    std::string name_;
    sd_bus* bus_ = nullptr;
    std::vector<sd_bus_slot*> slots_;
    sd_bus_slot* registerCall_ = nullptr;
    UniqueFd wake_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> watcherOwned_{false};
    std::atomic<int> registrations_{0};
    std::shared_ptr<RunLoop> loop_;
    // Cleared when the item goes, so that requests still queued on the loop do nothing.
    std::shared_ptr<std::function<void(const StatusNotifierRequest&)>> handler_;
    std::shared_ptr<std::function<void(bool)>> onWatcher_;

    std::mutex mutex_;  // guards what follows
    TrayPixmap icon_;
    bool iconChanged_ = false;
};

}  // namespace platform::x11
