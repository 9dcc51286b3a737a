#include "welcome_steps_gallery.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/kesta_controller.h"
#include "app/mac_tiling_test_support.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/os_version.h"
#include "platform/sim/sim_desktop.h"
#include "ui/welcome/hello_access_steps.h"
#include "ui/welcome/kesta_welcome.h"
#include "ui/welcome/welcome_blocks.h"
#include "ui/welcome/welcome_palette.h"
#include "ui/welcome/welcome_root.h"

namespace gallery {

using namespace kesta;
using namespace view;

namespace {

View sheetCaption(std::string s) {
    return Text(std::move(s)).font(Font::system(10.5)).foregroundStyle(KestaWelcomePalette::inkTertiary());
}
View sheetLabelled(std::string title, View v) {
    return VStack(VStackOptions{.spacing = 6, .alignment = HAlign::leading}, sheetCaption(std::move(title)), std::move(v));
}

// One screen, a controller over preferences in a scratch folder, the tiling
// handover over a store in memory and the welcome model.
struct World {
    std::filesystem::path folder;
    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<testing_support::MemoryTilingStore> store = std::make_shared<testing_support::MemoryTilingStore>();
    std::unique_ptr<KestaMacTiling> tiling;
    std::shared_ptr<KestaStubEngine> engine = std::make_shared<KestaStubEngine>();
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaWelcome> welcome;

    World() {
        // The desktop the other sheets' worlds drew on, when there is one.
        desktop = platform::sim::SimDesktop::current();
        if (!desktop || desktop->simScreens().empty()) desktop = platform::sim::SimDesktop::reset();
        if (desktop->simScreens().empty())
            desktop->addScreen({.name = "Built-in Display", .frame = {0, 0, 1512, 982}, .visibleFrame = {0, 0, 1512, 944}});
        folder = std::filesystem::temp_directory_path() / ("kesta-render-welcome-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(folder);
        const std::string domain = "app.quennorbask.kesta.welcomegallery";
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain(domain), platform::LoginItem(domain, "", folder / "autostart"));
        tiling = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store = store, .appDefaults = *platform::Defaults::domain(domain), .isLiveCopy = [](pid_t) {
                return false;
            }});
        controller = KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        controller->startController(engine);
        welcome = KestaWelcome::make({.controller = controller.get(), .macTiling = tiling.get()});
        platform::RunLoop::main().runUntilIdle();
    }
    ~World() {
        controller->stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Back to the defaults: the built-in keys, nothing taken, untrusted, tiling off.
    void reset() {
        preferences->resetShortcuts();
        engine->setReport({});
        desktop->setTrusted(false);
        platform::sim::setOSMajorVersion(platform::sim::defaultOSMajorVersion);
        setTiling(false);
    }
    void setTiling(bool on) {
        testing_support::TilingValues values;
        for (MacTilingKey key : MacTilingKey::allCases()) values[key] = on;
        testing_support::writeTilingValues(*store, values);
        controller->recheck();
    }
    View show(KestaWelcomeStep step) {
        welcome->startWelcome();
        if (step != KestaWelcomeStep::hello) welcome->goToStep(step, StepDirection::forward);
        platform::RunLoop::main().runUntilIdle();
        return ZStack(Alignment::top(), KestaWelcomeCard(), KestaWelcomeRoot(*welcome)).padding(10);
    }
};

World& world() {
    static World w;
    return w;
}

View hello() {
    world().reset();
    return world().show(KestaWelcomeStep::hello);
}
View helloNoKeys() {
    world().reset();
    world().preferences->setShortcut(std::nullopt, ShortcutTarget(WindowAction(WindowAction::leftHalf)));
    world().preferences->setShortcut(std::nullopt, ShortcutTarget(WindowAction(WindowAction::maximize)));
    return world().show(KestaWelcomeStep::hello);
}
View access() {
    world().reset();
    return world().show(KestaWelcomeStep::access);
}
View accessAllowed() {
    world().reset();
    world().desktop->setTrusted(true);
    return world().show(KestaWelcomeStep::access);
}
View access27() {
    world().reset();
    platform::sim::setOSMajorVersion(27);
    return world().show(KestaWelcomeStep::access);
}
View shortcuts() {
    world().reset();
    return world().show(KestaWelcomeStep::shortcuts);
}
View shortcutsTaken() {
    world().reset();
    world().preferences->setShortcut(std::nullopt, ShortcutTarget(WindowAction(WindowAction::rightHalf)));
    world().engine->setReport({.shortcutsTaken = {ShortcutTarget(WindowAction(WindowAction::leftHalf)),
                                                  ShortcutTarget(WindowAction(WindowAction::rightHalf)),
                                                  ShortcutTarget(WindowAction(WindowAction::maximize))}});
    return world().show(KestaWelcomeStep::shortcuts);
}
View tilingOff() {
    world().reset();
    return world().show(KestaWelcomeStep::macTiling);
}
View tilingOn() {
    world().reset();
    world().setTiling(true);
    return world().show(KestaWelcomeStep::macTiling);
}
View tilingLeaveOn() {
    world().reset();
    world().setTiling(true);
    View v = world().show(KestaWelcomeStep::macTiling);
    world().welcome->handsOverTiling.set(false);
    return v;
}
View tryWaiting() {
    world().reset();
    return world().show(KestaWelcomeStep::tryIt);
}
View tryTaken() {
    world().reset();
    world().engine->setReport({.shortcutsTaken = {ShortcutTarget(WindowAction(WindowAction::leftHalf))}});
    return world().show(KestaWelcomeStep::tryIt);
}
View tryNoKey() {
    world().reset();
    world().preferences->setShortcut(std::nullopt, ShortcutTarget(WindowAction(WindowAction::leftHalf)));
    return world().show(KestaWelcomeStep::tryIt);
}
View tryMoved() {
    world().reset();
    View v = world().show(KestaWelcomeStep::tryIt);
    world().welcome->tryPhase.set(KestaWelcome::TryPhase::moved(WindowAction::rightHalf, "Right half"));
    return v;
}

}  // namespace

