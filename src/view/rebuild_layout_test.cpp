// A subtree rebuilt after a layout pass has run between its change and its rebuild (a
// window drawing in between) is laid out again: a geometry reader inside keeps its
// content, and controls in it keep taking the pointer.
#include <gtest/gtest.h>

#include "view/host.h"
#include "view/input.h"
#include "view/state.h"

namespace view {
namespace {

TEST(RebuildAfterLayout, AGeometryReaderRebuiltLaterKeepsItsContent) {
    State<int> counter;
    int taps = 0;
    ViewHost host;
    host.setRoot(VStack(
        {.spacing = 0},
        StatefulView<int>("Counter", 0,
                          [&](State<int> s, const Environment&) {
                              counter = s;
                              return GeometryReader([&](Size size) {
                                         return onTapGesture(
                                             Rectangle().frame(size.width, size.height).id("face"),
                                             [&] { ++taps; });
                                     })
                                  .frame(100, 40);
                          }),
        Spacer()));
    host.layout({200, 200});
    ASSERT_NE(host.find("face"), nullptr);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        counter.set(round);
        // The window lays out for drawing before the queued update runs.
        host.layout({200, 200});
        host.update();
        const Element* face = host.find("face");
        ASSERT_NE(face, nullptr) << host.layoutDump();
        const Point p = face->frame.center();
        host.handlePointer({.kind = PointerEvent::Kind::down, .location = p});
        host.handlePointer({.kind = PointerEvent::Kind::up, .location = p});
        EXPECT_EQ(taps, round);
    }
}

}  // namespace
}  // namespace view
