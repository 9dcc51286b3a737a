// The welcome window on the simulated desktop: its placement, fades, the app's mode
// while it is up and the focus handed back when it closes.
#include "ui/welcome/welcome_window_controller.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/mac_tiling_test_support.h"
#include "app_model/stub_engine.h"
#include "kit/house/welcome_placement.h"
#include "platform/defaults.h"
#include "platform/login_item.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_activation.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_desktop_png.h"
#include "platform/test_support.h"
#include "view/controls.h"
#include "view/windows/application.h"

namespace kesta {
namespace {

using platform::ActivationPolicy;
using platform::Rect;
using platform::RunLoop;
using platform::Size;
using platform::sim::SimDesktop;
using testing_support::MemoryTilingStore;
using view::Application;
using Placement = KestaWelcomeWindowController::Placement;

constexpr std::string_view kDomain = "app.quennorbask.kesta.welcomewindowtests";
constexpr Rect kVisible{0, 0, 1440, 875};

class WelcomeWindowTest : public testing::Test {
  public:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        // A fresh store for every world, also when one test sets up several.
        ++worlds;
        platform::Defaults::setStoreFolder(folder.path() / ("preferences" + std::to_string(worlds)));
        desktop->addScreen({.name = "Studio", .frame = {0, 0, 1440, 900}, .visibleFrame = kVisible});
        sample = desktop->launch({.bundleIdentifier = "com.example.sample", .localizedName = "Sample"});
        desktop->addWindow({.pid = sample, .bounds = {100, 100, 1000, 700}, .title = std::string("Sample")});
        desktop->activate(sample);
        Application::shared().setActivationPolicy(ActivationPolicy::accessory);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain(kDomain),
            platform::LoginItem("app.quennorbask.kesta", "/usr/bin/true",
                                folder.path() / ("autostart" + std::to_string(worlds))));
        tiling = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store = tilingStore, .appDefaults = *platform::Defaults::domain(kDomain), .isLiveCopy = [](pid_t) {
                return false;
            }});
        controller = KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        controller->startController(std::make_shared<KestaStubEngine>());
        welcome = KestaWelcome::make({.controller = controller.get(), .macTiling = tiling.get()});
        // A plain page: the sizes come from the test, as the root's step view sends them.
        windows = KestaWelcomeWindowController::make(
            welcome, {.settingsWindowShows = [this] { return settingsShows; },
                      .content = [](KestaWelcome&) { return view::ColorFill(view::ColorValue(view::Color::gray(0.5))); }});
        welcome->setWindowHost(windows);
        run();
    }
    void TearDown() override {
        windows.reset();
        welcome.reset();
        if (controller) controller->stop();
        controller.reset();
        run();
        platform::Defaults::setStoreFolder(std::nullopt);
    }
    void run() { RunLoop::main().runUntilIdle(); }
    void advance(double seconds) {
        RunLoop::main().advance(seconds);
        run();
    }
    pid_t front() const { return desktop->frontPid().value_or(0); }
    // The welcome started, its window shown and fully in.
    void showSettled(Size page = {560, 540}) {
        welcome->startWelcome();
        windows->showWelcomeWindow();
        windows->contentSizeChanged(page);
        advance(0.5);
    }
    // The window's frame once every glide has ended.
    Rect settledFrame() {
        advance(1);
        return windows->window()->frame();
    }

    platform::testing_support::TemporaryFolder folder;
    int worlds = 0;
    std::shared_ptr<SimDesktop> desktop;
    pid_t sample = 0;
    bool settingsShows = false;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<MemoryTilingStore> tilingStore = std::make_shared<MemoryTilingStore>();
    std::unique_ptr<KestaMacTiling> tiling;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaWelcome> welcome;
    std::shared_ptr<KestaWelcomeWindowController> windows;
};

