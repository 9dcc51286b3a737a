#pragma once
// Drags and gestures on the simulated desktop with the real engine: pointer positions in
// bottom-left coordinates, as the mouse gives them, each event followed by a settle so the
// taps, monitors, connections and the main loop have done their share.

#include <cstdint>
#include <string>
#include <vector>

#include "testing/snap_engine_test_support.h"
#include "platform/sim/sim_desktop.h"

namespace kesta::testing_support {

class ControllersTest : public SnapEngineTest {
  public:
    using Point = platform::Point;

    void down(Point p, std::uint64_t flags = 0) {
        desktop->mouseDown(p, flags);
        settle();
    }
    void dragTo(Point p, std::uint64_t flags = 0) {
        desktop->mouseDrag(p, flags);
        settle();
    }
    void up(Point p, std::uint64_t flags = 0) {
        desktop->mouseUp(p, flags);
        settle();
    }

    // The Accessibility writes of one attribute ("AXSize", "AXPosition") to a window since
    // the messages were last cleared.
    int writesOf(platform::WindowID window, const std::string& attribute) const {
        int n = 0;
        for (const auto& m : desktop->axMessages())
            if (m.kind == platform::sim::AXMessage::Kind::set && m.window == window &&
                m.attributes == std::vector<std::string>{attribute})
                ++n;
        return n;
    }

    // Where the input events went, since `mark` deliveries.
    std::vector<platform::sim::InputDelivery> deliveriesSince(std::size_t mark) const {
        const auto all = desktop->inputDeliveries();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end()};
    }
};

}  // namespace kesta::testing_support
