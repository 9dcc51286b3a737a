#include "scenario/scenario_menus.h"
#include "scenario/scenario_console.h"

#include "view/windows/application.h"
#include "view/windows/window.h"

namespace kesta {

bool playMenuItemStep(const std::string& id, platform::sim::SimDesktop& desktop,
                      const std::function<void(double)>& letTimePass, std::string& problem) {
    auto& app = view::Application::shared();
    const view::Menu* menu = app.openMenu();
    view::Window* window = app.menuWindow();
    if (!menu || !window) {
        problem = "no menu is open";
        return false;
    }
    // The menu's rows are named by their index.
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < menu->items.size() && !index; ++i)
        if (menu->items[i].id == id) index = i;
    const view::Element* row =
        index ? window->host().find("item:" + std::to_string(*index)) : nullptr;
    if (!row) {
        problem = "the open menu has no item " + id;
        return false;
    }
    const std::string title = menu->items[*index].title;
    const platform::Rect frame = window->frame();
    const platform::Point p{frame.minX() + row->frame.midX(), frame.maxY() - row->frame.midY()};
    desktop.mouseMove(p);
    desktop.mouseDown(p);
    desktop.mouseUp(p);
    letTimePass(0.5);
    sayStepLine("menu: " + title);
    return true;
}

}  // namespace kesta
