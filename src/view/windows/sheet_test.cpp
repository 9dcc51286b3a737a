// Sheets on the simulated desktop: attached to their parent, closed by Escape,
// Return or their own button, and never smaller than their minimum size.
#include <gtest/gtest.h>

#include <memory>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/controls.h"
#include "view/material.h"
#include "view/windows/application.h"
#include "view/windows/sheet.h"

namespace view {
namespace {

using platform::sim::SimDesktop;

class SheetTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        desktop->addScreen({.frame = {0, 0, 1200, 900}, .visibleFrame = {0, 0, 1200, 876}});
        parent = std::make_unique<Window>(Window::Options{.frame = {100, 100, 900, 700}, .title = "Parent"});
        parent->setContent(ColorFill(ColorValue(Color::white())));
        parent->makeKeyAndOrderFront();
    }
    void TearDown() override {
        parent.reset();
        run();
    }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    // A sheet with a "Done" button that closes it through a weak handle, as a caller would.
    std::shared_ptr<SheetWindow> makeSheet(int& done) {
        auto sheet = std::make_shared<SheetWindow>(SheetWindow::SheetOptions{
            .contentRect = {0, 0, 700, 500}, .minSize = Size{560, 360}, .background = Materials::popover()});
        std::weak_ptr<SheetWindow> weak = sheet;
        auto close = [weak, &done] {
            ++done;
            if (auto s = weak.lock()) s->closeSheet();
        };
        sheet->cancelOperation = close;
        sheet->setSheetContent(VStack(VStackOptions{}, Spacer(),
                                      Button("Done", close, {.isDefaultAction = true}).id("done")));
        return sheet;
    }

    std::shared_ptr<SimDesktop> desktop;
    std::unique_ptr<Window> parent;
};

TEST_F(SheetTest, AttachedOncePerWindowAndHeldByItsParent) {
    int done = 0;
    auto sheet = makeSheet(done);
    std::weak_ptr<SheetWindow> weak = sheet;
    ASSERT_TRUE(beginSheet(*parent, sheet));
    EXPECT_FALSE(beginSheet(*parent, makeSheet(done)));
    sheet.reset();
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(parent->attachedSheet(), weak.lock().get());
    EXPECT_EQ(weak.lock()->sheetParent(), parent.get());
    EXPECT_TRUE(weak.lock()->isKey());
    EXPECT_EQ(weak.lock()->styleMask(), 0x8009u);  // no close, minimise or zoom button
    // It hangs from the parent's content top, centred.
    EXPECT_EQ(weak.lock()->frame().maxY(), parent->contentRect().maxY());
    EXPECT_EQ(weak.lock()->frame().midX(), parent->frame().midX());
    parent->endSheet();
    EXPECT_FALSE(parent->attachedSheet());
    run();
    EXPECT_TRUE(weak.expired());
}

TEST_F(SheetTest, EscapeReturnAndTheButtonEachClose) {
    struct Way {
        const char* name;
        std::function<void(SimDesktop&, const SheetWindow&)> act;
    };
    const Way ways[] = {
        {"Escape", [](SimDesktop& d, const SheetWindow&) { d.pressKey(53); }},
        {"Return", [](SimDesktop& d, const SheetWindow&) { d.pressKey(36, 0, "\r"); }},
        {"Done",
         [](SimDesktop& d, const SheetWindow& s) {
             const Element* e = const_cast<SheetWindow&>(s).host().find("done");
             ASSERT_TRUE(e);
             Rect f = s.frame();
             Point p{f.minX() + e->frame.midX(), f.maxY() - e->frame.midY()};
             d.mouseDown(p);
             d.mouseUp(p);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        int done = 0;
        auto sheet = makeSheet(done);
        ASSERT_TRUE(beginSheet(*parent, sheet));
        run();
        way.act(*desktop, *sheet);
        run();
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(parent->attachedSheet());
        EXPECT_FALSE(sheet->isVisible());
    }
}

TEST_F(SheetTest, ResizingStopsAtTheMinimumSize) {
    int done = 0;
    auto sheet = makeSheet(done);
    beginSheet(*parent, sheet);
    Rect f = sheet->frame();
    sheet->setFrame({f.minX(), f.minY(), 300, 200});
    EXPECT_EQ(sheet->frame().size, (Size{560, 360}));
    sheet->setFrame({f.minX(), f.minY(), 800, 200});
    EXPECT_EQ(sheet->frame().size, (Size{800, 360}));
}

TEST_F(SheetTest, WithoutAParentClosingOrdersItOut) {
    int done = 0;
    auto sheet = makeSheet(done);
    sheet->orderFront();
    sheet->closeSheet();
    EXPECT_FALSE(sheet->isVisible());
}

}  // namespace
}  // namespace view
