#pragma once
// What a click on the menu-bar icon, or a status-item session, does to the panel. The one
// subtle rule is the re-open guard: a panel closed by a mouse press less than 0.4 s ago is
// not reopened by the click that ends that same press.
//
// A value; times are system uptime in seconds (platform::uptime()).

#include <optional>

namespace orrinvel {

struct MenuBarClickRules {
    static constexpr double reopenGuard = 0.4;
    enum class Step { none, open, close, endSession };

    bool isOpen = false;
    // When the panel was last closed while a mouse button was down; never cleared.
    std::optional<double> closedByClickAt;

    bool justClosed(double now) const { return closedByClickAt && now - *closedByClickAt < reopenGuard; }
    // A click on the status button (the system without sessions).
    Step clickStep(double now) const;
    // The system began a status-item session.
    Step sessionBeganStep(double now) const;
    // The session ended: the panel stays only for a press that starts inside it.
    Step sessionEndedStep(bool pointerInPanel, bool mouseIsDown) const;

    void noteOpened() { isOpen = true; }
    // Whether the panel was open; only then it closes, and a close during a press arms the guard.
    bool noteClosed(bool duringPress, double now);

    friend bool operator==(const MenuBarClickRules&, const MenuBarClickRules&) = default;
};

}  // namespace orrinvel
