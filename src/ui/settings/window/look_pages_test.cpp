// The Look list and pages: texts and scenes by table, then the controls on the working
// engine: the engine hears the right group, and the next shortcut moves as set.
#include "ui/settings/window/look_pages.h"

#include <algorithm>

#include "ui/settings/window/live_settings_test_support.h"

namespace kesta {
namespace {

using T = KestaLookTopic;
using platform::Rect;

TEST(LookTexts, GapTextsAndSubtitles) {
    struct Case {
        double gap;
        const char* pt;
        const char* points;
    } cases[] = {{0, "None", "None"},
                 {8, "8 pt", "8 points"},
                 {24, "24 pt", "24 points"},
                 {7.9, "7 pt", "7 points"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        EXPECT_EQ(gapText(c.gap, GapUnit::pt), c.pt);
        EXPECT_EQ(gapText(c.gap, GapUnit::points), c.points);
    }
    EXPECT_EQ(movesSubtitle(true), "Glide into place");
    EXPECT_EQ(movesSubtitle(false), "At once");
    EXPECT_EQ(previewSubtitle(true), "Glass, with the place’s name");
    EXPECT_EQ(previewSubtitle(false), "Glass");
}

TEST(LookScenes, LabelsPlacesAndGap) {
    EXPECT_EQ(movesSceneOptions(true, 1.6).label, "Gliding to the left half");
    EXPECT_EQ(movesSceneOptions(false, 1.6).label, "Left half");
    EXPECT_EQ(movesSceneOptions(false, 1.6).places.size(), 2u);
    EXPECT_EQ(previewSceneOptions(true, 1.6).label, "Right two-thirds");
    EXPECT_EQ(previewSceneOptions(false, 1.6).label, std::nullopt);
    EXPECT_EQ(previewSceneOptions(false, 1.6).area, SnapDirectional::bottom);
    struct Case {
        double gap, shown;
    } cases[] = {{0, 1}, {0.5, 1}, {8, 8}, {24, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        const auto o = gapsSceneOptions(c.gap, 1.6);
        EXPECT_EQ(o.gap, c.shown);
        EXPECT_EQ(o.places.size(), 3u);
        EXPECT_EQ(o.label, std::nullopt);
    }
}

class LookPagesTest : public testing_support::LiveSettingsWorld {
  public:
    const ui::ScreenSceneOptions& scene() {
        return dynamic_cast<const view::ComponentNode<ui::ScreenSceneOptions>&>(
                   host().findAll("ScreenScene").front()->node())
            .props();
    }
    bool listShows(const std::string& text) {
        view::ViewHost list;
        list.setRoot(LookColumn(context()));
        list.layout({604, 680});
        for (const view::Element* e : list.findAll("Text"))
            if (e->node().dumpProperties(*e).find("\"" + text + "\"") != std::string::npos)
                return true;
        return false;
    }
    bool logsSince(std::size_t mark, const std::string& line) {
        const auto lines = logSince(mark);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Presses the gaps slider's track at its middle and drags the knob to `value` points.
    void slideTo(double value) {
        const view::Element* s = host().find("points.slider");
        ASSERT_NE(s, nullptr);
        const Rect f = s->frame;
        const double knob = 22;
        auto at = [&](double points) {
            return Point{
                window->frame().minX() + f.minX() + knob / 2 + (f.width() - knob) * points / 24,
                window->frame().maxY() - f.midY()};
        };
        desktop->mouseMove(at(12));
        down(at(12));
        dragTo(at(value));
        up(at(value));
    }
};

TEST_F(LookPagesTest, MovesOffReadsAtOnceAndTheSwitchBringsTheGlideBack) {
    setAnimates(context(), false);
    show(LookInspector(context(), T::moves));
    EXPECT_TRUE(listShows("At once"));
    EXPECT_TRUE(shows("At once"));
    EXPECT_EQ(scene().label, "Left half");
    EXPECT_TRUE(shows("Windows jump to their place at once."));
    // Off: the shortcut puts the window there at once.
    press(WindowAction::rightHalf);
    EXPECT_EQ(boundsOf(notes.window), (Rect{720, 25, 720, 875}));

    const auto mark = engine->log().size();
    clickView("look.switch");
    EXPECT_TRUE(preferences->animates());
    EXPECT_TRUE(logsSince(mark, "preferences: behaviour"));
    EXPECT_TRUE(listShows("Glide into place"));
    EXPECT_TRUE(shows("Glide into place"));
    EXPECT_EQ(scene().label, "Gliding to the left half");
    EXPECT_TRUE(
        shows("Windows glide to their place on a calm spring, about a quarter of a second, and "
              "never bounce. "
              "A click stops it."));

    // On: the next ⌃⌥← glides over several frames of the virtual clock (with Notes in
    // front again after the click in the settings).
    desktop->activate(notes.pid);
    settle();
    press(WindowAction::leftHalf);
    std::vector<double> xs;
    for (int frame = 0; frame < 30; ++frame) {
        platform::RunLoop::main().advance(1.0 / 60);
        settle();
        xs.push_back(boundsOf(notes.window).minX());
    }
    const auto between =
        std::count_if(xs.begin(), xs.end(), [](double x) { return x > 0 && x < 720; });
    EXPECT_GE(between, 3);
    glide();
    EXPECT_EQ(boundsOf(notes.window), (Rect{0, 25, 720, 875}));
}

TEST_F(LookPagesTest, ThePreviewSwitchTellsTheSnapAreasNotTheBehaviour) {
    show(LookInspector(context(), T::preview));
    EXPECT_TRUE(shows("Glass, with the place’s name"));
    EXPECT_EQ(scene().label, "Right two-thirds");
    const auto mark = engine->log().size();
    clickView("look.switch");
    EXPECT_FALSE(preferences->showsLabel());
    EXPECT_TRUE(logsSince(mark, "preferences: snapAreas"));
    EXPECT_FALSE(logsSince(mark, "preferences: behaviour"));
    EXPECT_TRUE(listShows("Glass"));
    EXPECT_EQ(scene().label, std::nullopt);
}

TEST_F(LookPagesTest, TheSliderKeepsWholePointsInRange) {
    struct Case {
        double value, stored;
    } cases[] = {{7.5, 8}, {24.4, 24}, {-3, 0}, {12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setGap(context(), c.value);
        EXPECT_EQ(preferences->gap(), c.stored);
        EXPECT_EQ(preferences->defaults().realValue(PreferenceKey::gap).value_or(-1), c.stored);
    }
}

TEST_F(LookPagesTest, GapZeroReadsNoneAndEightLeavesEightPointGaps) {
    setGap(context(), 0);
    show(LookInspector(context(), T::gaps));
    EXPECT_TRUE(listShows("None"));
    EXPECT_TRUE(shows("None"));
    EXPECT_EQ(host().findAll("ScreenScene").size(), 1u);
    EXPECT_EQ(scene().gap, 1);

    const auto mark = engine->log().size();
    slideTo(8);
    ASSERT_EQ(preferences->gap(), 8);
    EXPECT_EQ(preferences->gap(), 8);
    EXPECT_TRUE(logsSince(mark, "preferences: behaviour"));
    EXPECT_TRUE(listShows("8 pt"));
    EXPECT_TRUE(shows("8 pt"));
    EXPECT_TRUE(shows("8 points"));
    EXPECT_EQ(scene().gap, 8);

    desktop->activate(notes.pid);
    settle();
    press(WindowAction::leftHalf);
    glide();
    const Rect b = boundsOf(notes.window);
    EXPECT_EQ(b.minX(), 8);
    EXPECT_EQ(b.minY(), 25 + 8);
    EXPECT_EQ(b.maxY(), 900 - 8);
}

}  // namespace
}  // namespace kesta
