#include "platform/window_server.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/notifications.h"
#include "platform/run_loop.h"
#include "platform/screens.h"
#include "platform/sim/sim_desktop.h"
#include "platform/workspace.h"

namespace platform {
namespace {

using sim::SimDesktop;
using sim::SimWindow;

std::vector<std::int64_t> numbers(const std::optional<std::vector<InfoDictionary>>& list) {
    std::vector<std::int64_t> out;
    for (const auto& d : *list) out.push_back(*infoLookup(d, kWindowNumberKey)->integerValue());
    return out;
}

class WindowServerTest : public testing::Test {
protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        editor = desktop->launch({.bundleIdentifier = "com.example.editor", .localizedName = "Editor"});
        dock = desktop->launch({.bundleIdentifier = "com.apple.dock", .localizedName = "Dock",
                                .activationPolicy = ActivationPolicy::prohibited});
        wallpaper = desktop->addWindow({.pid = dock, .layer = windowLevelForKey(WindowLevelKey::desktop),
                                        .bounds = {0, 0, 1440, 900}});
        normal = desktop->addWindow({.pid = editor, .bounds = {10, 20, 300, 200}});
        minimised = desktop->addWindow({.pid = editor, .bounds = {0, 0, 100, 100}, .minimized = true});
        dockBar = desktop->addWindow({.pid = dock, .layer = 20, .bounds = {0, 830, 1440, 70}});
    }
    std::shared_ptr<SimDesktop> desktop;
    pid_t editor = 0, dock = 0;
    WindowID wallpaper = 0, normal = 0, minimised = 0, dockBar = 0;
};

TEST_F(WindowServerTest, ListOptionsChooseWindowsInFrontToBackOrder) {
    using namespace WindowListOption;
    struct Case {
        std::uint32_t options;
        std::vector<WindowID> expected;
    };
    const Case cases[] = {
        {all, {dockBar, minimised, normal, wallpaper}},
        {excludeDesktopElements, {dockBar, minimised, normal}},
        {onScreenOnly | excludeDesktopElements, {dockBar, normal}},
        {onScreenOnly, {dockBar, normal, wallpaper}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(numbers(windowListCopyWindowInfo(c.options)),
                  std::vector<std::int64_t>(c.expected.begin(), c.expected.end()));
    }
    EXPECT_EQ(numbers(windowListCopyWindowInfo(onScreenBelowWindow, dockBar)),
              (std::vector<std::int64_t>{normal, wallpaper}));
}

TEST_F(WindowServerTest, DescriptionsCarryTheWindowServersKeysAndPatches) {
    desktop->updateWindow(normal, [](SimWindow& w) { w.alpha = 0.5; });
    const std::vector<WindowID> wanted{normal, 999, minimised};
    auto list = windowListCreateDescriptionFromArray(wanted);
    ASSERT_EQ(list->size(), 2u);
    const InfoDictionary expected{
        {kWindowNumberKey, normal},
        {kWindowOwnerPIDKey, static_cast<std::int64_t>(editor)},
        {kWindowLayerKey, 0},
        {kWindowBoundsKey, rectDictionary({10, 20, 300, 200})},
        {kWindowAlphaKey, 0.5},
        {kWindowOwnerNameKey, "Editor"},
        {kWindowIsOnscreenKey, true},
        {"kCGWindowSharingState", 1},
        {"kCGWindowStoreType", 1},
    };
    EXPECT_EQ((*list)[0], expected);
    EXPECT_EQ(infoLookup((*list)[1], kWindowIsOnscreenKey), nullptr);

    desktop->updateWindow(normal, [](SimWindow& w) {
        w.descriptionOmits.insert(kWindowNumberKey);
        w.descriptionPatch[kWindowLayerKey] = "zero";
    });
    auto patched = windowListCreateDescriptionFromArray(std::vector<WindowID>{normal});
    EXPECT_EQ(infoLookup(patched->front(), kWindowNumberKey), nullptr);
    EXPECT_EQ(*infoLookup(patched->front(), kWindowLayerKey), InfoValue("zero"));
    EXPECT_EQ(rectFromDictionary(rectDictionary({1, 2, 3, 4})), Rect(1, 2, 3, 4));
    EXPECT_EQ(rectFromDictionary({{"X", 1}, {"Y", 2}, {"Width", "3"}, {"Height", 4}}), std::nullopt);
}

TEST_F(WindowServerTest, OneWindowsLevelReadsAsItsDescriptionWould) {
    struct Case {
        const char* name;
        WindowID window;
        std::function<void(SimWindow&)> change;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"normal", normal, nullptr, 0},
        {"above the normal level", dockBar, nullptr, 20},
        {"desktop element", wallpaper, nullptr, windowLevelForKey(WindowLevelKey::desktop)},
        {"unknown window", 999, nullptr, std::nullopt},
        {"level patched to text", normal,
         [](SimWindow& w) { w.descriptionPatch[kWindowLayerKey] = "zero"; }, 0},
        {"level left out", dockBar,
         [](SimWindow& w) { w.descriptionOmits.insert(kWindowLayerKey); }, 0},
        {"number left out", normal,
         [](SimWindow& w) { w.descriptionOmits.insert(kWindowNumberKey); }, std::nullopt},
        {"process patched to text", dockBar,
         [](SimWindow& w) { w.descriptionPatch[kWindowOwnerPIDKey] = "dock"; }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.change) desktop->updateWindow(c.window, c.change);
        EXPECT_EQ(windowLevel(c.window), c.expected);
        if (c.change)
            desktop->updateWindow(c.window, [](SimWindow& w) {
                w.descriptionPatch.clear();
                w.descriptionOmits.clear();
            });
    }
}

TEST_F(WindowServerTest, DisplaysAndScreensDescribeTheSameMonitors) {
    const DisplayID laptop = desktop->addScreen({.name = "Built-in Retina Display", .frame = {0, 0, 1512, 982},
                                                 .visibleFrame = {0, 0, 1512, 949}, .builtIn = true,
                                                 .maximumFramesPerSecond = 120});
    const DisplayID external = desktop->addScreen({.name = "Studio", .frame = {1512, 0, 2560, 1440},
                                                   .uuid = "37D8832A-2D66-02CA-B9F7-8F30A301B230"});
    EXPECT_EQ(activeDisplayList(), (std::vector<DisplayID>{laptop, external}));
    EXPECT_EQ(mainDisplayID(), laptop);
    desktop->setMainDisplay(external);
    EXPECT_EQ(mainDisplayID(), external);
    EXPECT_TRUE(displayIsBuiltin(laptop));
    EXPECT_FALSE(displayIsBuiltin(external));
    EXPECT_EQ(displayUUIDString(external), "37D8832A-2D66-02CA-B9F7-8F30A301B230");
    EXPECT_EQ(displayUUIDString(laptop)->size(), 36u);
    EXPECT_EQ(displayUUIDString(77), std::nullopt);

    auto all = screens();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].visibleFrame, Rect(0, 0, 1512, 949));
    EXPECT_EQ(all[0].maximumFramesPerSecond, 120);
    EXPECT_EQ(all[1].visibleFrame, all[1].frame);
    EXPECT_EQ(*infoLookup(all[1].deviceDescription, kScreenNumberKey), InfoValue(external));
    EXPECT_EQ(mainScreen()->localizedName, "Studio");

    desktop->updateScreen(external, [](sim::SimScreen& s) {
        s.hasUUID = false;
        s.hasScreenNumber = false;
    });
    EXPECT_EQ(displayUUIDString(external), std::nullopt);
    EXPECT_EQ(infoLookup(screens()[1].deviceDescription, kScreenNumberKey), nullptr);
}