TEST_F(WelcomeWindowTest, AShowFadesANewWindowInAndMakesTheAppRegular) {
    welcome->startWelcome();
    windows->showWelcomeWindow();
    const auto window = windows->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), "Welcome to Orrinvel Kesta");
    EXPECT_EQ(window->alpha(), 0) << "the fade starts on the next turn";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKey());
    EXPECT_EQ(front(), desktop->ownPid());
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
    EXPECT_FALSE(Application::shared().mainMenu.items.empty());
    EXPECT_EQ(windows->lastOtherApp()->processIdentifier, sample);

    run();
    advance(0.14);
    EXPECT_GT(window->alpha(), 0.3);
    EXPECT_LT(window->alpha(), 1);
    advance(0.15);
    EXPECT_EQ(window->alpha(), 1);

    // Again while it is up: the same window, no second fade, the front app remembered again.
    desktop->activate(sample);
    windows->showWelcomeWindow();
    EXPECT_EQ(windows->window(), window);
    EXPECT_EQ(window->alpha(), 1);
    run();
    EXPECT_EQ(window->alpha(), 1);
    EXPECT_EQ(front(), desktop->ownPid());
    EXPECT_EQ(Application::shared().windows().size(), 1u);
}

TEST_F(WelcomeWindowTest, AHiddenAppIsUnhiddenAndAMinimisedWindowRestored) {
    showSettled();
    windows->window()->miniaturize();
    Application::shared().hide();
    desktop->activate(sample);
    windows->showWelcomeWindow();
    EXPECT_FALSE(Application::shared().isHidden());
    EXPECT_FALSE(windows->window()->isMiniaturized());
    EXPECT_TRUE(desktop->window(windows->window()->windowNumber())->onScreen);
    EXPECT_EQ(front(), desktop->ownPid());
}

TEST_F(WelcomeWindowTest, TheFirstSizePlacesTheWindowAndLaterOnesGlideToARefit) {
    welcome->startWelcome();
    windows->showWelcomeWindow();
    windows->contentSizeChanged({560, 540});
    run();
    const Rect first = house::HouseWelcomePlacement::initialFrame({560, 540}, kVisible);
    EXPECT_EQ(windows->window()->frame(), first) << "at once, without a glide";

    // Sizes that change nothing.
    for (Size ignored : {Size{1, 300}, Size{300, 1}, Size{0, 0}, Size{560, 540}}) {
        windows->contentSizeChanged(ignored);
        run();
        EXPECT_EQ(windows->contentSize(), (Size{560, 540}));
        EXPECT_EQ(windows->window()->frame(), first);
    }

    windows->contentSizeChanged({560, 460});
    run();
    advance(0.05);
    const Rect midway = windows->window()->frame();
    const Rect refit = house::HouseWelcomePlacement::refitFrame({560, 460}, first, kVisible);
    EXPECT_NE(midway, refit) << "animated";
    EXPECT_EQ(settledFrame(), refit);
    EXPECT_EQ(refit.maxY(), first.maxY()) << "the top edge stays";
    EXPECT_EQ(refit.midX(), first.midX()) << "the centre stays";
}

TEST_F(WelcomeWindowTest, ASizeBeforeTheWindowIsUsedWhenItIsMade) {
    windows->contentSizeChanged({580, 540});
    run();
    EXPECT_EQ(windows->frameFor(Placement::first, {580, 540}), (Rect{0, 0, 580, 540})) << "no window yet";
    welcome->startWelcome();
    windows->showWelcomeWindow();
    EXPECT_EQ(windows->window()->frame(), house::HouseWelcomePlacement::initialFrame({580, 540}, kVisible));
}

