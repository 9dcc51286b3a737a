// The settings rows: their worked geometry, the wells and symbols, and the rows
// live in a window on the simulated desktop, driven by its pointer with their
// springs stepped on the virtual clock.
#include "kit/house/settings_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "platform/clock.h"
#include "platform/published.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/host.h"
#include "view/state.h"
#include "view/test_support.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace house {
namespace {

using namespace view;
using platform::sim::SimDesktop;
using testing_support::expectRectNear;
using testing_support::frameOf;

const Element* firstOfType(const Element& root, std::string_view type, std::string_view text = {}) {
    if (root.node().typeName() == type &&
        (text.empty() || root.node().dumpProperties(root).find(text) != std::string::npos))
        return &root;
    for (const auto& c : root.children)
        if (const Element* e = firstOfType(*c, type, text)) return e;
    return nullptr;
}

const Element* firstOfType(const ViewHost& host, std::string_view type,
                           std::string_view text = {}) {
    return firstOfType(host.root(), type, text);
}

View well() {
    return RowWell{.content = WellSymbol{.symbol = "rectangle.split.2x2"}}.body().id("well");
}

TEST(ColumnRow, DefaultsGiveTheRowItsWellTextAndHighlight) {
    ViewHost host;
    host.setRoot(ColumnRow{
        .title = "Snap areas", .subtitle = "Drag to an edge", .selected = true, .well = well()});
    host.layout({260, 44});
    SCOPED_TRACE(host.layoutDump());
    EXPECT_DOUBLE_EQ(host.fittingSize({260, std::nullopt}).height, 44);
    expectRectNear(frameOf(host, "well"), {6, 6, 32, 32});
    const Element* title = firstOfType(host, "Text", "\"Snap areas\"");
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->frame.minX(), 50);
    EXPECT_NE(title->node().dumpProperties(*title).find("13.5"), std::string::npos);
    EXPECT_NE(title->node().dumpProperties(*title).find("Semi-Bold"), std::string::npos);
    const Element* highlight = firstOfType(*host.find("accent"), "RoundedRectangle");
    ASSERT_NE(highlight, nullptr);
    expectRectNear(highlight->frame, {0, 2, 260, 40});
    EXPECT_NE(highlight->node().dumpProperties(*highlight).find("radius=15 continuous"),
              std::string::npos);
    // The hit area covers the bands above and below the highlight, but not the rounded corner.
    EXPECT_NE(host.hitTest({130, 1}), nullptr);
    EXPECT_EQ(host.hitTest({0.5, 0.5}), nullptr);
    EXPECT_EQ(host.accessibilityDump().find("traits=[button, selected]") != std::string::npos, true)
        << host.accessibilityDump();
}

TEST(RowWell, RoundIsACircleAndSquareHasCornersOfAThirdOfItsSize) {
    struct Case {
        bool round;
        std::string shape;
    };
    for (const Case& c : {Case{true, "Circle"}, Case{false, "RoundedRectangle"}}) {
        SCOPED_TRACE(c.shape);
        for (bool selected : {false, true}) {
            ViewHost host;
            host.setRoot(RowWell{
                .selected = selected, .size = 28, .round = c.round, .content = EmptyView()});
            host.layout({28, 28});
            const Element* shape = firstOfType(host, c.shape);
            ASSERT_NE(shape, nullptr);
            expectRectNear(shape->frame, {0, 0, 28, 28});
            if (!c.round) {
                EXPECT_NE(shape->node().dumpProperties(*shape).find("radius=8.68"),
                          std::string::npos);
            }
            DisplayList list = host.displayList();
            const op::PushClip* clip = nullptr;
            const op::Fill* fill = nullptr;
            for (const auto& o : list.ops()) {
                if (!clip) clip = std::get_if<op::PushClip>(&o);
                if (!fill) fill = std::get_if<op::Fill>(&o);
            }
            ASSERT_NE(clip, nullptr);
            ASSERT_NE(fill, nullptr);
            EXPECT_EQ(std::get<ColorValue>(fill->paint),
                      selected ? ColorValue(Color::white(0.92)) : House::hairline());
            // A point 4 in from the corner is outside a radius-14 clip, inside one of 8.68.
            EXPECT_EQ(clip->path.contains({4, 4}), !c.round);
            EXPECT_TRUE(clip->path.contains({14, 0.5}));
        }
    }
}

