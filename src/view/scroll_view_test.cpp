// Scroll views: wheel and trackpad steps under the pointer, the clamped position,
// nesting, page keys, and scrolling a focused or searched-for view into sight.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <memory>

#include "view/host.h"
#include "view/input.h"
#include "view/test_support.h"

namespace view {
namespace {

using platform::EventPhase;
using testing_support::frameOf;

constexpr double kRow = 30, kRows = 20, kHeight = 100;  // 600 points of rows in 100

View rows(double count, double spacing = 0) {
    std::vector<View> out;
    for (int i = 0; i < static_cast<int>(count); ++i)
        out.push_back(ColorFill(Color::black()).frame(100, kRow).id(fmt::format("r{}", i)));
    return VStack(VStackOptions{.spacing = spacing}, std::move(out));
}

// How far the list is scrolled, read from where its first row stands.
double offsetOf(const ViewHost& host) {
    return -frameOf(host, "r0").minY();
}

bool scroll(ViewHost& host, ScrollDelta d, Point at = {50, 50}) {
    return host.handlePointer({.kind = PointerEvent::Kind::scroll, .location = at, .scroll = d});
}

ScrollDelta wheel(double lines) {
    return {.y = lines};
}
ScrollDelta swipe(double points, EventPhase phase = EventPhase::changed,
                  EventPhase momentum = EventPhase::none) {
    return {.y = points, .precise = true, .phase = phase, .momentumPhase = momentum};
}

TEST(ScrollView, StepsMoveTheContentWithinItsEnds) {
    struct Case {
        const char* name;
        std::vector<ScrollDelta> steps;
        double offset;
        bool lastTaken;
    };
    const std::vector<Case> cases = {
        {"three lines of a wheel down", {wheel(-3)}, 30, true},
        {"a trackpad swipe in points", {swipe(-20.5, EventPhase::began), swipe(-25)}, 45.5, true},
        {"the momentum after the fingers leave",
         {swipe(-40, EventPhase::began), swipe(0, EventPhase::ended), swipe(-30, EventPhase::none, EventPhase::began),
          swipe(-12, EventPhase::none, EventPhase::changed), swipe(0, EventPhase::none, EventPhase::ended)},
         82,
         false},
        {"up from the top stays at the top", {wheel(4)}, 0, false},
        {"far down stops at the last row", {wheel(-500)}, kRow * kRows - kHeight, true},
        {"down then back up past the top", {wheel(-5), swipe(80)}, 0, true},
        {"at the end a further step is left to others", {wheel(-500), wheel(-1)}, kRow * kRows - kHeight, false},
        {"a sideways step moves nothing", {{.x = -30, .precise = true}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(ScrollView({}, rows(kRows)).frame(100, kHeight));
        host.layout({100, kHeight});
        bool taken = false;
        for (const ScrollDelta& d : c.steps) taken = scroll(host, d);
        EXPECT_NEAR(offsetOf(host), c.offset, 0.01) << host.layoutDump();
        EXPECT_EQ(taken, c.lastTaken);
    }
}

TEST(ScrollView, ThePointerOverAGapBetweenRowsStillScrolls) {
    ViewHost host;
    host.setRoot(ScrollView({}, rows(kRows, 20)).frame(100, kHeight));
    host.layout({100, kHeight});
    ASSERT_TRUE(scroll(host, wheel(-2), {50, 40}));  // between the first two rows
    EXPECT_NEAR(offsetOf(host), 20, 0.01);
    // Outside the scroll view nothing moves.
    EXPECT_FALSE(scroll(host, wheel(-2), {50, 140}));
    EXPECT_NEAR(offsetOf(host), 20, 0.01);
}

TEST(ScrollView, TheInnermostViewScrollsFirstAndPassesOnAtItsEnd) {
    ViewHost host;
    View inner = ScrollView({}, rows(4)).frame(100, 60).id("inner");
    View page = VStack(VStackOptions{.spacing = 0}, inner,
                       ColorFill(Color::white()).frame(100, 300).id("below"));
    host.setRoot(ScrollView({}, page).frame(100, 200));
    host.layout({100, 200});
    // 120 points of rows in 60: the inner list takes 60, then the page moves.
    scroll(host, wheel(-4));
    EXPECT_NEAR(offsetOf(host), 40, 0.01);
    EXPECT_NEAR(frameOf(host, "inner").minY(), 0, 0.01);
    scroll(host, wheel(-4));  // the inner list reaches its end with this step
    EXPECT_NEAR(offsetOf(host), 60, 0.01);
    EXPECT_NEAR(frameOf(host, "inner").minY(), 0, 0.01);
    scroll(host, wheel(-4));  // so the page takes the next one
    EXPECT_NEAR(frameOf(host, "inner").minY(), -40, 0.01);
    EXPECT_NEAR(frameOf(host, "r0").minY(), -100, 0.01);
}

TEST(ScrollView, ContentThatShrinksPullsThePositionBack) {
    auto count = std::make_shared<double>(kRows);
    ViewHost host;
    host.setRoot(ScrollView({}, rows(*count)).frame(100, kHeight));
    host.layout({100, kHeight});
    scroll(host, wheel(-500));
    ASSERT_NEAR(offsetOf(host), 500, 0.01);
    host.setRoot(ScrollView({}, rows(5)).frame(100, kHeight));
    host.layout({100, kHeight});
    EXPECT_NEAR(offsetOf(host), 50, 0.01);
    // And the position survives a rebuild that keeps the content.
    host.setRoot(ScrollView({}, rows(5)).frame(100, kHeight));
    host.layout({100, kHeight});
    EXPECT_NEAR(offsetOf(host), 50, 0.01);
}

TEST(ScrollView, AFixedPositionTakesNoInput) {
    ViewHost host;
    host.setRoot(ScrollView({.offset = -7.5}, rows(kRows)).frame(100, kHeight));
    host.layout({100, kHeight});
    EXPECT_FALSE(scroll(host, wheel(-3)));
    EXPECT_NEAR(offsetOf(host), -7.5, 0.01);
}

TEST(ScrollView, PageKeysMoveTheViewLastClickedIn) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;
        double offset;
    };
    const double last = kRow * kRows - kHeight, page = kHeight - kLineScroll;
    const std::vector<Case> cases = {
        {"page down", {KeyCode::pageDown}, page},
        {"two pages down and one up", {KeyCode::pageDown, KeyCode::pageDown, KeyCode::pageUp}, page},
        {"end", {KeyCode::end}, last},
        {"end then home", {KeyCode::end, KeyCode::home}, 0},
        {"page up at the top", {KeyCode::pageUp}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(ScrollView({}, rows(kRows)).frame(100, kHeight));
        host.layout({100, kHeight});
        host.handlePointer({.kind = PointerEvent::Kind::down, .location = {50, 50}});
        host.handlePointer({.kind = PointerEvent::Kind::up, .location = {50, 50}});
        for (std::uint16_t k : c.keys) EXPECT_TRUE(host.handleKey({.keyCode = k}));
        EXPECT_NEAR(offsetOf(host), c.offset, 0.01);
    }
    // Before any click no scroll view takes the keys.
    ViewHost host;
    host.setRoot(ScrollView({}, rows(kRows)).frame(100, kHeight));
    host.layout({100, kHeight});
    EXPECT_FALSE(host.handleKey({.keyCode = KeyCode::pageDown}));
    EXPECT_NEAR(offsetOf(host), 0, 0.01);
}

// Five fields of 40 points in a 100-point scroll view, focused with Tab.
struct Fields {
    std::array<bool, 5> focused{};
    View view() {
        std::vector<View> out;
        for (size_t i = 0; i < focused.size(); ++i) {
            bool* f = &focused[i];
            out.push_back(withInput(ColorFill(Color::black()).frame(100, 40).id(fmt::format("f{}", i)),
                                    {.focus = Binding<bool>{[f] { return *f; }, [f](bool v) { *f = v; }}}));
        }
        return ScrollView({}, VStack(VStackOptions{.spacing = 0}, std::move(out))).frame(100, kHeight);
    }
};

TEST(ScrollView, TabFocusesTheNextFieldAndScrollsItIntoSight) {
    Fields fields;
    ViewHost host;
    host.setRoot(fields.view());
    host.layout({100, kHeight});
    auto press = [&](std::uint64_t modifiers = 0) {
        EXPECT_TRUE(host.handleKey({.keyCode = KeyCode::tab, .modifiers = modifiers}));
        host.update();
    };
    press();
    EXPECT_TRUE(fields.focused[0]);
    EXPECT_NEAR(frameOf(host, "f0").minY(), 0, 0.01);
    press(), press(), press();  // the fourth field ends at 160: the list moves by 60
    EXPECT_TRUE(fields.focused[3]);
    EXPECT_FALSE(fields.focused[0]);
    EXPECT_NEAR(frameOf(host, "f3").maxY(), kHeight, 0.01);
    press(), press();  // round to the first again, which is scrolled back
    EXPECT_TRUE(fields.focused[0]);
    EXPECT_NEAR(frameOf(host, "f0").minY(), 0, 0.01);
    press(platform::EventModifierFlags::shift);  // back round to the last
    EXPECT_TRUE(fields.focused[4]);
    EXPECT_NEAR(frameOf(host, "f4").maxY(), kHeight, 0.01);
    // Page keys go to the scroll view that holds the focus.
    EXPECT_TRUE(host.handleKey({.keyCode = KeyCode::home}));
    EXPECT_NEAR(frameOf(host, "f0").minY(), 0, 0.01);
}

TEST(ScrollView, AFocusBindingThatTurnsTrueScrollsItsViewIntoSight) {
    Fields fields;
    ViewHost host;
    host.setRoot(fields.view());
    host.layout({100, kHeight});
    fields.focused[4] = true;
    host.setRoot(fields.view());
    host.update();  // the binding takes the focus
    host.update();  // and the scroll view follows it
    EXPECT_NEAR(frameOf(host, "f4").maxY(), kHeight, 0.01);
}

TEST(ScrollView, ARowFoundBySearchIsScrolledIntoSight) {
    ViewHost host;
    host.setRoot(ScrollView({}, rows(kRows)).frame(100, kHeight));
    host.layout({100, kHeight});
    ASSERT_TRUE(host.scrollToReveal("r12"));
    EXPECT_NEAR(frameOf(host, "r12").maxY(), kHeight, 0.01);
    // A row above comes in at the top; one in sight moves nothing.
    ASSERT_TRUE(host.scrollToReveal("r3"));
    EXPECT_NEAR(frameOf(host, "r3").minY(), 0, 0.01);
    ASSERT_TRUE(host.scrollToReveal("r4"));
    EXPECT_NEAR(frameOf(host, "r3").minY(), 0, 0.01);
    EXPECT_FALSE(host.scrollToReveal("nothing"));
}

// Rows 0..19; the one at `target` asks to be shown with `token`.
View rowsWithTarget(int target, std::uint64_t token) {
    std::vector<View> out;
    for (int i = 0; i < static_cast<int>(kRows); ++i) {
        View row = ColorFill(Color::black()).frame(100, kRow).id(fmt::format("r{}", i));
        out.push_back(i == target ? scrollTarget(row, token) : row);
    }
    return ScrollView({}, VStack(VStackOptions{.spacing = 0}, std::move(out))).frame(100, kHeight);
}

TEST(ScrollView, ARowBuiltWithANewTokenIsShownOnce) {
    ViewHost host;
    host.setRoot(rowsWithTarget(15, 1));
    host.layout({100, kHeight});
    host.update();  // laid out, the row is shown
    host.update();  // and the scroll view lays out at its new position
    EXPECT_NEAR(frameOf(host, "r15").maxY(), kHeight, 0.01) << host.layoutDump();
    // The user scrolls back up; rebuilding the same list with the same token
    // leaves the position where the user put it.
    scroll(host, wheel(500));
    host.setRoot(rowsWithTarget(15, 1));
    host.update();
    EXPECT_NEAR(offsetOf(host), 0, 0.01);
    // A new token (a second search) shows the row again; one in sight moves nothing.
    host.setRoot(rowsWithTarget(12, 2));
    host.update();
    EXPECT_NEAR(frameOf(host, "r12").maxY(), kHeight, 0.01);
    host.setRoot(rowsWithTarget(10, 3));
    host.update();
    EXPECT_NEAR(frameOf(host, "r12").maxY(), kHeight, 0.01);
    // Token 0 asks for nothing.
    host.setRoot(rowsWithTarget(0, 0));
    host.update();
    EXPECT_NEAR(frameOf(host, "r12").maxY(), kHeight, 0.01);
}

TEST(ScrollView, AFoundRowIsNotUndoneByTheFocusedView) {
    // The focused field sits at the top of the same list; showing the found row
    // must not make the list go back to the field at the next update.
    bool focused = true;
    auto root = [&](std::uint64_t token) {
        std::vector<View> out{withInput(ColorFill(Color::black()).frame(100, kRow).id("field"),
                                        {.focus = Binding<bool>{[&] { return focused; },
                                                                [&](bool v) { focused = v; }}})};
        for (int i = 1; i < static_cast<int>(kRows); ++i) {
            View row = ColorFill(Color::black()).frame(100, kRow).id(fmt::format("r{}", i));
            out.push_back(i == 18 ? scrollTarget(row, token) : row);
        }
        return ScrollView({}, VStack(VStackOptions{.spacing = 0}, std::move(out))).frame(100, kHeight);
    };
    ViewHost host;
    host.setRoot(root(0));
    host.layout({100, kHeight});
    host.update();
    ASSERT_NE(host.focusedElement(), nullptr);
    host.setRoot(root(7));
    for (int i = 0; i < 3; ++i) host.update();
    EXPECT_NEAR(frameOf(host, "r18").maxY(), kHeight, 0.01) << host.layoutDump();
    EXPECT_TRUE(focused);
}

}  // namespace
}  // namespace view
