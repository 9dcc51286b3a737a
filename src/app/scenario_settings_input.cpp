#include "app/scenario_settings_input.h"

#include <cstdio>

#include "platform/events.h"
#include "view/window.h"

namespace kesta {

bool isSettingsInputStep(const std::string& name) {
    return name == "settings-type" || name == "settings-menu";
}

bool playSettingsInputStep(const std::vector<std::string>& w, platform::sim::SimDesktop& desktop,
                           const std::function<void(double)>& letTimePass, std::string& problem) {
    if (w.size() != 2) {
        problem = "usage: " + w[0] + " TEXT";
        return false;
    }
    if (w[0] == "settings-type") {
        // Replaces what the field holds, as a person selecting all and typing would.
        desktop.pressKey(0, platform::EventModifierFlags::command, "a");
        for (char c : w[1]) desktop.pressKey(0, 0, std::string(1, c));
        letTimePass(0.5);
        std::printf("    typed: \"%s\"\n", w[1].c_str());
        return true;
    }
    view::Window* menu = view::Application::shared().menuWindow();
    if (!menu) {
        problem = "no menu is open";
        return false;
    }
    const std::string wanted = "\"" + w[1] + "\"";
    for (const view::Element* e : menu->host().findAll("Text")) {
        if (e->node().dumpProperties(*e).rfind(wanted, 0) != 0) continue;
        const platform::Rect frame = menu->frame();
        const platform::Point at{frame.minX() + e->frame.midX(), frame.maxY() - e->frame.midY()};
        desktop.mouseMove(at);
        desktop.mouseDown(at);
        desktop.mouseUp(at);
        letTimePass(0.5);
        std::printf("    menu: %s\n", w[1].c_str());
        return true;
    }
    problem = "the menu has no item " + w[1];
    return false;
}

}  // namespace kesta
