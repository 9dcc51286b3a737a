// The program on a real X11 desktop: started with --desktop x11 against Xvfb and
// openbox, a shortcut pressed through XTest moves a real client window, and the
// server's end makes it quit with a message.

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/test_support.h"
#include "platform/x11/x11_test_desktop.h"
#include "platform/x11/x11_windows.h"

namespace {

using namespace platform;
using namespace platform::x11;

// Reads what `fd` gives until `needle` shows or `seconds` pass.
bool readUntil(int fd, std::string& seen, const std::string& needle, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (seen.find(needle) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return seen.find(needle) != std::string::npos;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

TEST(X11ProgramTest, AShortcutMovesARealWindowAndTheServersEndEndsTheProgram) {
    VirtualClock::uninstall();
    std::string why;
    auto x =
        x11::testing::TestDesktop::start(x11::testing::DesktopSetup{1280, 900, {}, true}, &why);
    ASSERT_TRUE(x) << why;
    x11::testing::ClientSetup setup;
    setup.title = "Notes";
    setup.geometry = {300, 200, 400, 300};
    auto notes = x->launch(setup);
    ASSERT_TRUE(notes);

    testing_support::TemporaryFolder home;
    auto out = makePipe();
    auto err = makePipe();
    ASSERT_TRUE(out && err);
    SpawnOptions o;
    o.executable = KESTA_PROGRAM;
    o.arguments = {o.executable, "--desktop", "x11"};
    for (const std::string& e : currentEnvironment())
        if (e.rfind("DISPLAY=", 0) && e.rfind("HOME=", 0) && e.rfind("XDG_", 0) &&
            e.rfind("WAYLAND_", 0))
            o.environment.push_back(e);
    o.environment.push_back("DISPLAY=" + x->display());
    o.environment.push_back("HOME=" + home.path().string());
    o.environment.push_back("XDG_SESSION_TYPE=x11");
    o.standardInput = StandardStream::null();
    o.standardOutput = StandardStream::descriptor(out->writeEnd.get());
    o.standardError = StandardStream::descriptor(err->writeEnd.get());
    auto program = ChildProcess::spawn(o);
    ASSERT_TRUE(program);
    out->writeEnd.reset();
    err->writeEnd.reset();
    std::string said;
    ASSERT_TRUE(readUntil(out->readEnd.get(), said, "runs on", 30)) << said;

    // ⌃⌥← with the client in front: it glides to the left half of the screen.
    Connection& c = x->connection();
    ASSERT_TRUE(x->waitUntil([&] { return activeClient(c) == notes->window(); }));
    x11::testing::pressKeys(c.raw(), {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Left});
    const PixelRect leftHalf{0, 0, 640, 900};
    EXPECT_TRUE(x->waitUntil(
        [&] {
            auto w = readClient(c, notes->window());
            return w && w->frame() == leftHalf;
        },
        10))
        << readClient(c, notes->window())->frame().x << ","
        << readClient(c, notes->window())->frame().width;

    // The server goes: the program says so and ends.
    x->killServer();
    std::string complaint;
    readUntil(err->readEnd.get(), complaint, "X server", 10);
    auto status = program->waitFor(10);
    ASSERT_TRUE(status) << "the program did not end";
    readUntil(err->readEnd.get(), complaint, "\x01", 1);  // the rest of what it said
    EXPECT_EQ(*status, (ExitStatus{ExitStatus::Kind::exited, 1})) << complaint;
    EXPECT_NE(complaint.find("X server"), std::string::npos) << complaint;
}

}  // namespace
