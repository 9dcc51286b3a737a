#include "kit/services/lock_screen_panel.h"

namespace orrinvel {

LockScreenPanel::LockScreenPanel(const PanelWindowSettings& settings, view::View content)
    : window_(panelWindowOptions(settings)) {
    applyPanelWindowSettings(window_, settings);
    window_.setCanBecomeKey(false);
    window_.setContent(std::move(content));
}

LockScreenWindow::PanelFactory LockScreenPanel::factory(view::View content) {
    return
        [content](const PanelWindowSettings& settings) -> std::unique_ptr<LockScreenPanelWindow> {
            return std::make_unique<LockScreenPanel>(settings, content);
        };
}

std::unique_ptr<LockScreenWindow> LockScreenWindow::make(view::View content, platform::Rect frame,
                                                         Options options) {
    return make(frame, LockScreenPanel::factory(std::move(content)), std::move(options));
}

std::unique_ptr<LockScreenWindow> LockScreenWindow::make(view::View content, platform::Rect frame) {
    return make(std::move(content), frame, Options{});
}

}  // namespace orrinvel
