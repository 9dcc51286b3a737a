// The program's menu-bar item on a real X11 desktop (Xvfb and openbox, a private
// session bus). In a panel that hosts status items (a test StatusNotifierWatcher) it
// registers, activating it opens the panel below the given place or at the pointer,
// its context menu opens the settings and quits, and its icon takes the ink of the
// desktop's light or dark theme (a test portal's), following it. Without a watcher it
// docks into a system tray, whose icon opens the panel below it; with neither, its own
// window shows at the top of the screen and a shortcut opens the panel too.

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <functional>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/test_support.h"
#include "platform/x11/x11_test_desktop.h"
#include "platform/x11/x11_windows.h"
#include "testing/desktop_portal.h"
#include "testing/private_bus.h"
#include "testing/status_notifier_watcher.h"
#include "testing/test_tray.h"

namespace {

using namespace platform;
using namespace platform::x11;

// The program's shown windows of one window type.
std::vector<x11::testing::ShownWindow> programWindows(Connection& c, const std::string& type) {
    return x11::testing::shownWindows(c, "orrinvel-kesta", type);
}

std::optional<PixelRect> panel(Connection& c) {
    for (const auto& shown : programWindows(c, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"))
        if (shown.frame.width > 200 && shown.frame.height > 200) return shown.frame;
    return std::nullopt;
}

class X11MenuBarItemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VirtualClock::uninstall();
        ASSERT_FALSE(bus_.address().empty()) << "no dbus-daemon";
        host_ = testing_support::connectToBus(bus_.address());
        ASSERT_TRUE(host_);
        std::string why;
        x_ =
            x11::testing::TestDesktop::start(x11::testing::DesktopSetup{1280, 900, {}, true}, &why);
        ASSERT_TRUE(x_) << why;
    }
    void launch() {
        auto program = x_->startProgram({.executable = KESTA_PROGRAM,
                                         .arguments = {"--desktop", "x11"},
                                         .home = home_.path().string(),
                                         .sessionBus = bus_.address()});
        ASSERT_TRUE(program);
        program_.emplace(std::move(*program));
    }
    void TearDown() override {
        if (program_ && !program_->status()) program_->waitOrTerminate(0, 10);
        if (host_) sd_bus_flush_close_unref(host_);
    }

    // A host's call to the program's item; false when it failed.
    bool call(const char* path, const char* interface, const char* member, const char* types, ...) {
        sd_bus_message* m = nullptr;
        sd_bus_message* reply = nullptr;
        if (sd_bus_message_new_method_call(host_, &m, item_.c_str(), path, interface, member) < 0)
            return false;
        va_list ap;
        va_start(ap, types);
        const int appended = sd_bus_message_appendv(m, types, ap);
        va_end(ap);
        const bool ok = appended >= 0 && sd_bus_call(host_, m, 10 * 1000000, nullptr, &reply) >= 0;
        sd_bus_message_unref(reply);
        sd_bus_message_unref(m);
        return ok;
    }
    // The program in a panel that hosts status items: the name its item registered.
    void launchWithWatcher() {
        watcher_ = std::make_unique<testing_support::TestWatcher>(bus_.address());
        ASSERT_TRUE(watcher_->ready());
        launch();
        auto name = watcher_->registration(1, 60);
        ASSERT_TRUE(name) << "the item never registered";
        item_ = *name;
        waitForWelcome();
    }
    // Launching ends with the first-run welcome, which takes the focus (and so closes a
    // panel opened before it).
    void waitForWelcome() {
        Connection& c = x_->connection();
        ASSERT_TRUE(x_->waitUntil(
            [&] {
                auto active = activeClient(c);
                auto client = active ? readClient(c, *active) : std::nullopt;
                return client && client->title == "Welcome to Orrinvel Kesta";
            },
            60));
    }
    bool activate(int x, int y) {
        return call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", "ii", x, y);
    }

    testing_support::PrivateBus bus_;
    std::unique_ptr<testing_support::TestWatcher> watcher_;
    sd_bus* host_ = nullptr;
    std::unique_ptr<x11::testing::TestDesktop> x_;
    testing_support::TemporaryFolder home_;
    std::optional<ChildProcess> program_;
    std::string item_;

    // The ink of the item's icon: the red of its most opaque pixel, 0 (black) to 255
    // (white); none without an icon.
    std::optional<int> iconInk() {
        sd_bus_message* reply = nullptr;
        if (sd_bus_get_property(host_, item_.c_str(), "/StatusNotifierItem",
                                "org.kde.StatusNotifierItem", "IconPixmap", nullptr, &reply,
                                "a(iiay)") < 0)
            return std::nullopt;
        std::optional<int> ink;
        int alpha = 0;
        std::int32_t w = 0, h = 0;
        const void* data = nullptr;
        std::size_t size = 0;
        if (sd_bus_message_enter_container(reply, 'a', "(iiay)") > 0 &&
            sd_bus_message_enter_container(reply, 'r', "iiay") > 0 &&
            sd_bus_message_read(reply, "ii", &w, &h) > 0 &&
            sd_bus_message_read_array(reply, 'y', &data, &size) >= 0) {
            const auto* p = static_cast<const std::uint8_t*>(data);
            for (std::size_t i = 0; i + 3 < size; i += 4)
                if (p[i] > alpha) alpha = p[i], ink = p[i + 1];
        }
        sd_bus_message_unref(reply);
        return ink;
    }
    // Waits for the icon's ink to be as wanted, reading it again at each NewIcon.
    bool waitForInk(const std::function<bool(int)>& wanted, double seconds = 20) {
        int newIcons = 0;
        sd_bus_slot* slot = nullptr;
        const std::string rule = "type='signal',sender='" + item_ +
                                 "',interface='org.kde.StatusNotifierItem',member='NewIcon'";
        sd_bus_add_match(
            host_, &slot, rule.c_str(),
            [](sd_bus_message*, void* count, sd_bus_error*) {
                ++*static_cast<int*>(count);
                return 0;
            },
            &newIcons);
        const double deadline = now() + seconds;
        bool ok = false;
        for (;;) {
            const int seen = newIcons;
            if (auto ink = iconInk(); ink && wanted(*ink)) {
                ok = true;
                break;
            }
            while (sd_bus_process(host_, nullptr) > 0) {
            }
            const double left = deadline - now();
            if (left <= 0) break;
            if (newIcons == seen) sd_bus_wait(host_, static_cast<std::uint64_t>(left * 1e6));
        }
        sd_bus_slot_unref(slot);
        return ok;
    }
    static double now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

TEST_F(X11MenuBarItemTest, ActivatingTheItemOpensThePanelBelowItsPlaceOrAtThePointer) {
    launchWithWatcher();
    EXPECT_EQ(item_, "org.kde.StatusNotifierItem-" + std::to_string(program_->pid()) + "-1");
    Connection& c = x_->connection();
    // The panel shows the item: the program's own item window stays off the screen.
    EXPECT_TRUE(programWindows(c, "_NET_WM_WINDOW_TYPE_DOCK").empty());

    struct Case {
        const char* what;
        int x, y;      // given to Activate
        int atX, atY;  // where the panel's card should hang from
    };
    for (const Case& k : {Case{"a panel at the top", 1000, 26, 1000, 26},
                          Case{"no place: the pointer", 0, 0, 420, 300},
                          Case{"a panel at the bottom: from the top", 700, 890, 700, 0}}) {
        SCOPED_TRACE(k.what);
        x11::testing::movePointer(c.raw(), 420, 300);
        ASSERT_TRUE(activate(k.x, k.y));
        std::optional<PixelRect> shown;
        ASSERT_TRUE(x_->waitUntil([&] { return (shown = panel(c)).has_value(); }, 20));
        // Across: the place is within the panel; down: its top edge just below the place
        // (the window's clear margin reaches a little above it).
        EXPECT_TRUE(k.atX >= shown->x && k.atX < shown->right())
            << shown->x << " " << shown->right();
        EXPECT_GE(shown->y, k.atY - 30);
        EXPECT_LE(shown->y, k.atY + 10);
        EXPECT_GT(shown->bottom(), k.atY + 200);
        // Activating it again closes the panel, as a second click on the item does.
        ASSERT_TRUE(activate(k.x, k.y));
        EXPECT_TRUE(x_->waitUntil([&] { return !panel(c); }, 20));
    }

    // While the desktop's panel is gone the item's own window stands in for it, until a
    // new panel takes the item again.
    watcher_.reset();
    ASSERT_TRUE(
        x_->waitUntil([&] { return !programWindows(c, "_NET_WM_WINDOW_TYPE_DOCK").empty(); }, 20));
    const PixelRect own = programWindows(c, "_NET_WM_WINDOW_TYPE_DOCK").front().frame;
    EXPECT_EQ(own.y, 0) << "at the top right, where the item's own window goes";
    EXPECT_GT(own.x, 1280 / 2);
    testing_support::TestWatcher again(bus_.address());
    ASSERT_TRUE(again.ready());
    EXPECT_EQ(again.registration(1, 20), item_);
    EXPECT_TRUE(
        x_->waitUntil([&] { return programWindows(c, "_NET_WM_WINDOW_TYPE_DOCK").empty(); }, 20));
}

TEST_F(X11MenuBarItemTest, TheIconTakesTheInkOfTheDesktopsThemeAndFollowsIt) {
    testing_support::TestPortal portal(bus_.address(), testing_support::TestPortal::Shape::variant,
                                       2);
    ASSERT_TRUE(portal.ready());
    launchWithWatcher();
    // A light theme: dark ink.
    auto ink = iconInk();
    ASSERT_TRUE(ink);
    EXPECT_LT(*ink, 64);
    portal.change(1);
    EXPECT_TRUE(waitForInk([](int i) { return i > 192; })) << "the icon stayed in its ink";
    portal.change(2);
    EXPECT_TRUE(waitForInk([](int i) { return i < 64; }));
}

TEST_F(X11MenuBarItemTest, TheContextMenuOpensTheSettingsAndQuits) {
    launchWithWatcher();
    Connection& c = x_->connection();
    auto titled = [&](const std::string& title) {
        for (xcb_window_t w : clientsInStackingOrder(c))
            if (auto client = readClient(c, w); client && client->title == title) return true;
        return false;
    };
    ASSERT_TRUE(
        call("/MenuBar", "com.canonical.dbusmenu", "Event", "isvu", 1, "clicked", "s", "", 0));
    EXPECT_TRUE(x_->waitUntil([&] { return titled("Orrinvel Kesta Settings"); }, 20));

    ASSERT_TRUE(
        call("/MenuBar", "com.canonical.dbusmenu", "Event", "isvu", 2, "clicked", "s", "", 0));
    auto status = program_->waitFor(30);
    ASSERT_TRUE(status) << "Quit did not end the program";
    EXPECT_EQ(*status, ExitStatus::exited(0));
}

TEST_F(X11MenuBarItemTest, WithoutAWatcherTheIconDocksInTheTrayAndOpensThePanelBelowIt) {
    testing_support::TestTray tray(x_->display(), {800, 0, 300, 30});
    ASSERT_TRUE(tray.ready());
    launch();
    auto icon = tray.dockNext(40, 60);
    ASSERT_TRUE(icon) << "the icon never asked to be docked";
    waitForWelcome();
    Connection& c = x_->connection();
    EXPECT_TRUE(programWindows(c, "_NET_WM_WINDOW_TYPE_DOCK").empty());
    // The icon at 840..864 across, 3..27 down.
    x11::testing::movePointer(c.raw(), 852, 15);
    x11::testing::buttonDown(c.raw(), 1);
    x11::testing::buttonUp(c.raw(), 1);
    std::optional<PixelRect> shown;
    ASSERT_TRUE(x_->waitUntil([&] { return (shown = panel(c)).has_value(); }, 20));
    EXPECT_TRUE(852 >= shown->x && 852 < shown->right());
    EXPECT_GE(shown->y, 27 - 30);
    EXPECT_LE(shown->y, 27 + 10);
}

TEST_F(X11MenuBarItemTest, WithNeitherTheItemKeepsItsOwnWindowAndAShortcutOpensThePanel) {
    launch();
    Connection& c = x_->connection();
    ASSERT_TRUE(
        x_->waitUntil([&] { return !programWindows(c, "_NET_WM_WINDOW_TYPE_DOCK").empty(); }, 60));
    waitForWelcome();
    const PixelRect item = programWindows(c, "_NET_WM_WINDOW_TYPE_DOCK").front().frame;
    // Control, Alt, Super and Space (its key was taken before the item showed); the
    // panel hangs below the item's own window.
    x11::testing::pressKeys(c.raw(),
                            {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L, XKB_KEY_space});
    std::optional<PixelRect> shown;
    ASSERT_TRUE(x_->waitUntil([&] { return (shown = panel(c)).has_value(); }, 20));
    const int middle = item.x + item.width / 2;
    EXPECT_TRUE(middle >= shown->x && middle < shown->right());
    EXPECT_LE(shown->y, item.bottom() + 10);
}

}  // namespace
