// The rows and controls: where a setting row's texts start, a switch row's tile, the
// column row's click area, and the pill's opacity by state.
#include "ui/settings/kesta_rows.h"

#include <gtest/gtest.h>

#include "kit/house/environment_keys.h"
#include "ui/controls/settings_theme.h"
#include "view/host.h"
#include "view/input.h"
#include "view/test_support.h"

namespace kesta {
namespace {

using namespace view;
namespace Theme = ui::KestaSettingsTheme;
using testing_support::frameOf;

void click(ViewHost& host, Point p) {
    host.handlePointer({.kind = PointerEvent::Kind::down, .location = p});
    host.handlePointer({.kind = PointerEvent::Kind::up, .location = p});
}

TEST(KestaSettingRow, TextsStartAtTheCardEdgeOrAfterTheTile) {
    struct Case {
        std::optional<std::string> symbol;
        double textsX;
    } cases[] = {{std::nullopt, 14}, {"lock.shield", 14 + 28 + 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol.value_or("no symbol"));
        ViewHost host;
        host.setRoot(KestaSettingRow({.symbol = c.symbol, .title = "Title"}));
        host.layout({400, 100});
        Rect texts = frameOf(host, "row.texts");
        Rect card = host.root().frame;
        EXPECT_NEAR(texts.minX() - card.minX(), c.textsX, 0.01);
        // Without a subtitle the title sits centred in the 44-point minimum.
        EXPECT_NEAR(frameOf(host, "row.title").midY(), card.midY(), 0.5);
        EXPECT_GE(card.height(), 44);
    }
}

TEST(KestaSwitchRow, TheSwitchLightsTheTileWithThePageTint) {
    bool on = false;
    const ColorValue tint(Color::rgb255(18, 165, 148));
    auto make = [&] {
        return KestaSwitchRow({.symbol = "clock", .title = "Auto", .isOn = Binding<bool>::of(on)})
            .environment(house::settingTint, tint);
    };
    ViewHost host;
    host.setRoot(make());
    host.layout({400, 60});
    auto symbols = host.findAll("Symbol");
    ASSERT_FALSE(symbols.empty());
    EXPECT_EQ(symbols[0]->environment.foreground.resolve(Appearance::light),
              Theme::inkSoft().resolve(Appearance::light));
    // The switch sits at the row's right end, inside the card's rim.
    click(host, {370, 30});
    EXPECT_TRUE(on);
    host.setRoot(make());
    host.layout({400, 60});
    symbols = host.findAll("Symbol");
    EXPECT_EQ(symbols[0]->environment.foreground.resolve(Appearance::light), Color::white());
}

TEST(KestaColumnRow, OnlyTheSquareAndTextsChoose) {
    int chosen = 0;
    ViewHost host;
    host.setRoot(KestaColumnRow({.symbol = "power",
                                 .color = ColorValue(Color::rgb255(48, 164, 108)),
                                 .title = "Open at login",
                                 .subtitle = "Off",
                                 .choose = [&] { ++chosen; },
                                 .trailing = Text("status").frame(60, 20)}));
    host.layout({500, 48});
    Rect main = frameOf(host, "row.main");
    Rect trailing = frameOf(host, "row.trailing");
    Rect chevron = frameOf(host, "row.chevron");
    struct Case {
        const char* where;
        Point p;
        int chooses;
    } cases[] = {{"square", {main.minX() + 13, main.midY()}, 1},
                 {"empty stretch after the texts", {main.maxX() - 4, main.midY()}, 1},
                 {"trailing view", trailing.center(), 0},
                 {"chevron", chevron.center(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        chosen = 0;
        click(host, c.p);
        EXPECT_EQ(chosen, c.chooses);
    }
}

TEST(KestaColumnRow, AnOffRowShowsItsTitleFaint) {
    ViewHost host;
    host.setRoot(KestaColumnRow({.symbol = "power", .color = ColorValue(Color::rgb255(1, 2, 3)), .title = "T", .isOn = false}));
    host.layout({400, 48});
    bool faintTitle = false;
    for (const Element* t : host.findAll("Text"))
        if (t->environment.foreground.resolve(Appearance::light) == Theme::inkFaint().resolve(Appearance::light))
            faintTitle = true;
    EXPECT_TRUE(faintTitle);
}

// The pill's body for a configuration and environment: its outermost opacity.
double pillOpacity(bool prominent, bool pressed, bool enabled) {
    Environment env;
    env.isEnabled = enabled;
    View body = KestaPillStyle{prominent}.body({.label = Text("Go"), .isPressed = pressed}, env);
    ViewHost host;
    host.setRoot(body);
    host.layout({200, 40});
    std::string dump = host.layoutDump();
    auto at = dump.find("opacity");
    if (at == std::string::npos) return 1;
    return std::stod(dump.substr(dump.find_first_of("0123456789", at)));
}

TEST(KestaPillStyle, OpacityByState) {
    struct Case {
        bool prominent, pressed, enabled;
        double opacity;
    } cases[] = {{false, false, true, 1.0}, {false, true, true, 0.7},  {true, true, true, 0.7},
                 {false, false, false, 0.45}, {true, true, false, 0.45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prominent << c.pressed << c.enabled);
        EXPECT_NEAR(pillOpacity(c.prominent, c.pressed, c.enabled), c.opacity, 1e-9);
    }
}

TEST(KestaPillStyle, ALongTitleWidensThePill) {
    ViewHost host;
    host.setRoot(HStack({}, KestaPillButton("Open System Settings at Privacy and Security", [] {}).id("pill")));
    host.layout({100, 40});
    EXPECT_GT(frameOf(host, "pill").width(), 200);
}

}  // namespace
}  // namespace kesta
