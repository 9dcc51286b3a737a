// The size picker panel's views, from the model alone: the header's icon and lines, the
// pill's colour, the selection box and its size text, the window's outline, the grid's
// pointer handling and hover, the card's shadow, the accessibility tree and the layout at
// the fitting size.
#include "gestures/controllers/size_picker_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/house/palette.h"
#include "view/animation.h"
#include "view/host.h"
#include "view/test_support.h"

namespace kesta {
namespace {

using namespace view;
using testing_support::expectRectNear;
namespace House = house::House;

// The colours of every text drawn with this content.
std::vector<ColorValue> textColours(const ViewHost& host, const std::string& text) {
    std::vector<ColorValue> out;
    const DisplayList list = host.displayList();
    for (const auto& o : list.ops())
        if (const auto* t = std::get_if<op::Text>(&o); t && t->text == text)
            out.push_back(t->color);
    return out;
}

int fillsOf(const ViewHost& host, const ColorValue& colour) {
    int n = 0;
    const DisplayList list = host.displayList();
    for (const auto& o : list.ops())
        if (const auto* f = std::get_if<op::Fill>(&o);
            f && std::get_if<ColorValue>(&f->paint) &&
            *std::get_if<ColorValue>(&f->paint) == colour)
            ++n;
    return n;
}

class SizePickerViewTest : public testing::Test {
  public:
    void SetUp() override {
        model.appName.set("Notes");
        model.title.set("Left half");
        model.isAction.set(true);
        model.selection.set({{0, 0}, {2, 3}});
        model.window.set(platform::Rect{0, 0, 0.5, 1});
    }
    // The whole panel laid out at its fitting size.
    Size showPanel() {
        host.setRoot(SizePickerView(model));
        const Size size = host.fittingSize();
        host.layout(size);
        return size;
    }
    // The grid alone, at the model's grid size.
    void showGrid() {
        host.setRoot(SizePickerGrid(model));
        host.layout(model.gridSize.get());
    }
    void pointer(PointerEvent::Kind kind, Point at) {
        host.handlePointer({.kind = kind, .location = at});
        host.update();
    }

