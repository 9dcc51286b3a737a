#pragma once
// The welcome window: a rounded, title-less window of its own for an onboarding
// flow, made only from a title. Its owner keeps it (it is not released when
// closed). A subclass that wants other corners overrides both cornerRadius and
// privateCornerRadius with the same value. Main thread only.

#include <optional>
#include <string>

#include "platform/screens.h"
#include "view/windows/rounded_window.h"

namespace house {

// The welcome's dimensions: the window's width, the accessory's height, a step
// footer's height, the corner radius and the tallest step.
namespace HouseWelcomeMetrics {
inline constexpr double width = 432;
inline constexpr double accessoryHeight = 44;
inline constexpr double footerHeight = 72;
inline constexpr double cornerRadius = 26;
inline constexpr double tallestStep = 648;
}  // namespace HouseWelcomeMetrics

class HouseWelcomeWindow : public view::RoundedWindow {
  public:
    // A 432 × 560 window: titled, closable, miniaturizable, full-size content,
    // not resizable, with a transparent title bar and the title hidden.
    explicit HouseWelcomeWindow(std::string title);

    // While true, the frame constraint takes a proposed frame unchanged.
    bool takesFrameAsGiven = false;

    virtual double cornerRadius() const { return HouseWelcomeMetrics::cornerRadius; }
    double privateCornerRadius() const override { return HouseWelcomeMetrics::cornerRadius; }
    view::Rect constrainFrameRect(view::Rect frame, const std::optional<platform::Screen>& screen) const override;
};

}  // namespace house
