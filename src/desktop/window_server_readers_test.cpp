#include <gtest/gtest.h>

#include <stdlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "desktop/ax_values.h"
#include "desktop/stage_manager.h"
#include "desktop/tessel_room.h"
#include "desktop/window_server_window.h"
#include "platform/defaults.h"
#include "platform/sim/sim_desktop.h"
#include "platform/window_server.h"

namespace kesta {
namespace {

using platform::AXAttributeValue;
using platform::AXElement;
using platform::AXError;
using platform::AXValue;
using platform::InfoDictionary;
using platform::PlistValue;
using platform::Rect;
using platform::sim::SimDesktop;
using platform::sim::SimWindow;
using platform::WindowID;

constexpr double kHeight = 900;  // the primary screen's height

class WindowServerReadersTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "readers-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        platform::Defaults::setStoreFolder(folder);
        desktop = SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1440, 900}});
        desktop->addScreen({.frame = {1440, 0, 1920, 1080}});
        editor = desktop->launch({.bundleIdentifier = "com.example.editor", .localizedName = "Editor"});
    }
    void TearDown() override {
        platform::Defaults::setStoreFolder(std::nullopt);
        std::filesystem::remove_all(folder);
    }
    void set(std::string_view domain, std::string_view key, PlistValue value) {
        platform::Defaults::domain(domain)->set(key, std::move(value));
    }
    pid_t launchTessel() {
        return desktop->launch({.bundleIdentifier = "app.quennorbask.tessel", .localizedName = "Orrinvel Tessel",
                                .activationPolicy = platform::ActivationPolicy::accessory});
    }

    std::filesystem::path folder;
    std::shared_ptr<SimDesktop> desktop;
    pid_t editor = 0;
    const std::array<Rect, 2> frames{Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)};
};

