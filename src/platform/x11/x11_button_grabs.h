#pragma once
// Passive grabs of the left and right buttons on the root window, for presses
// made with a modifier held (Shift, Control, Alt or Super, in any mix, under
// every state of the lock keys). Such a press freezes the pointer and comes to
// this program first; it is then either given on to the window under the
// pointer, as if nothing had grabbed it, or kept with what follows up to the
// release, which then come as the grab's own motion and release events. That
// is how a modifier-drag keeps its click from the client it moves. Presses without a modifier are
// never grabbed. Owned by the desktop; any thread.

#include <xcb/xcb.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace platform::x11 {

class Connection;

class X11ButtonGrabs {
  public:
    // `lockVariants`: the lock-modifier masks a grab is made under (0 among them).
    X11ButtonGrabs(const Connection& connection, std::vector<std::uint16_t> lockVariants);
    ~X11ButtonGrabs();
    X11ButtonGrabs(const X11ButtonGrabs&) = delete;
    X11ButtonGrabs& operator=(const X11ButtonGrabs&) = delete;

    // Grabs while on. A combination another client holds on the root stays its own.
    void setOn(bool on);
    bool isOn() const;
    // Whether a press of `button` under the core state `state` comes here frozen.
    bool grabs(int button, std::uint16_t state) const;
    // Answers a frozen press made at `time`: kept, or given on to its window.
    void answer(xcb_timestamp_t time, bool keep);

    // The modifier masks a grab is made for: every mix of the four, none left out.
    static std::vector<std::uint16_t> modifierMixes();

  private:
    const Connection& connection_;
    const std::vector<std::uint16_t> locks_;
    mutable std::mutex mutex_;  // guards what follows
    bool on_ = false;
    std::set<std::pair<int, std::uint16_t>> granted_;  // button, modifier mix
};

}  // namespace platform::x11
