#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kit/shared/shared_document.h"
#include "kit/shared/shared_json.h"
#include "platform/internet_date.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using testing_support::uuid;

using nlohmann::json;
using Pin = ClipboardPins::PinRecord;

Pin decodePin(const std::string& text) {
    auto pin = Pin::decode(json::parse(text));
    EXPECT_TRUE(pin) << text;
    return pin.value_or(Pin{});
}

TEST(ClipboardPins, DerivedIDsAreStable) {
    EXPECT_EQ(Pin::derivedID(""), "E3B0C442-98FC-5C14-9AFB-F4C8996FB924");
    const Pin empty = decodePin("{}");
    EXPECT_EQ(empty.kind, "");
    EXPECT_EQ(empty.date, ClipboardPins::distantPast);
    EXPECT_EQ(empty.id, "90428D7F-405D-5B0B-AC7E-758386635019");
    EXPECT_EQ(decodePin("{}").id, empty.id) << "every read";
    EXPECT_FALSE(empty.text || empty.paths || empty.imageType || empty.width || empty.height ||
                 empty.appID || empty.appName);
    EXPECT_TRUE(empty.unknown.empty());
    // The id covers kind, text, paths, image type and date.
    const std::vector<std::string> others = {
        R"({"kind":"text"})", R"({"text":"a"})", R"({"paths":["a"]})", R"({"imageType":"a"})",
        R"({"date":5})"};
    for (const auto& text : others) EXPECT_NE(decodePin(text).id, empty.id) << text;
    EXPECT_EQ(decodePin(R"({"date":5})").id, decodePin(R"({"date":5.0})").id);
    // A stored id is taken, in upper case.
    EXPECT_EQ(decodePin(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})").id,
              "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(ClipboardPins, KindsAreTakenOrInferred) {
    const std::string longLink = "https://example.com/" + std::string(2048 - 20, 'a');
    struct Case {
        std::string pin;
        std::string kind;
    };
    const std::vector<Case> cases = {
        {R"({"text":"https://example.com/a?b=c"})", "link"},
        {R"({"text":"  HTTP://example.com\n"})", "link"},
        {R"({"text":"https://exa mple.com"})", "text"},
        {R"({"text":"ftp://example.com/file"})", "text"},
        {R"({"text":"https:///path-only"})", "text"},
        {R"({"text":"https:example.com"})", "text"},
        {R"({"text":"https://user@example.com:8080/x"})", "link"},
        {R"({"text":"example.com"})", "text"},
        {R"({"text":")" + longLink + R"("})", "text"},
        {R"({"text":")" + longLink.substr(0, 2047) + R"("})", "link"},
        {R"({"imageType":"public.png","text":"https://example.com"})", "image"},
        {R"({"paths":["/a"],"text":"x"})", "files"},
        {R"({"paths":["a",1],"text":"https://example.com"})", "link"},
        {R"({"kind":"","text":"x"})", ""},
        {R"({"kind":"sticker","text":"x"})", "sticker"},
        {R"({"kind":5,"text":"x"})", "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin.substr(0, 60));
        EXPECT_EQ(decodePin(c.pin).kind, c.kind);
    }
    EXPECT_FALSE(decodePin(R"({"paths":["a",1]})").paths);
    EXPECT_FALSE(decodePin(R"({"kind":"sticker"})").knownKind());
    EXPECT_EQ(decodePin(R"({"kind":"files"})").knownKind(), Pin::Kind::files);
}

TEST(ClipboardPins, DatesAreSecondsOrInternetDatesToTheSecond) {
    const double may1 = *platform::parseInternetDateTime("2024-05-01T09:30:00Z");
    struct Case {
        std::string date;
        double seconds;
    };
    const std::vector<Case> cases = {
        {"0", 0},
        {"12.5", 12.5},
        {R"("2024-05-01T09:30:00Z")", may1},
        {R"("2024-05-01T11:30:00+02:00")", may1},
        {R"("2024-05-01T09:30:00.5Z")", ClipboardPins::distantPast},
        {R"("yesterday")", ClipboardPins::distantPast},
        {"null", ClipboardPins::distantPast},
        {"true", ClipboardPins::distantPast},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(decodePin(R"({"date":)" + c.date + "}").date, c.seconds);
    }
}

TEST(ClipboardPins, DocumentsDecodeLeniently) {
    struct Case {
        std::string value;
        std::int64_t version;
        std::size_t pins;
    };
    const std::vector<Case> cases = {
        {R"({"version":0})", 1, 0},
        {R"({"version":-3})", 1, 0},
        {R"({"version":5,"pins":[]})", 5, 0},
        {R"({"version":"2"})", 1, 0},
        {R"({"version":1.5})", 1, 0},
        {R"({"pins":{}})", 1, 0},
        {R"({"pins":null})", 1, 0},
        {R"({"pins":[1,{"kind":"text","text":"a"},"x",null,[{}]]})", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto value = ClipboardPins::decode(json::parse(c.value));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->version, c.version);
        EXPECT_EQ(value->pins.size(), c.pins);
        EXPECT_TRUE(value->unknown.empty());
    }
    for (const char* bad : {"[]", "1", "\"pins\"", "null"}) {
        EXPECT_FALSE(ClipboardPins::decode(json::parse(bad))) << bad;
    }
}

TEST(ClipboardPins, UnknownKeysSurviveExactly) {
    const std::string stored =
        R"({"future":"kept","pins":[{"date":5.5,"extra":{"big":9007199254740993,"n":[1.5,-2]},)"
        R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"text","text":"a\/b"}],"version":1})";
    auto value = ClipboardPins::decode(*shared_json::parse(stored));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->unknown.size(), 1u);
    ASSERT_EQ(value->pins.size(), 1u);
    EXPECT_EQ(value->pins[0].unknown.count("id"), 0u);
    EXPECT_EQ(value->pins[0].unknown.count("kind"), 0u);
    EXPECT_EQ(shared_json::encode(value->encode()), stored);
    // Absent optionals write no key; non-finite numbers cannot be written.
    const Pin image = Pin::imagePin("public.png", 10, std::nan(""), uuid(1), std::nullopt,
                                    std::nullopt, 0);
    EXPECT_FALSE(shared_json::encode(ClipboardPins(1, {image}).encode()));
    EXPECT_EQ(shared_json::encode(Pin::textPin("t", uuid(2), "app", std::nullopt, 1).encode()),
              R"({"appID":"app","date":1,"id":")" + uuid(2) + R"(","kind":"text","text":"t"})");
}

// Pins this app cannot read stay in the document, in their place, through changes.
TEST(ClipboardPins, PinsThatDoNotDecodeAreKeptInTheirPlace) {
    const std::string stored =
        R"({"pins":[1,{"date":1,"id":")" + uuid(1) + R"(","kind":"text","text":"a"},"x",)"
        R"([{"nested":true}],null],"version":1})";
    auto value = ClipboardPins::decode(*shared_json::parse(stored));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->pins.size(), 1u) << "only what decodes is shown";
    EXPECT_EQ(shared_json::encode(value->encode()), stored);
}

TEST(ClipboardPins, SameContentByKind) {
    const auto text = Pin::textPin("same", uuid(1), std::nullopt, std::nullopt, 0);
    const auto composed = Pin::textPin("caf\xc3\xa9", uuid(2), std::nullopt, std::nullopt, 0);
    const auto decomposed = Pin::textPin("cafe\xcc\x81", uuid(3), std::nullopt, std::nullopt, 0);
    const auto link = Pin::linkPin("same", uuid(4), std::nullopt, std::nullopt, 0);
    const auto filesAB = Pin::filesPin({"/a", "/b"}, uuid(5), std::nullopt, std::nullopt, 0);
    const auto filesAB2 = Pin::filesPin({"/a", "/b"}, uuid(6), std::nullopt, std::nullopt, 9);
    const auto filesBA = Pin::filesPin({"/b", "/a"}, uuid(7), std::nullopt, std::nullopt, 0);
    const auto image1 = Pin::imagePin("public.png", 1, 1, uuid(8), std::nullopt, std::nullopt, 0);
    const auto image2 = Pin::imagePin("public.png", 1, 1, uuid(9), std::nullopt, std::nullopt, 0);
    auto noText = text;
    noText.text.reset();
    auto sticker = text;
    sticker.kind = "sticker";
    struct Case {
        const char* what;
        Pin a;
        Pin b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"equal texts, other ids", text, Pin::textPin("same", uuid(10), "x", "y", 5), true},
        {"canonically equal texts", composed, decomposed, true},
        {"text and link with one text", text, link, false},
        {"a pin without text", noText, noText, false},
        {"equal path lists", filesAB, filesAB2, true},
        {"paths in another order", filesAB, filesBA, false},
        {"images with other ids", image1, image2, false},
        {"an image and itself", image1, image1, true},
        {"an unknown kind by id", sticker, sticker, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.hasSameContent(c.b), c.same);
    }
}

TEST(ClipboardPins, AddRemoveAndTheLimit) {
    ClipboardPins value;
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(value.add(Pin::textPin("t" + std::to_string(i), uuid(i), {}, {}, i)).empty());
    ASSERT_EQ(value.pins.size(), 30u);
    EXPECT_EQ(value.pins.front().id, uuid(29));

    // The same text as the third pin: it moves to the front, nothing is cut.
    EXPECT_TRUE(value.add(Pin::textPin("t27", uuid(100), {}, {}, 0)).empty());
    EXPECT_EQ(value.pins.size(), 30u);
    EXPECT_EQ(value.pins[0].id, uuid(100));
    EXPECT_EQ(std::count_if(value.pins.begin(), value.pins.end(),
                            [](const Pin& p) { return p.text == "t27"; }),
              1);

    // A 31st pin cuts the last one off.
    const auto cut = value.add(Pin::textPin("new", uuid(101), {}, {}, 0));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].id, uuid(0));
    EXPECT_EQ(value.pins.size(), 30u);

    // An id already there takes that pin out, whatever its content.
    EXPECT_TRUE(value.add(Pin::imagePin("public.png", 1, 1, uuid(5), {}, {}, 0)).empty());
    EXPECT_EQ(value.pins[0].kind, "image");
    EXPECT_EQ(std::count_if(value.pins.begin(), value.pins.end(),
                            [](const Pin& p) { return p.id == uuid(5); }),
              1);

    EXPECT_FALSE(value.remove(uuid(999)));
    EXPECT_EQ(value.remove(uuid(5))->kind, "image");
    EXPECT_EQ(value.pins.size(), 29u);
    EXPECT_EQ(value.removeAll().size(), 29u);
    EXPECT_TRUE(value.pins.empty());
    EXPECT_TRUE(value.removeAll().empty());
}

