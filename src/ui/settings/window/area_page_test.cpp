// The area page and its choice menu: the derived values by tables, then the page on the
// working engine, chosen in by the desktop's pointer.
#include "ui/settings/window/area_page.h"

#include <algorithm>

#include "ui/settings/window/live_settings_test_support.h"
#include "view/windows/application.h"

namespace kesta {
namespace {

using platform::Rect;
using D = SnapDirectional;
using O = ScreenOrientation;

KestaDisplay displayOf(double w, double h) {
    return {.frame = {0, 0, w, h}};
}

TEST(AreaAspect, CopiesTheFirstDisplayOnlyWhenItHasTheOrientation) {
    struct Case {
        const char* name;
        std::vector<KestaDisplay> displays;
        double landscape, portrait;
    } cases[] = {{"no display", {}, 1.6, 0.625},
                 {"portrait", {displayOf(1080, 1920)}, 1.6, 0.5625},
                 {"square counts as landscape", {displayOf(1000, 1000)}, 1, 0.625},
                 {"wider than 3:1", {displayOf(4000, 1000)}, 3, 0.625}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(areaAspect(O::landscape, c.displays), c.landscape);
        EXPECT_DOUBLE_EQ(areaAspect(O::portrait, c.displays), c.portrait);
    }
}

std::vector<Rect> rectsOf(const SnapAreaChoice& choice, double aspect) {
    std::vector<Rect> rects;
    for (WindowAction a : areaActions(choice)) rects.push_back(ui::pictogramRect(a, aspect));
    return rects;
}

TEST(SeparatedPlaces, KeepsOnlyPlacesThatDoNotCoverOneAnother) {
    struct Case {
        const char* name;
        std::vector<Rect> rects;
        std::vector<Rect> kept;
    } cases[] = {
        {"landscape thirds",
         rectsOf(SnapAreaChoice::compound(CompoundSnapArea::thirds), 1.6),
         {ui::pictogramRect(WindowAction::firstThird, 1.6),
          ui::pictogramRect(WindowAction::centerThird, 1.6),
          ui::pictogramRect(WindowAction::lastThird, 1.6)}},
        {"halves near corners",
         rectsOf(SnapAreaChoice::compound(CompoundSnapArea::leftTopBottomHalf), 1.6),
         {ui::pictogramRect(WindowAction::leftHalf, 1.6)}},
        {"fourths",
         rectsOf(SnapAreaChoice::compound(CompoundSnapArea::fourths), 1.6),
         {ui::pictogramRect(WindowAction::firstFourth, 1.6),
          ui::pictogramRect(WindowAction::secondFourth, 1.6),
          ui::pictogramRect(WindowAction::thirdFourth, 1.6),
          ui::pictogramRect(WindowAction::lastFourth, 1.6)}},
        {"empty", {}, {}},
        // Touching edges and a sliver below the threshold do not count as covering.
        {"touching", {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}}, {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}}},
        {"sliver",
         {{0, 0, 0.5, 1}, {0.49995, 0, 0.50005, 1}},
         {{0, 0, 0.5, 1}, {0.49995, 0, 0.50005, 1}}},
        {"overlap", {{0, 0, 0.5, 1}, {0.4998, 0, 0.5002, 1}}, {{0, 0, 0.5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(separatedPlaces(c.rects), c.kept);
    }
}

TEST(SnapAreaChoiceTexts, DetailAndMenuTitle) {
    using C = CompoundSnapArea;
    struct Case {
        SnapAreaChoice choice;
        const char* detail;
        const char* menuTitle;
    } cases[] = {
        {SnapAreaChoice::action(WindowAction::maximize), "Maximise", "Maximise"},
        {SnapAreaChoice::compound(C::leftTopBottomHalf),
         "Left half, top or bottom half near the corners",
         "Left half, top or bottom half near the corners"},
        {SnapAreaChoice::compound(C::rightTopBottomHalf),
         "Right half, top or bottom half near the corners",
         "Right half, top or bottom half near the corners"},
        {SnapAreaChoice::compound(C::thirds), "Thirds, two-thirds toward the middle",
         "Thirds, two-thirds toward the middle"},
        {SnapAreaChoice::compound(C::portraitThirdsSide),
         "Thirds, top or bottom half near the corners",
         "Thirds, top or bottom half near the corners"},
        {SnapAreaChoice::compound(C::halves), "Left or right half", "Left or right half"},
        {SnapAreaChoice::compound(C::topSixths), "Top sixths from the corners, else maximise",
         "Top sixths from the corners, else maximise"},
        {SnapAreaChoice::compound(C::bottomSixths), "Bottom sixths from the corners, else thirds",
         "Bottom sixths from the corners, else thirds"},
        {SnapAreaChoice::compound(C::fourths), "Fourths", "Fourths"},
        {SnapAreaChoice::compound(C::portraitTopBottomHalves), "Top or bottom half",
         "Top or bottom half"},
        {SnapAreaChoice::none(), "Nothing: a window dragged here stays where it’s dropped",
         "Nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.storageText());
        EXPECT_EQ(snapAreaChoiceDetail(c.choice), c.detail);
        EXPECT_EQ(snapAreaChoiceMenuTitle(c.choice), c.menuTitle);
    }
}

TEST(AreaPageTexts, SubtitlePicksAndRestore) {
    const auto fourths = SnapAreaChoice::compound(CompoundSnapArea::fourths);
    EXPECT_EQ(areaPageSubtitle(O::landscape, fourths), "Landscape screens · Fourths");
    EXPECT_EQ(areaPageSubtitle(O::portrait, SnapAreaChoice::none()), "Portrait screens · Nothing");
    EXPECT_EQ(picksOneOfText(areaActions(fourths)),
              "First fourth, Second fourth, Third fourth, Last fourth, First three-fourths, Last "
              "three-fourths, "
              "Centre half");
    EXPECT_EQ(picksOneOfText({}), "");
    EXPECT_EQ(restoreDefaultTitle(O::landscape), "Restore Default Landscape Areas");
    EXPECT_EQ(restoreDefaultTitle(O::portrait), "Restore Default Portrait Areas");
}

TEST(AreaScene, TheNoneChoiceShowsNoPlaceAndNoLabel) {
    const auto none = areaSceneOptions(D::left, SnapAreaChoice::none(), 1.6);
    EXPECT_TRUE(none.places.empty());
    EXPECT_EQ(none.label, std::nullopt);
    EXPECT_EQ(none.area, D::left);
    const auto fourths =
        areaSceneOptions(D::top, SnapAreaChoice::compound(CompoundSnapArea::fourths), 1.6);
    EXPECT_EQ(fourths.places.size(), 4u);
    EXPECT_EQ(fourths.label, "First fourth");
    EXPECT_EQ(fourths.gap, 10);
    EXPECT_EQ(fourths.cornerRadius, 14);
}

// The menu as lines: headers in brackets, a check before the current choice.
std::vector<std::string> menuLines(D d, O o, const SnapAreaChoice& current) {
    std::vector<std::string> lines;
    for (const auto& item : areaChoiceMenu(d, o, current, {}).items)
        lines.push_back(item.kind == view::MenuItem::Kind::header
                            ? "[" + item.title + "]"
                            : (item.checked ? "✓ " : "") + item.title);
    return lines;
}

TEST(AreaChoiceMenuItems, TheLandscapeTopEdgeListsItsCompoundsThenTheGroups) {
    const auto lines =
        menuLines(D::top, O::landscape, SnapAreaChoice::action(WindowAction::maximize));
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
              (std::vector<std::string>{
                  "Nothing", "[Along the edge]", "Thirds, two-thirds toward the middle",
                  "Left or right half", "Top sixths from the corners, else maximise", "Fourths"}));
    std::vector<std::string> headers;
    for (const auto& l : lines)
        if (l.front() == '[') headers.push_back(l);
    EXPECT_EQ(headers,
              (std::vector<std::string>{"[Along the edge]", "[Halves]", "[Corners]", "[Thirds]",
                                        "[Fourths]", "[Sixths]", "[Size]", "[Place]"}));
    // "Place" holds only the centre; the current choice carries the one check.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"[Place]", "Centre"}));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("✓ ", 0) == 0; }),
              1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "✓ Maximise"), lines.end());
    for (const char* gone : {"Make larger", "Make smaller", "Restore", "Next display"})
        EXPECT_EQ(std::find(lines.begin(), lines.end(), gone), lines.end()) << gone;
}

TEST(AreaChoiceMenuItems, ACornerGoesFromNothingStraightToHalves) {
    for (O o : O::allCases()) {
        SCOPED_TRACE(o.rawValue());
        const auto lines = menuLines(D::bottomLeft, o, SnapAreaChoice::none());
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "✓ Nothing");
        EXPECT_EQ(lines[1], "[Halves]");
    }
}