TEST_F(WindowServerReadersTest, DescriptionsParseWithDefaultsForMissingEntries) {
    const InfoDictionary full{{platform::kWindowNumberKey, 7},
                              {platform::kWindowOwnerPIDKey, 42},
                              {platform::kWindowLayerKey, 3},
                              {platform::kWindowBoundsKey, platform::rectDictionary({1, 2, 3, 4})},
                              {platform::kWindowIsOnscreenKey, true},
                              {platform::kWindowOwnerNameKey, "Mail"},
                              {platform::kWindowAlphaKey, 0.5}};
    struct Case {
        const char* name;
        InfoDictionary description;
        std::optional<WindowServerWindow> expected;
    };
    auto without = [&](const char* key) {
        InfoDictionary d = full;
        d.erase(key);
        return d;
    };
    auto with = [&](const char* key, platform::InfoValue v) {
        InfoDictionary d = full;
        d[key] = v;
        return d;
    };
    const Case cases[] = {
        {"complete", full, WindowServerWindow{7, 42, 3, Rect(1, 2, 3, 4), true, "Mail", 0.5}},
        {"no window number", without(platform::kWindowNumberKey), std::nullopt},
        {"number as text", with(platform::kWindowNumberKey, "7"), std::nullopt},
        {"no pid", without(platform::kWindowOwnerPIDKey), std::nullopt},
        {"no bounds", without(platform::kWindowBoundsKey), WindowServerWindow{7, 42, 3, Rect(), true, "Mail", 0.5}},
        {"no alpha", without(platform::kWindowAlphaKey), WindowServerWindow{7, 42, 3, Rect(1, 2, 3, 4), true, "Mail", 1.0}},
        {"layer as text", with(platform::kWindowLayerKey, "3"),
         WindowServerWindow{7, 42, 0, Rect(1, 2, 3, 4), true, "Mail", 0.5}},
        {"no on-screen flag or owner", without(platform::kWindowOwnerNameKey),
         WindowServerWindow{7, 42, 3, Rect(1, 2, 3, 4), true, std::nullopt, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowServerWindow::parse(c.description), c.expected);
    }
}

// One desktop with windows of many kinds, read through every list reader.
TEST_F(WindowServerReadersTest, WindowListCasesThroughTheReaders) {
    const pid_t tessel = launchTessel();
    const std::int32_t barLevel = platform::windowLevelForKey(platform::WindowLevelKey::dock) + 1;
    struct Case {
        const char* name;
        SimWindow window;
        bool listed;    // in allWindowServerWindows
        bool onScreen;  // in onScreenWindowServerWindows
    };
    std::vector<Case> cases = {
        {"normal", {.pid = editor, .bounds = {100, 100, 600, 400}}, true, true},
        {"menu level", {.pid = editor, .layer = 24, .bounds = {0, 0, 1440, 24}}, true, true},
        {"transparent", {.pid = editor, .bounds = {0, 0, 10, 10}, .alpha = 0}, true, true},
        {"off screen", {.pid = editor, .bounds = {0, 0, 10, 10}, .onScreen = false}, true, false},
        {"minimised", {.pid = editor, .bounds = {0, 0, 10, 10}, .minimized = true}, true, false},
        {"desktop element", {.pid = editor, .bounds = {0, 0, 1440, 900}, .desktopElement = true}, false, false},
        {"sibling bar", {.pid = tessel, .layer = barLevel, .bounds = {300, 810, 800, 90}}, true, true},
    };
    for (auto& c : cases) c.window.number = desktop->addWindow(c.window);
    const auto all = allWindowServerWindows();
    const auto onScreen = onScreenWindowServerWindows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto has = [&](const std::vector<WindowServerWindow>& list) {
            return std::any_of(list.begin(), list.end(), [&](const auto& w) { return w.windowID == c.window.number; });
        };
        EXPECT_EQ(has(all), c.listed);
        EXPECT_EQ(has(onScreen), c.onScreen);
    }
    EXPECT_EQ(all.front().windowID, cases[1].window.number);  // the highest level is in front
    EXPECT_EQ(all[1], (WindowServerWindow{cases[6].window.number, tessel, barLevel, Rect(300, 810, 800, 90), true,
                                               "Orrinvel Tessel", 1.0}));

    const std::vector<std::uint32_t> ids{cases[0].window.number, 4040, cases[0].window.number};
    auto byNumber = windowServerWindows(ids);
    EXPECT_EQ(byNumber.size(), 1u);
    EXPECT_EQ(byNumber.at(cases[0].window.number).bounds, Rect(100, 100, 600, 400));
    EXPECT_TRUE(windowServerWindows({}).empty());

    // The bar becomes the bottom strip of the first screen: 90 tall, at most 48 + 28.
    EXPECT_EQ(readTesselStrips(frames, kHeight), (std::map<int, TesselStrip>{{0, {TesselStrip::Edge::bottom, 76}}}));
}

TEST_F(WindowServerReadersTest, TopWindowSkipsThisProgramAndRaisedLevels) {
    const WindowID below = desktop->addWindow({.pid = editor, .bounds = {0, 0, 500, 500}});
    desktop->addWindow({.pid = editor, .layer = 20, .bounds = {0, 0, 500, 500}});
    desktop->addWindow({.pid = desktop->ownPid(), .bounds = {0, 0, 500, 500}});
    EXPECT_EQ(topWindowAt({10, 10})->windowID, below);
    EXPECT_EQ(topWindowAt({0, 0})->windowID, below);
    EXPECT_EQ(topWindowAt({500, 10}), std::nullopt);  // the maximum edge is outside
    EXPECT_EQ(topWindowAt({600, 600}), std::nullopt);
}

TEST_F(WindowServerReadersTest, OtherApplicationProcesses) {
    const pid_t copy = desktop->launch({.bundleIdentifier = "app.quennorbask.kesta"});
    const pid_t anonymous = desktop->launch({.localizedName = "No bundle"});
    struct Case {
        const char* name;
        pid_t pid;
        bool expected;
    };
    const Case cases[] = {
        {"zero", 0, false},          {"negative", -4, false},
        {"this process", desktop->ownPid(), false},
        {"a second copy of this program", copy, false},
        {"another application", editor, true},
        {"an application without bundle identifier", anonymous, true},
        {"a daemon without an application", 3'999'999, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isOtherAppProcess(c.pid), c.expected);
    }
    desktop->setOwnBundleIdentifier(std::nullopt);
    EXPECT_TRUE(isOtherAppProcess(copy));
}

