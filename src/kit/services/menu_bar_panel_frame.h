#pragma once
// The owner's panel window as the menu-bar icon sees it: whether it shows and where.
// Main thread only.

#include "platform/geometry.h"

namespace orrinvel {

class MenuBarPanelFrame {
  public:
    virtual ~MenuBarPanelFrame() = default;
    virtual bool isVisible() const = 0;
    // Screen coordinates, y up.
    virtual platform::Rect frame() const = 0;
};

}  // namespace orrinvel
