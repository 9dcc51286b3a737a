#include "scenario/scenario_settings_menus.h"
#include "scenario/scenario_console.h"

#include <cstdlib>

#include "view/windows/application.h"
#include "view/windows/window.h"

namespace kesta {

namespace {

// The slider's knob is this wide; its centre runs from half a knob in to half a knob
// before the end.
constexpr double kKnob = 22;

std::optional<double> number(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return std::nullopt;
    return v;
}

bool chooseInMenu(const std::vector<std::string>& w, platform::sim::SimDesktop& desktop,
                  const std::function<void(double)>& letTimePass, std::string& problem) {
    view::Application& app = view::Application::shared();
    const view::Menu* menu = app.openMenu();
    view::Window* window = app.menuWindow();
    if (!menu || !window) {
        problem = "no menu is open";
        return false;
    }
    const bool hoverOnly = w.size() > 2 && w[2] == "hover";
    for (size_t i = 0; i < menu->items.size(); ++i) {
        if (menu->items[i].kind != view::MenuItem::Kind::action || menu->items[i].title != w[1])
            continue;
        const std::string id = "item:" + std::to_string(i);
        // A menu taller than its screen: the pointer rests on its down arrow until
        // the item shows clear of the arrows.
        auto clear = [&] {
            const view::Element* e = window->host().find(id);
            const view::Element* up = window->host().find("menu.scrollUp");
            const view::Element* down = window->host().find("menu.scrollDown");
            return e && e->frame.minY() >= (up ? up->frame.maxY() : 0) &&
                   e->frame.maxY() <= (down ? down->frame.minY() : window->frame().height());
        };
        for (int step = 0; step < 200 && !clear(); ++step) {
            const view::Element* down = window->host().find("menu.scrollDown");
            if (!down) break;
            const platform::Rect f = window->frame();
            desktop.mouseMove({f.minX() + down->frame.midX(), f.maxY() - down->frame.midY()});
            letTimePass(0.05);
        }
        const view::Element* e = window->host().find(id);
        if (!e) break;
        const platform::Rect f = window->frame();
        const platform::Point p{f.minX() + e->frame.midX(), f.maxY() - e->frame.midY()};
        desktop.mouseMove(p);
        letTimePass(0.1);
        if (!hoverOnly) {
            desktop.mouseDown(p);
            desktop.mouseUp(p);
            letTimePass(0.5);
        }
        sayStepLine(std::string("menu: ") + (hoverOnly ? "over" : "chose") + " \"" + w[1] + "\"");
        return true;
    }
    problem = "the open menu has no item " + w[1];
    return false;
}

bool slide(const std::vector<std::string>& w, platform::sim::SimDesktop& desktop,
           const std::function<void(double)>& letTimePass,
           const std::function<std::optional<platform::Rect>(const std::string&)>& rectOf,
           std::string& problem) {
    const auto value = number(w[2]);
    const auto lo = w.size() > 3 ? number(w[3]) : std::optional<double>(0);
    const auto hi = w.size() > 4 ? number(w[4]) : std::optional<double>(24);
    if (!value || !lo || !hi || *hi <= *lo) {
        problem = "settings-slide needs an id, a value and a range";
        return false;
    }
    const auto r = rectOf(w[1]);
    if (!r) {
        problem = "the settings window shows no " + w[1];
        return false;
    }
    const double t = (*value - *lo) / (*hi - *lo);
    const double y = r->midY();
    const platform::Point from{r->minX() + kKnob / 2, y};
    const platform::Point to{r->minX() + kKnob / 2 + (r->width() - kKnob) * t, y};
    desktop.mouseMove(from);
    desktop.mouseDown(from);
    for (int step = 1; step <= 10; ++step)
        desktop.mouseDrag({from.x + (to.x - from.x) * step / 10, y});
    desktop.mouseUp(to);
    letTimePass(0.5);
    sayStepLine("slider " + w[1] + ": " + w[2]);
    return true;
}

}  // namespace

bool isSettingsMenuStep(const std::string& name) {
    return name == "settings-menu" || name == "settings-slide";
}

bool playSettingsMenuStep(
    const std::vector<std::string>& w, platform::sim::SimDesktop& desktop,
    const std::function<void(double)>& letTimePass,
    const std::function<std::optional<platform::Rect>(const std::string&)>& rectOf,
    std::string& problem) {
    if (w[0] == "settings-menu" && w.size() >= 2)
        return chooseInMenu(w, desktop, letTimePass, problem);
    if (w[0] == "settings-slide" && w.size() >= 3)
        return slide(w, desktop, letTimePass, rectOf, problem);
    problem = "unknown settings step";
    return false;
}

}  // namespace kesta