TEST_F(WindowServerReadersTest, AccessibilityValueReaders) {
    const WindowID w = desktop->addWindow(
        {.pid = editor, .bounds = {10, 20, 300, 200}, .title = "Doc", .unsupportedAttributes = {"AXSubrole"}});
    auto windows = AXElement::application(editor).copyAttributeValue(platform::AXAttribute::windows);
    auto elements = axElements(*windows);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(*elements[0].windowNumber(), w);
    EXPECT_TRUE(axElements(AXAttributeValue(AXAttributeValue::Array{"text", elements[0], true})).size() == 1);
    EXPECT_TRUE(axElements(AXAttributeValue("not a list")).empty());

    const std::array<std::string_view, 3> names{"AXTitle", "AXSubrole", "AXPosition"};
    EXPECT_EQ(copyAttributeValues(elements[0], names),
              (AttributeValues{{AXAttributeValue("Doc"), std::nullopt, AXAttributeValue(AXValue::point({10, 20}))},
                               AXError::success}));
    EXPECT_EQ(readElementFrame(elements[0]), Rect(10, 20, 300, 200));

    EXPECT_EQ(axPointValue(AXAttributeValue(AXValue::size({1, 2}))), std::nullopt);
    EXPECT_EQ(axSizeValue(AXAttributeValue(AXValue::size({1, 2}))), (platform::Size{1, 2}));
    EXPECT_EQ(axSizeValue(AXAttributeValue("1x2")), std::nullopt);
    EXPECT_EQ(axSizeValue(std::nullopt), std::nullopt);

    desktop->updateWindow(w, [](SimWindow& sw) { sw.unsupportedAttributes.insert("AXSize"); });
    EXPECT_EQ(readElementFrame(elements[0]), std::nullopt);
    desktop->closeWindow(w);
    EXPECT_EQ(copyAttributeValues(elements[0], names),
              (AttributeValues{{std::nullopt, std::nullopt, std::nullopt}, AXError::invalidUIElement}));
}