// Screens are kept between reads; every kind of change, and a fresh desktop, is seen.
TEST_F(WindowServerTest, ScreensReadAgainAfterEveryChange) {
    auto frames = [] {
        std::vector<Rect> out;
        for (const auto& s : screens()) out.push_back(s.frame);
        return out;
    };
    const DisplayID first = desktop->addScreen({.frame = {0, 0, 1440, 900}});
    EXPECT_EQ(frames(), (std::vector<Rect>{{0, 0, 1440, 900}}));
    const DisplayID second = desktop->addScreen({.frame = {1440, 0, 1920, 1080}});
    EXPECT_EQ(frames().size(), 2u);
    desktop->updateScreen(first, [](sim::SimScreen& s) { s.frame = {0, 0, 1280, 800}; });
    EXPECT_EQ(frames().front(), Rect(0, 0, 1280, 800));
    desktop->removeScreen(second);
    EXPECT_EQ(frames(), (std::vector<Rect>{{0, 0, 1280, 800}}));

    // A new desktop with the same number of changes is another desktop.
    desktop = SimDesktop::reset();
    desktop->addScreen({.frame = {0, 0, 800, 600}});
    desktop->addScreen({.frame = {800, 0, 800, 600}});
    desktop->addScreen({.frame = {1600, 0, 800, 600}});
    desktop->removeScreen(activeDisplayList().back());
    EXPECT_EQ(frames(), (std::vector<Rect>{{0, 0, 800, 600}, {800, 0, 800, 600}}));
    desktop->updateScreen(activeDisplayList().front(), [](sim::SimScreen& s) { s.name = "Left"; });
    EXPECT_EQ(screens().front().localizedName, "Left");
}

TEST_F(WindowServerTest, SessionDictionaryTellsTheScreenLock) {
    EXPECT_EQ(infoLookup(*sessionCopyCurrentDictionary(), kSessionScreenIsLockedKey), nullptr);
    desktop->setScreenLocked(true);
    EXPECT_EQ(*infoLookup(*sessionCopyCurrentDictionary(), kSessionScreenIsLockedKey), InfoValue(true));
}

