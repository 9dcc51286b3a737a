#include "scenario/scenario_settings.h"
#include "scenario/scenario_console.h"

#include "scenario/scenario_settings_menus.h"
#include "scenario/scenario_shortcuts.h"
#include "scenario/scenario_settings_input.h"
#include "scenario/scenario_menus.h"
#include "app/shell_services.h"
#include "platform/events.h"
#include "ui/settings/window/settings_window_controller.h"
#include "view/windows/application.h"
#include "view/windows/frame_autosave_file.h"

namespace kesta {

namespace {

std::shared_ptr<LiveSettingsWindow>& live() {
    static std::shared_ptr<LiveSettingsWindow> window;
    return window;
}

// Where the settings window shows the view named `id`, in the desktop's bottom-left
// coordinates.
std::optional<platform::Point> pointOf(const std::string& id) {
    auto& w = live();
    if (!w || !w->window() || !w->window()->isVisible()) return std::nullopt;
    view::Window* target = w->window()->attachedSheet() ? w->window()->attachedSheet() : w->window();
    const view::Element* e = target->host().find(id);
    if (!e) return std::nullopt;
    const platform::Rect frame = target->frame();
    return platform::Point{frame.minX() + e->frame.midX(), frame.maxY() - e->frame.midY()};
}

// The same view's rectangle, in the desktop's bottom-left coordinates.
std::optional<platform::Rect> rectOf(const std::string& id) {
    auto& w = live();
    if (!w || !w->window() || !w->window()->isVisible()) return std::nullopt;
    const view::Element* e = w->window()->host().find(id);
    if (!e) return std::nullopt;
    const platform::Rect frame = w->window()->frame();
    return platform::Rect{frame.minX() + e->frame.minX(), frame.maxY() - e->frame.maxY(), e->frame.width(),
                          e->frame.height()};
}

bool& shown() {
    static bool was = false;
    return was;
}

SettingsContext& liveContext() {
    static SettingsContext context = SettingsContext::shared();
    return context;
}

}  // namespace

bool scenarioSettingsWindowWasShown() { return shown(); }

std::optional<platform::Point> scenarioSettingsPointOf(const std::string& id) { return pointOf(id); }

std::shared_ptr<LiveSettingsWindow> installScenarioSettingsWindow(KestaController& controller,
                                                                  const std::filesystem::path& folder) {
    if (!folder.empty()) view::FrameAutosaveFile::install(folder / "window-frames.json");
    // The program is an accessory application until one of its windows needs the menu.
    view::Application::shared().setActivationPolicy(platform::ActivationPolicy::accessory);
    SettingsContext context = SettingsContext::shared();
    context.controller = &controller;
    liveContext() = context;
    live() = LiveSettingsWindow::install(context);
    return live();
}

void removeScenarioSettingsWindow() {
    SettingsWindowController::shared().presenter.reset();
    live().reset();
    view::FrameAutosaveFile::uninstall();
}

bool isSettingsStep(const std::string& name) { return name.rfind("settings", 0) == 0; }

bool playSettingsStep(const std::vector<std::string>& w, platform::sim::SimDesktop& desktop,
                      const std::function<void(double)>& letTimePass, std::string& problem) {
    const std::string& name = w[0];
    if (isShortcutsStep(name)) return playShortcutsStep(w, liveContext(), letTimePass, problem);
    auto click = [&](const std::string& id) {
        auto p = pointOf(id);
        if (!p) {
            problem = "the settings window shows no " + id;
            return false;
        }
        desktop.mouseDown(*p);
        desktop.mouseUp(*p);
        letTimePass(0.5);
        sayStepLine("settings: " + KestaSettingsRouter::shared().placeIdentifier());
        return true;
    };
    if (name == "settings") {
        std::optional<KestaSettingsSection> section;
        if (w.size() > 1) {
            section = KestaSettingsSection::parse(w[1]);
            if (!section) {
                problem = "no settings section " + w[1];
                return false;
            }
        }
        SettingsWindowController::shared().showSettings(section);
        shown() = true;
        letTimePass(0.5);
        sayStepLine("settings: " + KestaSettingsRouter::shared().placeIdentifier());
        return true;
    }
    if (name == "settings-click" && w.size() == 2) return click(w[1]);
    if (name == "settings-menu-item" && w.size() == 2) return playMenuItemStep(w[1], desktop, letTimePass, problem);
    if (name == "settings-press" && w.size() == 2) {
        // A view scrolled out of sight, pressed as an accessibility client presses it.
        auto& l = live();
        view::Window* window = l ? l->window() : nullptr;
        const view::Element* e = window ? window->host().find(w[1]) : nullptr;
        if (!e) {
            problem = "the settings window shows no " + w[1];
            return false;
        }
        const platform::Point p = e->frame.center();
        window->host().handlePointer({.kind = view::PointerEvent::Kind::down, .location = p});
        window->host().handlePointer({.kind = view::PointerEvent::Kind::up, .location = p});
        letTimePass(0.5);
        sayStepLine("settings: " + KestaSettingsRouter::shared().placeIdentifier());
        return true;
    }
    if (name == "settings-back") return click("Back");
    if (name == "settings-forward") return click("Forward");
    if (name == "settings-search" && w.size() == 2) {
        if (!click("search")) return false;
        // The text replaces what the field holds; an empty one clears it.
        desktop.pressKey(0, platform::EventModifierFlags::command, "a");
        if (w[1].empty()) desktop.pressKey(51);
        for (char c : w[1]) desktop.pressKey(0, 0, std::string(1, c));
        letTimePass(0.5);
        sayStepLine("search: \"" + KestaSettingsRouter::shared().search() + "\"");
        return true;
    }
    if (name == "settings-close") {
        auto& l = live();
        if (!l || !l->window()) {
            problem = "the settings window is not open";
            return false;
        }
        if (l->window()->attachedSheet()) {
            desktop.pressKey(53);  // Escape ends the sheet first
            letTimePass(0.5);
        }
        desktop.pressKey(13, platform::EventModifierFlags::command, "w");
        letTimePass(0.5);
        if (l->window()) {
            problem = "the settings window did not close";
            return false;
        }
        auto front = platform::Workspace::frontmostApplication();
        sayStepLine(std::string("front: ") + (front && front->localizedName ? *front->localizedName : std::string("none")));
        return true;
    }
    if (isSettingsMenuStep(name)) return playSettingsMenuStep(w, desktop, letTimePass, rectOf, problem);
    if (isSettingsInputStep(name)) return playSettingsInputStep(w, desktop, letTimePass, problem);
    problem = "unknown settings step";
    return false;
}

}  // namespace kesta
