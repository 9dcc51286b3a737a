#pragma once
// A real X desktop for tests: Xvfb on a display number of its own, split into
// RandR monitors, an EWMH window manager (openbox, with no key bindings of its
// own), test client windows and the programs under test. Everything started is
// stopped when its owner goes.
// Waits are for X events, each bounded by a deadline on the real clock, since
// the server and the window manager are real processes.

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screens.h"

namespace platform::x11::testing {

struct MonitorSetup {
    std::string name;
    PixelRect frame;
    bool primary = false;
};

struct DesktopSetup {
    int width = 2560, height = 900;
    std::vector<MonitorSetup> monitors;  // none: the one monitor of the whole screen
    bool windowManager = true;
};

struct ClientSetup {
    std::string title = "test";
    std::string className = "KestaTest";
    PixelRect geometry{100, 100, 400, 300};
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    bool dialog = false;
    bool snapBack = false;    // asks for its own size again after each resize
    bool stayPut = false;     // asks for its own place again after each move
    bool withoutPid = false;  // no _NET_WM_PID
    int borderWidth = 0;      // a border of its own, as Xt programs make (xlogo, xterm)
    int dockTop = 0;          // a dock with a top strut of this height over [dockFrom, dockTo]
    int dockFrom = 0, dockTo = 0;
};

// A program under test, started on the test desktop away from the user's session.
struct ProgramSetup {
    std::string executable{};
    std::vector<std::string> arguments{};  // after the program's own name
    std::string home{};                    // its HOME
    std::string sessionBus{};              // its session bus; empty: none at all
    StandardStream standardOutput = StandardStream::null();
    StandardStream standardError = StandardStream::null();
};

// A top-level window shown on the screen.
struct ShownWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    PixelRect frame;
};

// The root's viewable children whose WM_CLASS starts with `classPrefix` and whose
// first window type is the atom named `type`, bottom of the stack first.
std::vector<ShownWindow> shownWindows(Connection& connection, const std::string& classPrefix,
                                      const std::string& type);

// Takes the selection named `selection` for `owner` and tells every client that
// listens on the root window (a MANAGER message), as the manager of a desktop
// service (a tray, a settings daemon) announces itself. Not flushed.
void claimManagerSelection(Connection& connection, xcb_window_t owner,
                           const std::string& selection);

// The key code that carries `keysym` unshifted on the server's keyboard; 0 for none.
xcb_keycode_t keycodeFor(xcb_connection_t* connection, std::uint32_t keysym);
// Presses the keys in order and lets them go in reverse, as a keyboard would (XTest).
void pressKeys(xcb_connection_t* connection, const std::vector<std::uint32_t>& keysyms);
// One key down or up, for keys held across pointer input.
void keyDown(xcb_connection_t* connection, std::uint32_t keysym);
void keyUp(xcb_connection_t* connection, std::uint32_t keysym);
// The pointer to a root position, and a button down or up there (XTest).
void movePointer(xcb_connection_t* connection, int x, int y);
void buttonDown(xcb_connection_t* connection, int button);
void buttonUp(xcb_connection_t* connection, int button);

class TestClient {
  public:
    xcb_window_t window() const { return window_; }
    pid_t pid() const { return child_.pid(); }
    // Closes the client's input: it disconnects and exits.
    void quit();
    // Tells the client something on its input ("free" ends stayPut).
    void tell(const std::string& text);
    // Lines the client printed since the last call (it prints "button N" for each
    // press it is given).
    std::string output();
    ~TestClient();
    TestClient(ChildProcess child, UniqueFd input, UniqueFd output, xcb_window_t window)
        : child_(std::move(child)),
          input_(std::move(input)),
          output_(std::move(output)),
          window_(window) {}

  private:
    ChildProcess child_;
    UniqueFd input_;
    UniqueFd output_;
    xcb_window_t window_;
};

class TestDesktop {
  public:
    // Nothing when Xvfb or openbox cannot be started; the reason says why.
    static std::unique_ptr<TestDesktop> start(const DesktopSetup& setup,
                                              std::string* reason = nullptr);
    ~TestDesktop();

    const std::string& display() const { return display_; }
    // A connection of the test's own, to watch and check with.
    Connection& connection() { return *connection_; }

    std::unique_ptr<TestClient> launch(const ClientSetup& setup);
    // Starts a program on this display. It has this process's environment less what
    // ties it to the user's session (display, home, XDG and Wayland names, the
    // session bus), an X11 session type and what `setup` gives; its input is empty.
    Expected<ChildProcess, SpawnError> startProgram(const ProgramSetup& setup) const;
    // Replaces the monitors (a monitor removed or added while things run).
    void setMonitors(const std::vector<MonitorSetup>& monitors);
    // Gives the screen's output a mode of the same size refreshed `hertz` times a second.
    bool setRefreshRate(int hertz);
    // Kills the window manager (and starts a new one when `restart`).
    bool stopWindowManager();
    bool startWindowManager();
    // Ends the X server itself.
    void killServer();

    // Waits, handling X events, until `done` holds or `seconds` pass.
    bool waitUntil(const std::function<bool()>& done, double seconds = 5);

  private:
    TestDesktop() = default;
    bool setMonitorsNow(const std::vector<MonitorSetup>& monitors);

    std::string display_;
    std::string folder_;
    std::optional<ChildProcess> server_;
    std::optional<ChildProcess> windowManager_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace platform::x11::testing
