#pragma once
// The narrow face of a menu-bar status item that the kit's icon and click handling drive.
// The view layer's status item implements it; tests use a recording one.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/geometry.h"

namespace orrinvel {

class MarkImage;

class StatusItem {
  public:
    virtual ~StatusItem() = default;

    // Whether the item has its button (an item always has one once it is in the bar).
    virtual bool hasButton() const = 0;
    virtual void setImage(const MarkImage& image) = 0;
    virtual void setAccessibilityLabel(const std::string& label) = 0;
    virtual void setAutosaveName(const std::string& name) = 0;
    // Lets the user drag the item out of the menu bar (which makes it invisible).
    virtual void setRemovalAllowed(bool allowed) = 0;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    // Called after every change of isVisible, the user's and setVisible's.
    virtual void setVisibilityObserver(std::function<void()> observer) = 0;
    // The frame of the button's window in screen coordinates, when it has one.
    virtual std::optional<platform::Rect> buttonWindowFrame() const = 0;

    virtual void setHighlighted(bool highlighted) = 0;
    // The button cell's highlight mask (0: the button never lights up).
    virtual std::uint32_t highlightsBy() const = 0;
    virtual void setHighlightsBy(std::uint32_t mask) = 0;

    // Systems without sessions: the button's action, sent on left and right mouse-up;
    // none detaches it.
    virtual void setClickAction(std::function<void()> action) = 0;
    // Systems with sessions: the system reports the begin and end of the item's
    // expanded-interface session; none detaches.
    virtual bool usesSessions() const = 0;
    virtual void setSessionHandlers(std::function<void()> began, std::function<void()> ended) = 0;
    virtual void cancelSession() = 0;
};

}  // namespace orrinvel