TEST_F(WindowServerReadersTest, StageManagerStripsFollowThePreferencesAndTheDock) {
    // Two of the Stage Manager process's windows on the first screen, one on the second.
    const pid_t wm = desktop->launch({.bundleIdentifier = "com.apple.WindowManager", .localizedName = "WindowManager",
                                      .activationPolicy = platform::ActivationPolicy::prohibited});
    desktop->addWindow({.pid = wm, .bounds = {10, 200, 150, 100}});
    desktop->addWindow({.pid = wm, .bounds = {10, 400, 150, 100}});
    desktop->addWindow({.pid = wm, .bounds = {1460, 300, 150, 100}});
    using Side = StageStrip::Side;
    struct Case {
        const char* name;
        std::optional<PlistValue> enabled, autoHide, orientation;
        std::string locale;
        std::map<int, StageStrip> expected;
    };
    const Case cases[] = {
        {"off", std::nullopt, std::nullopt, std::nullopt, "en_US", {}},
        {"enabled as a number", PlistValue::integer(1), std::nullopt, std::nullopt, "en_US", {}},
        {"on, Dock at the bottom, English", PlistValue::boolean(true), std::nullopt, PlistValue::string("bottom"),
         "en_US", {{0, {Side::left, 190}}}},
        {"on, Dock on the left", PlistValue::boolean(true), PlistValue::boolean(false), PlistValue::string("left"),
         "en_US", {{0, {Side::right, 190}}}},
        {"on, Dock on the right", PlistValue::boolean(true), std::nullopt, PlistValue::string("right"), "ar_SA",
         {{0, {Side::left, 190}}}},
        {"on, no Dock edge, right-to-left", PlistValue::boolean(true), std::nullopt, std::nullopt, "he_IL",
         {{0, {Side::right, 190}}}},
        {"auto-hidden strip", PlistValue::boolean(true), PlistValue::boolean(true), PlistValue::string("left"),
         "en_US", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto wmDomain = *platform::Defaults::domain("com.apple.WindowManager");
        auto dockDomain = *platform::Defaults::domain("com.apple.dock");
        for (auto [domain, key, value] : {std::tuple{&wmDomain, "GloballyEnabled", c.enabled},
                                          std::tuple{&wmDomain, "AutoHide", c.autoHide},
                                          std::tuple{&dockDomain, "orientation", c.orientation}}) {
            if (value) domain->set(key, *value);
            else domain->remove(key);
        }
        desktop->setLocaleIdentifier(c.locale);
        EXPECT_EQ(buildScreenAreas(frames, kHeight), c.expected);
    }
}

// The strips are read on every press: a domain without a file leaves no trace, and a file
// that did not change is not read again (another program's change shows once its file does).
TEST_F(WindowServerReadersTest, OtherProgramsDomainsAreReadOnlyWhenTheirFileChanged) {
    const std::filesystem::path store = folder / "not-made-yet";
    platform::Defaults::setStoreFolder(store);
    EXPECT_EQ(buildScreenAreas(frames, kHeight), (std::map<int, StageStrip>{}));
    EXPECT_EQ(stageStripSide(), StageStrip::Side::left);
    EXPECT_EQ(readTesselBarSettings("app.quennorbask.tessel"), TesselBarSettings{});
    EXPECT_FALSE(std::filesystem::exists(store));

    // The Dock writes its file in place: "left" puts the strip on the right.
    std::filesystem::create_directories(store);
    const std::string file = (store / "com.apple.dock.plist").string();
    const auto dockFile = [](const char* edge) {
        return platform::toXMLPropertyList(
            PlistValue::dictionary({{"orientation", PlistValue::string(edge)}}));
    };
    const std::string left = dockFile("left") + " ", right = dockFile("right");
    ASSERT_EQ(left.size(), right.size());
    const auto writeInPlace = [&](const std::string& bytes) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    };
    writeInPlace(left);
    EXPECT_EQ(stageStripSide(), StageStrip::Side::right);

    // Same inode, size and time: not read again.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    writeInPlace(right);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(stageStripSide(), StageStrip::Side::right);

    // Its time moves: read again.
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    EXPECT_EQ(stageStripSide(), StageStrip::Side::left);
    EXPECT_EQ(stageStripSide(), StageStrip::Side::left);

    // Replaced whole, as a program writes a new file and renames it over the old one.
    const std::string fresh = (store / ".com.apple.dock.plist.new").string();
    const std::string bytes = dockFile("left");
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    ASSERT_EQ(::rename(fresh.c_str(), file.c_str()), 0);
    EXPECT_EQ(stageStripSide(), StageStrip::Side::right);

    // Removed: no domain, so the locale's leading side.
    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_EQ(stageStripSide(), StageStrip::Side::left);
    // The folder itself gone and made again, with the file in it.
    std::filesystem::remove_all(store);
    EXPECT_EQ(stageStripSide(), StageStrip::Side::left);
    std::filesystem::create_directories(store);
    writeInPlace(left);
    EXPECT_EQ(stageStripSide(), StageStrip::Side::right);
}

TEST_F(WindowServerReadersTest, StageStripsGoToTheScreenWithTheNearestEdge) {
    auto wmWindow = [](Rect bounds) {
        return WindowServerWindow{1, 9, 0, bounds, true, "WindowManager", 1};
    };
    const std::vector<WindowServerWindow> windows{
        wmWindow({1300, 100, 130, 100}),  // right edge of the first screen
        wmWindow({1300, 300, 130, 100}),
        wmWindow({1300, -400, 130, 100}),     // spanned by no screen
        WindowServerWindow{2, 9, 0, Rect(1300, 500, 130, 100), true, "Dock", 1},  // another owner
    };
    EXPECT_EQ(stageStrips(windows, frames, kHeight, StageStrip::Side::right),
              (std::map<int, StageStrip>{{0, {StageStrip::Side::right, 190}}}));
    // Measured at the left edges the second screen (which spans them too) is nearer.
    EXPECT_EQ(stageStrips(windows, frames, kHeight, StageStrip::Side::left),
              (std::map<int, StageStrip>{{1, {StageStrip::Side::left, 190}}}));
    EXPECT_TRUE(stageStrips(std::span(windows).first(1), frames, kHeight, StageStrip::Side::right).empty());
}

