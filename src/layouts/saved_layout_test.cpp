#include "layouts/saved_layout.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/log.h"

namespace kesta {
namespace {

using platform::Rect;

constexpr const char* kDisplayID = "37D8832A-2D66-02CA-B9F7-8F30A301B230";

SavedLayout sampleLayout() {
    return SavedLayout{
        "0C1D5E7F-1111-4A2B-9C3D-5E6F7A8B9C0D",
        "Mail and Notes",
        KeyShortcut{KeyCode{18}, KeyModifiers{9}},
        LayoutDisplay{kDisplayID, "Built-in Display", {0, 0, 1440, 900}, {0, 0, 1440, 875}},
        {LayoutWindow{"com.apple.mail", "Mail", "Inbox", {100, 200, 800, 600}, 0},
         LayoutWindow{"com.apple.Notes", "Notes", std::nullopt, {900.5, 100, 500, 700}, 0},
         LayoutWindow{"com.apple.mail", "Mail", "Drafts \u2014 \u00FCber", {20, 30, 400, 300}, 1}},
        false,
        788918400.25};
}

// The stored text of sampleLayout(), written compactly in field order.
const std::string kSampleText =
    R"({"id":"0C1D5E7F-1111-4A2B-9C3D-5E6F7A8B9C0D","name":"Mail and Notes",)"
    R"("shortcut":{"key":18,"modifiers":9},)"
    R"("display":{"id":"37D8832A-2D66-02CA-B9F7-8F30A301B230","name":"Built-in Display",)"
    R"("frame":[[0,0],[1440,900]],"area":[[0,0],[1440,875]]},)"
    R"("windows":[{"bundleID":"com.apple.mail","appName":"Mail","title":"Inbox",)"
    R"("frame":[[100,200],[800,600]],"order":0},)"
    R"({"bundleID":"com.apple.Notes","appName":"Notes","frame":[[900.5,100],[500,700]],)"
    R"("order":0},)"
    R"({"bundleID":"com.apple.mail","appName":"Mail","title":"Drafts )"
    "\u2014 \u00FC"
    R"(ber","frame":[[20,30],[400,300]],"order":1}],)"
    R"("restoresOnConnect":false,"savedAt":788918400.25})";

// Collects what the layouts code logs while it lives.
class LogCapture {
  public:
    LogCapture() {
        platform::Logger::setSink([this](const platform::LogRecord& r) { records.push_back(r); });
    }
    ~LogCapture() { platform::Logger::setSink(nullptr); }
    std::vector<platform::LogRecord> records;
};

// The stored text, or none when the list cannot be written.
std::optional<std::string> encoded(std::span<const SavedLayout> layouts) {
    auto text = SavedLayout::encodeList(layouts);
    if (!text) return std::nullopt;
    return *text;
}

TEST(SavedLayoutTest, EncodesByteForByte) {
    SavedLayout bare = sampleLayout();
    bare.shortcut.reset();
    bare.windows.resize(1);
    bare.windows[0].title.reset();
    bare.restoresOnConnect = true;
    bare.savedAt = 788918400;

    const std::vector<SavedLayout> list{sampleLayout(), bare};
    const std::string bareText =
        R"({"id":"0C1D5E7F-1111-4A2B-9C3D-5E6F7A8B9C0D","name":"Mail and Notes",)"
        R"("display":{"id":"37D8832A-2D66-02CA-B9F7-8F30A301B230","name":"Built-in Display",)"
        R"("frame":[[0,0],[1440,900]],"area":[[0,0],[1440,875]]},)"
        R"("windows":[{"bundleID":"com.apple.mail","appName":"Mail",)"
        R"("frame":[[100,200],[800,600]],"order":0}],)"
        R"("restoresOnConnect":true,"savedAt":788918400})";
    EXPECT_EQ(encoded(list), "[" + kSampleText + "," + bareText + "]");
    EXPECT_EQ(encoded({}), "[]");
}

TEST(SavedLayoutTest, ReadsBackWhatItWrites) {
    SavedLayout second = sampleLayout();
    second.id = "F0000000-0000-4000-8000-000000000001";
    second.shortcut.reset();
    second.savedAt = 0.1 + 0.2;  // needs every digit to come back exactly
    second.windows[1].frame = Rect{-1920.25, 1e-3, 1.0 / 3, 7};
    second.windows[1].order = std::numeric_limits<std::int64_t>::max();
    const std::vector<SavedLayout> list{sampleLayout(), second};

    auto text = encoded(list);
    ASSERT_TRUE(text);
    EXPECT_EQ(SavedLayout::decodeList(*text), (SavedLayout::Decoded{list, {}}));
    EXPECT_EQ(encoded(SavedLayout::decodeList(*text).layouts), text);
}

