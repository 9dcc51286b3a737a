#include <sys/stat.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/shared_test_support.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/outside_places_test_support.h"
#include "platform/plist.h"
#include "platform/run_loop.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using testing_support::uuid;
using testing_support::readFile;

using nlohmann::json;
using Pin = ClipboardPins::PinRecord;
using platform::PlistValue;
using platform::testing_support::TemporaryFolder;

std::string clipboardWidget(const json& pinned) {
    return json{{"id", uuid(900)}, {"kind", "clipboard"}, {"options", {{"pinned", pinned.dump()}}}}
        .dump();
}

// The sibling apps' older stores in a temporary home, reached through a scope and the
// standard domain's two keys, as a test build of an app points them at fixtures.
class ClipboardImportTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        std::filesystem::create_directories(temp_.path() / "run");
        ::setenv("XDG_RUNTIME_DIR", (temp_.path() / "run").c_str(), 1);
        SharedDocuments::setBaseFolder(temp_.path() / "base");
        SharedDocuments::setScope("s");
        previousStandard_ = platform::Defaults::standardDomainName();
        platform::Defaults::setStoreFolder(temp_.path() / "preferences");
        platform::Defaults::setStandardDomainName("fixture.app");
        std::filesystem::create_directories(penmar() / "Pinned Images");
    }
    void TearDown() override {
        platform::Defaults::setStandardDomainName(previousStandard_);
        platform::Defaults::setStoreFolder(std::nullopt);
        SharedDocuments::setScope(std::nullopt);
        SharedDocuments::setBaseFolder(std::nullopt);
    }

    std::filesystem::path penmar() const { return temp_.path() / "penmar" / "Clipboard"; }
    std::filesystem::path shared() const {
        return temp_.path() / "base" / "Orrinvel" / "Shared" / "s";
    }
    void pointAtSources() {
        auto app = platform::Defaults::standard();
        app.set("legacyTesselDomain", PlistValue::string("fixture.tessel"));
        app.set("legacyPenmarClipboard", PlistValue::string(penmar().string()));
    }
    void storeTessel(const std::string& widgets) {
        platform::Defaults::domain("fixture.tessel")
            ->set("widgets", PlistValue::data(PlistValue::Data(widgets.begin(), widgets.end())));
    }
    void storePenmar(const json& pins) {
        std::ofstream(penmar() / "Pins.json") << json{{"version", 1}, {"pins", pins}}.dump();
    }

    TemporaryFolder temp_;
    std::string previousStandard_;
};

TEST_F(ClipboardImportTest, ImportsOnceNewestFirstWithTheImagesThatExist) {
    pointAtSources();
    storeTessel("[" + clipboardWidget({"one", "https://example.com/x", "one", ""}) + "," +
                R"({"kind":"clipboard","options":{"pinned":"not json"}},7,{"kind":"notes"},)" +
                clipboardWidget({"two", "   "}) + "]");
    const std::string present = uuid(1), missing = uuid(2);
    storePenmar(json::array({
        {{"id", present}, {"kind", "image"}, {"imageType", "public.png"}, {"width", 4}, {"height", 2},
         {"date", 100}, {"tag", {{"n", 9007199254740993ULL}}}},
        {{"id", missing}, {"kind", "image"}, {"date", 200}},
        {{"kind", "text"}, {"text", "two"}, {"appID", "app.penmar"}, {"date", 50}},
    }));
    std::ofstream(penmar() / "Pinned Images" / (present + ".png")) << "PNG bytes";

    platform::DistributedNotificationCenter center;
    std::vector<std::string> heard;
    center.addObserver(std::string(SharedDocuments::changed), std::nullopt, platform::mainQueue(),
                       [&](const platform::Notification& n) { heard.push_back(n.object.value_or("-")); });
    auto doc = ClipboardPins::makeDocument(ClipboardPins::readTesselWidgetList,
                                           ClipboardPins::penmarClipboardFolder, &center);
    ASSERT_TRUE(doc);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, std::vector<std::string>{"s/clipboard-pins"});
    EXPECT_EQ(doc->revision(), 1);

    const double now = platform::wallTime();
    std::vector<std::pair<std::string, double>> got;
    for (const auto& p : doc->value().pins) got.emplace_back(p.text.value_or(p.kind), p.date);
    const std::vector<std::pair<std::string, double>> expected = {
        {"one", now}, {"https://example.com/x", now - 1}, {"two", now - 2}, {"   ", now - 3},
        {"image", 100}};
    EXPECT_EQ(got, expected);
    const auto& pins = doc->value().pins;
    EXPECT_EQ(pins[1].kind, "link");
    EXPECT_EQ(pins[1].id, Pin::derivedID(std::string("tessel-pin") + '\0' + "https://example.com/x"));
    EXPECT_EQ(pins[2].appID, "app.penmar") << "the kept duplicate takes the app of the other";
    EXPECT_EQ(pins[3].kind, "text");
    EXPECT_EQ(pins[4].unknown.at("tag").dump(), R"({"n":9007199254740993})");

    const auto image = shared() / "Pinned Images" / (present + ".png");
    EXPECT_EQ(readFile(image), "PNG bytes");
    struct stat st {};
    ASSERT_EQ(::stat(image.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(shared() / "Pinned Images" / (missing + ".png")));
    EXPECT_EQ(shared_json::parse(readFile(shared() / "clipboard-pins.json"))->at("revision"), 1);

    // A second creation finds the file: no import, no post.
    heard.clear();
    int asked = 0;
    auto again = ClipboardPins::makeDocument(
        [&] { ++asked; return std::optional<std::string>(); },
        [&] { ++asked; return std::optional<std::filesystem::path>(); }, &center);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(again->value(), doc->value());
}

