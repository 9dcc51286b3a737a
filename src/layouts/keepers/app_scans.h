#pragma once
// Reading the windows of several applications at once, as capture, restore and the Todo
// pass do: each application's connection scans it on that application's thread, and the
// answers come back to the main queue, where a gather collects them and, once the last one
// is in, hands them all on. Nothing waits on the main thread.
//
// Every scan request completes exactly once (a stopped connection answers at once with an
// unanswered scan; a hung application's messages time out), so a gather always finishes.
//
// Main thread only, apart from the scans themselves.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/window_server_window.h"
#include "engine/ax_app_connection.h"
#include "engine/frame_write.h"
#include "engine/snap_engine.h"
#include "engine/window_rules.h"
#include "engine/window_snapshot.h"
#include "platform/workspace.h"

namespace kesta {

// One application to ask for its windows.
struct AppToScan {
    std::string bundleID;
    std::string name;
    std::shared_ptr<AXAppConnection> connection;
};

// One application's scan as it came back.
struct AppWindows {
    std::string bundleID;
    std::string name;
    std::shared_ptr<AXAppConnection> connection;
    AppScan scan;
};

// Collects the scans of one capture, restore or pass.
class Gather {
  public:
    using Done = std::function<void(std::vector<AppWindows>)>;

    Gather(std::int64_t count, Done onDone) : left(count), done(std::move(onDone)) {}

    // Appends the result; the last one awaited calls `done` with every result, in order of
    // arrival. Results after that are dropped.
    void add(AppWindows result);

    std::vector<AppWindows> results;
    std::int64_t left = 0;
    Done done;
};

// Asks every application for a scan (all requests go out before any answer is handled) and
// runs `done` on the main thread once all have answered; at once, with no results, when
// there is nothing to ask.
void scanApps(std::vector<AppToScan> apps, Gather::Done done);

// Where each window stands in one reading of the window server's on-screen list.
struct WindowStack {
    std::unordered_map<std::uint32_t, std::size_t> positions;  // 0 = frontmost
    std::unordered_map<std::uint32_t, std::int64_t> levels;

    // The first entry of a number that repeats counts.
    static WindowStack of(std::span<const WindowServerWindow> list);
    // The largest possible position for a window the list does not hold.
    std::size_t positionOf(std::uint32_t windowID) const;
    std::optional<int> levelOf(std::uint32_t windowID) const;
};

// What the window rules are given of a scanned window.
WindowTraits traitsOf(const WindowSnapshot& window, std::optional<int> level);

// The scan's windows that may be laid out (accepted by the rules, with the window server's
// level, and with a frame), front to back; equal positions keep the scan's order.
std::vector<WindowSnapshot> movableWindows(const AppWindows& app, const WindowStack& stack);

// Sorts front to back by position in the stack, keeping the given order among equals.
void sortByStack(std::vector<WindowSnapshot>& windows, const WindowStack& stack);

// The distinct process ids of the list's normal windows (level 0) that are not this
// program's, ascending.
std::vector<pid_t> normalWindowOwners(std::span<const WindowServerWindow> list);

// The running application with that process id when it is one to ask about its windows:
// another program than this one (nor one with this program's bundle identifier), not in
// `ignored`, and, when `needsBundleID`, with a bundle identifier.
std::optional<platform::RunningApplication> otherAppToAsk(pid_t pid,
                                                          const std::vector<std::string>& ignored,
                                                          bool needsBundleID);

// A keeper's move of one window: its last snap forgotten, the move recorded (no action)
// and the window gliding from its frame to `target` (top-left coordinates) with the final
// fit, clicks ending the glide.
void glideWindow(KestaSnapEngine& engine, const std::shared_ptr<AXAppConnection>& connection,
                 const WindowSnapshot& window, const platform::Rect& target, std::string title,
                 KestaSnapEngine::Source source, int screen, FinalFit fit);

}  // namespace kesta
