// The Snap Areas list: a switch row and sixteen area rows whose subtitles, dimming and
// selection follow the settings and the router, on the working engine.
#include "ui/settings/window/snap_areas_column.h"

#include "ui/settings/window/live_settings_test_support.h"
#include "ui/settings/window/snapping_page.h"

namespace kesta {
namespace {

using D = SnapDirectional;
using O = ScreenOrientation;

class SnapAreasColumnTest : public testing_support::LiveSettingsWorld {
  public:
    // The row elements that carry the selected trait, by their ids.
    std::vector<std::string> selectedRows() {
        std::vector<std::string> ids;
        for (const std::string& id : rowIDs()) {
            const view::Element* row = host().find(id);
            if (!row) continue;
            std::vector<view::AXNode> nodes = row->node().accessibility(*row);
            bool selected = false;
            std::function<void(const std::vector<view::AXNode>&)> walk =
                [&](const std::vector<view::AXNode>& ns) {
                    for (const auto& n : ns) {
                        for (const auto& t : n.traits) selected = selected || t == "selected";
                        walk(n.children);
                    }
                };
            walk(nodes);
            if (selected) ids.push_back(id);
        }
        return ids;
    }
    static std::vector<std::string> rowIDs() {
        std::vector<std::string> ids{"column-row:snapping"};
        for (O o : O::allCases())
            for (D d : D::allCases()) ids.push_back("area-row:" + KestaSnapTopic::area(o, d).key());
        return ids;
    }
    // What the opacity over a row's pictogram says ("" at full opacity).
    std::string pictogramOpacity(std::string_view row) {
        std::function<const view::Element*(const view::Element*)> find =
            [&](const view::Element* e) -> const view::Element* {
            if (!e) return nullptr;
            if (e->node().typeName() == "ID" &&
                e->node().dumpProperties(*e).find("id=area.pictogram") != std::string::npos)
                return e;
            for (const auto& c : e->children)
                if (auto* f = find(c.get())) return f;
            return nullptr;
        };
        for (const view::Element* e = find(host().find(row)); e; e = e->child(0))
            if (e->node().typeName() == "Opacity") return e->node().dumpProperties(*e);
        return "none";
    }
    // The dump of the first element of `type` under the view `id`.
    std::string dumpUnder(std::string_view id, std::string_view type) {
        std::function<const view::Element*(const view::Element*)> find =
            [&](const view::Element* e) -> const view::Element* {
            if (!e) return nullptr;
            if (e->node().typeName() == type) return e;
            for (const auto& c : e->children)
                if (auto* f = find(c.get())) return f;
            return nullptr;
        };
        const view::Element* e = find(host().find(id));
        return e ? e->node().dumpProperties(*e) : std::string("none");
    }
};

TEST_F(SnapAreasColumnTest, EveryRowIsThereWithItsChoice) {
    preferences->setSnapArea(SnapAreaChoice::compound(CompoundSnapArea::fourths), D::top, false);
    show(SnapAreasColumn(context()));
    for (const std::string& id : rowIDs()) EXPECT_NE(host().find(id), nullptr) << id;
    EXPECT_EQ(host().findAll("AreaColumnRow").size(), 16u);
    EXPECT_TRUE(shows("Snap Areas"));
    EXPECT_TRUE(shows("Drag a window to an edge or corner"));
    EXPECT_TRUE(shows("Landscape screens"));
    EXPECT_TRUE(shows("Portrait screens"));
    EXPECT_TRUE(shows("Fourths"));
    EXPECT_TRUE(shows("Thirds and halves"));
    EXPECT_TRUE(shows("Dragging a snapped window away gives it back its size from before"));
}

TEST_F(SnapAreasColumnTest, TheSwitchRowSubtitleAndTheDimmingFollowTheSettings) {
    struct Case {
        bool on;
        SnapSkipKey key;
        const char* subtitle;
        const char* pageSubtitle;
    } cases[] = {{false, SnapSkipKey::option, "Off", "Off"},
                 {true, SnapSkipKey::none, "On", "Drag a window to an edge or corner"},
                 {true, SnapSkipKey::option, "On · hold ⌥ Option to skip",
                  "Drag a window to an edge or corner"}};
    show(SnapAreasColumn(context()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtitle);
        preferences->setSkipKey(c.key);
        setSnapAreasOn(context(), c.on);
        settle();
        EXPECT_TRUE(shows(c.subtitle));
        EXPECT_TRUE(shows(c.pageSubtitle));
        const std::string pictogram = pictogramOpacity("area-row:landscape-top");
        EXPECT_EQ(pictogram.find("opacity=0.5") != std::string::npos, !c.on) << pictogram;
        EXPECT_EQ(
            dumpUnder("area-row:portrait-left", "Text").find("Left edge") != std::string::npos,
            true);
    }
    // Off, a row still opens its page.
    setSnapAreasOn(context(), false);
    settle();
    clickView("area-row:landscape-left");
    EXPECT_EQ(router->snapTopic(), KestaSnapTopic::area(O::landscape, D::left));
    EXPECT_TRUE(router->isOpen());
}

TEST_F(SnapAreasColumnTest, OnlyTheOpenTopicsRowIsSelected) {
    show(SnapAreasColumn(context()));
    router->setSnapTopic(KestaSnapTopic::snapping());
    settle();
    EXPECT_EQ(selectedRows(), std::vector<std::string>{"column-row:snapping"});
    router->setSnapTopic(KestaSnapTopic::area(O::portrait, D::top));
    settle();
    EXPECT_EQ(selectedRows(), std::vector<std::string>{"area-row:portrait-top"});
    clickView("area-row:landscape-bottomRight");
    EXPECT_EQ(selectedRows(), std::vector<std::string>{"area-row:landscape-bottomRight"});
}

TEST_F(SnapAreasColumnTest, TheListSwitchHandsTilingOverAndKeepsTheChoices) {
    preferences->setMacTilingHandover(true);
    controller->refreshMacTiling();
    controller->refreshState();
    preferences->setSnapArea(SnapAreaChoice::none(), D::right, true);
    const SnapAreaLayout portrait = preferences->snapAreaLayout(true);
    show(SnapAreasColumn(context()));
    ASSERT_TRUE(controller->state->macTilingHeld);
    clickView("snapAreas.switch");
    EXPECT_FALSE(preferences->snapAreasOn());
    EXPECT_FALSE(controller->state->macTilingHeld);
    clickView("snapAreas.switch");
    EXPECT_TRUE(preferences->snapAreasOn());
    EXPECT_TRUE(controller->state->macTilingHeld);
    EXPECT_EQ(preferences->snapAreaLayout(true), portrait);
}

TEST_F(SnapAreasColumnTest, TheInspectorShowsTheTopicsPage) {
    show(SnapAreaInspector(context(), KestaSnapTopic::snapping()));
    EXPECT_NE(host().find("snapping.switch"), nullptr);
    show(SnapAreaInspector(context(), KestaSnapTopic::area(O::portrait, D::bottom)));
    EXPECT_TRUE(shows("Bottom edge"));
    EXPECT_TRUE(shows("Portrait screens · Left or right half"));
}

}  // namespace
}  // namespace kesta
