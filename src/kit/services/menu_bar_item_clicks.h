#pragma once
// Connects a status item to the open and close actions of a panel.
//
// On a system without sessions the status button sends an action on mouse-up and the object
// decides with the click rules; on a system with sessions the status item reports the begin
// and end of its expanded-interface session and the object opens or closes the panel from
// those reports. Either way it keeps the panel's open state in a MenuBarClickRules value,
// applies the 0.4 s re-open guard and keeps the button highlighted while the panel is open.
//
// Main thread only. The item is held weakly; the item's handlers hold this object weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/services/menu_bar_click_rules.h"
#include "kit/services/status_item.h"

namespace orrinvel {

class MenuBarItemClicks : public std::enable_shared_from_this<MenuBarItemClicks> {
  public:
    struct Actions {
        // Opens the panel; true when it did.
        std::function<bool()> open;
        std::function<void()> close;
        // Whether the pointer is inside the visible panel.
        std::function<bool()> pointerIsInPanel;
    };
    // The seam to the running system.
    struct System {
        bool usesSessions = false;
        std::function<void()> cancelSession;
        std::function<void(bool)> highlight;
        // Any mouse button is pressed.
        std::function<bool()> mouseIsDown;
        // System uptime in seconds.
        std::function<double()> now;
    };

    // The system seam made from the item (held weakly) and platform::uptime(); without
    // `mouseIsDown`, the desktop's pressed buttons.
    static System systemFor(const std::shared_ptr<StatusItem>& item, std::function<bool()> mouseIsDown);
    // The attached object for `item`.
    static std::shared_ptr<MenuBarItemClicks> makeItemClicks(const std::shared_ptr<StatusItem>& item,
                                                              Actions actions,
                                                              std::function<bool()> mouseIsDown);
    static std::shared_ptr<MenuBarItemClicks> make(const std::shared_ptr<StatusItem>& item, Actions actions,
                                                   System system);
    ~MenuBarItemClicks();

    bool isOpen() const { return rules_.isOpen; }
    const MenuBarClickRules& rules() const { return rules_; }
    bool usesSessions() const { return system_.usesSessions; }

    // Whether the object reacts to the item at all (initially true). Switching it off closes
    // an open panel, detaches from the item and stops the button from lighting up.
    bool takesClicks() const { return takesClicks_; }
    void setTakesClicks(bool takes);

    // The button's action (systems without sessions).
    void clickedButton();
    void openPanel();
    // Closes the panel when it is open; the owner's close handler may report the close
    // itself, which is then noted only once.
    void closePanel();
    // The owner opened or closed the panel by other means.
    void panelDidOpen();
    void panelDidClose();
    // Highlights the button as the panel is open, now and once more on the next turn of the
    // main queue.
    void refreshHighlight();
    // Session reports (systems with sessions).
    void sessionBegan();
    void sessionEnded();

    std::function<void(const std::string&)> log;

  private:
    MenuBarItemClicks(std::weak_ptr<StatusItem> item, Actions actions, System system);
    void attach();
    void emit(const std::string& line) const;
    void afterClose();

    Actions actions_;
    System system_;
    std::weak_ptr<StatusItem> item_;
    MenuBarClickRules rules_;
    bool takesClicks_ = true;
    std::optional<std::uint32_t> highlightsBy_;
};

}  // namespace orrinvel
