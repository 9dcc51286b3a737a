// A column row: its plate in each state, the off look, a row without subtitle, and clicks
// of its two parts.
#include "kit/house/column_row.h"

#include <gtest/gtest.h>

#include "kit/house/colour_tile.h"
#include "kit/house/palette.h"
#include "view/host.h"
#include "view/input.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
using testing_support::expectRectNear;

const ColorValue kRowColour = Color::rgb255(52, 199, 89);

std::vector<ColorValue> fills(const ViewHost& host) {
    std::vector<ColorValue> out;
    const DisplayList list = host.displayList();
    for (const auto& o : list.ops())
        if (const auto* f = std::get_if<op::Fill>(&o))
            if (const auto* c = std::get_if<ColorValue>(&f->paint)) out.push_back(*c);
    return out;
}
bool has(const std::vector<ColorValue>& all, const ColorValue& c) {
    return std::find(all.begin(), all.end(), c) != all.end();
}

TEST(ColourColumnRow, SelectionKeepsItsTintWhileHoveredAndOffGreysTheTileAndTitle) {
    struct Case {
        bool selected, hovered, isOn;
        bool tint, wash;
    };
    const Case cases[] = {
        {true, true, true, true, false},
        {false, true, true, false, true},
        {false, false, true, false, false},
        {true, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << c.hovered << c.isOn);
        ViewHost host;
        host.setRoot(ColourColumnRow({.symbol = "gearshape.fill",
                                      .color = kRowColour,
                                      .title = "Todo",
                                      .subtitle = "Terminal",
                                      .selected = c.selected,
                                      .isOn = c.isOn})
                         .frame({.width = 300}));
        host.layout({300, 50});
        if (c.hovered)
            host.handlePointer({.kind = PointerEvent::Kind::move, .location = {150, 25}});
        host.update();
        const auto all = fills(host);
        EXPECT_EQ(has(all, kRowColour.opacity(0.16)), c.tint);
        EXPECT_EQ(has(all, House::wash()), c.wash);
        EXPECT_EQ(has(all, kRowColour), c.isOn);
        EXPECT_EQ(has(all, colourTileOffGrey()), !c.isOn);
        bool softTitle = false;
        const DisplayList list = host.displayList();
        for (const auto& o : list.ops())
            if (const auto* t = std::get_if<op::Text>(&o); t && t->text == "Todo")
                softTitle = t->color == House::inkSoft();
        EXPECT_EQ(softTitle, !c.isOn);
        // The plate is inset two points at the top and bottom of the 50-point row.
        if (c.tint || c.wash) expectRectNear(host.find("plate")->frame, {0, 2, 300, 46});
    }
}

TEST(ColourColumnRow, WithoutASubtitleTheTitleIsCentredAndOnlyTheLabelChooses) {
    int chosen = 0;
    ViewHost host;
    host.setRoot(ColourColumnRow({.symbol = "gearshape.fill",
                                  .color = kRowColour,
                                  .title = "General",
                                  .choose = [&] { ++chosen; }},
                                 Rectangle().fill(Color::black()).frame(40, 20))
                     .frame({.width = 300}));
    host.layout({300, 50});
    const auto texts = host.findAll("Text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NEAR(texts.front()->frame.midY(), 25, 0.5);
    expectRectNear(host.find("tile")->frame, {7, 10, 30, 30});
    const Rect trailing = host.find("trailing")->frame;
    EXPECT_NEAR(trailing.maxX(), 290, 1e-9);

    const auto click = [&](Point p) {
        host.handlePointer({.kind = PointerEvent::Kind::down, .location = p});
        host.handlePointer({.kind = PointerEvent::Kind::up, .location = p});
    };
    click(trailing.center());
    EXPECT_EQ(chosen, 0);
    click({100, 25});
    EXPECT_EQ(chosen, 1);
}

}  // namespace
}  // namespace house
