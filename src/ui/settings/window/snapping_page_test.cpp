// The snapping page: the skip-key texts by table, then the page on the working engine:
// the switch hands macOS tiling back and takes it again, the skip key takes effect on
// the next drag, and the module stands still while snap areas are off.
#include "ui/settings/window/snapping_page.h"

#include <algorithm>

#include "ui/settings/window/live_settings_test_support.h"
#include "ui/settings/window/snap_areas_column.h"

namespace kesta {
namespace {

using K = SnapSkipKey;
using testing_support::readTilingValues;
using testing_support::TilingValues;

TEST(SnapSkipKeyTexts, LabelSegmentAndDetail) {
    struct Case {
        SnapSkipKey key;
        const char* label;
        const char* segment;
        const char* detail;
        const char* row;
    } cases[] = {
        {K::none, "None", "None",
         "Choose a key to hold while dragging, to leave a window where you drop it.", "On"},
        {K::command, "⌘ Command", "⌘",
         "Hold ⌘ Command while dragging to leave the window where you drop it.",
         "On · hold ⌘ Command to skip"},
        {K::option, "⌥ Option", "⌥",
         "Hold ⌥ Option while dragging to leave the window where you drop it.",
         "On · hold ⌥ Option to skip"},
        {K::control, "⌃ Control", "⌃",
         "Hold ⌃ Control while dragging to leave the window where you drop it.",
         "On · hold ⌃ Control to skip"},
        {K::shift, "⇧ Shift", "⇧",
         "Hold ⇧ Shift while dragging to leave the window where you drop it.",
         "On · hold ⇧ Shift to skip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.rawValue());
        EXPECT_EQ(snapSkipKeyLabel(c.key), c.label);
        EXPECT_EQ(snapSkipKeySegmentTitle(c.key), c.segment);
        EXPECT_EQ(skipSnappingDetail(c.key), c.detail);
        EXPECT_EQ(snapAreasSwitchSubtitle(true, c.key), c.row);
        EXPECT_EQ(snapAreasSwitchSubtitle(false, c.key), "Off");
    }
}

TEST(SnappingScene, TheLeftTwoThirdsDraggedToTheBottom) {
    const auto o = snappingSceneOptions(0.5625);
    ASSERT_EQ(o.places.size(), 1u);
    EXPECT_EQ(o.places[0], ui::pictogramRect(WindowAction::firstTwoThirds, 0.5625));
    EXPECT_EQ(o.aspect, 0.5625);
    EXPECT_EQ(o.label, "Left two-thirds");
    EXPECT_EQ(o.area, SnapDirectional::bottom);
}

class SnappingPageTest : public testing_support::LiveSettingsWorld {
  public:
    void SetUp() override {
        LiveSettingsWorld::SetUp();
        preferences->setMacTilingHandover(true);
        controller->refreshMacTiling();
        controller->refreshState();
        settle();
    }
    TilingValues windowManagerValues() {
        windowManager->synchronize();
        return readTilingValues(*windowManager);
    }
    static const TilingValues& saved() {
        static const TilingValues v{{MacTilingKey::edgeDrag, true},
                                    {MacTilingKey::topEdgeDrag, true}};
        return v;
    }
    // The opacity the scene is drawn at: the nearest opacity below its id.
    std::string sceneOpacity() {
        for (const view::Element* e = host().find("snapping.scene"); e; e = e->child(0))
            if (e->node().typeName() == "Opacity") return e->node().dumpProperties(*e);
        return "opacity=1";
    }
};

TEST_F(SnappingPageTest, TheSwitchGivesMacTilingBackAndTakesItAgainKeepingTheChoices) {
    ASSERT_TRUE(controller->state->macTilingHeld);
    ASSERT_NE(windowManagerValues(), saved());
    preferences->setSnapArea(SnapAreaChoice::none(), SnapDirectional::left, false);
    const SnapAreaLayout landscape = preferences->snapAreaLayout(false);
    show(SnappingPage(context()));
    EXPECT_TRUE(shows("On"));
    const auto mark = engine->log().size();
    clickView("snapping.switch");
    EXPECT_FALSE(preferences->snapAreasOn());
    EXPECT_FALSE(controller->state->macTilingHeld);
    EXPECT_EQ(windowManagerValues(), saved());
    EXPECT_TRUE(shows("Off"));
    const auto lines = logSince(mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "preferences: snapAreas"), lines.end());

    clickView("snapping.switch");
    EXPECT_TRUE(preferences->snapAreasOn());
    EXPECT_TRUE(controller->state->macTilingHeld);
    EXPECT_NE(windowManagerValues(), saved());
    EXPECT_EQ(preferences->snapAreaLayout(false), landscape);
}

TEST_F(SnappingPageTest, PickingCommandSkipsTheNextDragAndLeavesMacTilingAlone) {
    show(SnappingPage(context()));
    const TilingValues held = windowManagerValues();
    clickView("segment.1");
    EXPECT_EQ(preferences->defaults().stringValue(PreferenceKey::skipKey), "command");
    EXPECT_TRUE(shows("Hold ⌘ Command while dragging to leave the window where you drop it."));
    EXPECT_EQ(windowManagerValues(), held);
    EXPECT_TRUE(controller->state->macTilingHeld);

    // The list's switch row follows.
    auto list = std::make_unique<view::ViewHost>();
    list->setRoot(SnapAreasColumn(context()));
    list->layout({604, 1400});
    bool found = false;
    for (const view::Element* e : list->findAll("Text"))
        found = found || e->node().dumpProperties(*e).find("\"On · hold ⌘ Command to skip\"") !=
                             std::string::npos;
    EXPECT_TRUE(found);

    // Held during a drag to the left edge, the window stays where it is dropped.
    const platform::Rect before = boundsOf(notes.window);
    dragNotesTo({2, 450}, platform::EventModifierFlags::command);
    const platform::Rect after = boundsOf(notes.window);
    EXPECT_NE(after.width(), 720);
    EXPECT_EQ(after.size, before.size);
    EXPECT_TRUE(engine->moves().empty());

    clickView("segment.0");
    EXPECT_EQ(preferences->skipKey(), K::none);
    EXPECT_TRUE(shows("Choose a key to hold while dragging, to leave a window where you drop it."));
}

TEST_F(SnappingPageTest, WhileOffTheSegmentsIgnoreClicksAndTheSceneDims) {
    preferences->setSkipKey(K::option);
    setSnapAreasOn(context(), false);
    show(SnappingPage(context()));
    EXPECT_TRUE(shows("Off"));
    const auto mark = engine->log().size();
    clickView("segment.1");
    EXPECT_EQ(preferences->skipKey(), K::option);
    EXPECT_EQ(preferences->defaults().stringValue(PreferenceKey::skipKey), "option");
    EXPECT_TRUE(logSince(mark).empty());
    EXPECT_NE(sceneOpacity().find("opacity=0.6"), std::string::npos) << sceneOpacity();
    setSnapAreasOn(context(), true);
    settle();
    EXPECT_EQ(sceneOpacity().find("opacity="), std::string::npos) << sceneOpacity();
}

}  // namespace
}  // namespace kesta