TEST_F(WindowServerTest, WorkspaceOpensOnlyAbsoluteURLsAndRecordsThem) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.com/a?b=1", true},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", true},
        {"mailto:someone@example.com", true},
        {"example.com/page", false},
        {":nothing", false},
        {"https:", false},
        {"1http://example.com", false},
        {"ht tp://example.com", false},
        {"", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Workspace::openURL(c.url), c.opens);
        if (c.opens) expected.push_back(c.url);
    }
    EXPECT_EQ(desktop->openedURLs(), expected);
}

TEST_F(WindowServerTest, WorkspaceFollowsLaunchActivationAndTermination) {
    EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier, editor);
    EXPECT_EQ(Workspace::currentApplication().bundleIdentifier, "app.quennorbask.kesta");
    EXPECT_EQ(Workspace::currentProcessIdentifier(), desktop->ownPid());
    const pid_t notes = desktop->launch({.bundleIdentifier = "com.example.notes", .localizedName = "Notes"});
    const pid_t second = desktop->launch({.bundleIdentifier = "com.example.notes"});
    EXPECT_EQ(Workspace::runningApplications().size(), 5u);  // this program, editor, Dock, two notes
    EXPECT_EQ(Workspace::runningApplications("com.example.notes").size(), 2u);
    EXPECT_EQ(Workspace::runningApplications("com.example.notes").front().processIdentifier, notes);
    EXPECT_FALSE(Workspace::runningApplication(4'000'000).has_value());

    EXPECT_TRUE(Workspace::activate(notes));
    EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier, notes);
    EXPECT_TRUE(Workspace::activate(second));
    EXPECT_TRUE(Workspace::terminate(second));
    EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier, notes);  // the one before comes back
    EXPECT_FALSE(Workspace::terminate(second));
    EXPECT_FALSE(Workspace::terminate(desktop->ownPid()));

    desktop->installApplication("app.quennorbask.tessel", "file:///Applications/Orrinvel%20Tessel.app/");
    EXPECT_EQ(Workspace::urlForApplication("app.quennorbask.tessel"), "file:///Applications/Orrinvel%20Tessel.app/");
    EXPECT_EQ(Workspace::urlForApplication("app.quennorbask.none"), std::nullopt);
}

TEST_F(WindowServerTest, ChangesPostTheWorkspaceAndScreenNotifications) {
    std::vector<std::string> heard;
    auto& workspace = WorkspaceNotificationCenter::shared();
    DeliveryTarget target(mainQueue());
    auto listen = [&](std::string_view name) {
        return workspace.addObserver(name, std::nullopt, target, [&](const Notification& n) {
            auto app = WorkspaceApplication::from(n);
            heard.push_back(n.name + (app ? " " + app->localizedName.value_or("?") : ""));
        });
    };
    auto a = listen(NSWorkspaceDidActivateApplicationNotification);
    auto t = listen(NSWorkspaceDidTerminateApplicationNotification);
    auto s = listen(NSWorkspaceWillSleepNotification);
    auto screensToken = NotificationCenter::defaultCenter().addObserver(
        kScreenParametersDidChangeNotification, std::nullopt, target,
        [&](const Notification& n) { heard.push_back(n.name); });

    const pid_t notes = desktop->launch({.localizedName = "Notes"});
    desktop->activate(notes);
    desktop->terminate(notes);
    desktop->sleep();
    desktop->addScreen({.frame = {0, 0, 800, 600}});
    EXPECT_TRUE(heard.empty());  // delivered on the main run loop
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "NSWorkspaceDidActivateApplicationNotification Notes",
                         "NSWorkspaceDidTerminateApplicationNotification Notes",
                         "NSWorkspaceDidActivateApplicationNotification Editor",
                         "NSWorkspaceWillSleepNotification",
                         "NSApplicationDidChangeScreenParametersNotification",
                     }));
    for (auto* token : {&a, &t, &s}) workspace.removeObserver(*token);
    NotificationCenter::defaultCenter().removeObserver(screensToken);

    std::vector<std::string> distributed;
    auto& centre = DistributedNotificationCenter::defaultCenter();
    auto trust = centre.addObserver("com.apple.accessibility.api", std::nullopt, RunLoop::main(),
                                    [&](const Notification& n) { distributed.push_back(n.name); });
    desktop->setTrusted(false);
    desktop->setScreenLocked(true);
    EXPECT_EQ(desktop->distributedPosts(),
              (std::vector<std::string>{"com.apple.accessibility.api", "com.apple.screenIsLocked"}));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(distributed, (std::vector<std::string>{"com.apple.accessibility.api"}));
    centre.removeObserver(trust);
}

TEST_F(WindowServerTest, AFreshDesktopForgetsEverything) {
    auto fresh = SimDesktop::reset();
    EXPECT_EQ(SimDesktop::current(), fresh);
    EXPECT_TRUE(windowListCopyWindowInfo(WindowListOption::all)->empty());
    EXPECT_EQ(Workspace::runningApplications().size(), 1u);
    EXPECT_TRUE(screens().empty());
}

}  // namespace
}  // namespace platform