    SizePickerModel model;
    ViewHost host;
};

TEST_F(SizePickerViewTest, TheHeaderShowsTheAppOrTheGridTileAndTheWindowTitleOrAHint) {
    struct Case {
        std::optional<std::string> bundleID, windowTitle;
        const char* iconType;
        const char* secondLine;
    };
    const Case cases[] = {
        {"com.example.Notes", "Shopping list", "Image", "Shopping list"},
        {std::nullopt, std::nullopt, "Symbol", kSizePickerUntitled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondLine);
        model.bundleID.set(c.bundleID);
        model.windowTitle.set(c.windowTitle);
        showPanel();
        const Element* icon = host.find("icon");
        ASSERT_NE(icon, nullptr);
        expectRectNear({0, 0, icon->frame.width(), icon->frame.height()}, {0, 0, 28, 28});
        EXPECT_EQ(host.layoutDump().find("\"square.grid.3x2.fill\"") != std::string::npos,
                  !c.bundleID);
        EXPECT_EQ(textColours(host, c.secondLine), std::vector<ColorValue>{House::inkSoft()});
        EXPECT_EQ(textColours(host, "Notes").size(), 1u);
    }
}

TEST_F(SizePickerViewTest, ThePillIsInTheAccentExactlyForAWindowAction) {
    struct Case {
        bool isAction;
        const char* title;
        ColorValue colour;
    };
    for (const auto& c :
         {Case{true, "Left half", House::accent()}, Case{false, "2 \u00d7 3", House::ink()}}) {
        SCOPED_TRACE(c.title);
        model.isAction.set(c.isAction);
        model.title.set(c.title);
        showPanel();
        EXPECT_EQ(textColours(host, c.title), std::vector<ColorValue>{c.colour});
        EXPECT_NE(host.accessibilityDump().find(std::string("\"Picked: ") + c.title + "\""),
                  std::string::npos);
        EXPECT_EQ(host.find("pill")->frame.height(), 30);
    }
}

TEST_F(SizePickerViewTest, TheSelectionBoxShowsItsSizeOnlyWhenLargeEnough) {
    struct Case {
        Size grid;  // 6 × 4 cells 4 points apart
        GridSelection selection;
        Rect box;
        bool text;
    };
    const Case cases[] = {
        // One cell 54 × 40: too narrow.
        {{344, 172}, GridSelection::single({1, 1}), {58, 44, 54, 40}, false},
        // One cell 55 × 26: too low.
        {{350, 116}, GridSelection::single({0, 0}), {0, 0, 55, 26}, false},
        // One cell 55 × 27: both past their bounds.
        {{350, 120}, GridSelection::single({0, 0}), {0, 0, 55, 27}, true},
        // Two cells of 54 make a box of 112.
        {{344, 172}, {{0, 0}, {1, 0}}, {0, 0, 112, 40}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box);
        model.gridSize.set(platform::Size{c.grid.width, c.grid.height});
        model.selection.set(c.selection);
        showGrid();
        expectRectNear(host.find("selection")->frame, c.box);
        EXPECT_EQ(host.find("sizeText") != nullptr, c.text);
        EXPECT_EQ(textColours(host, c.selection.sizeText()).size(), c.text ? 1u : 0u);
    }
}

TEST_F(SizePickerViewTest, TheWindowOutlineIsAtLeastEightPointsAndAbsentWithoutAWindow) {
    model.gridSize.set(platform::Size{432, 263});
    struct Case {
        std::optional<platform::Rect> window;
        std::optional<Rect> outline;
    };
    const Case cases[] = {
        {platform::Rect{0.5, 0.25, 0.5, 0.5}, Rect{216, 65.75, 216, 131.5}},
        {platform::Rect{0.1, 0.2, 0.001, 0.5}, Rect{43.2, 52.6, 8, 131.5}},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.value_or(platform::Rect::null()));
        model.window.set(c.window);
        showGrid();
        const Element* outline = host.find("window");
        ASSERT_EQ(outline != nullptr, c.outline.has_value());
        if (outline) expectRectNear(outline->frame, *c.outline);
    }
}

TEST_F(SizePickerViewTest, APressWithoutMovementReportsPressDragAndReleaseOnOneCell) {
    model.gridSize.set(platform::Size{432, 263});
    std::vector<std::string> calls;
    model.onPress = [&](GridCell c) {
        calls.push_back("press " + std::to_string(c.column) + "," + std::to_string(c.row));
    };
    model.onDrag = [&](GridCell c) {
        calls.push_back("drag " + std::to_string(c.column) + "," + std::to_string(c.row));
    };
    model.onRelease = [&] { calls.push_back("release"); };
    showGrid();
    pointer(PointerEvent::Kind::move, {100, 100});
    pointer(PointerEvent::Kind::down, {100, 100});
    pointer(PointerEvent::Kind::up, {100, 100});
    EXPECT_EQ(calls, (std::vector<std::string>{"press 1,1", "drag 1,1", "release"}));

    // A drag reports its press once, then every cell it crosses; past the right edge the last
    // column.
    calls.clear();
    pointer(PointerEvent::Kind::move, {10, 10});
    pointer(PointerEvent::Kind::down, {10, 10});
    pointer(PointerEvent::Kind::drag, {150, 10});
    pointer(PointerEvent::Kind::drag, {500, 200});
    pointer(PointerEvent::Kind::up, {500, 200});
    EXPECT_EQ(calls, (std::vector<std::string>{"press 0,0", "drag 0,0", "drag 2,0", "drag 5,3",
                                               "release"}));
}

TEST_F(SizePickerViewTest, HoverBrightensOneCellAtATime) {
    // The colours as they end, not on their way.
    setAnimationsEnabled(false);
    model.gridSize.set(platform::Size{432, 263});
    model.window.set(std::nullopt);
    showGrid();
    EXPECT_EQ(fillsOf(host, House::frostMid()), 0);
    pointer(PointerEvent::Kind::move, {80, 80});
    EXPECT_EQ(model.hovered.get(), (GridCell{1, 1}));
    pointer(PointerEvent::Kind::move, {300, 200});
    EXPECT_EQ(model.hovered.get(), (GridCell{4, 3}));
    EXPECT_EQ(fillsOf(host, House::frostMid()), 1);
    EXPECT_EQ(fillsOf(host, House::frostLow()), 23);
    pointer(PointerEvent::Kind::exit, {});
    EXPECT_EQ(model.hovered.get(), std::nullopt);
    EXPECT_EQ(fillsOf(host, House::frostMid()), 0);
    EXPECT_EQ(fillsOf(host, House::frostLow()), 24);
    setAnimationsEnabled(true);
}

TEST_F(SizePickerViewTest, TheCardsShadowIsDarkerInTheDarkAppearance) {
    showPanel();
    const op::BeginGroup* card = nullptr;
    const DisplayList list = host.displayList();
    for (const auto& o : list.ops())
        if (const auto* g = std::get_if<op::BeginGroup>(&o);
            g && g->shadows.size() == 1 && g->shadows[0].radius == 28)
            card = g;
    ASSERT_NE(card, nullptr);
    const ShadowStyle& shadow = card->shadows[0];
    EXPECT_EQ(shadow.y, 18);
    EXPECT_EQ(shadow.x, 0);
    EXPECT_DOUBLE_EQ(shadow.color.dark().alpha, House::navyDeep().dark().alpha * 0.7);
    EXPECT_DOUBLE_EQ(shadow.color.light().alpha, House::navyDeep().light().alpha * 0.55);
}

TEST_F(SizePickerViewTest, TheAccessibilityTreeNamesThePanelTheGridAndThePick) {
    showPanel();
    const std::string tree = host.accessibilityDump();
    EXPECT_NE(tree.find("\"Size picker\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"Grid of 6 columns and 4 rows\" value=\"Left half\""), std::string::npos)
        << tree;
    EXPECT_NE(tree.find("\"Picked: Left half\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("Drag across, or use the arrows"), std::string::npos) << tree;
}

// The panel at its fitting size: margins for the shadow, the card, and header, grid and
// footer stacked 12 points apart inside 14 points of padding.
TEST_F(SizePickerViewTest, ThePanelLaysOutAtItsFittingSize) {
    model.gridSize.set(platform::Size{432, 263});
    const Size size = showPanel();
    EXPECT_EQ(size.width, 44 + 14 + 432 + 14 + 44);
    const Rect card = host.find("card")->frame;
    expectRectNear(card, {44, 30, size.width - 88, size.height - 94});
    const Rect pill = host.find("pill")->frame;
    const Rect grid = host.find("grid")->frame;
    const Rect footer = host.find("footer")->frame;
    expectRectNear(grid, {58, grid.minY(), 432, 263});
    EXPECT_NEAR(pill.maxX(), card.maxX() - 14 - 2, 1e-9);
    EXPECT_GE(grid.minY() - 12, pill.maxY() - 1e-9);
    EXPECT_NEAR(footer.minY(), grid.maxY() + 12, 1e-9);
    EXPECT_NEAR(card.maxY(), footer.maxY() + 14, 1e-9);
}

}  // namespace
}  // namespace kesta
