#pragma once
// A world for settings pages that act on the working engine: the engine's simulated
// desktop (one 1440 × 900 screen, Notes in front with one window), preferences in a
// temporary store, the macOS tiling handover on the simulated window manager's domain,
// a controller started with the working engine, and a router of its own. A page shows
// in a window of the desktop, so its menus open as windows and the pointer clicks them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/kesta_controller.h"
#include "app/mac_tiling_handover.h"
#include "app/mac_tiling_test_support.h"
#include "testing/controllers_test_support.h"
#include "ui/settings/window/settings_context.h"
#include "view/host.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace kesta::testing_support {

class LiveSettingsWorld : public ControllersTest {
  public:
    using Rect = platform::Rect;
    using Point = platform::Point;

    void SetUp() override {
        ControllersTest::SetUp();
        view::Application::reset();
        desktop->setTrusted(true);
        windowManager =
            std::make_shared<PreferencesMacTilingStore>(std::string(kWindowManagerDomain));
        writeTilingValues(*windowManager,
                          {{MacTilingKey::edgeDrag, true}, {MacTilingKey::topEdgeDrag, true}});
        windowManager->synchronize();
        appDomain = platform::Defaults::domain("app.quennorbask.kesta.settingstests");
        tiling = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store = windowManager, .appDefaults = *appDomain, .isLiveCopy = [](pid_t) {
                return false;
            }});
        notes = launchApp("Notes", kNotesStart);
        engine = makeSnapEngine(*preferences);
        controller =
            KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        controller->startController(engine);
        settle();
        router = KestaSettingsRouter::make();
    }
    void TearDown() override {
        window.reset();
        view::Application::shared().closeMenu();
        settle();
        controller->stop();
        settle();
        ControllersTest::TearDown();
    }

    SettingsContext context() { return {router.get(), controller.get(), nullptr, nullptr}; }

    // Shows `page` in a window of the desktop at the settings window's detail size, to the
    // right of Notes' title bar.
    view::Window& show(view::View page) {
        window = std::make_unique<view::Window>(view::Window::Options{
            .frame = {820, 100, 604, 700}, .styleMask = view::StyleMask::borderless});
        window->setContent(std::move(page));
        window->orderFront();
        settle();
        return *window;
    }
    view::ViewHost& host() { return window->host(); }
    // The middle of a view of `w` in the desktop's bottom-left coordinates.
    static Point centreOf(view::Window& w, std::string_view id) {
        const view::Element* e = w.host().find(id);
        EXPECT_NE(e, nullptr) << "no view " << id;
        if (!e) return {};
        return {w.frame().minX() + e->frame.midX(), w.frame().maxY() - e->frame.midY()};
    }
    // A pointer click: moved there, pressed and released.
    void clickAt(Point p) {
        desktop->mouseMove(p);
        down(p);
        up(p);
    }
    void clickView(std::string_view id) { clickAt(centreOf(*window, id)); }
    // Opens the menu of the control `id` and clicks the item titled `title`; false when
    // the menu or the item is missing.
    bool chooseInMenu(std::string_view id, const std::string& title) {
        clickView(id);
        view::Application& app = view::Application::shared();
        const view::Menu* menu = app.openMenu();
        if (!menu || !app.menuWindow()) return false;
        for (size_t i = 0; i < menu->items.size(); ++i)
            if (menu->items[i].kind == view::MenuItem::Kind::action &&
                menu->items[i].title == title) {
                clickAt(centreOf(*app.menuWindow(), "item:" + std::to_string(i)));
                return true;
            }
        return false;
    }
    // Every text the window shows, one per line.
    std::string texts() const {
        std::string out;
        for (const view::Element* e : window->host().findAll("Text"))
            out += e->node().dumpProperties(*e) + "\n";
        return out;
    }
    bool shows(const std::string& text) const {
        return texts().find("\"" + text + "\"") != std::string::npos;
    }
    // The bytes of the preferences' domain file.
    std::string domainFileBytes() const {
        std::ifstream in(store.path / (preferences->defaults().name() + ".plist"),
                         std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A title-bar drag of Notes' window to `to` (bottom-left), released there.
    void dragNotesTo(Point to, std::uint64_t flags = 0) {
        desktop->activate(notes.pid);
        settle();
        const Rect b = boundsOf(notes.window);
        const Point bar{b.minX() + 200, mainHeight() - (b.minY() + 10)};
        down(bar, flags);
        dragTo({bar.x + 2, bar.y - 2}, flags);
        dragTo(to, flags);
        dragTo({to.x + 1, to.y}, flags);
        up({to.x + 1, to.y}, flags);
        glide();
    }

    static constexpr Rect kNotesStart{200, 150, 800, 600};
    std::shared_ptr<PreferencesMacTilingStore> windowManager;
    std::optional<platform::Defaults> appDomain;
    std::unique_ptr<KestaMacTiling> tiling;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router;
    std::unique_ptr<view::Window> window;
};

}  // namespace kesta::testing_support
