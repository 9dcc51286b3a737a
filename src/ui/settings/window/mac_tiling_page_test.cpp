// The macOS tiling page on the simulated window manager's domain.
#include "ui/settings/window/mac_tiling_page.h"

#include "ui/settings/window/feature_pages_test_support.h"
#include "ui/settings/window/settings_test_support.h"

namespace kesta {
namespace {

using testing_support::endTurn;
using testing_support::shows;
using testing_support::textUnder;
using K = MacTilingKey;

class MacTilingPageTest : public testing_support::SettingsWorld {
  public:
    std::vector<std::string> rowTexts(const view::ViewHost& h) {
        std::vector<std::string> out;
        for (MacTilingKey key : MacTilingKey::allCases())
            out.push_back(textUnder(h, "macTiling.option." + std::string(key.rawValue())));
        return out;
    }
};

TEST_F(MacTilingPageTest, TheHandoverTakesTilingOverAndTheRowsTellWhatComesBack) {
    testing_support::writeTilingValues(tilingStore->memory,
                                       {{K::edgeDrag, true}, {K::topEdgeDrag, false}});
    ASSERT_TRUE(preferences->snapAreasOn());
    auto h = host(MacTilingPage(context()));
    endTurn();
    h->update();
    EXPECT_TRUE(shows(*h, "On: it tiles windows too"));

    clickID(*h, "macTiling.switch");
    endTurn();
    h->update();
    EXPECT_TRUE(preferences->macTilingHandover());
    EXPECT_EQ(testing_support::readTilingValues(tilingStore->memory),
              (testing_support::TilingValues{
                  {K::edgeDrag, false}, {K::topEdgeDrag, false}, {K::optionAccelerator, false}}));
    EXPECT_TRUE(shows(*h, "Off while snap areas are on"));
    EXPECT_EQ(rowTexts(*h), (std::vector<std::string>{
                                "Drag windows to the left or right edge | Off for now. Yours: on",
                                "Drag windows to the top edge | Off for now. Yours: off",
                                "Hold Option while dragging | Off for now. Yours: on",
                            }));
    // Off again: the user's values come back and the rows read them.
    clickID(*h, "macTiling.switch");
    endTurn();
    h->update();
    EXPECT_EQ(testing_support::readTilingValues(tilingStore->memory),
              (testing_support::TilingValues{{K::edgeDrag, true}, {K::topEdgeDrag, false}}));
    EXPECT_EQ(rowTexts(*h), (std::vector<std::string>{"Drag windows to the left or right edge | On",
                                                      "Drag windows to the top edge | Off",
                                                      "Hold Option while dragging | On"}));
}

TEST_F(MacTilingPageTest, ComingOnScreenReadsTheDomainAgain) {
    // The controller last saw every option off; the domain has since lost them all.
    testing_support::writeTilingValues(
        tilingStore->memory,
        {{K::edgeDrag, false}, {K::topEdgeDrag, false}, {K::optionAccelerator, false}});
    controller->recheck();
    ASSERT_FALSE(controller->state->macTilingOn);
    testing_support::writeTilingValues(tilingStore->memory, {});
    const int writes = tilingStore->memory.writes;

    auto h = host(MacTilingPage(context()));
    endTurn();
    h->update();
    EXPECT_TRUE(shows(*h, "On: it tiles windows too"));
    EXPECT_EQ(rowTexts(*h), (std::vector<std::string>{"Drag windows to the left or right edge | On",
                                                      "Drag windows to the top edge | On",
                                                      "Hold Option while dragging | On"}));
    EXPECT_EQ(tilingStore->memory.writes, writes);  // the refresh neither takes over nor gives back
    EXPECT_FALSE(preferences->macTilingHandover());
}

TEST_F(MacTilingPageTest, TheInfoRowShowsOnlyWithSnapAreasOffAndTheHandoverOn) {
    struct Case {
        bool snapAreas;
        bool handover;
        bool info;
    } cases[] = {
        {true, true, false}, {true, false, false}, {false, false, false}, {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "snap areas " << c.snapAreas << ", handover " << c.handover);
        preferences->setSnapAreasOn(c.snapAreas);
        setMacTilingHandover(context(), c.handover);
        auto h = host(MacTilingPage(context()));
        endTurn();
        h->update();
        EXPECT_EQ(h->find("macTiling.info") != nullptr, c.info);
        if (c.info) {
            EXPECT_EQ(
                textUnder(*h, "macTiling.info"),
                "Snap areas are off | So macOS’s own tiling is on, as you had it | Snap Areas…");
            // Snap areas off gives the tiling back: macOS tiles again.
            EXPECT_TRUE(shows(*h, "On: it tiles windows too"));
        }
    }
    ASSERT_FALSE(router->isCommitQueued());
    const auto entries = router->back().size();
    auto h = host(MacTilingPage(context()));
    clickID(*h, "macTiling.snapAreas");
    endTurn();
    EXPECT_EQ(router->section(), KestaSettingsSection::snapAreas);
    EXPECT_FALSE(router->isOpen());
    EXPECT_EQ(router->back().size(), entries + 1);
}

TEST(MacTilingTexts, SubtitleAndOptionTextFollowTheStateAndTheRecord) {
    KestaState s;
    s.macTilingHeld = true;
    EXPECT_EQ(macTilingSubtitle(s), "Off while snap areas are on");
    s.macTilingHeld = false;
    EXPECT_EQ(macTilingSubtitle(s), "On: it tiles windows too");
    s.macTilingOn = false;
    EXPECT_EQ(macTilingSubtitle(s), "Off");

    MacTilingMemoryStore store({{K::edgeDrag, false}});
    using V = MacTilingSavedValue;
    struct Case {
        bool held;
        std::optional<MacTilingRecord> saved;
        K key;
        const char* text;
    } cases[] = {
        {false, std::nullopt, K::edgeDrag, "Off"},
        {false, std::nullopt, K::topEdgeDrag, "On"},  // unset
        {true, MacTilingRecord{{K::edgeDrag, V::off}}, K::edgeDrag, "Off for now. Yours: off"},
        {true, MacTilingRecord{{K::edgeDrag, V::off}}, K::topEdgeDrag,
         "Off for now. Yours: on"},  // no entry
        {true, MacTilingRecord{{K::edgeDrag, V::unset}}, K::edgeDrag, "Off for now. Yours: on"},
        {true, std::nullopt, K::edgeDrag, "Off for now. Yours: on"},  // no record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(macTilingOptionText(c.key, c.held, store, c.saved), c.text);
    }
}

}  // namespace
}  // namespace kesta