View welcomeBlocksSheet() {
    std::vector<View> swatches;
    for (const auto& [name, color] : KestaWelcomePalette::allColors())
        swatches.push_back(VStack(VStackOptions{.spacing = 3},
                                  RoundedRectangle(4).fill(color).overlay(RoundedRectangle(4).strokeBorder(
                                      Color::gray(0.5, 0.4), 0.5)).frame(44, 24),
                                  sheetCaption(std::string(name))));
    using Kind = KestaWelcomeButtonStyle::Kind;
    auto button = [](const char* title, Kind kind) {
        return Button(title, [] {}, {.style = KestaWelcomeButtonStyle{kind}.style()});
    };
    View buttons = HStack(HStackOptions{.spacing = 10}, button("Continue", Kind::primary), button("Plain", Kind::plain),
                          button("Back", Kind::ghost), button("Disabled", Kind::primary).disabled());
    View rows = VStack(VStackOptions{.spacing = 0},
                       KestaWelcomeFeatureRow("keyboard", WelcomeFeatureColors::teal, "Shortcuts",
                                              "⌃⌥← for the left half, ⌃⌥↩ for the whole screen", true),
                       KestaWelcomeFeatureRow("rectangle.dashed", WelcomeFeatureColors::blue, "Snap areas",
                                              "Drag a window to an edge or a corner", false));
    View left = VStack(
        VStackOptions{.spacing = 14, .alignment = HAlign::leading}, sheetLabelled("KestaWelcomeTitle", KestaWelcomeTitle("Your shortcuts")),
        sheetLabelled("KestaWelcomeText", KestaWelcomeText("Control-Option and an arrow send the front window to that half.", 320)),
        sheetLabelled("KestaWelcomeButtonStyle", buttons), sheetLabelled("KestaWelcomeDots", HStack(HStackOptions{.spacing = 16},
                                                                                           KestaWelcomeDots(5, 0), KestaWelcomeDots(5, 2),
                                                                                           KestaWelcomeDots(5, 4), KestaWelcomeDots(5, 7))),
        sheetLabelled("KestaWelcomeStatus", HStack(HStackOptions{.spacing = 10}, KestaWelcomeStatus("Allowed", true),
                                               KestaWelcomeStatus("Change any of them later.", false))),
        sheetLabelled("KestaWelcomeWhiteCard · KestaWelcomeFeatureRow", KestaWelcomeWhiteCard(420, 14, rows)));
    View right = VStack(
        VStackOptions{.spacing = 14, .alignment = HAlign::leading},
        sheetLabelled("KestaWelcomeChoice",
                 VStack(VStackOptions{.spacing = 10},
                        KestaWelcomeChoice("rectangle.dashed", "Hand it to Orrinvel Kesta",
                                           "macOS’s edge tiling is off while snap areas are on.", true, [] {}),
                        KestaWelcomeChoice("macwindow.on.rectangle", "Leave it on",
                                           "Both will try to place a window you drag to an edge.", false, [] {}))),
        sheetLabelled("KestaWelcomeCard", KestaWelcomeCard().frame(200, 90)),
        sheetLabelled("KestaWelcomePalette", Grid({.columns = std::vector<GridColumn>(5, GridColumn{}), .spacing = 6, .rowSpacing = 6},
                                             swatches)
                                            .frame({.width = 420})));
    return ZStack(Alignment::center(), KestaWelcomeCard(),
                  HStack(HStackOptions{.spacing = 30, .alignment = VAlign::top}, left, right).padding(24))
        .foregroundStyle(KestaWelcomePalette::ink());
}

const std::vector<Entry>& welcomeStepEntries() {
    static const std::vector<Entry> entries{
        {"welcome-hello", {600, 700}, hello},
        {"welcome-hello-no-keys", {600, 700}, helloNoKeys},
        {"welcome-access", {600, 560}, access},
        {"welcome-access-allowed", {600, 560}, accessAllowed},
        {"welcome-access-27", {600, 560}, access27},
        {"welcome-shortcuts", {620, 720}, shortcuts},
        {"welcome-shortcuts-taken", {620, 720}, shortcutsTaken},
        {"welcome-tiling-off", {600, 480}, tilingOff},
        {"welcome-tiling-on", {600, 640}, tilingOn},
        {"welcome-tiling-leave-on", {600, 640}, tilingLeaveOn},
        {"welcome-try", {580, 600}, tryWaiting},
        {"welcome-try-taken", {580, 600}, tryTaken},
        {"welcome-try-no-key", {580, 600}, tryNoKey},
        {"welcome-try-moved", {580, 600}, tryMoved},
    };
    return entries;
}

}  // namespace gallery
