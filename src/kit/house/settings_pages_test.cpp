// The settings pages: where the headers, bars and groups of a page land, the
// values pages pass down, and the inspector panel's clip and shadow.
#include "kit/house/settings_pages.h"

#include <gtest/gtest.h>

#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "kit/house/settings_rows.h"
#include "platform/sim/sim_desktop.h"
#include "view/animation.h"
#include "view/host.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
using testing_support::expectRectNear;
using testing_support::frameOf;
using testing_support::pixelAt;

// Lays out and lets the pinned bar's measured height come back.
void settle(ViewHost& host, Size size) {
    host.layout(size);
    host.update();
    host.layout(size);
}

const Element* firstOfType(const ViewHost& host, std::string_view type,
                           std::string_view text = {}) {
    for (const Element* e : host.findAll(type))
        if (text.empty() || e->node().dumpProperties(*e).find(text) != std::string::npos) return e;
    return nullptr;
}

View group(std::string id, double height) {
    return RowModule({Rectangle()
                          .fill(ColorValue(Color::black(0.1)))
                          .frame({.height = height, .maxWidth = infinity})})
        .id(std::move(id));
}

TEST(InspectorPage, HeaderGroupsLabelsAndNotesKeepTheirGaps) {
    bool a = true, b = false;
    std::vector<View> content = {
        RowModule({SwitchRow{.symbol = "bolt", .title = "Snap", .isOn = Binding<bool>::of(a)},
                   SwitchRow{.title = "Todo", .isOn = Binding<bool>::of(b)}})
            .id("first"),
        View(ModuleLabel{.title = "Gaps", .note = "in points", .top = 20}).id("label"),
        group("second", 40),
        ColumnNote("A note under the second group.").id("note"),
        group("third", 40),
    };
    ViewHost host;
    host.setRoot(InspectorPage("Windows", "How windows snap", content));
    settle(host, {500, 700});
    SCOPED_TRACE(host.layoutDump());
    const Element* header = firstOfType(host, "Frame", "height=42");
    ASSERT_NE(header, nullptr);
    expectRectNear(header->frame, {10, 10, 480, 42});
    const Rect first = frameOf(host, "first"), label = frameOf(host, "label"),
               second = frameOf(host, "second");
    const Rect note = frameOf(host, "note"), third = frameOf(host, "third");
    EXPECT_DOUBLE_EQ(first.minY(), 60);  // the bar (10 + 42) and 8
    EXPECT_DOUBLE_EQ(first.minX(), 10);
    EXPECT_DOUBLE_EQ(first.width(), 480);
    // The label's text stands 20 below the group above and 7 above the one below.
    const Element* labelPadding =
        firstOfType(host, "Padding", "top=10 leading=10 bottom=-3 trailing=10");
    ASSERT_NE(labelPadding, nullptr);
    const Element* title = firstOfType(host, "Text", "\"Gaps\"");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->frame.minY() - first.maxY(), 20, 0.01);
    EXPECT_NEAR(second.minY() - title->frame.maxY(), 7, 0.5);
    EXPECT_NEAR(label.minY() - first.maxY(), 10, 0.01);
    // The note's padding is 2 above it: 12 below its group.
    ASSERT_NE(firstOfType(host, "Padding", "top=2 leading=10 bottom=0 trailing=10"), nullptr);
    EXPECT_NEAR(note.minY() - second.maxY(), 10, 0.01);
    const Element* noteText = firstOfType(host, "Text", "A note");
    ASSERT_NE(noteText, nullptr);
    EXPECT_NEAR(noteText->frame.minY() - second.maxY(), 12,
                1.5);  // the symbol's baseline may lift it
    EXPECT_NEAR(third.minY() - note.maxY(), 10, 0.01);
}