// The Penmar folder is another program's: its pin list and its pictures are read
// within their caps, never waited on, and left as they were.
TEST_F(ClipboardImportTest, HostileThingsInThePenmarFolderAreReadBoundedAndLeftAsTheyWere) {
    namespace ts = platform::testing_support;
    pointAtSources();
    const std::string picture = uuid(1);
    const json pins = json::array({
        {{"id", picture}, {"kind", "image"}, {"imageType", "public.png"}, {"date", 100}},
        {{"kind", "text"}, {"text", "kept"}, {"date", 50}},
    });
    const auto list = penmar() / "Pins.json";
    const auto image = penmar() / "Pinned Images" / (picture + ".png");
    for (const bool inPlaceOfTheList : {true, false}) {
        for (const auto& place : ts::hostilePlaces()) {
            SCOPED_TRACE(std::string(inPlaceOfTheList ? "Pins.json" : "the picture") + " as " +
                         place.name);
            std::filesystem::remove_all(shared());
            ts::clearPlace(list);
            ts::clearPlace(image);
            const auto target = inPlaceOfTheList ? list : image;
            if (!inPlaceOfTheList) storePenmar(pins);
            place.make(target);
            const auto before = ts::placeState(target);

            platform::NotificationCenter center;
            auto doc =
                ClipboardPins::makeDocument({}, ClipboardPins::penmarClipboardFolder, &center);
            ASSERT_TRUE(doc);
            std::vector<std::string> kinds;
            for (const auto& p : doc->value().pins) kinds.push_back(p.kind);
            if (inPlaceOfTheList) {
                EXPECT_TRUE(kinds.empty());
            } else if (place.name == std::string("empty")) {
                EXPECT_EQ(kinds, (std::vector<std::string>{"image", "text"}));
            } else {
                EXPECT_EQ(kinds, std::vector<std::string>{"text"});
                EXPECT_FALSE(
                    std::filesystem::exists(shared() / "Pinned Images" / (picture + ".png")));
            }
            EXPECT_EQ(ts::placeState(target), before);
        }
    }
}

TEST_F(ClipboardImportTest, NothingToImportWritesAndPostsNothing) {
    platform::NotificationCenter center;
    int posts = 0;
    center.addObserver("", std::nullopt, {}, [&](const platform::Notification&) { ++posts; });
    // With a scope and without the two keys there are no sources.
    EXPECT_FALSE(ClipboardPins::readTesselWidgetList());
    EXPECT_FALSE(ClipboardPins::penmarClipboardFolder());
    auto doc = ClipboardPins::makeDocument(ClipboardPins::readTesselWidgetList,
                                           ClipboardPins::penmarClipboardFolder, &center);
    EXPECT_EQ(doc->value(), ClipboardPins());
    EXPECT_FALSE(std::filesystem::exists(shared() / "clipboard-pins.json"));
    EXPECT_EQ(posts, 0);

    // A seed that cannot be written (larger than any reader takes) is not announced.
    const std::string huge(SharedDocumentFiles::maxFileBytes, 'x');
    auto failed = ClipboardPins::makeDocument(
        [&] { return std::optional<std::string>("[" + clipboardWidget({huge}) + "]"); }, {},
        &center);
    EXPECT_EQ(failed->value().pins.size(), 1u) << "held in memory";
    EXPECT_FALSE(std::filesystem::exists(shared() / "clipboard-pins.json"));
    EXPECT_EQ(posts, 0);

    // A document file that cannot be read prevents the import.
    std::filesystem::create_directories(shared() / "clipboard-pins.json");
    int asked = 0;
    (void)ClipboardPins::makeDocument([&] { ++asked; return std::optional<std::string>(); }, {},
                                      &center);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(posts, 0);
}

TEST(ClipboardImport, TesselPinsAndTheLimit) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"an object, not an array", "{}", {}},
        {"not JSON", "x", {}},
        {"one bad widget, one good",
         "[" + std::string(R"({"kind":"clipboard","options":{"pinned":"[1]"}},)") +
             clipboardWidget({"a", "b"}) + "]",
         {"a", "b"}},
        {"repeats across widgets and canonically equal texts",
         "[" + clipboardWidget({"caf\xc3\xa9", "a"}) + "," + clipboardWidget({"cafe\xcc\x81", "a", "c"}) + "]",
         {"caf\xc3\xa9", "a", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> texts;
        for (const auto& p : ClipboardPins::tesselPins(c.bytes, 10)) texts.push_back(*p.text);
        EXPECT_EQ(texts, c.texts);
    }

    // Forty distinct candidates: the thirty newest.
    platform::testing_support::TemporaryFolder temp;
    SharedDocuments::setBaseFolder(temp.path());
    json pins = json::array();
    for (int i = 0; i < 40; ++i) pins.push_back({{"kind", "text"}, {"text", std::to_string(i)}, {"date", i}});
    std::filesystem::create_directories(temp.path() / "penmar");
    std::ofstream(temp.path() / "penmar" / "Pins.json") << json{{"pins", pins}}.dump();
    auto value = ClipboardPins::importLegacy(std::nullopt, temp.path() / "penmar", 0);
    ASSERT_TRUE(value);
    ASSERT_EQ(value->pins.size(), 30u);
    EXPECT_EQ(value->pins.front().date, 39);
    EXPECT_EQ(value->pins.back().date, 10);
    EXPECT_FALSE(ClipboardPins::importLegacy(std::nullopt, temp.path() / "nowhere", 0));
    SharedDocuments::setBaseFolder(std::nullopt);
}

}  // namespace
}  // namespace orrinvel
