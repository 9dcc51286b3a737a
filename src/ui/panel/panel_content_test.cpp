// The panel's content per state, its action grid and its layouts section, on the
// simulated desktop with the real controller and preferences.
#include "ui/panel/panel_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/panel/action_grid.h"
#include "ui/panel/panel_layouts.h"
#include "ui/panel/panel_test_support.h"
#include "view/host.h"

namespace ui {
namespace {

using kesta::WindowAction;
using platform::Rect;

bool has(const std::string& dump, const std::string& text) { return dump.find(text) != std::string::npos; }

class PanelContentTest : public testing_support::PanelFixture {
  protected:
    const view::Element* find(std::string_view id) {
        view::Window* w = menuBar().panelWindow();
        return w ? w->host().find(id) : nullptr;
    }
    double heightOf(std::string_view id) {
        const view::Element* e = find(id);
        EXPECT_TRUE(e) << id;
        return e ? e->frame.height() : 0;
    }
};

TEST_F(PanelContentTest, OffDimsThePickerAndHidesTheAccessibilityModule) {
    desktop->setTrusted(false);
    preferences->setEnabled(false);
    start();
    clickIcon();
    const std::string dump = panelDump();
    EXPECT_TRUE(has(dump, "Off for now"));
    EXPECT_FALSE(find("access"));
    EXPECT_TRUE(has(dump, "Turn shortcuts and snap areas on again"));
    // "Size picker…" cannot be clicked while off.
    clickPanel("footer.sizePicker");
    run();
    EXPECT_EQ(engine->pickerOpens, 0);
    EXPECT_TRUE(menuBar().isPanelOpen());
}

TEST_F(PanelContentTest, WithoutThePermissionTheModuleSitsBelowTheHeader) {
    desktop->setTrusted(false);
    launchApp("com.example.mail", "Mail");
    start();
    clickIcon();
    const view::Element* header = find("header");
    const view::Element* access = find("access");
    const view::Element* front = find("front");
    ASSERT_TRUE(header && access && front);
    EXPECT_LT(header->frame.minY(), access->frame.minY());
    EXPECT_LT(access->frame.minY(), front->frame.minY());
    EXPECT_TRUE(has(panelDump(), "Allow Orrinvel Kesta in Accessibility to move and size your windows."));
}

TEST_F(PanelContentTest, NoFrontAppNoRowNoSeparator) {
    start();
    clickIcon();
    EXPECT_FALSE(find("front"));
    EXPECT_FALSE(find("front.hair"));
    EXPECT_NEAR(find("grid.hair")->frame.minY(), find("header")->frame.maxY(), 1e-9);
}

TEST_F(PanelContentTest, IgnoringTheFrontAppDimsTheGridAndThePicker) {
    launchApp("com.apple.mail", "Mail");
    start();
    clickIcon();
    EXPECT_TRUE(has(panelDump(), "Its windows move with Orrinvel Kesta"));
    clickPanel("front.switch");
    run();
    EXPECT_EQ(engine->changes.back(), kesta::KestaPreferenceChange::ignoredApps);
    EXPECT_TRUE(controller->state->frontAppIgnored);
    const std::string dump = panelDump();
    EXPECT_TRUE(has(dump, "Its windows stay where you put them"));
    EXPECT_TRUE(has(dump, "Nothing moves while it\u2019s off"));
    EXPECT_TRUE(has(dump, "Move Mail\u2019s windows again"));
    clickPanel("tile.leftHalf");
    EXPECT_TRUE(engine->performed.empty());
    EXPECT_TRUE(menuBar().isPanelOpen());  // a disabled tile takes no click
}

TEST_F(PanelContentTest, FooterRowsAndTheSizePickerShortcut) {
    start();
    clickIcon();
    const std::string dump = panelDump();
    for (const char* row : {"Size picker\u2026", "Settings\u2026", "Hide menu bar icon\u2026", "Quit Orrinvel Kesta"})
        EXPECT_TRUE(has(dump, row)) << row;
    EXPECT_FALSE(has(dump, "Check for Updates"));
    EXPECT_LE(find("footer.hideIcon")->frame.maxY(), find("footer.hair")->frame.minY());
    EXPECT_LE(find("footer.hair")->frame.maxY(), find("footer.quit")->frame.minY());
    EXPECT_EQ(sizePickerShortcutText(*preferences), "\u2303\u2325Space");
    preferences->setShortcut(std::nullopt, kesta::ShortcutTarget::sizePicker());
    EXPECT_EQ(sizePickerShortcutText(*preferences), "");
    // "Size picker…" closes the panel and opens the picker.
    clickPanel("footer.sizePicker");
    EXPECT_FALSE(menuBar().isPanelOpen());
    EXPECT_EQ(engine->pickerOpens, 1);
}

TEST_F(PanelContentTest, TheSizePickerIsNotOpenedWhenTheAppWentOffMeanwhile) {
    start();
    clickIcon();
    // The click handed straight to the window; the app goes off before the deferred step.
    view::Window* w = menuBar().panelWindow();
    const view::Element* row = find("footer.sizePicker");
    ASSERT_TRUE(row);
    const platform::Point p{row->frame.midX(), row->frame.midY()};
    w->handlePointer({.kind = view::PointerEvent::Kind::down, .location = p});
    w->handlePointer({.kind = view::PointerEvent::Kind::up, .location = p});
    EXPECT_FALSE(menuBar().isPanelOpen());
    preferences->setEnabled(false);
    controller->refreshState();
    run();
    EXPECT_EQ(engine->pickerOpens, 0);
}

TEST_F(PanelContentTest, SettingsAndQuitRows) {
    start();
    clickIcon();
    clickPanel("footer.settings");
    EXPECT_EQ(settingsShown, 1);
    EXPECT_FALSE(menuBar().isPanelOpen());
    advance(0.5);
    clickIcon();
    clickPanel("footer.quit");
    EXPECT_EQ(terminations, 1);
}

TEST_F(PanelContentTest, TileHeightsFollowTheGroupsShortcuts) {
    for (WindowAction a : WindowAction::Group(WindowAction::Group::halves).actions())
        preferences->setShortcut(std::nullopt, kesta::ShortcutTarget(a));
    // One shortcut in the sixths group keeps the whole row 44 high.
    for (WindowAction a : WindowAction::Group(WindowAction::Group::sixths).actions())
        preferences->setShortcut(std::nullopt, kesta::ShortcutTarget(a));
    preferences->setShortcut(kesta::KeyShortcut{kesta::KeyCode(18), kesta::KeyModifiers(3)},
                             kesta::ShortcutTarget(WindowAction(WindowAction::topLeftSixth)));
    start();
    clickIcon();
    EXPECT_EQ(heightOf("tile.leftHalf"), 30);
    EXPECT_EQ(heightOf("tile.bottomHalf"), 30);
    EXPECT_EQ(heightOf("tile.topLeft"), 44);
    EXPECT_EQ(heightOf("tile.topLeftSixth"), 44);
    EXPECT_EQ(heightOf("tile.bottomRightSixth"), 44);
}

TEST_F(PanelContentTest, RebindingAShortcutWhileOpenShowsItsNewKeys) {
    const kesta::KeyShortcut rebound{kesta::KeyCode(18), kesta::KeyModifiers(3)};
    const auto target = kesta::ShortcutTarget(WindowAction(WindowAction::leftHalf));
    // The tiles' key caps are drawn text: the layout tree holds them.
    auto tiles = [&] {
        view::Window* w = menuBar().panelWindow();
        return w ? w->host().layoutDump() : std::string();
    };
    start();
    clickIcon();
    const std::string before = tiles();
    preferences->setShortcut(rebound, target);
    run();
    ASSERT_TRUE(menuBar().isPanelOpen());
    const std::string open = tiles();
    EXPECT_NE(open, before);
    // What the open panel shows is what a panel opened now shows.
    clickIcon();
    ASSERT_FALSE(menuBar().isPanelOpen());
    advance(1);
    clickIcon();
    ASSERT_TRUE(menuBar().isPanelOpen());
    EXPECT_EQ(open, tiles());
}

TEST(PanelScreenAspect, FirstDisplayClampedOrTheDefault) {
    struct Case {
        const char* name;
        std::optional<Rect> frame;
        double aspect;
    };
    const Case cases[] = {{"portrait", Rect{0, 0, 1080, 1920}, 0.5625},
                          {"very wide", Rect{0, 0, 10000, 1000}, 3},
                          {"very tall", Rect{0, 0, 100, 1000}, 0.5},
                          {"no height", Rect{0, 0, 1000, 0}, 1.6},
                          {"none", std::nullopt, 1.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kesta::KestaState s;
        if (c.frame) s.displays.push_back({.frame = *c.frame});
        EXPECT_DOUBLE_EQ(panelScreenAspect(s), c.aspect);
    }
}

// On a portrait display the pictogram narrows to fit its tile, above the glyph
// line, keeping its aspect; on a landscape one it stays 31 wide.
TEST(ActionTileFit, ThePictogramFitsItsTileKeepingItsAspect) {
    struct Case {
        double aspect;
        bool showsKeys;
        double width;  // the pictogram's, as drawn
    };
    const Case cases[] = {
        {1.6, true, 31}, {1.6, false, 31}, {3, true, 31},
        {0.5625, true, 14}, {0.5625, false, 14}, {0.5, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aspect << (c.showsKeys ? " with keys" : " without keys"));
        EXPECT_EQ(actionPictogramFitWidth(c.aspect, c.showsKeys), c.width);
        ActionTile tile{.action = WindowAction(WindowAction::leftHalf),
                        .shortcut = kesta::KeyShortcut{kesta::KeyCode(123), kesta::KeyModifiers(3)},
                        .aspect = c.aspect,
                        .showsKeys = c.showsKeys,
                        .hovered = view::Binding<std::optional<WindowAction>>::constant(std::nullopt),
                        .perform = [] {}};
        view::ViewHost host;
        host.setRoot(tile.body().frame(40, c.showsKeys ? actionTileWithKeysHeight : actionTileHeight));
        host.layout({40, c.showsKeys ? actionTileWithKeysHeight : actionTileHeight});
        const auto pictures = host.findAll("PlacePictogram");
        ASSERT_EQ(pictures.size(), 1u);
        const Rect p = pictures.front()->frame;
        EXPECT_EQ(p.width(), c.width);
        EXPECT_NEAR(p.width() / p.height(), c.aspect, c.width / (p.height() * p.height()) + 1e-9);
        EXPECT_GE(p.minY(), 0);
        const double tileHeight = c.showsKeys ? actionTileWithKeysHeight : actionTileHeight;
        EXPECT_LE(p.maxY(), tileHeight);
        if (c.showsKeys) {
            const auto texts = host.findAll("Text");
            ASSERT_FALSE(texts.empty());
            // The glyph line sits under the picture, inside the tile.
            EXPECT_LE(p.maxY(), texts.back()->frame.minY());
            EXPECT_LE(texts.back()->frame.maxY(), tileHeight);
        }
    }
}

TEST_F(PanelContentTest, HoverNamesTheTileAndLeavingRestoresTheCaption) {
    start();
    clickIcon();
    view::Window* w = menuBar().panelWindow();
    hoverPanel("tile.leftHalf");
    EXPECT_TRUE(has(panelDump(), "\"Left half\""));
    // The caption names the tile (the tiles carry their titles anyway) with its keys.
    EXPECT_TRUE(has(panelDump(), "staticText \"Left half\""));
    EXPECT_TRUE(find("caption.keys"));
    view::ViewHost& host = w->host();
    hoverPanel("tile.rightHalf");
    EXPECT_TRUE(has(host.accessibilityDump(), "Right half"));
    EXPECT_TRUE(has(panelDump(), "staticText \"Right half\""));
    EXPECT_FALSE(has(panelDump(), "staticText \"Left half\""));
    // Leaving the grid.
    hoverPanel("header");
    EXPECT_TRUE(has(panelDump(), "Click one to move the front window"));
    EXPECT_FALSE(has(panelDump(), "staticText \"Right half\""));
    EXPECT_FALSE(find("caption.keys"));
}

// The hovered tile is the grid's own state: moving over the tiles leaves the
// header, the layouts section and the footer as they were built.
TEST_F(PanelContentTest, AHoverChangeRebuildsOnlyTheGrid) {
    start();
    clickIcon();
    const std::vector<std::string> untouched{"card", "header", "layouts.save", "footer"};
    // The views are kept, not only their nodes' addresses: a freed node's address
    // may be reused by its successor.
    std::vector<view::View> before;
    for (const auto& id : untouched) {
        const view::Element* e = find(id);
        ASSERT_TRUE(e) << id;
        before.push_back(e->view);
    }
    ASSERT_TRUE(find("tile.leftHalf"));
    const view::View tile = find("tile.leftHalf")->view;
    hoverPanel("tile.leftHalf");
    hoverPanel("tile.rightHalf");
    EXPECT_TRUE(has(panelDump(), "\"Right half\""));
    EXPECT_NE(find("tile.leftHalf")->view.node(), tile.node());
    for (size_t i = 0; i < untouched.size(); ++i) {
        SCOPED_TRACE(untouched[i]);
        EXPECT_EQ(find(untouched[i])->view.node(), before[i].node());
    }
}

// Moving between tiles rebuilds only the tiles that light or go out. A grid kept
// through many moves must draw, read and act as one built afresh under the pointer;
// one built again with another action must run the new one from every tile.
TEST_F(PanelContentTest, TilesKeptThroughHoversMatchAFreshGrid) {
    start();
    std::vector<std::string> calls;
    auto grid = [&](std::string tag, bool movable) {
        return PanelActionGrid(*controller->state, movable, *preferences, [&calls, tag](WindowAction a) {
            calls.push_back(tag + ":" + std::string(a.rawValue()));
        });
    };
    const view::Size size{440, 560};
    auto centre = [](view::ViewHost& h, std::string_view id) {
        const view::Element* e = h.find(id);
        EXPECT_TRUE(e) << id;
        return e ? view::Point{e->frame.midX(), e->frame.midY()} : view::Point{};
    };
    auto send = [](view::ViewHost& h, view::PointerEvent::Kind kind, view::Point at) {
        h.handlePointer({.kind = kind, .location = at});
        h.update();
        h.advanceAnimations(1e9);  // every hover transition ends
    };
    auto pixels = [&](view::ViewHost& h, double scale) {
        view::CairoSurface s = h.render(size, scale);
        const unsigned char* data = cairo_image_surface_get_data(s.get());
        return std::vector<unsigned char>(
            data, data + static_cast<size_t>(cairo_image_surface_get_stride(s.get())) *
                             static_cast<size_t>(cairo_image_surface_get_height(s.get())));
    };
    struct Case {
        const char* name;
        bool movable;
        std::vector<std::string> path;  // tiles the kept grid's pointer crosses; the last is where both end
        view::Appearance appearance;
        double scale;
        std::string caption;  // what the caption names at the end
    };
    const std::vector<Case> cases{
        {"back to the first", true, {"tile.leftHalf", "tile.rightHalf", "tile.topLeft", "tile.leftHalf"},
         view::Appearance::light, 2, "Left half"},
        {"on another, dark", true, {"tile.rightHalf", "tile.leftHalf", "tile.bottomHalf"}, view::Appearance::dark, 1,
         "Bottom half"},
        {"while off", false, {"tile.leftHalf", "tile.rightHalf"}, view::Appearance::light, 2,
         "Nothing moves while it\u2019s off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view::ViewHost kept, fresh;
        for (view::ViewHost* h : {&kept, &fresh}) {
            h->setAppearance(c.appearance);
            h->setRoot(grid("kept", c.movable));
            h->layout(size);
        }
        const std::string named = "\"" + c.caption + "\"";
        EXPECT_EQ(has(kept.layoutDump(), named), !c.movable);  // the caption's text, once hovered
        for (const auto& id : c.path) send(kept, view::PointerEvent::Kind::move, centre(kept, id));
        send(fresh, view::PointerEvent::Kind::move, centre(fresh, c.path.back()));
        EXPECT_TRUE(has(kept.layoutDump(), named)) << kept.layoutDump();
        EXPECT_EQ(kept.accessibilityDump(), fresh.accessibilityDump());
        EXPECT_EQ(kept.layoutDump(), fresh.layoutDump());
        EXPECT_TRUE(pixels(kept, c.scale) == pixels(fresh, c.scale));
    }
    view::ViewHost host;
    host.setRoot(grid("first", true));
    host.layout(size);
    send(host, view::PointerEvent::Kind::move, centre(host, "tile.leftHalf"));
    send(host, view::PointerEvent::Kind::move, centre(host, "tile.rightHalf"));
    host.setRoot(grid("second", true));
    for (const char* id : {"tile.rightHalf", "tile.topLeft"}) {
        send(host, view::PointerEvent::Kind::move, centre(host, id));
        send(host, view::PointerEvent::Kind::down, centre(host, id));
        send(host, view::PointerEvent::Kind::up, centre(host, id));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"second:rightHalf", "second:topLeft"}));
}

TEST_F(PanelContentTest, OverADisabledGridNothingLights) {
    preferences->setEnabled(false);
    start();
    clickIcon();
    hoverPanel("tile.leftHalf");
    const std::string dump = panelDump();
    EXPECT_TRUE(has(dump, "Nothing moves while it\u2019s off"));
}

// The engine's own move is the demo tour's (it expects the window on the left half).
TEST_F(PanelContentTest, ALeftHalfClickHandsTheActionToTheEngineAndCloses) {
    launchApp("com.example.notes", "Notes");
    start();
    clickIcon();
    clickPanel("tile.leftHalf");
    EXPECT_FALSE(menuBar().isPanelOpen());
    EXPECT_EQ(engine->performed, (std::vector<WindowAction>{WindowAction::leftHalf}));
}

TEST_F(PanelContentTest, WhileOffAClickPerformsNothingAndClosesOnce) {
    start();
    int done = 0;
    preferences->setEnabled(false);
    controller->refreshState();
    performPanelAction(*controller, WindowAction::leftHalf, [&] { ++done; });
    EXPECT_TRUE(engine->performed.empty());
    EXPECT_EQ(done, 1);
}

TEST_F(PanelContentTest, WhileLockedAClickPerformsNothingAndClosesOnce) {
    launchApp("com.example.notes", "Notes");
    start();
    desktop->setScreenLocked(true);
    run();
    controller->recheck();
    controller->refreshState();
    ASSERT_TRUE(controller->state->isEnabled);
    int done = 0;
    performPanelAction(*controller, WindowAction::leftHalf, [&] { ++done; });
    EXPECT_TRUE(engine->performed.empty());
    EXPECT_EQ(done, 1);
}

// The layouts section.
kesta::LayoutCapture studioCapture(int windows) {
    kesta::LayoutCapture c;
    c.display = {"11111111-1111-1111-1111-111111111111", "Studio", Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 876)};
    for (int i = 0; i < windows; ++i)
        c.windows.push_back({.bundleID = "com.example.notes", .appName = "Notes", .frame = Rect(0, 0, 720, 876)});
    return c;
}

TEST_F(PanelContentTest, SavingShowsItsMessageForTwoAndAHalfSeconds) {
    start();
    clickIcon();
    EXPECT_FALSE(find("layouts.plus"));
    // Nothing to capture.
    clickPanel("layouts.save");
    EXPECT_TRUE(has(panelDump(), "No windows to save here"));
    advance(2.4);
    EXPECT_TRUE(has(panelDump(), "No windows to save here"));
    advance(0.2);
    EXPECT_FALSE(has(panelDump(), "No windows to save here"));
    // With windows: a row, the plus button and the name.
    engine->capture = studioCapture(1);
    clickPanel("layouts.save");
    EXPECT_TRUE(menuBar().isPanelOpen());
    ASSERT_EQ(preferences->layouts().size(), 1u);
    const std::string name = preferences->layouts().front().name;
    EXPECT_TRUE(has(panelDump(), "Saved \u201c" + name + "\u201d"));
    EXPECT_TRUE(find("layouts.plus"));
    EXPECT_TRUE(has(panelDump(), "Bring back " + name));
    // A second save at 1 s loses its message when the first one's clear fires.
    advance(1.0);
    clickPanel("layouts.plus");
    EXPECT_EQ(preferences->layouts().size(), 2u);
    advance(1.6);
    EXPECT_FALSE(has(panelDump(), "Saved \u201c"));
}

TEST_F(PanelContentTest, BringingBackOnlyWhileRunningButClosingAlways) {
    start();
    engine->capture = studioCapture(2);
    controller->saveLayout(std::string("Work"), std::nullopt);
    run();
    ASSERT_EQ(preferences->layouts().size(), 1u);
    const std::string id = preferences->layouts().front().id;
    clickIcon();
    EXPECT_TRUE(has(panelDump(), "Bring back Work"));
    clickPanel("layout." + id);
    EXPECT_EQ(engine->restores, (std::vector<std::string>{id + " asked"}));
    EXPECT_FALSE(menuBar().isPanelOpen());
    // Locked after the row was drawn: nothing comes back, the panel still closes.
    desktop->setScreenLocked(true);
    run();
    controller->recheck();
    controller->refreshState();
    int done = 0;
    bringBackLayout(*controller, *preferences, id, [&] { ++done; });
    EXPECT_EQ(engine->restores.size(), 1u);
    EXPECT_EQ(done, 1);
    // While locked the rows are disabled.
    advance(0.5);
    clickIcon();
    clickPanel("layout." + id);
    EXPECT_EQ(engine->restores.size(), 1u);
}

TEST_F(PanelContentTest, ClosingBeforeASaveCompletesOrItsClearFiresIsSafe) {
    start();
    engine->answersAtOnce = false;
    engine->capture = studioCapture(1);
    clickIcon();
    clickPanel("layouts.save");
    menuBar().closePanel();
    run();
    engine->answerCapture();
    run();
    advance(3);
    clickIcon();
    clickPanel("layouts.plus");
    menuBar().closePanel();
    run();
    advance(3);
}

TEST(LayoutSummary, CountsAndTheDisplayName) {
    kesta::SavedLayout l;
    l.display.name = "Studio";
    EXPECT_EQ(layoutSummary(l), "0 windows \u00b7 Studio");
    l.windows.resize(1);
    EXPECT_EQ(layoutSummary(l), "1 window \u00b7 Studio");
    l.windows.resize(3);
    EXPECT_EQ(layoutSummary(l), "3 windows \u00b7 Studio");
}

TEST(LayoutPictogramTest, SizeAndWindowMarks) {
    kesta::SavedLayout l;
    l.display = {"id", "Flat", Rect(0, 0, 1600, 0), Rect(0, 0, 1600, 0)};
    l.windows.push_back({.frame = Rect(5000, 5000, 10, 10)});
    view::ViewHost host;
    host.setRoot(LayoutPictogram(l, 31).id("picture"));
    host.layout({31, 19});
    EXPECT_EQ(host.find("picture")->frame.size, (view::Size{31, 19}));
    // Zero-height display: the off-display window is a 1 × 1 mark at the inner corner.
    l.display = {"id", "Studio", Rect(0, 0, 1600, 1000), Rect(0, 0, 1600, 975)};
    host.setRoot(LayoutPictogram(l, 31).id("picture"));
    host.layout({31, 19});
    const view::Element* mark = host.find("window.0");
    ASSERT_TRUE(mark);
    const view::Element* shape = mark->child(0)->child(0);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->frame, (Rect{2.5, 2.5, 1, 1}));
    EXPECT_TRUE(host.accessibilityDump().empty());
}

}  // namespace
}  // namespace ui