TEST_F(WelcomeWindowTest, OnTheTryStepTheWindowStaysWhereTheShortcutSentIt) {
    showSettled();
    welcome->goToStep(KestaWelcomeStep::tryIt, StepDirection::forward);
    const Rect sent{0, 0, 720, 875};
    windows->sendWindow(sent);
    EXPECT_EQ(windows->sentTo(), sent);
    EXPECT_EQ(settledFrame(), sent);

    windows->contentSizeChanged({560, 500});
    run();
    const Rect kept = settledFrame();
    EXPECT_EQ(kept, (Rect{360 - 280, 875 - 500, 560, 500})) << "sentTo's centre and top";
    EXPECT_EQ(windows->sentTo(), sent);

    // Back on another step the next size refits around where the window is.
    welcome->goToStep(KestaWelcomeStep::macTiling, StepDirection::backward);
    windows->contentSizeChanged({560, 520});
    run();
    EXPECT_EQ(settledFrame(), house::HouseWelcomePlacement::refitFrame({560, 520}, kept, kVisible));
    EXPECT_FALSE(windows->sentTo());
}

TEST_F(WelcomeWindowTest, ClosingFadesOutAndHandsTheFocusBack) {
    struct Case {
        const char* name;
        bool settingsOpen = false;
        bool sampleQuits = false;
        bool sampleHides = false;
        bool fileManagerRuns = true;
        bool appInactive = false;
        // What follows the close.
        enum class Front { sample, fileManager, app, other } front;
        ActivationPolicy policy = ActivationPolicy::accessory;
    };
    using F = Case::Front;
    const Case cases[] = {
        {.name = "back to the app it came from", .front = F::sample},
        {.name = "settings open", .settingsOpen = true, .front = F::app, .policy = ActivationPolicy::regular},
        {.name = "the app it came from quit", .sampleQuits = true, .front = F::fileManager},
        {.name = "the app it came from hidden", .sampleHides = true, .front = F::fileManager},
        {.name = "nowhere to go", .sampleQuits = true, .fileManagerRuns = false, .front = F::app},
        {.name = "not the active app", .appInactive = true, .front = F::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        pid_t fileManager = 0;
        if (c.fileManagerRuns)
            fileManager = desktop->launch({.bundleIdentifier = "com.apple.finder", .localizedName = "Finder"});
        desktop->activate(sample);
        showSettled();
        settingsShows = c.settingsOpen;
        if (c.sampleQuits) desktop->terminate(sample);
        if (c.sampleHides) desktop->updateApp(sample, [](platform::sim::SimApp& a) { a.hidden = true; });
        pid_t other = 0;
        if (c.appInactive) {
            other = desktop->launch({.bundleIdentifier = "com.example.other"});
            desktop->activate(other);
        }
        const auto window = windows->window();
        windows->closeWindow();
        EXPECT_FALSE(windows->window()) << "cleared at once";
        EXPECT_FALSE(windows->mover());
        EXPECT_EQ(windows->contentSize(), (Size{0, 0}));
        advance(0.1);
        EXPECT_GT(window->alpha(), 0);
        EXPECT_LT(window->alpha(), 1);
        EXPECT_TRUE(window->isVisible());
        advance(0.15);
        EXPECT_FALSE(window->isVisible());
        const pid_t expected = c.front == F::sample        ? sample
                               : c.front == F::fileManager ? fileManager
                               : c.front == F::other       ? other
                                                           : desktop->ownPid();
        EXPECT_EQ(front(), expected);
        EXPECT_EQ(Application::shared().activationPolicy(), c.policy);
        EXPECT_EQ(Application::shared().mainMenu.items.empty(), c.policy == ActivationPolicy::accessory);
        TearDown();
    }
}

TEST_F(WelcomeWindowTest, ARefusedHandOverStillActivatesTheAppItCameFrom) {
    showSettled();
    platform::sim::SimActivation::setRefusesActivationFrom(sample, true);
    windows->closeWindow();
    advance(0.3);
    EXPECT_EQ(platform::sim::SimActivation::yields(), std::vector<pid_t>{sample});
    EXPECT_EQ(front(), sample);
    platform::sim::SimActivation::setRefusesActivationFrom(sample, false);
}

TEST_F(WelcomeWindowTest, AShowDuringTheCloseFadeMakesANewWindow) {
    showSettled();
    const auto old = windows->window();
    windows->closeWindow();
    advance(0.1);
    windows->showWelcomeWindow();
    const auto fresh = windows->window();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, old);
    advance(0.3);
    EXPECT_FALSE(old->isVisible()) << "the old one still goes";
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_EQ(fresh->alpha(), 1);
    EXPECT_EQ(front(), desktop->ownPid()) << "no focus change";
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
    EXPECT_FALSE(Application::shared().mainMenu.items.empty());
}

