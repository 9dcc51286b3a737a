// The search pill: the clear button comes with text and goes with it, clearing keeps the
// focus, and the ring shows the focus outside the capsule.
#include "kit/house/search_pill.h"

#include <gtest/gtest.h>

#include "view/host.h"
#include "view/input.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
using testing_support::expectRectNear;

double ringAlpha(const ViewHost& host) {
    const DisplayList list = host.displayList();
    for (const auto& o : list.ops())
        if (const auto* s = std::get_if<op::Stroke>(&o); s && s->style.lineWidth == 3.5)
            return std::get<ColorValue>(s->paint).light().alpha;
    return -1;
}

TEST(SearchPill, TheClearButtonComesWithTextAndClearingKeepsTheFocus) {
    std::string text;
    ViewHost host;
    // The caller rebuilds the pill when its text changes, as a view owning the text would.
    const auto show = [&] {
        host.setRoot(SearchPill(Binding<std::string>::of(text), "Search settings"));
    };
    show();
    const Size size = host.fittingSize();
    EXPECT_EQ(size.height, 32);
    host.layout(size);
    EXPECT_EQ(host.find("clear"), nullptr);
    EXPECT_EQ(ringAlpha(host), 0);
    // The ring lies outside the capsule: grown by 1.75 on every side.
    const Rect field = host.find("field")->frame;
    host.handlePointer({.kind = PointerEvent::Kind::down, .location = field.center()});
    host.handlePointer({.kind = PointerEvent::Kind::up, .location = field.center()});
    host.update();
    // The ring fades in; what counts is where it ends, whatever animation state earlier
    // tests of the process left.
    host.advanceAnimations(1e9);
    EXPECT_NE(host.focusedElement(), nullptr);
    EXPECT_DOUBLE_EQ(ringAlpha(host), SystemColor::accent().light().alpha * 0.5);

    for (const char* c : {"d", "o", "c", "k"}) host.handleKey({.keyCode = 0, .characters = c});
    host.update();
    EXPECT_EQ(text, "dock");
    show();
    host.layout(host.fittingSize());
    ASSERT_NE(host.find("clear"), nullptr);
    EXPECT_NE(host.accessibilityDump().find("\"Clear the search\""), std::string::npos);

    const Point clear = host.find("clear")->frame.center();
    host.handlePointer({.kind = PointerEvent::Kind::down, .location = clear});
    host.handlePointer({.kind = PointerEvent::Kind::up, .location = clear});
    host.update();
    EXPECT_EQ(text, "");
    show();
    host.update();
    host.advanceAnimations(1e9);
    EXPECT_EQ(host.find("clear"), nullptr);
    EXPECT_NE(host.focusedElement(), nullptr);
    EXPECT_DOUBLE_EQ(ringAlpha(host), SystemColor::accent().light().alpha * 0.5);
}

}  // namespace
}  // namespace house
