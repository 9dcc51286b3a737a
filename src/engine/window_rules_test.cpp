#include "engine/window_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kesta {
namespace {

TEST(WindowRulesTest, RefusesInTheirOrderAndAcceptsOrdinaryWindows) {
    auto with = [](auto change) {
        WindowTraits t = WindowTraits::standard();
        change(t);
        return t;
    };
    struct Case {
        const char* name;
        WindowTraits traits;
        std::optional<SnapRefusal> refusal;
    };
    const std::vector<Case> cases = {
        {"standard", WindowTraits::standard(), std::nullopt},
        {"minimised in full screen",
         with([](WindowTraits& t) { t.isMinimized = t.isFullScreen = true; }),
         SnapRefusal::minimized},
        {"minimised without a role", with([](WindowTraits& t) {
             t.isMinimized = true;
             t.role.reset();
         }),
         SnapRefusal::minimized},
        {"full screen sheet", with([](WindowTraits& t) {
             t.isFullScreen = true;
             t.role = "AXSheet";
         }),
         SnapRefusal::fullScreen},
        {"no role", with([](WindowTraits& t) { t.role.reset(); }), SnapRefusal::unknown},
        {"no subrole", with([](WindowTraits& t) { t.subrole.reset(); }), SnapRefusal::unknown},
        {"sheet", with([](WindowTraits& t) { t.role = "AXSheet"; }), SnapRefusal::notStandard},
        {"sheet at level 3", with([](WindowTraits& t) {
             t.role = "AXSheet";
             t.subrole = "AXUnknown";
             t.level = 3;
         }),
         SnapRefusal::notStandard},
        {"role in other case", with([](WindowTraits& t) { t.role = "axwindow"; }),
         SnapRefusal::notStandard},
        {"dialog", with([](WindowTraits& t) { t.subrole = "AXDialog"; }), SnapRefusal::notStandard},
        {"floating window", with([](WindowTraits& t) { t.subrole = "AXFloatingWindow"; }),
         SnapRefusal::notStandard},
        {"subrole with more text", with([](WindowTraits& t) { t.subrole = "AXStandardWindow "; }),
         SnapRefusal::notStandard},
        {"level 3", with([](WindowTraits& t) { t.level = 3; }), SnapRefusal::aboveNormalLevel},
        {"level -1", with([](WindowTraits& t) { t.level = -1; }), SnapRefusal::aboveNormalLevel},
        {"level 3 and fixed", with([](WindowTraits& t) {
             t.level = 3;
             t.positionSettable = false;
         }),
         SnapRefusal::aboveNormalLevel},
        {"not listed by the window server", with([](WindowTraits& t) { t.level.reset(); }),
         std::nullopt},
        {"position fixed", with([](WindowTraits& t) { t.positionSettable = false; }),
         SnapRefusal::cannotMove},
        {"size fixed", with([](WindowTraits& t) { t.sizeSettable = false; }), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowRules::windowRefusal(c.traits), c.refusal);
    }
}

TEST(WindowRulesTest, StandardTraitsAreThoseOfAnOrdinaryWindow) {
    EXPECT_EQ(WindowTraits::standard(),
              (WindowTraits{"AXWindow", "AXStandardWindow", 0, true, true, false, false}));
    WindowTraits unlisted = WindowTraits::standard();
    unlisted.level.reset();
    EXPECT_NE(unlisted, WindowTraits::standard());
    WindowTraits emptyRole = WindowTraits::standard();
    emptyRole.role = "";
    WindowTraits noRole = WindowTraits::standard();
    noRole.role.reset();
    EXPECT_NE(emptyRole, noRole);
    std::unordered_set<WindowTraits> set = {WindowTraits::standard(), unlisted, emptyRole, noRole,
                                            WindowTraits::standard()};
    EXPECT_EQ(set.size(), 4u);
}

TEST(SnapRefusalTest, RawNamesAndSentences) {
    struct Case {
        SnapRefusal refusal;
        const char* raw;
        const char* sentence;
    };
    const std::vector<Case> cases = {
        {SnapRefusal::unknown, "unknown", "The app didn\u2019t say what this window is"},
        {SnapRefusal::notStandard, "notStandard", "Dialogs, sheets and panels stay where they are"},
        {SnapRefusal::aboveNormalLevel, "aboveNormalLevel",
         "Windows that float above the rest stay where they are"},
        {SnapRefusal::cannotMove, "cannotMove", "This window can\u2019t be moved"},
        {SnapRefusal::minimized, "minimized", "The window is minimised"},
        {SnapRefusal::fullScreen, "fullScreen", "The window is in full screen"},
    };
    ASSERT_EQ(SnapRefusal::allCases().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(SnapRefusal::allCases()[i], c.refusal);
        EXPECT_EQ(c.refusal.rawValue(), c.raw);
        EXPECT_EQ(c.refusal.sentence(), c.sentence);
        EXPECT_EQ(SnapRefusal::parse(c.raw), c.refusal);
    }
    EXPECT_EQ(SnapRefusal::parse("Minimized"), std::nullopt);
    EXPECT_EQ(SnapRefusal::parse(""), std::nullopt);
    EXPECT_EQ(SnapRefusal::parse("minimised"), std::nullopt);
}

}  // namespace
}  // namespace kesta
