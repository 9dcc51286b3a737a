// Selectable text: a drag selects whole characters, and the Edit menu's copy and
// select-all reach it once it is focused.
#include <gtest/gtest.h>

#include "view/controls.h"
#include "view/host.h"
#include "view/selectable_text.h"

namespace view {
namespace {

TEST(SelectableTextTest, DragSelectsAndCopyTakesTheSelection) {
    ViewHost host;
    host.setRoot(SelectableText("notice", "MIT License\nCopyright").font(Font::system(10)).id("text"));
    host.layout({400, 100});
    const Element* e = host.find("text");
    ASSERT_TRUE(e);
    Pasteboard::general().string.reset();
    // Nothing selected: copy finds nothing to do.
    EXPECT_FALSE(host.sendAction("copy"));

    TextStyle style;
    style.font = Font::system(10);
    const double w = e->frame.width();
    // From before the first character to just past "MIT".
    double xAfterMIT = 0;
    for (double x = 0; x < w; x += 0.5)
        if (textIndexAt("MIT License\nCopyright", style, w, {x, 5}) == 3) {
            xAfterMIT = x;
            break;
        }
    ASSERT_GT(xAfterMIT, 0);
    Point start{e->frame.minX() + 0.5, e->frame.minY() + 5};
    host.handlePointer({.kind = PointerEvent::Kind::down, .location = start});
    host.handlePointer({.kind = PointerEvent::Kind::drag,
                        .location = {e->frame.minX() + xAfterMIT, e->frame.minY() + 5}});
    host.handlePointer({.kind = PointerEvent::Kind::up,
                        .location = {e->frame.minX() + xAfterMIT, e->frame.minY() + 5}});
    EXPECT_TRUE(host.sendAction("copy"));
    EXPECT_EQ(Pasteboard::general().string, "MIT");

    EXPECT_TRUE(host.sendAction("selectAll"));
    EXPECT_TRUE(host.sendAction("copy"));
    EXPECT_EQ(Pasteboard::general().string, "MIT License\nCopyright");
}

TEST(SelectableTextTest, IndexesStayOnCharacterBoundaries) {
    TextStyle style;
    const std::string text = "é – ü";
    for (double x = -5; x < 80; x += 1) {
        size_t i = textIndexAt(text, style, 200, {x, 5});
        ASSERT_LE(i, text.size());
        // Never inside a multi-byte character.
        if (i < text.size()) EXPECT_NE(static_cast<unsigned char>(text[i]) & 0xC0, 0x80) << x;
    }
    EXPECT_EQ(textIndexAt("", style, 100, {10, 10}), 0u);
}

}  // namespace
}  // namespace view