TEST_F(WelcomeWindowTest, TheCloseButtonFinishesTheWelcome) {
    showSettled();
    const auto window = windows->window();
    const Rect f = window->frame();
    // The close button: 20 points in from the left, in the middle of the title band.
    desktop->mouseDown({f.minX() + 20, f.maxY() - 14});
    desktop->mouseUp({f.minX() + 20, f.maxY() - 14});
    run();
    EXPECT_TRUE(preferences->welcomeFinished());
    EXPECT_FALSE(*welcome->isShowing);
    EXPECT_FALSE(windows->window());
    EXPECT_TRUE(window->isVisible()) << "fading";
    advance(0.25);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(front(), sample);
}

TEST_F(WelcomeWindowTest, AClickReachesThePagesControls) {
    int pressed = 0;
    KestaWelcomeWindowController::Services services;
    services.content = [&pressed](KestaWelcome&) { return view::Button("Go", [&pressed] { ++pressed; }).frame(200, 40); };
    windows->setServices(services);
    showSettled();
    const Rect f = windows->window()->frame();
    desktop->mouseMove({f.midX(), f.midY()});
    desktop->mouseDown({f.midX(), f.midY()});
    desktop->mouseUp({f.midX(), f.midY()});
    run();
    EXPECT_EQ(pressed, 1);
}

TEST_F(WelcomeWindowTest, TheOutlineHasA22PointRadiusInPicturesAndHitTesting) {
    showSettled();
    const auto window = windows->window();
    const Rect f = window->frame();
    // Top-left corner in the window server's coordinates (y down from the top).
    const double left = f.minX(), top = 900 - f.maxY();
    ASSERT_EQ(desktop->window(window->windowNumber())->cornerRadius, std::optional<double>(22));

    const auto file = folder.path() / "desktop.png";
    ASSERT_TRUE(platform::sim::writeDesktopPNG(*desktop, file, 1));
    cairo_surface_t* picture = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
    // The picture keeps a 20-pixel margin around the screens.
    auto pixel = [&](double x, double y) {
        x += 20;
        y += 20;
        cairo_surface_flush(picture);
        const auto* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        return *reinterpret_cast<const std::uint32_t*>(data + int(y) * stride + int(x) * 4) & 0xffffff;
    };
    const auto behind = pixel(left - 6, top + 30);  // the sample window, left of ours
    EXPECT_EQ(pixel(left + 3, top + 3), pixel(left - 3, top + 3)) << "outside the arc: what lies behind";
    EXPECT_NE(pixel(left + 9, top + 9), pixel(left - 3, top + 3)) << "inside the arc: the window";
    EXPECT_NE(pixel(left + 30, top + 30), behind);
    cairo_surface_destroy(picture);

    // A press just outside the arc reaches the sample window behind.
    desktop->mouseDown({left + 2, 900 - (top + 2)});
    desktop->mouseUp({left + 2, 900 - (top + 2)});
    run();
    auto deliveries = desktop->inputDeliveries();
    ASSERT_FALSE(deliveries.empty());
    EXPECT_EQ(deliveries.back().pid, sample);
    desktop->mouseDown({left + 40, 900 - (top + 60)});
    desktop->mouseUp({left + 40, 900 - (top + 60)});
    run();
    deliveries = desktop->inputDeliveries();
    EXPECT_EQ(deliveries.back().pid, desktop->ownPid());
}

}  // namespace
}  // namespace kesta