TEST(SavedLayoutTest, ReadsLenientForms) {
    // Keys in any order, unknown keys, null for the optional ones, fractions on whole
    // numbers.
    const std::string text =
        R"([{"savedAt":788918400,"restoresOnConnect":true,"extra":[1,2],)"
        R"("windows":[{"order":2.0,"frame":[[100.0,200],[800,600.0]],"title":null,)"
        R"("appName":"Mail","bundleID":"com.apple.mail","colour":"red"}],)"
        R"("display":{"area":[[0,0],[1440,875]],"frame":[[0,0],[1440,900]],)"
        R"("name":"Built-in Display","id":"D"},"shortcut":null,"name":"Mail","id":"L"}])";
    const SavedLayout expected{"L",
                               "Mail",
                               std::nullopt,
                               {"D", "Built-in Display", {0, 0, 1440, 900}, {0, 0, 1440, 875}},
                               {{"com.apple.mail", "Mail", std::nullopt, {100, 200, 800, 600}, 2}},
                               true,
                               788918400};
    EXPECT_EQ(SavedLayout::decodeList(text).layouts, std::vector<SavedLayout>{expected});
}

TEST(SavedLayoutTest, OneBadLayoutDoesNotCostTheOthers) {
    auto text = encoded(std::vector<SavedLayout>{sampleLayout()});
    ASSERT_TRUE(text);
    const std::string good = text->substr(1, text->size() - 2);
    const std::string noSavedAt = R"({"id":"BAD-1","name":"x","display":{"id":"D","name":"d",)"
                                  R"("frame":[[0,0],[1,1]],"area":[[0,0],[1,1]]},)"
                                  R"("windows":[],"restoresOnConnect":false})";
    const std::string badWindow = R"({"id":"BAD-2","name":"x","display":{"id":"D","name":"d",)"
                                  R"("frame":[[0,0],[1,1]],"area":[[0,0],[1,1]]},)"
                                  R"("windows":[{"bundleID":"b","appName":"a",)"
                                  R"("frame":[0,0,1,1],"order":0}],)"
                                  R"("restoresOnConnect":false,"savedAt":1})";
    const std::string badShortcut = R"({"id":"BAD-3","name":"x","shortcut":"⌘K",)"
                                    R"("display":{"id":"D","name":"d",)"
                                    R"("frame":[[0,0],[1,1]],"area":[[0,0],[1,1]]},)"
                                    R"("windows":[],"restoresOnConnect":false,"savedAt":1})";

    struct Case {
        const char* name;
        std::string text;
        std::size_t kept;
        std::vector<std::string> dropped;  // a piece of each reason, in order
    };
    const Case cases[] = {
        {"missing savedAt",
         "[" + good + "," + noSavedAt + "," + good + "]",
         2,
         {"saved layout 2 of 3 (BAD-1) left out: \"savedAt\""}},
        {"a window's frame in the wrong form",
         "[" + badWindow + "," + good + "]",
         1,
         {"saved layout 1 of 2 (BAD-2) left out: window 1: \"frame\""}},
        {"a shortcut that is no shortcut",
         "[" + good + "," + badShortcut + "]",
         1,
         {"(BAD-3) left out: \"shortcut\""}},
        {"elements that are no objects",
         "[5," + good + ",null]",
         1,
         {"saved layout 1 of 3 left out", "saved layout 3 of 3 left out"}},
        {"no list at all", good, 0, {"no JSON list"}},
        {"not JSON", "[" + good, 0, {"no JSON list"}},
        {"empty list", "[]", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        const auto decoded = SavedLayout::decodeList(c.text);
        EXPECT_EQ(decoded.layouts, std::vector<SavedLayout>(c.kept, sampleLayout()));
        ASSERT_EQ(decoded.dropped.size(), c.dropped.size());
        for (std::size_t i = 0; i < c.dropped.size(); ++i) {
            EXPECT_NE(decoded.dropped[i].find(c.dropped[i]), std::string::npos)
                << decoded.dropped[i];
        }
        // The model reports; only its caller logs.
        EXPECT_TRUE(logs.records.empty());
    }
}

TEST(SavedLayoutTest, NumbersJsonCannotHoldAreNotWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    SavedLayout badTime = sampleLayout();
    badTime.savedAt = nan;
    SavedLayout badFrame = sampleLayout();
    badFrame.windows[2].frame.size.width = inf;
    SavedLayout badArea = sampleLayout();
    badArea.display.area = Rect::null();
    for (const auto& layout : {badTime, badFrame, badArea}) {
        const auto text = SavedLayout::encodeList(std::vector<SavedLayout>{sampleLayout(), layout});
        ASSERT_FALSE(text);
        EXPECT_NE(text.error().find(layout.id), std::string::npos) << text.error();
    }
}

TEST(SavedLayoutTest, TitlesThatAreNoUtf8AreWrittenReplaced) {
    SavedLayout layout = sampleLayout();
    layout.windows[0].title = std::string("Caf\xE9");  // Latin-1, not UTF-8
    auto text = encoded(std::vector<SavedLayout>{layout});
    ASSERT_TRUE(text);
    const auto back = SavedLayout::decodeList(*text).layouts;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].windows[0].title, "Caf\uFFFD");
    EXPECT_EQ(encoded(back), text);
}

