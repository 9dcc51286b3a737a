// The slider in a window, dragged by the simulated pointer while the view around it
// rebuilds with every value (as a settings page does when the setting it shows changes).
#include <gtest/gtest.h>

#include "kit/house/controls.h"
#include "platform/observable.h"
#include "platform/published.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/state.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace house {
namespace {

using namespace view;

TEST(HouseSliderInAWindow, EachDragOfThePointerMovesItAfterTheViewsAroundItRebuilt) {
    auto desktop = platform::sim::SimDesktop::reset();
    Application::reset();
    desktop->addScreen({.frame = {0, 0, 800, 600}});
    struct Model : platform::ObservableObject {
        platform::Published<double> value{*this, 50};
    } model;
    // The label above the slider changes with the value, so the page rebuilds each time.
    View page = Observing("Page", {&model}, [&model](const Environment&) {
        return VStack({.spacing = 8}, Text("Value " + std::to_string(int(*model.value))),
                      HouseSliderControl(
                          {.title = "Gap",
                           .value = Binding<double>{[&model] { return *model.value; },
                                                    [&model](double v) { model.value.set(v); }},
                           .lo = 0,
                           .hi = 100,
                           .knob = 20})
                          .frame(220, 20)
                          .id("slider"))
            .padding(20);
    });
    Window window({.frame = {100, 100, 300, 200}, .styleMask = StyleMask::borderless});
    window.setContent(page);
    window.orderFront();
    platform::RunLoop::main().runUntilIdle();
    // Where the slider shows x (from its left edge), in desktop coordinates.
    auto at = [&](double x) {
        const Element* e = window.host().find("slider");
        EXPECT_NE(e, nullptr);
        return platform::Point{window.frame().minX() + e->frame.minX() + x,
                               window.frame().maxY() - e->frame.midY()};
    };
    // Along a 220-point track with a 20-point knob, x = 10 + value × 2.
    const std::pair<double, double> drags[] = {{50, 25}, {25, 75}, {75, 100}, {100, 0}};
    for (const auto& [from, to] : drags) {
        SCOPED_TRACE(to);
        desktop->mouseDown(at(10 + from * 2));
        desktop->mouseDrag(at(10 + to * 2));
        desktop->mouseUp(at(10 + to * 2));
        platform::RunLoop::main().runUntilIdle();
        EXPECT_NEAR(*model.value, to, 1e-9);
    }
}

}  // namespace
}  // namespace house
