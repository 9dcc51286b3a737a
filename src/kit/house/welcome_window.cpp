#include "kit/house/welcome_window.h"

namespace house {

using namespace view;

namespace {
constexpr std::uint32_t kWelcomeStyle =
    StyleMask::titled | StyleMask::closable | StyleMask::miniaturizable | StyleMask::fullSizeContentView;  // 0x8007
constexpr std::uint32_t kFullScreenNone = 1u << 9;
}  // namespace

HouseWelcomeWindow::HouseWelcomeWindow(std::string title)
    : RoundedWindow(title, {0, 0, HouseWelcomeMetrics::width, 560}, kWelcomeStyle) {
    attributes.titlebarAppearsTransparent = true;
    attributes.titleVisible = false;
    attributes.opaque = false;
    attributes.backgroundColor = ColorValue(Color::clear());
    attributes.movableByWindowBackground = true;
    attributes.releasedWhenClosed = false;
    attributes.tabbingMode = Window::Attributes::TabbingMode::disallowed;
    attributes.animationBehavior = Window::Attributes::AnimationBehavior::none;
    setCollectionBehavior(CollectionBehavior::moveToActiveSpace | kFullScreenNone);  // 514
    attributes.zoomButtonEnabled = false;
}

Rect HouseWelcomeWindow::constrainFrameRect(Rect frame, const std::optional<platform::Screen>& screen) const {
    if (takesFrameAsGiven) return frame;
    return RoundedWindow::constrainFrameRect(frame, screen);
}

}  // namespace house
