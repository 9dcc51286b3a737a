#pragma once
// The first-run welcome's window: the kit's welcome window with a 22-point outline,
// which the desktop's picture and its hit testing follow, and the close button over
// its top-left corner (the title bar is transparent, the content fills the window).
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "kit/house/welcome_window.h"
#include "view/container_view.h"

namespace kesta {

class KestaWelcomeWindow : public house::HouseWelcomeWindow {
  public:
    static constexpr double outlineRadius = 22;

    explicit KestaWelcomeWindow(std::string title);

    double cornerRadius() const override { return outlineRadius; }
    double privateCornerRadius() const override { return outlineRadius; }
    std::optional<double> cornerRadiusOverride() const override { return outlineRadius; }

    // The content view under the window's buttons; the close button asks
    // shouldClose first.
    void setStage(std::shared_ptr<view::ContainerView> stage);
};

}  // namespace kesta
