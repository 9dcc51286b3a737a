#pragma once
// The kit's menu-bar status item for an app whose whole interface hangs from the menu bar.
//
// It shows the app's template image with an accessibility label, lets the user drag the icon
// out of the menu bar and keeps that choice in the preference `showsMenuBarIcon` (the item's
// visibility and the key follow each other, each side writing only when they differ), asks
// before hiding the icon from inside the app, and turns clicks into calls to its owner that
// open or close the panel through MenuBarItemClicks. It also answers whether the pointer is
// over the icon or over the open panel, for the owner's outside-click monitors.
//
// Main thread only. Callbacks given to the clicks hold the icon weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/services/alerts.h"
#include "kit/services/menu_bar_item_clicks.h"
#include "kit/services/menu_bar_panel_frame.h"
#include "kit/services/status_item.h"
#include "platform/defaults.h"
#include "platform/geometry.h"
#include "platform/notifications.h"

namespace orrinvel {

class MarkImage;

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Where the pointer is and whether a mouse button is down (screen coordinates, y up).
struct MenuBarPointer {
    std::function<platform::Point()> location;
    std::function<bool()> buttonIsDown;
    // The desktop's own pointer and buttons.
    static MenuBarPointer system();
};

class MenuBarIcon : public std::enable_shared_from_this<MenuBarIcon> {
  public:
    static constexpr std::string_view showsIconKey = "showsMenuBarIcon";

    struct Options {
        std::optional<std::string> autosaveName{};
        // Receives the item, to place the panel under its button.
        std::function<void(StatusItem&)> open{};
        std::function<void()> close{};
        MenuBarPointer pointer = MenuBarPointer::system();
        platform::Defaults preferences = platform::Defaults::standard();
    };

    static std::shared_ptr<MenuBarIcon> make(std::shared_ptr<StatusItem> item, const MarkImage& image,
                                             const std::string& accessibilityLabel, Options options);
    // On a new square item in the menu bar (a ViewStatusItem).
    static std::shared_ptr<MenuBarIcon> make(const MarkImage& image, const std::string& accessibilityLabel,
                                             Options options);
    ~MenuBarIcon();
    MenuBarIcon(const MenuBarIcon&) = delete;
    MenuBarIcon& operator=(const MenuBarIcon&) = delete;

    // A missing value, or one that is no Boolean, reads as true.
    static bool showsIcon(const platform::Defaults& preferences = platform::Defaults::standard());
    static void setShowsIcon(bool shows, platform::Defaults preferences = platform::Defaults::standard());
    // An optional sink for diagnostic lines; the icon's clicks forward every line to it.
    static std::function<void(const std::string&)>& log();

    StatusItem& item() const { return *item_; }
    MenuBarItemClicks& clicks() const { return *clicks_; }

    // The owner's panel while one is shown, and its transparent margin.
    void setPanel(std::weak_ptr<MenuBarPanelFrame> panel) { panel_ = std::move(panel); }
    void setPanelRoom(EdgeInsets room) { panelRoom_ = room; }

    // The button's window, its top edge one point higher, edges included.
    bool pointerOverButton() const;
    // The visible panel less its margin: the minimum edges count, the maximum ones do not.
    bool pointerInPanel() const;
    bool pointerOverIcon() const { return pointerOverButton() || pointerInPanel(); }

    void panelDidOpen() { clicks_->panelDidOpen(); }
    void panelDidClose() { clicks_->panelDidClose(); }
    // Closes the panel and asks before hiding the icon.
    void confirmHideIcon(std::string_view appName, Alerts& alerts);

  private:
    MenuBarIcon(std::shared_ptr<StatusItem> item, Options options);
    void install(const MarkImage& image, const std::string& label);
    void preferencesChanged();

    std::shared_ptr<StatusItem> item_;
    std::function<void(StatusItem&)> open_;
    std::function<void()> close_;
    MenuBarPointer pointer_;
    platform::Defaults preferences_;
    std::shared_ptr<MenuBarItemClicks> clicks_;
    platform::NotificationToken defaultsObserver_;
    std::weak_ptr<MenuBarPanelFrame> panel_;
    EdgeInsets panelRoom_;
    std::optional<std::string> autosave_;
};

}  // namespace orrinvel