class AreaPageTest : public testing_support::LiveSettingsWorld {};

TEST_F(AreaPageTest, ChoosingFourthsAtTheTopEdgeStoresItAndTheNextDragLandsOnAFourth) {
    show(AreaPage(context(), O::landscape, D::top));
    EXPECT_TRUE(shows("Landscape screens · Maximise"));
    const auto mark = engine->log().size();
    ASSERT_TRUE(chooseInMenu("area.menu", "Fourths"));
    settle();
    EXPECT_EQ(view::Application::shared().menuWindow(), nullptr);
    // The layout is stored as the bytes of its JSON text.
    const auto data = preferences->defaults().dataValue(PreferenceKey::landscapeAreas);
    ASSERT_TRUE(data);
    const std::string stored(data->begin(), data->end());
    EXPECT_NE(stored.find("\"top\":\"compound:fourths\""), std::string::npos) << stored;
    EXPECT_TRUE(shows("Landscape screens · Fourths")) << texts();
    EXPECT_TRUE(shows("Fourths"));
    EXPECT_TRUE(
        shows("First fourth, Second fourth, Third fourth, Last fourth, First three-fourths, Last "
              "three-fourths, Centre half"));
    const auto* scene = host().find("area.scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(host().findAll("ScreenScene").size(), 1u);
    const auto& props = dynamic_cast<const view::ComponentNode<ui::ScreenSceneOptions>&>(
                            host().findAll("ScreenScene").front()->node())
                            .props();
    EXPECT_EQ(props.places.size(), 4u);
    const auto lines = logSince(mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "preferences: snapAreas"), lines.end());

    // A drag to the top edge, left of the middle, lands on a fourth of the visible frame.
    dragNotesTo({200, 899});
    const Rect b = boundsOf(notes.window);
    EXPECT_EQ(b.height(), 875);
    EXPECT_EQ(b.minY(), 25);
    EXPECT_TRUE(b.width() == 360 || b.width() == 1080 || b.width() == 720) << b;
    ASSERT_FALSE(engine->moves().empty());
    ASSERT_TRUE(engine->moves().back().action);
    const WindowAction landed = *engine->moves().back().action;
    const auto fourths = CompoundSnapArea(CompoundSnapArea::fourths).actions();
    EXPECT_NE(std::find(fourths.begin(), fourths.end(), landed), fourths.end()) << landed;
}

