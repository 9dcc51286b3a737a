#include "view/windows/pull_down.h"

#include "view/windows/application.h"

namespace view {

View PullDownButton(View label, std::function<Menu()> makeMenu, ButtonStyle style) {
    return Button(std::move(label),
                  [makeMenu] {
                      if (makeMenu) Application::shared().popUpMenu(makeMenu());
                  },
                  {.style = std::move(style)});
}

bool chooseOpenMenuItem(std::string_view id) {
    const Menu* open = Application::shared().openMenu();
    if (!open) return false;
    const MenuItem* item = open->item(id);
    if (!item || item->kind != MenuItem::Kind::action || !item->enabled) return false;
    // The item lives in the menu that closes.
    auto action = item->action;
    Application::shared().closeMenu();
    if (action) action();
    return true;
}

}  // namespace view
