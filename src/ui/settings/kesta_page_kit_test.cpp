// The page frames and containers: label margins, dividers, the history buttons.
#include "ui/settings/kesta_page_kit.h"

#include <gtest/gtest.h>

#include "platform/run_loop.h"
#include "ui/controls/settings_theme.h"
#include "view/host.h"
#include "view/input.h"
#include "view/test_support.h"

namespace kesta {
namespace {

using namespace view;
namespace Theme = ui::KestaSettingsTheme;
using testing_support::frameOf;

void endTurn() { platform::RunLoop::main().runUntilIdle(); }

View block(const std::string& id) { return Rectangle().fill(Color::gray(0.5)).frame({.height = 40}).id(id); }

TEST(KestaModuleLabel, MarginsInAnInspectorTakeTheStackSpacingOff) {
    struct Case {
        double top;
        double above;  // from the previous module to the label's text
    } cases[] = {{0, 14}, {20, 24}, {2, 14}, {10, 14}, {12, 16}};
    auto router = KestaSettingsRouter::make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        ViewHost host;
        host.setRoot(KestaInspectorPage(
            "Page", "", {block("before"), KestaModuleLabel("Heading", std::nullopt, c.top).id("label"), block("after")},
            {}, *router));
        host.layout({600, 500});
        Rect before = frameOf(host, "before"), label = frameOf(host, "label"), after = frameOf(host, "after");
        // The label's frame includes its own top and bottom insets; its text is inside.
        double textTop = 0, textBottom = 0;
        for (const Element* t : host.findAll("Text"))
            if (t->frame.minY() >= label.minY() && t->frame.maxY() <= label.maxY()) {
                textTop = t->frame.minY();
                textBottom = t->frame.maxY();
            }
        EXPECT_NEAR(textTop - before.maxY(), c.above, 0.01);
        EXPECT_NEAR(after.minY() - textBottom, 10, 0.01);
    }
    endTurn();
}

TEST(KestaModuleLabel, InAColumnPageItStandsTopPlusFourAboveAndSevenBelow) {
    auto router = KestaSettingsRouter::make();
    ViewHost host;
    host.setRoot(KestaColumnPage("List", "sub",
                                 VStack({.spacing = 0}, block("before"), KestaModuleLabel("Heading", "note", 6).id("label"),
                                        block("after")),
                                 *router));
    host.layout({600, 500});
    Rect before = frameOf(host, "before"), label = frameOf(host, "label"), after = frameOf(host, "after");
    EXPECT_NEAR(label.minY() - before.maxY(), 0, 0.01);
    EXPECT_NEAR(after.minY() - label.maxY(), 0, 0.01);
    // 10 above the text (6 + 4) and 7 below it.
    double textHeight = label.height() - 17;
    EXPECT_GT(textHeight, 10);
    endTurn();
}

TEST(KestaRowModule, DividersStartAtTheRowTextsFromSystem15On) {
    struct Case {
        int system;
        int rows;
        size_t dividers;
    } cases[] = {{15, 1, 0}, {15, 3, 2}, {26, 2, 1}, {14, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "system " << c.system << ", " << c.rows << " rows");
        setSystemMajorVersion(c.system);
        std::vector<View> rows;
        for (int i = 0; i < c.rows; ++i) rows.push_back(block("row" + std::to_string(i)));
        ViewHost host;
        host.setRoot(KestaRowModule(rows).padding(20).id("module"));
        host.layout({400, 400});
        auto dividers = host.findAll("KestaDivider");
        ASSERT_EQ(dividers.size(), c.dividers);
        const Rect card = frameOf(host, "module");
        for (const Element* d : dividers) {
            EXPECT_NEAR(d->frame.minX() - card.minX(), 20 + 52, 0.01);  // 4 of inset and 48
            EXPECT_NEAR(d->frame.maxX(), card.maxX() - 20 - 4, 0.01);
            EXPECT_NEAR(d->frame.height(), 0.5, 0.01);
        }
    }
    setSystemMajorVersion(15);
}

// The colour the nearest foreground style gives an element's subtree.
Color foregroundOf(const Element* e, Appearance a = Appearance::light) {
    return e->environment.foreground.resolve(a);
}

TEST(KestaDetailBar, HistoryButtonsFollowTheRouter) {
    auto router = KestaSettingsRouter::make();
    ViewHost host;
    host.setRoot(KestaDetailBar("Title", "Sub", EmptyView(), *router));
    host.layout({600, 52});
    auto symbols = host.findAll("Symbol");
    ASSERT_GE(symbols.size(), 2u);
    EXPECT_EQ(foregroundOf(symbols[0]), Theme::inkMute().resolve(Appearance::light));
    // A click on the disabled Back does nothing.
    Rect back = frameOf(host, "Back");
    host.handlePointer({.kind = PointerEvent::Kind::down, .location = back.center()});
    host.handlePointer({.kind = PointerEvent::Kind::up, .location = back.center()});
    endTurn();
    EXPECT_TRUE(router->back().empty());
    EXPECT_FALSE(router->canGoForward());

    router->setSection(KestaSettingsSection::layouts);
    endTurn();
    host.update();
    ASSERT_TRUE(router->canGoBack());
    symbols = host.findAll("Symbol");
    EXPECT_EQ(foregroundOf(symbols[0]), Theme::inkSoft().resolve(Appearance::light));
    EXPECT_EQ(foregroundOf(symbols[1]), Theme::inkMute().resolve(Appearance::light));
    back = frameOf(host, "Back");
    host.handlePointer({.kind = PointerEvent::Kind::down, .location = back.center()});
    host.handlePointer({.kind = PointerEvent::Kind::up, .location = back.center()});
    EXPECT_EQ(router->section(), KestaSettingsSection::general);
    EXPECT_TRUE(router->canGoForward());
    endTurn();
}

TEST(KestaDetailBar, AnEmptySubtitleShowsOnlyTheTitle) {
    auto router = KestaSettingsRouter::make();
    for (std::optional<std::string> subtitle : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ViewHost host;
        host.setRoot(KestaDetailBar("Title", subtitle, EmptyView(), *router));
        host.layout({600, 52});
        EXPECT_EQ(host.find("bar.subtitle"), nullptr);
        EXPECT_NE(host.find("bar.title"), nullptr);
    }
}

}  // namespace
}  // namespace kesta