// The top edge's menu is long: on the 1440 × 900 screen it stays inside the visible
// frame, and its last choice is reached through the scroll arrow when it does not fit.
TEST_F(AreaPageTest, TheTopEdgesChoiceMenuStaysOnScreenAndItsLastChoiceIsReachable) {
    show(AreaPage(context(), O::landscape, D::top));
    clickView("area.menu");
    view::Application& app = view::Application::shared();
    ASSERT_NE(app.menuWindow(), nullptr);
    const auto screen = platform::mainScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->visibleFrame.contains(app.menuWindow()->frame())) << app.menuWindow()->frame();
    const view::Menu* menu = app.openMenu();
    ASSERT_NE(menu, nullptr);
    size_t last = menu->items.size();
    while (last > 0 && menu->items[last - 1].kind != view::MenuItem::Kind::action) --last;
    ASSERT_GT(last, 0u);
    const std::string id = "item:" + std::to_string(last - 1);
    const std::string title = menu->items[last - 1].title;
    view::Window& mw = *app.menuWindow();
    // On screen and clear of the scroll arrows.
    auto onScreen = [&] {
        const view::Element* e = mw.host().find(id);
        const view::Element* up = mw.host().find("menu.scrollUp");
        const view::Element* down = mw.host().find("menu.scrollDown");
        return e && e->frame.minY() >= (up ? up->frame.maxY() : 0) &&
               e->frame.maxY() <= (down ? down->frame.minY() : mw.frame().height());
    };
    for (int i = 0; i < 100 && !onScreen() && mw.host().find("menu.scrollDown"); ++i)
        clickAt(centreOf(mw, "menu.scrollDown"));
    ASSERT_TRUE(onScreen()) << title;
    clickAt(centreOf(mw, id));
    settle();
    EXPECT_EQ(app.menuWindow(), nullptr);
    EXPECT_TRUE(shows("Landscape screens · " + title)) << texts();
}