TEST(ClipboardPins, StoredAsASharedDocument) {
    platform::testing_support::TemporaryFolder temp;
    SharedDocuments::setBaseFolder(temp.path());
    platform::NotificationCenter center;
    auto doc = SharedDocument<ClipboardPins>::create(std::string(ClipboardPins::documentName),
                                                     ClipboardPins(), {}, &center);
    ASSERT_TRUE(doc);
    std::vector<Pin> cut;
    ASSERT_TRUE(doc->update([&](ClipboardPins& v) {
        cut = v.add(Pin::textPin("hi", uuid(1), std::nullopt, std::nullopt, 2.5));
    }));
    EXPECT_TRUE(cut.empty());
    std::stringstream stored;
    stored << std::ifstream(doc->url()).rdbuf();
    EXPECT_EQ(stored.str(), R"({"revision":1,"value":{"pins":[{"date":2.5,"id":")" + uuid(1) +
                                R"(","kind":"text","text":"hi"}],"version":1}})");
    EXPECT_EQ(doc->url().filename(), "clipboard-pins.json");

    // A value of the wrong type is set aside by the next write, never replaced.
    std::ofstream(doc->url(), std::ios::trunc) << R"({"revision":2,"value":[]})";
    ASSERT_TRUE(doc->update([&](ClipboardPins& v) { v.removeAll(); }));
    EXPECT_EQ(doc->revision(), 1);
    int asides = 0;
    for (const auto& e : std::filesystem::directory_iterator(doc->url().parent_path()))
        asides += e.path().filename().string().find("unreadable") != std::string::npos;
    EXPECT_EQ(asides, 1);
    SharedDocuments::setBaseFolder(std::nullopt);
}

}  // namespace
}  // namespace orrinvel
