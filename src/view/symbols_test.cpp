// Symbols: every symbol name the app and the kit use has a drawing; unknown names
// draw nothing and are reported once.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/log.h"
#include "view/host.h"
#include "view/symbols.h"
#include "view/test_support.h"

namespace view {
namespace {

// The symbol names the program's views and models use.
const char* const kUsedSymbolNames[] = {
    "accessibility",
    "airpod.gen3.left",
    "airpod.gen3.right",
    "airpod.left",
    "airpod.right",
    "airpodpro.left",
    "airpodpro.right",
    "airpods",
    "airpods.chargingcase",
    "airpods.gen3",
    "airpods.gen3.chargingcase.wireless",
    "airpods.gen4",
    "airpodsmax",
    "airpodspro",
    "airpodspro.chargingcase.wireless",
    "antenna.radiowaves.left.and.right",
    "app",
    "app.dashed",
    "arrow.clockwise",
    "arrow.down",
    "arrow.down.circle.fill",
    "arrow.down.right.and.arrow.up.left",
    "arrow.left",
    "arrow.left.and.right",
    "arrow.left.and.right.square",
    "arrow.left.to.line",
    "arrow.right",
    "arrow.right.to.line",
    "arrow.triangle.2.circlepath",
    "arrow.up",
    "arrow.up.and.down.and.arrow.left.and.right",
    "arrow.up.left.and.arrow.down.right",
    "arrow.uturn.backward",
    "backward.fill",
    "battery.0percent",
    "battery.100percent",
    "battery.100percent.bolt",
    "battery.25percent",
    "battery.50percent",
    "battery.75percent",
    "beats.fitpro",
    "beats.headphones",
    "beats.powerbeats",
    "beats.powerbeats.pro",
    "beats.studiobuds",
    "cable.connector.horizontal",
    "character.cursor.ibeam",
    "checklist",
    "checkmark",
    "checkmark.circle.fill",
    "chevron.left",
    "chevron.right",
    "chevron.down",
    "chevron.up",
    "chevron.up.chevron.down",
    "circle",
    "clock.arrow.circlepath",
    "computermouse",
    "desktopcomputer",
    "display",
    "doc.text",
    "dot.radiowaves.left.and.right",
    "earbuds",
    "earbuds.case",
    "exclamationmark.circle",
    "forward.fill",
    "gamecontroller",
    "gearshape.fill",
    "gobackward",
    "gobackward.5",
    "gobackward.10",
    "gobackward.15",
    "gobackward.30",
    "gobackward.45",
    "gobackward.60",
    "gobackward.75",
    "gobackward.90",
    "goforward",
    "goforward.5",
    "goforward.10",
    "goforward.15",
    "goforward.30",
    "goforward.45",
    "goforward.60",
    "goforward.75",
    "goforward.90",
    "hand.draw",
    "hand.raised",
    "hand.raised.fill",
    "hand.wave",
    "headphones",
    "heart.text.square.fill",
    "hifispeaker",
    "info",
    "info.circle",
    "info.circle.fill",
    "keyboard",
    "laptopcomputer",
    "list.bullet",
    "lock.shield",
    "lock.shield.fill",
    "macmini",
    "macpro.gen3",
    "macstudio",
    "macwindow.on.rectangle",
    "magicmouse",
    "magnifyingglass",
    "menubar.rectangle",
    "minus",
    "minus.circle.fill",
    "network",
    "option",
    "paintbrush.pointed.fill",
    "personalhotspot",
    "plus",
    "plus.rectangle.on.rectangle",
    "power",
    "powerplug.fill",
    "rectangle.3.group",
    "rectangle.3.offgrid",
    "rectangle.and.hand.point.up.left",
    "rectangle.dashed",
    "rectangle.lefthalf.inset.filled",
    "rectangle.split.2x1.slash",
    "rectangle.split.2x2",
    "rectangle.tophalf.inset.filled",
    "safari",
    "sidebar.right",
    "square.grid.2x2.fill",
    "square.grid.3x2",
    "square.grid.3x2.fill",
    "square.split.2x1",
    "square.stack.3d.up.fill",
    "terminal.fill",
    "text.below.photo",
    "wifi",
    "wifi.slash",
    "wind",
    "xmark.circle",
    "xmark.circle.fill",
};

TEST(Symbols, EveryUsedNameHasADrawingThatDrawsSomething) {
    for (const char* name : kUsedSymbolNames) {
        SCOPED_TRACE(name);
        const SymbolDrawing* d = findSymbol(name);
        ASSERT_NE(d, nullptr);
        ASSERT_FALSE(d->layers.empty());
        ViewHost host;
        host.setRoot(Symbol(name, {.pointSize = 20}).foregroundStyle(ColorValue(Color::black())));
        CairoSurface s = host.render({30, 30}, 1);
        int covered = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) covered += testing_support::pixelAt(s.get(), x, y).a > 128;
        EXPECT_GT(covered, 8);
    }
}

TEST(Symbols, UnknownNameDrawsNothingAndIsLoggedOnce) {
    std::mutex m;
    std::vector<std::string> lines;
    platform::Logger::setSink([&](const platform::LogRecord& r) {
        std::lock_guard lock(m);
        lines.push_back(r.message);
    });
    for (int i = 0; i < 3; ++i) {
        ViewHost host;
        host.setRoot(Symbol("no.such.symbol", {.pointSize = 20}));
        host.layout({30, 30});
        EXPECT_TRUE(host.displayList().ops().empty());
    }
    platform::Logger::setSink(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"no drawing for symbol \"no.such.symbol\""});
}

TEST(Symbols, SizeWeightScaleAndHierarchicalColour) {
    auto side = [](SymbolOptions o) {
        ViewHost host;
        host.setRoot(Symbol("checkmark", o));
        return host.fittingSize().height;
    };
    EXPECT_LT(side({.pointSize = 13, .scale = SymbolOptions::Scale::small}),
              side({.pointSize = 13}));
    EXPECT_LT(side({.pointSize = 13}),
              side({.pointSize = 13, .scale = SymbolOptions::Scale::large}));
    EXPECT_NEAR(side({.pointSize = 26}), 2 * side({.pointSize = 13}), 0.01);

    auto strokeWidth = [](FontWeight w) {
        ViewHost host;
        host.setRoot(Symbol("checkmark", {.pointSize = 20, .weight = w}));
        host.layout({30, 30});
        return std::get<op::Stroke>(host.displayList().ops().at(0)).style.lineWidth;
    };
    EXPECT_LT(strokeWidth(FontWeight::light), strokeWidth(FontWeight::regular));
    EXPECT_LT(strokeWidth(FontWeight::regular), strokeWidth(FontWeight::bold));

    // Secondary layers draw at half the primary's opacity when hierarchical.
    ViewHost host;
    host.setRoot(Symbol("wifi.slash", {.pointSize = 20, .hierarchical = true})
                     .foregroundStyle(ColorValue(Color::black())));
    host.layout({30, 30});
    std::vector<double> alphas;
    DisplayList list = host.displayList();
    for (const auto& o : list.ops()) {
        if (const auto* s = std::get_if<op::Stroke>(&o))
            alphas.push_back(std::get<ColorValue>(s->paint).light().alpha);
        if (const auto* f = std::get_if<op::Fill>(&o))
            alphas.push_back(std::get<ColorValue>(f->paint).light().alpha);
    }
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), 0.5), alphas.end());
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), 1.0), alphas.end());
}

}  // namespace
}  // namespace view
