#include "kit/shared/shared_colors.h"

#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "kit/shared/shared_json.h"
#include "platform/plist.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using nlohmann::json;
using List = std::vector<std::string>;

TEST(SharedColors, NormalizesToHashAndSixUpperCaseDigits) {
    struct Case {
        std::string text;
        std::optional<std::string> colour;
    };
    const std::vector<Case> cases = {
        {" #abcdef\t", "#ABCDEF"},
        {"abcdef", "#ABCDEF"},
        {"#012345", "#012345"},
        {"\xe3\x80\x80#A1b2C3", "#A1B2C3"},                          // ideographic space
        {"#\xef\xbc\xa1\xef\xbc\xa2\xef\xbd\x83\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93", "#ABC123"},
        {"#abc", std::nullopt},
        {"#abcdef80", std::nullopt},
        {"#abcdef0", std::nullopt},
        {"#abcdeg", std::nullopt},
        {"##abcdef", std::nullopt},
        {"#abcdef\n", std::nullopt},
        {"#abcde\xcc\x81" "f", std::nullopt},                          // a combining mark
        {"", std::nullopt},
        {"red", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SharedColors::normalize(c.text), c.colour);
    }
}

TEST(SharedColors, ListsAreNormalisedDistinctAndLimited) {
    List fourteen;
    for (int i = 0; i < 14; ++i) fourteen.push_back("#0000" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    EXPECT_EQ(SharedColors::normalizeList(fourteen), List(fourteen.begin(), fourteen.begin() + 12));
    EXPECT_EQ(SharedColors::normalizeList({"#abcdef", "#ABCDEF", "x", "#123456"}),
              (List{"#ABCDEF", "#123456"}));
    EXPECT_EQ(SharedColors::parseList(",#abcdef,, 123456 ,nope,#ABCDEF,"),
              (List{"#ABCDEF", "#123456", "#ABCDEF"}));
    EXPECT_TRUE(SharedColors::parseList(std::nullopt).empty());

    SharedColors value({"#111111", "#222222", "#ABCDEF", "#444444"});
    value.add("#abcdef");
    EXPECT_EQ(value.recent, (List{"#ABCDEF", "#111111", "#222222", "#444444"}));
    value.add("not a colour");
    EXPECT_EQ(value.recent.size(), 4u);
    value.setRecent(fourteen);
    value.add("#FFFFFF");
    EXPECT_EQ(value.recent.size(), 12u);
    EXPECT_EQ(value.recent.front(), "#FFFFFF");
    EXPECT_EQ(value.recent.back(), fourteen[10]);
    value.clear();
    EXPECT_TRUE(value.recent.empty());
}

TEST(SharedColors, DecodesLeniently) {
    struct Case {
        std::string value;
        json version;
        List recent;
    };
    const std::vector<Case> cases = {
        {R"({"version":1,"recent":["#abcdef",5,"word","#123456","#ABCDEF"]})", 1,
         {"#ABCDEF", "#123456"}},
        {R"({"recent":"#abcdef, #123456"})", 1, {"#ABCDEF", "#123456"}},
        {R"({"version":3,"recent":5})", 3, {}},
        {R"({"version":"2","recent":null})", 1, {}},
        {R"({"version":-4,"recent":[]})", -4, {}},
        {R"({"version":9223372036854775808,"recent":[]})", json(9223372036854775808ULL), {}},
        {R"({"version":18446744073709551615,"recent":[]})", json(UINT64_MAX), {}},
        {R"({"version":2.5,"recent":[]})", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto decoded = SharedColors::decode(json::parse(c.value));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->version, c.version);
        EXPECT_EQ(decoded->recent, c.recent);
        // Written back exactly as it was stored.
        if (c.version != 1) {
            EXPECT_EQ(decoded->encode()["version"].dump(), c.version.dump());
        }
    }
    EXPECT_FALSE(SharedColors::decode(json::parse("[]")));
    EXPECT_EQ(shared_json::encode(SharedColors({"#abcdef"}).encode()),
              R"({"recent":["#ABCDEF"],"version":1})");
}

// A member this app does not know and an element of another shape (a newer app's)
// survive every change of the list; only the colours are shown, limited and
// normalised, and the kept elements stand after them.
TEST(SharedColors, KeepWhatTheyCannotDecode) {
    const json stranger = {{"hex", "#FFFFFF"}, {"alpha", 0.5}};
    auto value = SharedColors::decode(json{{"future", {{"sync", 2}}},
                                           {"recent", {"#abcdef", stranger, "word", 7, "#123456"}},
                                           {"version", 1}});
    ASSERT_TRUE(value);
    EXPECT_EQ(value->recent, (List{"#ABCDEF", "#123456"}));
    for (int i = 0; i < 20; ++i) value->add(fmt::format("#{:06X}", i));
    EXPECT_EQ(value->recent.size(), SharedColors::limit);
    json written = value->encode();
    EXPECT_EQ(written["future"], (json{{"sync", 2}}));
    ASSERT_EQ(written["recent"].size(), SharedColors::limit + 2);
    EXPECT_EQ(written["recent"][SharedColors::limit], stranger);
    EXPECT_EQ(written["recent"][SharedColors::limit + 1], 7);
    EXPECT_EQ(SharedColors::decode(written)->encode(), written) << "stable through another round";
    value->clear();
    EXPECT_EQ(value->encode()["recent"], (json{stranger, 7}));
}

std::string widgets(const std::vector<std::string>& colourOptions) {
    json list = json::array();
    for (const auto& c : colourOptions)
        list.push_back({{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
                        {"kind", "colorPicker"},
                        {"options", {{"colors", c}}}});
    return list.dump();
}

TEST(SharedColors, ImportInterleavesTheSiblingsLists) {
    struct Case {
        const char* what;
        std::optional<std::string> tessel;
        std::optional<std::string> penmar;
        std::optional<List> recent;
    };
    const std::vector<Case> cases = {
        {"Penmar first, then interleaved", widgets({"#DDDDDD,#EEEEEE"}), "#AAAAAA,#BBBBBB,#CCCCCC",
         List{"#AAAAAA", "#DDDDDD", "#BBBBBB", "#EEEEEE", "#CCCCCC"}},
        {"repeats fall out where they repeat", widgets({"#AAAAAA,#CCCCCC", "#BBBBBB,#DDDDDD"}),
         "#AAAAAA,#BBBBBB", List{"#AAAAAA", "#BBBBBB", "#CCCCCC", "#DDDDDD"}},
        {"lower case, blanks and empty pieces", widgets({"#abcdef, 123456,,#fedcba"}), std::nullopt,
         List{"#ABCDEF", "#123456", "#FEDCBA"}},
        {"more than twelve: the first of the interleaved order",
         widgets({"#000001,#000002,#000003,#000004,#000005,#000006,#000007"}),
         "#100001,#100002,#100003,#100004,#100005,#100006,#100007",
         List{"#100001", "#000001", "#100002", "#000002", "#100003", "#000003", "#100004",
              "#000004", "#100005", "#000005", "#100006", "#000006"}},
        {"other kinds, list options and invalid colours give nothing",
         R"([{"kind":"clock","options":{"colors":"#111111"}},)"
         R"({"kind":"colorPicker","options":{"colors":["#111111"]}},)"
         R"({"kind":"colorPicker","options":{"colors":"nope,#12"}}])",
         std::nullopt, std::nullopt},
        {"a number among the widgets refuses the whole array",
         R"([{"kind":"colorPicker","options":{"colors":"#111111"}},5])", std::nullopt, std::nullopt},
        {"no sources", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto value = SharedColors::legacyValue(c.tessel, c.penmar);
        EXPECT_EQ(value ? std::optional<List>(value->recent) : std::nullopt, c.recent);
    }
}

TEST(SharedColors, SiblingPreferencesFollowTheRunningApp) {
    platform::testing_support::TemporaryFolder temp;
    platform::Defaults::setStoreFolder(temp.path());
    auto store = [&](const std::string& domain, const std::string& key, platform::PlistValue v) {
        std::ofstream(temp.path() / (domain + ".plist"), std::ios::trunc)
            << platform::toXMLPropertyList(platform::PlistValue::dictionary({{key, v}}));
    };
    store("app.quennorbask.penmar.beta", "penmar.colorpicker.recent",
          platform::PlistValue::string("#AAAAAA"));
    store("app.quennorbask.penmar", "penmar.colorpicker.recent", platform::PlistValue::string("#BBBBBB"));
    const std::string tessel = widgets({"#CCCCCC"});
    store("app.quennorbask.tessel.beta", "widgets",
          platform::PlistValue::data(platform::PlistValue::Data(tessel.begin(), tessel.end())));

    auto beta = SharedColors::legacy("app.quennorbask.tessel.beta");
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->recent, (List{"#AAAAAA"})) << "the running Tessel reads its own standard domain";

    platform::Defaults::setStandardDomainName("app.quennorbask.penmar");
    auto penmar = SharedColors::legacy("app.quennorbask.penmar");
    ASSERT_TRUE(penmar);
    EXPECT_EQ(penmar->recent, (List{"#BBBBBB"}));

    EXPECT_EQ(SharedColors::siblingDefaults("penmar", "app.quennorbask.kesta.dev")->name(),
              "app.quennorbask.penmar.dev");
    EXPECT_FALSE(SharedColors::siblingDefaults("penmar", "com.example.app"));
    EXPECT_FALSE(SharedColors::siblingDefaults("penmar", std::string("app.quennorbask")));
    platform::Defaults::setStoreFolder(std::nullopt);
}

}  // namespace
}  // namespace orrinvel
