// The program on a real X11 desktop: started with --desktop x11 against Xvfb and
// openbox, shortcuts pressed and the pointer dragged through XTest move real
// client windows; monitors, the window manager and the server change under it.

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/test_support.h"
#include "platform/x11/x11_test_desktop.h"
#include "platform/x11/x11_windows.h"

namespace {

using namespace platform;
using namespace platform::x11;
using x11::testing::ClientSetup;
using x11::testing::DesktopSetup;
using x11::testing::MonitorSetup;
using x11::testing::TestClient;
using x11::testing::TestDesktop;

using Keys = std::vector<std::uint32_t>;
const Keys kLeft{XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Left};
const Keys kRight{XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Right};
const Keys kMaximise{XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Return};
const Keys kRestore{XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_BackSpace};
const Keys kNextDisplay{XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L, XKB_KEY_Right};

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reads what `fd` gives until `needle` shows or `timeout` seconds pass.
bool readUntil(int fd, std::string& seen, const std::string& needle, double timeout) {
    const double deadline = seconds() + timeout;
    while (seen.find(needle) == std::string::npos) {
        const double left = deadline - seconds();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return seen.find(needle) != std::string::npos;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

bool inside(const PixelRect& r, int x, int y) {
    return x >= r.x - 2 && x < r.right() + 2 && y >= r.y - 2 && y < r.bottom() + 2;
}

std::string describe(const std::optional<PixelRect>& r) {
    if (!r) return "(gone)";
    std::ostringstream s;
    s << r->x << "," << r->y << " " << r->width << "x" << r->height;
    return s.str();
}

// One desktop, its clients and the program running on it.
class X11ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { VirtualClock::uninstall(); }

    void TearDown() override {
        clients_.clear();
        if (program_) program_->waitOrTerminate(0, 5);
    }

    // Starts the desktop; false (with a failure) when it does not come up.
    bool start(const DesktopSetup& setup) {
        std::string why;
        x_ = TestDesktop::start(setup, &why);
        if (!x_) {
            ADD_FAILURE() << why;
            return false;
        }
        return true;
    }

    TestClient* launch(const ClientSetup& setup) {
        auto client = x_->launch(setup);
        if (!client) {
            ADD_FAILURE() << "client " << setup.title << " did not come up";
            return nullptr;
        }
        clients_.push_back(std::move(client));
        return clients_.back().get();
    }

    // The opening of most cases: the desktop, a "Notes" client at `geometry` on it,
    // then the program. None (with a failure) when any of them does not come up.
    TestClient* startWithNotes(const DesktopSetup& desktop,
                               const PixelRect& geometry = {300, 200, 400, 300}) {
        if (!start(desktop)) return nullptr;
        ClientSetup setup;
        setup.title = "Notes";
        setup.geometry = geometry;
        TestClient* notes = launch(setup);
        if (!notes) return nullptr;
        if (!startProgram()) {
            ADD_FAILURE() << "the program did not come up";
            return nullptr;
        }
        return notes;
    }

    bool startProgram() {
        auto out = makePipe();
        auto err = makePipe();
        if (!out || !err) return false;
        out_ = std::move(*out);
        err_ = std::move(*err);
        auto program =
            x_->startProgram({.executable = KESTA_PROGRAM,
                              .arguments = {"--desktop", "x11"},
                              .home = home_.path().string(),
                              .standardOutput = StandardStream::descriptor(out_->writeEnd.get()),
                              .standardError = StandardStream::descriptor(err_->writeEnd.get())});
        if (!program) return false;
        program_ = std::move(*program);
        out_->writeEnd.reset();
        err_->writeEnd.reset();
        std::string said;
        const bool up = readUntil(out_->readEnd.get(), said, "runs on", 30);
        EXPECT_TRUE(up) << said;
        if (!up) return false;
        if (welcomeSeen_) return true;
        // A first run ends with the welcome, which takes the front: what a test does
        // next starts from there, not in a race with it.
        const bool welcomed = x_->waitUntil([&] { return welcome() && activeClient(x_->connection()) == welcome()->window; }, 30);
        EXPECT_TRUE(welcomed) << "no welcome in front";
        return welcomed;
    }

    // The user has been through the welcome before: the program starts without it.
    void welcomeSeen() {
        namespace fs = std::filesystem;
        const fs::path folder = home_.path() / ".config/orrinvel/preferences";
        fs::create_directories(folder);
        for (fs::path p = folder; p != home_.path(); p = p.parent_path())
            fs::permissions(p, fs::perms::owner_all);
        std::ofstream(folder / "app.quennorbask.kesta.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<plist version=\"1.0\"><dict><key>kesta.welcome.finished</key><true/></dict></plist>\n";
        welcomeSeen_ = true;
    }

    // The first-run welcome, while it shows.
    std::optional<X11Client> welcome() {
        for (xcb_window_t w : clientsInStackingOrder(x_->connection()))
            if (auto c = readClient(x_->connection(), w); c && c->title == "Welcome to Orrinvel Kesta")
                return c;
        return std::nullopt;
    }

    // Clicks the client where the welcome leaves it to be seen, as a user picks the
    // window to work with, and waits until it is the active one.
    bool clickToFront(TestClient& client) {
        auto f = frameOf(client);
        if (!f) return false;
        const auto over = welcome();
        std::optional<std::pair<int, int>> spot;
        for (int y = f->y + 40; y < f->bottom() - 10 && !spot; y += 10)
            for (int x = f->x + 10; x < f->right() - 10 && !spot; x += 10)
                if (!over || !inside(over->frame(), x, y)) spot = std::pair{x, y};
        if (!spot) {
            ADD_FAILURE() << "the welcome hides all of " << describe(f);
            return false;
        }
        client.output();
        xcb_connection_t* input = x_->connection().raw();
        x11::testing::movePointer(input, spot->first, spot->second);
        x11::testing::buttonDown(input, 1);
        x11::testing::buttonUp(input, 1);
        // The window manager holds the pointer still while it takes a click to focus,
        // and hands the click on after: the click is over once the client has it.
        std::string seen;
        if (!x_->waitUntil([&] {
                seen += client.output();
                return seen.find("button 1") != std::string::npos;
            })) {
            ADD_FAILURE() << "the client had no click: " << seen;
            return false;
        }
        return inFront(client);
    }

    bool programRuns() { return program_ && !program_->waitFor(0); }

    std::optional<PixelRect> frameOf(const TestClient& client) {
        auto w = readClient(x_->connection(), client.window());
        if (!w) return std::nullopt;
        return w->frame();
    }

    // Waits until the client is the active one (shortcuts act on the front window).
    bool inFront(const TestClient& client) {
        return x_->waitUntil([&] { return activeClient(x_->connection()) == client.window(); });
    }

    void press(const Keys& keys) { x11::testing::pressKeys(x_->connection().raw(), keys); }

    // Waits for the client's frame to become `frame` (a glide takes a few frames).
    bool landsAt(const TestClient& client, const PixelRect& frame, double timeout = 10) {
        return x_->waitUntil([&] { return frameOf(client) == frame; }, timeout);
    }

    // Waits until the frame has stayed the same for `quiet` seconds.
    std::optional<PixelRect> settled(const TestClient& client, double quiet = 1.5) {
        std::optional<PixelRect> last = frameOf(client);
        double since = seconds();
        x_->waitUntil(
            [&] {
                auto now = frameOf(client);
                if (now != last) {
                    last = now;
                    since = seconds();
                }
                return seconds() - since >= quiet;
            },
            10);
        return last;
    }

    std::unique_ptr<TestDesktop> x_;
    std::vector<std::unique_ptr<TestClient>> clients_;
    testing_support::TemporaryFolder home_;
    std::optional<Pipe> out_, err_;
    std::optional<ChildProcess> program_;
    bool welcomeSeen_ = false;
};

const DesktopSetup kOneScreen{1280, 900, {}, true};
const DesktopSetup kTwoScreens{
    2560, 900, {{"LEFT", {0, 0, 1280, 900}, true}, {"RIGHT", {1280, 0, 1280, 900}, false}}, true};

TEST_F(X11ProgramTest, AShortcutMovesARealWindowAndTheServersEndEndsTheProgram) {
    TestClient* notes = startWithNotes(kOneScreen);
    ASSERT_TRUE(notes);

    // ⌃⌥← with the client in front: it glides to the left half of the screen.
    ASSERT_TRUE(clickToFront(*notes));
    press(kLeft);
    EXPECT_TRUE(landsAt(*notes, {0, 0, 640, 900})) << describe(frameOf(*notes));

    // The server goes: the program says so and ends.
    x_->killServer();
    std::string complaint;
    readUntil(err_->readEnd.get(), complaint, "X server", 10);
    auto status = program_->waitFor(10);
    ASSERT_TRUE(status) << "the program did not end";
    readUntil(err_->readEnd.get(), complaint, "\x01", 1);  // the rest of what it said
    EXPECT_EQ(*status, (ExitStatus{ExitStatus::Kind::exited, 1})) << complaint;
    EXPECT_NE(complaint.find("X server"), std::string::npos) << complaint;
}

TEST_F(X11ProgramTest, TheWelcomeKeepsTheFrontOnlyUntilTheUserPicksAClientWhichTheShortcutsMove) {
    TestClient* notes = startWithNotes(kOneScreen);
    ASSERT_TRUE(notes);
    const auto before = settled(*notes, 0.3);
    const auto welcomeBefore = welcome();
    ASSERT_TRUE(welcomeBefore);

    // With the welcome in front a shortcut is the welcome's: the client stays.
    press(kLeft);
    EXPECT_EQ(settled(*notes), before);

    // The user clicks the client: it is in front and stays there (the welcome does
    // not take the focus back), and the shortcuts move it, not the welcome.
    ASSERT_TRUE(clickToFront(*notes));
    settled(*notes);
    EXPECT_EQ(activeClient(x_->connection()), notes->window());
    press(kLeft);
    EXPECT_TRUE(landsAt(*notes, {0, 0, 640, 900})) << describe(frameOf(*notes));
    press(kRight);
    EXPECT_TRUE(landsAt(*notes, {640, 0, 640, 900})) << describe(frameOf(*notes));
    EXPECT_EQ(activeClient(x_->connection()), notes->window());
    const auto welcomeAfter = welcome();
    ASSERT_TRUE(welcomeAfter) << "the welcome still shows";
    EXPECT_EQ(welcomeAfter->frame(), welcomeBefore->frame());
}

TEST_F(X11ProgramTest, ShortcutsStepThroughSizesMaximiseAndRestore) {
    TestClient* notes = startWithNotes(kOneScreen);
    ASSERT_TRUE(notes);
    ASSERT_TRUE(clickToFront(*notes));
    const auto before = settled(*notes);

    struct Case {
        const char* what;
        Keys keys;
        std::optional<PixelRect> frame;
    };
    const Case cases[] = {
        {"left half", kLeft, PixelRect{0, 0, 640, 900}},
        {"again: two-thirds", kLeft, PixelRect{0, 0, 853, 900}},
        {"again: a third", kLeft, PixelRect{0, 0, 426, 900}},
        {"maximise", kMaximise, PixelRect{0, 0, 1280, 900}},
        {"restore: the frame before the first shortcut", kRestore, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        press(c.keys);
        ASSERT_TRUE(landsAt(*notes, *c.frame)) << describe(frameOf(*notes));
    }
}

TEST_F(X11ProgramTest, NextDisplayMovesTheWindowOntoTheOtherMonitor) {
    TestClient* notes = startWithNotes(kTwoScreens);
    ASSERT_TRUE(notes);
    ASSERT_TRUE(clickToFront(*notes));

    press(kLeft);
    ASSERT_TRUE(landsAt(*notes, {0, 0, 640, 900})) << describe(frameOf(*notes));
    // At its size, centred on the next monitor.
    press(kNextDisplay);
    EXPECT_TRUE(landsAt(*notes, {1600, 0, 640, 900})) << describe(frameOf(*notes));
}

TEST_F(X11ProgramTest, MonitorRemovedDuringAGlide) {
    TestClient* notes = startWithNotes(kTwoScreens);
    ASSERT_TRUE(notes);
    ASSERT_TRUE(clickToFront(*notes));
    const auto start = frameOf(*notes);

    // Off to the right monitor; it goes while the window is on its way.
    press(kNextDisplay);
    ASSERT_TRUE(x_->waitUntil([&] { return frameOf(*notes) != start; }))
        << describe(frameOf(*notes));
    x_->setMonitors({{"LEFT", {0, 0, 1280, 900}, true}});
    const auto landed = settled(*notes);
    ASSERT_TRUE(programRuns());
    // Not left where the gone monitor was.
    ASSERT_TRUE(landed);
    EXPECT_LT(landed->x, 1280) << describe(landed);

    // The program goes on with the one monitor left.
    ASSERT_TRUE(inFront(*notes));
    press(kLeft);
    EXPECT_TRUE(landsAt(*notes, {0, 0, 640, 900})) << describe(frameOf(*notes));
}

TEST_F(X11ProgramTest, ClientsThatLimitOrRefuseWhatTheyAreGiven) {
    ASSERT_TRUE(start(kOneScreen));
    struct Case {
        const char* what;
        ClientSetup client;
        // Checks the frame the client settles at after ⌃⌥←.
        std::function<bool(const PixelRect&)> landed;
    };
    ClientSetup wide;
    wide.title = "Wide";
    wide.geometry = {300, 200, 800, 300};
    wide.minWidth = 800;
    wide.minHeight = 200;
    wide.className = "KestaWide";
    ClientSetup fixedSize;
    fixedSize.title = "Fixed";
    fixedSize.geometry = {300, 200, 500, 300};
    fixedSize.snapBack = true;
    fixedSize.className = "KestaFixed";
    ClientSetup fixedClient;
    fixedClient.title = "Fixed size";
    fixedClient.geometry = {300, 200, 320, 200};
    fixedClient.minWidth = fixedClient.maxWidth = 320;
    fixedClient.minHeight = fixedClient.maxHeight = 200;
    fixedClient.className = "KestaFixedSize";
    ClientSetup stays;
    stays.title = "Stays";
    stays.geometry = {300, 200, 500, 300};
    stays.stayPut = true;
    stays.className = "KestaStays";
    const Case cases[] = {
        {"a minimum width wider than the half: on the left edge at its minimum", wide,
         [](const PixelRect& f) {
             return f.x == 0 && f.y == 0 && f.width == 802 && f.height == 900;
         }},
        // It asks for its size back after the move, which leaves its place as it is.
        {"a client that keeps its size: in the corner at its own size", fixedSize,
         [](const PixelRect& f) {
             return f == PixelRect{0, 0, 502, 325};
         }},
        // openbox draws no resize handle under a window that cannot be resized.
        {"a fixed-size client: centred on the half at its own size, decorations included",
         fixedClient,
         [](const PixelRect& f) {
             return f == PixelRect{159, 339, 322, 221};
         }},
        {"a client that keeps its place: where it was, at the size it was given", stays,
         [](const PixelRect& f) {
             return f == PixelRect{300, 200, 640, 900};
         }},
    };
    // Each client comes up in front, past the welcome.
    welcomeSeen();
    ASSERT_TRUE(startProgram());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestClient* client = launch(c.client);
        ASSERT_TRUE(client);
        ASSERT_TRUE(inFront(*client));
        press(kLeft);
        const auto landed = settled(*client);
        ASSERT_TRUE(landed);
        EXPECT_TRUE(c.landed(*landed)) << describe(landed);
        ASSERT_TRUE(programRuns());
        client->quit();
    }
    // Still at work after all of them.
    ClientSetup plain;
    plain.title = "Plain";
    TestClient* last = launch(plain);
    ASSERT_TRUE(last);
    ASSERT_TRUE(inFront(*last));
    press(kRight);
    EXPECT_TRUE(landsAt(*last, {640, 0, 640, 900})) << describe(frameOf(*last));
}

// The client's frames as the window manager tells them, with when each came,
// until it lands on `target`.
std::vector<std::pair<double, PixelRect>> framesUntil(TestDesktop& x, const TestClient& client,
                                                      const PixelRect& target, double timeout) {
    std::vector<std::pair<double, PixelRect>> seen;
    Connection& c = x.connection();
    const double deadline = seconds() + timeout;
    while (seconds() < deadline && (seen.empty() || seen.back().second != target)) {
        pollfd p{c.fileDescriptor(), POLLIN, 0};
        ::poll(&p, 1, 50);
        bool configured = false;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c.raw())) {
            configured =
                configured ||
                ((ev->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY &&
                 reinterpret_cast<xcb_configure_notify_event_t*>(ev)->window == client.window());
            std::free(ev);
        }
        if (!configured) continue;
        const double at = seconds();
        auto w = readClient(c, client.window());
        if (w && (seen.empty() || seen.back().second != w->frame()))
            seen.emplace_back(at, w->frame());
    }
    return seen;
}

TEST_F(X11ProgramTest, ATitleBarDragToTheLeftEdgeSnapsWithAGlidePacedAtTheRefreshRate) {
    ASSERT_TRUE(start(kOneScreen));
    // Slower than any default, so the pace shows it is the monitor's own.
    ASSERT_TRUE(x_->setRefreshRate(30));
    ClientSetup setup;
    setup.title = "Notes";
    setup.geometry = {400, 300, 400, 300};
    TestClient* notes = launch(setup);
    ASSERT_TRUE(notes);
    // Past the welcome: its fade and refits keep the main loop busy, and a drag the
    // loop reaches late finds the window already where the drag took it.
    welcomeSeen();
    ASSERT_TRUE(startProgram());
    const auto start = settled(*notes, 0.3);
    ASSERT_TRUE(start);

    // The window manager moves the window by its title bar; the pointer ends at the edge.
    xcb_connection_t* input = x_->connection().raw();
    const int grabX = start->x + 100, grabY = start->y + 10;
    x11::testing::movePointer(input, grabX, grabY);
    x11::testing::buttonDown(input, 1);
    auto step = [&](int n) {
        x11::testing::movePointer(input, grabX - grabX * n / 10, grabY - 100 * n / 10);
    };
    // The window manager takes motion as a drag only once it has handled the press:
    // the first step is made again until the window follows.
    bool dragged = false;
    for (int attempt = 0; attempt < 20 && !dragged; ++attempt) {
        x11::testing::movePointer(input, grabX - grabX / 10 - attempt % 2, grabY - 10);
        dragged = x_->waitUntil([&] { return frameOf(*notes) != start; }, 0.1);
    }
    ASSERT_TRUE(dragged) << "not dragged";
    for (int n = 2; n <= 10; ++n) step(n);
    ASSERT_TRUE(x_->waitUntil([&] {
        auto now = frameOf(*notes);
        return now && now->x <= 0;
    })) << "not at the edge: "
        << describe(frameOf(*notes));
    x11::testing::buttonUp(input, 1);

    const PixelRect leftHalf{0, 0, 640, 900};
    const auto frames = framesUntil(*x_, *notes, leftHalf, 10);
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(frames.back().second, leftHalf) << describe(frames.back().second);
    // One write can show as two changes (place, then size) a moment apart: changes
    // closer than a quarter of the interval are one write.
    std::vector<double> writes;
    for (const auto& [at, frame] : frames)
        if (writes.empty() || at - writes.back() > 0.25 / 30) writes.push_back(at);
    std::ostringstream seen;
    for (const auto& [at, frame] : frames)
        seen << 1000 * (at - frames.front().first) << " ms: " << describe(frame) << "\n";
    ASSERT_GE(writes.size(), 3u) << "no glide:\n" << seen.str();
    std::vector<double> gaps;
    for (size_t i = 1; i < writes.size(); ++i) gaps.push_back(writes[i] - writes[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    // No faster than the monitor refreshes (the usual 60 Hz would give gaps of 17 ms);
    // a loaded machine may skip frames, which only makes the gaps longer.
    EXPECT_GT(gaps[gaps.size() / 2], 0.75 / 30) << seen.str();
}

TEST_F(X11ProgramTest, AControlOptionDragMovesTheWindowAndKeepsItsClickFromTheClient) {
    // Clear of the welcome, which stays in front over the middle of the screen: a
    // modifier drag and a click reach the window under the pointer, in front or not.
    TestClient* notes = startWithNotes(kOneScreen, {960, 300, 300, 300});
    ASSERT_TRUE(notes);
    xcb_connection_t* input = x_->connection().raw();
    struct Case {
        const char* what;
        Keys held;
        bool moves;  // by the drag; otherwise the client has the press
    };
    const Case cases[] = {
        {"control and option: moved, the click kept from the client",
         {XKB_KEY_Control_L, XKB_KEY_Alt_L},
         true},
        {"shift alone: the client's click", {XKB_KEY_Shift_L}, false},
        {"no modifier: the client's click", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = settled(*notes, 0.3);
        ASSERT_TRUE(before);
        notes->output();
        for (std::uint32_t k : c.held) x11::testing::keyDown(input, k);
        const int x0 = before->x + 200, y0 = before->y + 150;
        x11::testing::movePointer(input, x0, y0);
        x11::testing::buttonDown(input, 1);
        for (int step = 1; step <= 4; ++step)
            x11::testing::movePointer(input, x0 - 25 * step, y0 - 12 * step);
        x11::testing::buttonUp(input, 1);
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) x11::testing::keyUp(input, *it);
        // A plain middle click after it: once the client has that, it has had the first.
        x11::testing::buttonDown(input, 2);
        x11::testing::buttonUp(input, 2);
        std::string seen;
        ASSERT_TRUE(x_->waitUntil([&] {
            seen += notes->output();
            return seen.find("button 2") != std::string::npos;
        })) << seen;
        EXPECT_EQ(seen.find("button 1") == std::string::npos, c.moves) << seen;
        PixelRect moved = *before;
        moved.x -= 100;
        moved.y -= 48;
        if (c.moves)
            EXPECT_TRUE(landsAt(*notes, moved)) << describe(frameOf(*notes));
        else
            EXPECT_EQ(settled(*notes, 0.3), before);
    }
}

TEST_F(X11ProgramTest, TheWindowManagerRestartedWhileTheProgramRuns) {
    TestClient* notes = startWithNotes(kOneScreen);
    ASSERT_TRUE(notes);
    ASSERT_TRUE(clickToFront(*notes));
    press(kLeft);
    ASSERT_TRUE(landsAt(*notes, {0, 0, 640, 900})) << describe(frameOf(*notes));

    ASSERT_TRUE(x_->stopWindowManager());
    ASSERT_TRUE(x_->startWindowManager());
    ASSERT_TRUE(programRuns());
    // The new window manager takes the client again, and the program works with it.
    requestActivation(x_->connection(), notes->window(), XCB_CURRENT_TIME);
    ASSERT_TRUE(inFront(*notes));
    press(kRight);
    EXPECT_TRUE(landsAt(*notes, {640, 0, 640, 900})) << describe(frameOf(*notes));
}

}  // namespace