TEST(WellSymbol, ATintWinsOverSelection) {
    struct Case {
        std::optional<ColorValue> tint;
        bool selected;
        ColorValue expected;
    };
    const ColorValue orange = HouseWelcomePalette::orange();
    const Case cases[] = {
        {orange, false, orange},
        {orange, true, orange},
        {std::nullopt, true, House::accent()},
        {std::nullopt, false, House::ink()},
    };
    for (const auto& c : cases) {
        ViewHost host;
        host.setRoot(WellSymbol{.symbol = "power", .tint = c.tint, .selected = c.selected});
        host.layout({20, 20});
        const Element* symbol = firstOfType(host, "Symbol");
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->environment.foreground, c.expected);
        EXPECT_DOUBLE_EQ(symbol->frame.height(), 15 * 1.05);
    }
}

TEST(SettingRow, TheTileTextAndControlSitWhereTheyShould) {
    bool on = true;
    struct Case {
        const char* name;
        std::optional<std::string> symbol;
        std::optional<std::string> subtitle;
        double textX;
    };
    const std::string longSubtitle =
        "A subtitle long enough to wrap onto three lines in a row this narrow, so that the row "
        "grows taller "
        "and its tile and switch stay in the middle.";
    for (const Case& c :
         {Case{"symbol", "power", std::nullopt, 58}, Case{"none", std::nullopt, std::nullopt, 16},
          Case{"wrapping", "power", longSubtitle, 58}}) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(SwitchRow{.symbol = c.symbol,
                               .title = "Snap",
                               .subtitle = c.subtitle,
                               .isOn = Binding<bool>::of(on)});
        const double height = host.fittingSize({360, std::nullopt}).height;
        host.layout({360, height});
        SCOPED_TRACE(host.layoutDump());
        const Rect text = frameOf(host, "text"), control = frameOf(host, "control");
        EXPECT_DOUBLE_EQ(text.minX(), c.textX);
        expectRectNear(control, {360 - 14 - 40, (height - 24) / 2, 40, 24});
        if (c.subtitle) {
            EXPECT_GT(height, 60 + 2 * 14);  // three lines and more
            const Element* sub = firstOfType(host, "Text", "A subtitle");
            ASSERT_NE(sub, nullptr);
            EXPECT_NE(sub->node().dumpProperties(*sub).find("lines="), std::string::npos);
            EXPECT_EQ(sub->node().dumpProperties(*sub).find("lines=2"), std::string::npos);
        } else {
            EXPECT_DOUBLE_EQ(height, c.symbol ? 60 : 50);
        }
        EXPECT_EQ(host.find("tile") != nullptr, c.symbol.has_value());
        if (c.symbol) expectRectNear(frameOf(host, "tile"), {12, (height - 34) / 2, 34, 34});
    }
}

TEST(ModuleLabel, OutsideAPageTheLabelKeepsItsOwnSpacing) {
    ViewHost host;
    host.setRoot(
        VStack({.spacing = 0}, ModuleLabel{.title = "Gaps", .top = 20}, ColumnNote("Plain.")));
    host.layout({300, 200});
    EXPECT_NE(firstOfType(host, "Padding", "top=20 leading=10 bottom=7 trailing=10"), nullptr)
        << host.layoutDump();
    EXPECT_NE(firstOfType(host, "Padding", "top=12 leading=10 bottom=0 trailing=10"), nullptr)
        << host.layoutDump();
}

struct Model : platform::ObservableObject {
    platform::Published<bool> on{*this, false};
    platform::Published<bool> selected{*this, false};
};

class LiveRowsTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        desktop->addScreen({.frame = {0, 0, 800, 600}, .visibleFrame = {0, 0, 800, 576}});
        setAnimationsEnabled(true);
    }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    // The window's top-left point in the desktop's bottom-left coordinates.
    static Point at(const Window& w, Point local) {
        return {w.frame().minX() + local.x, w.frame().maxY() - local.y};
    }
    std::shared_ptr<SimDesktop> desktop;
};

// The opacity an opacity group shows now (its model value unless it animates).
double shownOpacity(const Element* group) {
    if (!group) return -1;
    const std::string props = group->node().dumpProperties(*group);
    const auto at = props.find("opacity=");
    const double model = at == std::string::npos ? 1 : std::stod(props.substr(at + 8));
    return group->shownScalar("opacity", model);
}

double washOpacity(Window& w) {
    const Element* wash = w.host().find("wash");
    return shownOpacity(wash ? firstOfType(*wash, "Opacity") : nullptr);
}