TEST(SavedLayoutTest, SuggestedNames) {
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "Empty layout"},
        {{"Mail"}, "Mail"},
        {{"Mail", "Notes"}, "Mail and Notes"},
        {{"Mail", "Notes", "Safari"}, "Mail, Notes and Safari"},
        {{"A", "B", "C", "D"}, "A, B and 2 more"},
        {{"A", "B", "C", "D", "E"}, "A, B and 3 more"},
        // Used unchanged: no trimming, duplicates kept.
        {{" Mail ", " Mail "}, " Mail  and  Mail "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SavedLayout::suggestedName(c.names), c.expected);
    }
}

TEST(SavedLayoutTest, AppsInOrderOfFirstAppearance) {
    SavedLayout layout = sampleLayout();
    layout.windows.push_back({"com.apple.Safari", "Safari", std::nullopt, {0, 0, 10, 10}, 0});
    layout.windows.push_back({"com.apple.Notes", "Notes 2", std::nullopt, {0, 0, 10, 10}, 1});
    EXPECT_EQ(layout.bundleIDs(),
              (std::vector<std::string>{"com.apple.mail", "com.apple.Notes", "com.apple.Safari"}));
    EXPECT_EQ(layout.appNames(), (std::vector<std::string>{"Mail", "Notes", "Safari"}));
    EXPECT_EQ(SavedLayout::suggestedName(layout.appNames()), "Mail, Notes and Safari");
}

TEST(SavedLayoutTest, ThumbnailRectangles) {
    struct Case {
        const char* name;
        LayoutDisplay display;
        Rect window;
        Rect expected;
    };
    const LayoutDisplay builtIn{"D", "d", {0, 0, 1440, 900}, {0, 0, 1440, 875}};
    const LayoutDisplay withDock{"D", "d", {0, 0, 1440, 900}, {0, 70, 1440, 805}};
    const LayoutDisplay second{"E", "e", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}};
    const Case cases[] = {
        {"covers the reference rectangle", builtIn, {0, 0, 1440, 875}, {0, 0, 1, 1}},
        {"larger than the display", builtIn, {-100, -100, 2000, 2000}, {0, 0, 1, 1}},
        {"the top right quarter", builtIn, {720, 437.5, 720, 437.5}, {0.5, 0, 0.5, 0.5}},
        {"the band below the usable area stays in", withDock, {0, 0, 1440, 875}, {0, 0, 1, 1}},
        {"in the menu-bar band", builtIn, {0, 880, 200, 20}, {0, 0, 0, 0}},
        {"reaching into the menu-bar band is clipped",
         builtIn,
         {0, 475, 720, 425},
         {0, 0, 0.5, 400.0 / 875}},
        {"touching the top edge", builtIn, {720, 875, 100, 25}, {0.5, 0, 100.0 / 1440, 0}},
        {"wholly off the display", builtIn, {2000, 100, 300, 300}, {0, 0, 0, 0}},
        {"on a display to the right", second, {1920, 0, 960, 1055}, {0.25, 0, 0.5, 1}},
        {"a display without height",
         LayoutDisplay{"D", "d", {0, 0, 1440, 900}, {0, 0, 1440, 0}},
         {0, 0, 100, 100},
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedLayout layout = sampleLayout();
        layout.display = c.display;
        EXPECT_EQ(layout.thumbnailRect({"b", "a", std::nullopt, c.window, 0}), c.expected);
    }
}

TEST(SavedLayoutTest, EqualityCountsEveryField) {
    const SavedLayout a = sampleLayout();
    SavedLayout b = a;
    EXPECT_EQ(a, b);
    b.savedAt += 1e-6;
    EXPECT_NE(a, b);
    b = a;
    b.windows[0].title.reset();
    EXPECT_NE(a, b);
    b = a;
    b.shortcut->modifiers = KeyModifiers{10};
    EXPECT_NE(a, b);

    // Rectangles compare and hash after standardising, -0 as 0.
    b = a;
    b.windows[0].frame = Rect{900, 800, -800, -600};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SavedLayout>{}(a), std::hash<SavedLayout>{}(b));
    b.display.frame = Rect{-0.0, 0, 1440, 900};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SavedLayout>{}(a), std::hash<SavedLayout>{}(b));
}

TEST(SavedLayoutTest, ScreenOfTheSavedDisplay) {
    const SavedLayout layout = sampleLayout();
    std::vector<SnapScreen> screens{
        SnapScreen{"OTHER", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, {}, {}, {}},
        SnapScreen{kDisplayID, {0, 0, 1440, 900}, {0, 0, 1440, 875}, {}, {}, {}}};
    EXPECT_EQ(layout.savedScreenIndex(screens), 1);
    screens.pop_back();
    EXPECT_EQ(layout.savedScreenIndex(screens), std::nullopt);
}

}  // namespace
}  // namespace kesta