TEST(InspectorPage, TheTitleTakesTheWidthTheTrailingViewAndBarLeave) {
    struct Case {
        const char* name;
        View page;
        double titleWidth;
        double firstGroup;
    };
    auto content = [] { return std::vector<View>{group("first", 40)}; };
    View pill = Rectangle().frame(84, 28).id("pill");
    View bar = Rectangle().frame({.height = 30, .maxWidth = infinity}).id("bar");
    const std::vector<Case> cases = {
        {"alone", InspectorPage("Windows", "Snapping", content()), 468, 60},
        {"beside a pill", InspectorPage("Windows", "Snapping", content(), pill), 372, 60},
        {"with a bar", InspectorPage("Windows", "Snapping", content(), EmptyView(), bar), 468, 98},
        {"with both", InspectorPage("Windows", "Snapping", content(), pill, bar), 372, 98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(c.page);
        settle(host, {500, 600});
        const Element* titleStack = firstOfType(host, "Text", "\"Windows\"");
        while (titleStack && titleStack->node().typeName() != "FlexFrame")
            titleStack = titleStack->parent;
        ASSERT_NE(titleStack, nullptr);
        EXPECT_DOUBLE_EQ(titleStack->frame.width(), c.titleWidth);
        EXPECT_DOUBLE_EQ(frameOf(host, "first").minY(), c.firstGroup);
        if (host.find("pill"))
            expectRectNear(frameOf(host, "pill"), {500 - 10 - 2 - 84, 10 + 7, 84, 28});
    }
}

TEST(InspectorHeader, ALongTitleStaysOnOneLineAndTheTrailingViewKeepsItsWidth) {
    ViewHost host;
    host.setRoot(InspectorHeader(std::string(120, 'W'),
                                 "A subtitle that is also far too long to fit the header at all",
                                 Rectangle().frame(84, 28).id("pill")));
    host.layout({300, 42});
    EXPECT_DOUBLE_EQ(frameOf(host, "pill").width(), 84);
    for (const Element* text : host.findAll("Text")) {
        SCOPED_TRACE(text->node().dumpProperties(*text));
        EXPECT_NE(text->node().dumpProperties(*text).find("truncated"), std::string::npos);
        EXPECT_EQ(text->node().dumpProperties(*text).find("lines="), std::string::npos);
    }
}

TEST(SettingsEnvironment, PagesPassTheStackSpacingDownAndANearerViewOverridesIt) {
    std::vector<double> seen(3, -1);
    auto reader = [&seen](int i) {
        return Component("Reader", i, [&seen](const int& index, const Environment& env) {
            seen[static_cast<size_t>(index)] = env.value(moduleStackSpacing);
            return View(EmptyView());
        });
    };
    ViewHost host;
    host.setRoot(VStack(
        {.spacing = 0}, reader(0),
        InspectorPage(
            "T", "S",
            {reader(1), VStack({.spacing = 0}, reader(2)).environment(moduleStackSpacing, 4.0)})));
    settle(host, {400, 400});
    EXPECT_EQ(seen, (std::vector<double>{0, 10, 4}));
    Environment plain;
    EXPECT_FALSE(plain.find(settingTint).has_value());
}

TEST(ColumnPage, TheHeaderHugsTheBottomOfItsBarAndRowsStartBelowIt) {
    for (const std::string& title : {std::string("Layouts"), std::string(200, 'L')}) {
        SCOPED_TRACE(title.size());
        ViewHost host;
        host.setRoot(
            ColumnPage(title, "Saved arrangements", {group("row", 40), group("next", 40)}));
        settle(host, {320, 600});
        const Element* header = firstOfType(host, "Frame", "height=52");
        ASSERT_NE(header, nullptr);
        EXPECT_DOUBLE_EQ(header->frame.minY(), 10);
        EXPECT_DOUBLE_EQ(header->frame.height(), 52);
        EXPECT_DOUBLE_EQ(frameOf(host, "row").minY(), 62);
        EXPECT_DOUBLE_EQ(frameOf(host, "next").minY(), frameOf(host, "row").maxY());
        const Element* subtitle = firstOfType(host, "Text", "Saved arrangements");
        ASSERT_NE(subtitle, nullptr);
        EXPECT_NEAR(subtitle->frame.maxY(), header->frame.maxY() - 2, 0.01);
    }
}

TEST(ColumnPage, ANewSubtitleCrossFades) {
    // Animations run on the main screen's display link.
    platform::sim::SimDesktop::reset()->addScreen({.frame = {0, 0, 800, 600}});
    setAnimationsEnabled(true);
    std::string subtitle = "Three layouts";
    ViewHost host;
    auto page = [&] { return ColumnHeader("Layouts", subtitle); };
    host.setRoot(page());
    host.layout({300, 52});
    subtitle = "Four layouts";
    withAnimation(Animation::easeInOut(0.3), [&] { host.setRoot(page()); });
    // Both texts are drawn while the change runs: the old one leaving.
    std::vector<std::string> drawn;
    const DisplayList list = host.displayList();
    for (const auto& o : list.ops())
        if (auto* t = std::get_if<op::Text>(&o)) drawn.push_back(t->text);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Three layouts"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Four layouts"), drawn.end());
}

TEST(InspectorPanel, ClipsAtTheCornersAndLetsOverflowThroughAtTheSides) {
    // A row 10 points wider than the panel on each side at mid-height, and a
    // tall block reaching above the panel's top.
    View content = ZStack(
        Alignment::top(),
        Rectangle().fill(ColorValue(Color::rgb255(200, 0, 0))).frame(300, 20).offset(0, 90),
        Rectangle().fill(ColorValue(Color::rgb255(0, 0, 200))).frame(280, 40).offset(0, -20));
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearanceName(appearance));
        ViewHost host;
        host.setAppearance(appearance);
        host.setRoot(InspectorPanel(content).frame(280, 200).frame(400, 320));
        CairoSurface s = host.render({400, 320}, 1);
        // The panel spans x 60…340, y 60…260.
        auto side = pixelAt(s.get(), 55, 160);
        EXPECT_EQ(side.r, 200);
        EXPECT_GT(side.a, 250);
        auto above = pixelAt(s.get(), 200, 50);
        EXPECT_EQ(above.a, 0);
        auto corner = pixelAt(s.get(), 61, 61);
        EXPECT_NE(corner.b, 200);
        // The shadow lies 12 below: under the bottom edge, away from the corners.
        auto shadow = pixelAt(s.get(), 200, 266);
        EXPECT_GT(shadow.a, 0);
        if (appearance == Appearance::light) {
            EXPECT_GT(shadow.b, shadow.r);
        } else {
            EXPECT_EQ(shadow.b, 0);
        }
        DisplayList list = host.displayList();
        bool found = false;
        for (const auto& o : list.ops())
            if (auto* g = std::get_if<op::BeginGroup>(&o))
                for (const auto& sh : g->shadows)
                    if (sh.radius == 16 && sh.y == 12 && sh.x == 0) {
                        found = true;
                        EXPECT_EQ(sh.color, House::dynamicColor(Color::rgb255(8, 24, 72, 0.14),
                                                                Color::black(0.3)));
                    }
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace house