TEST_F(AreaPageTest, ChoosingTheSameItemWritesNothingYetTellsTheEngine) {
    show(AreaPage(context(), O::landscape, D::top));
    ASSERT_TRUE(chooseInMenu("area.menu", "Fourths"));
    settle();
    const std::string bytes = domainFileBytes();
    ASSERT_FALSE(bytes.empty());
    const auto mark = engine->log().size();
    ASSERT_TRUE(chooseInMenu("area.menu", "Fourths"));
    settle();
    EXPECT_EQ(domainFileBytes(), bytes);
    const auto lines = logSince(mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "preferences: snapAreas"), lines.end());
}

TEST_F(AreaPageTest, TheNoneChoiceReadsNothingWithoutPicks) {
    preferences->setSnapArea(SnapAreaChoice::none(), D::left, false);
    show(AreaPage(context(), O::landscape, D::left));
    EXPECT_TRUE(shows("Nothing: a window dragged here stays where it’s dropped"));
    EXPECT_TRUE(shows("Nothing"));
    EXPECT_FALSE(shows("Picks one of"));
    EXPECT_EQ(host().find("area.picks"), nullptr);
    const auto& props = dynamic_cast<const view::ComponentNode<ui::ScreenSceneOptions>&>(
                            host().findAll("ScreenScene").front()->node())
                            .props();
    EXPECT_TRUE(props.places.empty());
    EXPECT_EQ(props.label, std::nullopt);
}

TEST_F(AreaPageTest, RestoreDefaultShowsOnTheChangedOrientationOnlyAndFadesAway) {
    for (D d : D::allCases())
        for (O o : O::allCases()) {
            show(AreaPage(context(), o, d));
            EXPECT_EQ(host().find("area.restore"), nullptr) << o << " " << d;
        }
    // One landscape change.
    preferences->setSnapArea(SnapAreaChoice::action(WindowAction::center), D::bottomRight, false);
    for (D d : D::allCases()) {
        SCOPED_TRACE(d.rawValue());
        show(AreaPage(context(), O::landscape, d));
        EXPECT_TRUE(shows("Restore Default Landscape Areas"));
        show(AreaPage(context(), O::portrait, d));
        EXPECT_EQ(host().find("area.restore"), nullptr);
    }
    // A portrait change too, which the landscape restore leaves alone.
    preferences->setSnapArea(SnapAreaChoice::compound(CompoundSnapArea::halves), D::left, true);
    ASSERT_TRUE(preferences->defaults().object(PreferenceKey::portraitAreas));
    show(AreaPage(context(), O::landscape, D::top));
    const auto mark = engine->log().size();
    clickView("area.restore");
    EXPECT_FALSE(preferences->defaults().object(PreferenceKey::landscapeAreas));
    EXPECT_TRUE(preferences->defaults().object(PreferenceKey::portraitAreas));
    EXPECT_EQ(preferences->snapAreaLayout(false), SnapAreaLayout::defaultLandscape());
    const auto lines = logSince(mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "preferences: snapAreas"), lines.end());
    // The row leaves under its fade: gone from the tree, still drawn until it has left.
    EXPECT_EQ(host().find("area.restore"), nullptr);
    EXPECT_TRUE(host().isAnimating());
    platform::RunLoop::main().advance(1);
    settle();
    EXPECT_FALSE(host().isAnimating());
}

}  // namespace
}  // namespace kesta
