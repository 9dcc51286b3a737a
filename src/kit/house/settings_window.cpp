#include "kit/house/settings_window.h"

namespace house {

using namespace view;

HouseSettingsWindow::HouseSettingsWindow(std::string toolbarIdentifier, double width, double height)
    : Window(Window::Options{.frame = {0, 0, width, height}, .styleMask = kStyleMask}) {
    setTitlebarAppearsTransparent(true);
    setTitleVisibility(TitleVisibility::hidden);
    setOpaque(false);
    setBackgroundColor(ColorValue(Color::clear()));
    setMovableByWindowBackground(true);
    setToolbar(Toolbar{std::move(toolbarIdentifier)});
    setToolbarStyle(ToolbarStyle::unified);
    setTitlebarSeparatorStyle(TitlebarSeparatorStyle::none);
}

}  // namespace house