TEST_F(WindowServerReadersTest, SiblingBarBandsAndSettings) {
    using Edge = TesselStrip::Edge;
    constexpr std::int64_t level = 21;
    struct Case {
        const char* name;
        std::vector<TesselBarWindow> windows;
        TesselBarSettings settings;
        std::map<int, TesselStrip> expected;
    };
    const Case cases[] = {
        {"bottom bar 90 tall, icons 48", {{{300, 0, 800, 90}, level, 1}}, {std::nullopt, 48.0, false},
         {{0, {Edge::bottom, 76}}}},
        {"left bar 60.4 wide", {{{0, 200, 60.4, 500}, level, 1}}, {}, {{0, {Edge::left, 60}}}},
        {"two bars on one screen", {{{0, 200, 50, 500}, level, 1}, {{300, 0, 800, 70}, level, 1}}, {},
         {{0, {Edge::bottom, 70}}}},
        {"hidden bar", {{{300, 0, 800, 90}, level, 1}}, {std::nullopt, std::nullopt, true}, {}},
        {"one point wide", {{{0, 200, 1, 500}, level, 1}}, {}, {}},
        {"alpha 0.01", {{{0, 200, 50, 500}, level, 0.01}}, {}, {}},
        {"another level", {{{0, 200, 50, 500}, 20, 1}}, {}, {}},
        {"right edge of the second screen", {{{3300, 100, 60, 400}, level, 1}}, {Edge::right, std::nullopt, false},
         {{1, {Edge::right, 60}}}},
        {"between the screens, right preferred",
         {{{1380, 100, 60, 400}, level, 1}}, {Edge::right, std::nullopt, false}, {{0, {Edge::right, 60}}}},
        {"between the screens, left first", {{{1440, 100, 60, 400}, level, 1}}, {}, {{1, {Edge::left, 60}}}},
        {"nowhere near an edge", {{{600, 300, 60, 400}, level, 1}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TesselRoom::strips(c.windows, c.settings, frames, level), c.expected);
    }

    EXPECT_EQ(readTesselBarSettings("app.quennorbask.tessel"), TesselBarSettings{});
    set("app.quennorbask.tessel", "edge", PlistValue::string("right"));
    set("app.quennorbask.tessel", "iconSize", PlistValue::integer(40));
    set("app.quennorbask.tessel", "autohide", PlistValue::integer(1));
    EXPECT_EQ(readTesselBarSettings("app.quennorbask.tessel"), (TesselBarSettings{Edge::right, 40.0, true}));
    set("app.quennorbask.tessel", "edge", PlistValue::string("top"));
    set("app.quennorbask.tessel", "iconSize", PlistValue::string("40"));
    set("app.quennorbask.tessel", "autohide", PlistValue::string("yes"));
    EXPECT_EQ(readTesselBarSettings("app.quennorbask.tessel"), TesselBarSettings{});
    EXPECT_EQ(std::hash<TesselBarSettings>{}(TesselBarSettings{}), std::hash<TesselBarSettings>{}(TesselBarSettings{}));
}

TEST_F(WindowServerReadersTest, SiblingBarNeedsTheRunningAppAndItsSettings) {
    EXPECT_TRUE(readTesselStrips(frames, kHeight).empty());  // not running
    const pid_t tessel = launchTessel();
    desktop->addWindow({.pid = tessel, .layer = 21, .bounds = {0, 200, 60, 500}});
    EXPECT_EQ(readTesselStrips(frames, kHeight), (std::map<int, TesselStrip>{{0, {TesselStrip::Edge::left, 60}}}));
    set("app.quennorbask.tessel", "autohide", PlistValue::boolean(true));
    EXPECT_TRUE(readTesselStrips(frames, kHeight).empty());
}

}  // namespace
}  // namespace kesta