TEST_F(LiveRowsTest, HoverFadesTheWashInQuicklyAndAClickChoosesOnce) {
    Model model;
    int chosen = 0;
    Window w({.frame = {100, 300, 260, 44}, .styleMask = StyleMask::borderless});
    w.setContent(Observing("Root", {&model}, [&](const Environment&) {
        return ColumnRow{.title = "Layouts",
                         .selected = model.selected.get(),
                         .choose =
                             [&] {
                                 ++chosen;
                                 model.selected.set(true);
                             },
                         .well = well()}
            .body();
    }));
    w.orderFront();
    run();
    EXPECT_EQ(washOpacity(w), 0);
    desktop->mouseMove(at(w, {130, 22}));
    const double start = platform::mediaTime();
    run();
    const double omega = 2 * std::numbers::pi / OrrinvelMotion::quick().response;
    while (platform::mediaTime() - start < 0.1 - 1e-9) platform::RunLoop::main().advance(1.0 / 60);
    const double t = platform::mediaTime() - start;
    EXPECT_NEAR(washOpacity(w), 1 - std::exp(-omega * t) * (1 + omega * t), 1e-6);
    EXPECT_NEAR(1 - std::exp(-omega * 0.1) * (1 + omega * 0.1), 0.821, 0.001);
    for (int i = 0; i < 60; ++i) platform::RunLoop::main().advance(1.0 / 60);
    EXPECT_EQ(washOpacity(w), 1);
    // A click: chosen once, selected, and under the pointer only the accent shows.
    desktop->mouseDown(at(w, {130, 1}));
    desktop->mouseUp(at(w, {130, 1}));
    run();
    for (int i = 0; i < 60; ++i) platform::RunLoop::main().advance(1.0 / 60);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(washOpacity(w), 0);
    const Element* accent = firstOfType(*w.host().find("accent"), "Opacity");
    ASSERT_NE(accent, nullptr);
    EXPECT_EQ(shownOpacity(accent), 1);
    CairoSurface s = w.render(1);
    auto p = testing_support::pixelAt(s.get(), 200, 22);
    const Color a = House::accent().light();
    EXPECT_NEAR(p.r, a.red * 255, 1);
    EXPECT_NEAR(p.g, a.green * 255, 1);
    EXPECT_NEAR(p.b, a.blue * 255, 1);
}

TEST_F(LiveRowsTest, ClickingTheSwitchFlipsItLightsTheTileAndTellsTheHover) {
    struct Case {
        const char* name;
        std::optional<ColorValue> tint;
        ColorValue lit;
    };
    const ColorValue green = HouseWelcomePalette::green();
    for (const Case& c :
         {Case{"accent", std::nullopt, House::accent()}, Case{"setting tint", green, green}}) {
        SCOPED_TRACE(c.name);
        Model model;
        std::vector<bool> hovers;
        Window w({.frame = {100, 300, 360, 60}, .styleMask = StyleMask::borderless});
        w.setContent(Observing("Root", {&model}, [&](const Environment&) {
            View row = SwitchRow{
                .symbol = "power",
                .title = "Snap to edges",
                .isOn = {[&] { return model.on.get(); }, [&](bool v) { model.on.set(v); }},
                .onHoverChange = [&](bool in) { hovers.push_back(in); }};
            return c.tint ? row.environment(settingTint, *c.tint) : row;
        }));
        w.orderFront();
        run();
        EXPECT_NE(
            w.host().accessibilityDump().find("\"Snap to edges\" value=\"Off\" traits=[toggle]"),
            std::string::npos)
            << w.host().accessibilityDump();
        const Rect sw = frameOf(w.host(), "control");
        const Point centre{sw.midX(), sw.midY()};
        desktop->mouseMove(at(w, centre));
        desktop->mouseDown(at(w, centre));
        desktop->mouseUp(at(w, centre));
        run();
        for (int i = 0; i < 60; ++i) platform::RunLoop::main().advance(1.0 / 60);
        EXPECT_TRUE(model.on.get());
        EXPECT_NE(
            w.host().accessibilityDump().find("\"Snap to edges\" value=\"On\" traits=[toggle]"),
            std::string::npos);
        const Element* tile = w.host().find("tile");
        ASSERT_NE(tile, nullptr);
        const Element* circle = firstOfType(*tile, "Circle");
        const Element* glyph = firstOfType(*tile, "Symbol");
        ASSERT_NE(circle, nullptr);
        ASSERT_NE(glyph, nullptr);
        DisplayList list = w.host().displayList();
        bool litFill = false;
        for (const auto& o : list.ops())
            if (auto* f = std::get_if<op::Fill>(&o))
                litFill = litFill || (std::get_if<ColorValue>(&f->paint) &&
                                      *std::get_if<ColorValue>(&f->paint) == c.lit &&
                                      f->paintRect == circle->frame);
        EXPECT_TRUE(litFill);
        EXPECT_EQ(glyph->environment.foreground, ColorValue(Color::white()));
        desktop->mouseMove({700, 100});
        run();
        EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
    }
}

}  // namespace
}  // namespace house
