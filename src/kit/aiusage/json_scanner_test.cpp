#include "kit/aiusage/json_scanner.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <limits>
#include <random>

namespace orrinvel {
namespace {

TEST(JSONScannerTest, StringsEndAtTheFirstUnescapedQuote) {
    struct Case {
        std::string text;
        std::optional<std::string> content;
        std::ptrdiff_t index;
    } cases[] = {
        {R"("a\"b" rest)", R"(a\"b)", 6},
        {R"("a\\" rest)", R"(a\\)", 5},
        {R"("" x)", "", 2},
        {R"("open \")", std::nullopt, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AIUsageJSONScanner s(c.text);
        auto range = s.scanString();
        EXPECT_EQ(range.has_value(), c.content.has_value());
        if (range && c.content) {
            EXPECT_EQ(s.text(*range), *c.content);
        }
        EXPECT_EQ(s.index, c.index);
    }
}

TEST(JSONScannerTest, ObjectsArraysAndSkippedValues) {
    {
        AIUsageJSONScanner s(std::string_view("{ } tail"));
        EXPECT_FALSE(s.beginObject());
        EXPECT_EQ(s.index, 3);
    }
    {
        AIUsageJSONScanner s(std::string_view("[1,2] x"));
        EXPECT_FALSE(s.beginObject());
        EXPECT_EQ(s.index, 5);
    }
    {
        AIUsageJSONScanner s(std::string_view("  {"));
        EXPECT_TRUE(s.beginObject());
        EXPECT_TRUE(s.atEnd());
    }
    {
        std::string text = R"([1, {"a": "]"}] , 2)";
        AIUsageJSONScanner s(text);
        EXPECT_TRUE(s.skipValue());
        EXPECT_EQ(s.index, 15);
    }
    {
        AIUsageJSONScanner s(std::string_view("[1, {\"a\": 2}"));
        EXPECT_FALSE(s.skipValue());
        EXPECT_TRUE(s.atEnd());
    }
    {
        AIUsageJSONScanner s(std::string_view("123,4"));
        EXPECT_TRUE(s.skipValue());
        EXPECT_EQ(s.index, 3);
    }
}

TEST(JSONScannerTest, MembersAreReadByTheirRawKeys) {
    std::string text = R"({"messages" : "x", "message":{"n": 12.7}, "k\"ey": -5, "big": 99999999999999999999999})";
    AIUsageJSONScanner s(text);
    ASSERT_TRUE(s.beginObject());
    std::vector<std::string> keys;
    int64_t n = -1, negative = -1, big = -1;
    do {
        auto key = s.readKey();
        ASSERT_TRUE(key);
        keys.emplace_back(s.text(*key));
        if (s.equals(*key, "message")) {
            ASSERT_TRUE(s.beginObject());
            ASSERT_TRUE(s.readKey());
            n = s.readDigits();
            s.skipValue();
            EXPECT_FALSE(s.nextMember());
        } else if (s.equals(*key, "k\\\"ey")) {
            negative = s.readDigits();
            s.skipValue();
        } else if (s.equals(*key, "big")) {
            big = s.readDigits();
            s.skipValue();
        } else {
            EXPECT_TRUE(s.skipValue());
        }
    } while (s.nextMember());
    EXPECT_EQ(keys, (std::vector<std::string>{"messages", "message", "k\\\"ey", "big"}));
    EXPECT_EQ(n, 12);
    EXPECT_EQ(negative, 0);
    EXPECT_EQ(big, INT64_MAX);
    EXPECT_TRUE(s.atEnd());

    AIUsageJSONScanner noColon(std::string_view(R"("key" 1)"));
    EXPECT_FALSE(noColon.readKey());
    AIUsageJSONScanner notString(std::string_view(" 12, 3"));
    EXPECT_FALSE(notString.readString());
    EXPECT_EQ(notString.index, 3);
}

TEST(JSONScannerTest, TimestampsFastPathAndFallback) {
    struct Case {
        std::string text;
        std::optional<double> seconds;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2024-02-29T12:00:00Z", 1709208000},
        {"2024-02-29T12:00:00.5Z", 1709208000.5},
        {"2024-02-29T12:00:00.Z", 1709208000},
        {"2024-02-31T00:00:00Z", 1709337600},  // counts on into March
        {"2024-02-29T13:00:00+01:00", 1709208000},
        {"2024-02-29T12:00:00.25+00:00", 1709208000.25},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-02-29 12:00:00Z", std::nullopt},
        {"2024-02-29T12:00:00.5xZ", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto seconds = isoEpochSeconds(c.text);
        EXPECT_EQ(seconds.has_value(), c.seconds.has_value());
        if (seconds && c.seconds) {
            EXPECT_DOUBLE_EQ(*seconds, *c.seconds);
        }
    }
}

TEST(JSONScannerTest, ValueReadersTakeNumbersAndNumericTexts) {
    using nlohmann::json;
    const Time expected = wallFromUnix(1700000000);
    for (const json& v : {json(1700000000), json("1700000000"), json("2023-11-14T22:13:20.000Z"),
                          json("2023-11-14T22:13:20Z")}) {
        SCOPED_TRACE(v.dump());
        EXPECT_EQ(jsonDate(&v), expected);
    }
    for (const json& v : {json(true), json(" 12"), json("12x"), json(nullptr), json::array()}) {
        SCOPED_TRACE(v.dump());
        EXPECT_FALSE(jsonNumber(&v));
    }
    // What strtod takes but no tool means: absent, never a number that overflows later.
    for (const json& v : {json("nan"), json("NaN"), json("inf"), json("-inf"), json("infinity"),
                          json("1e999"), json("-1e999"), json("9223372036854775808"),
                          json(std::numeric_limits<double>::infinity()),
                          json(std::numeric_limits<double>::quiet_NaN()), json(1e19)}) {
        SCOPED_TRACE(v.dump());
        EXPECT_FALSE(jsonNumber(&v));
        EXPECT_FALSE(jsonDate(&v));
    }
    json small = "1e-320", negative = -9.2e18;
    EXPECT_TRUE(jsonNumber(&small));
    EXPECT_EQ(jsonNumber(&negative), -9.2e18);
    json text = "12.5", number = 3;
    EXPECT_EQ(jsonNumber(&text), 12.5);
    EXPECT_EQ(jsonNumber(&number), 3.0);
    EXPECT_FALSE(jsonNumber(nullptr));
    EXPECT_FALSE(jsonDate(nullptr));
}

// Every operation, on every prefix of real-looking lines and on random garbles of them,
// stays within the bytes and ends.
TEST(JSONScannerTest, FuzzedInputStaysInBounds) {
    const std::vector<std::string> seeds = {
        R"({"type":"assistant","timestamp":"2024-02-29T12:00:00.5Z","message":{"id":"m\"1","usage":{"input_tokens":12,"output_tokens":3.5e2}},"requestId":"r1"})",
        R"({"a":[1,{"b":"]}"},[[]],"\\"],"c":{"d":null,"e":true},"f":-1.2e+3})",
        "{\"x\":\"\xc3\x28\xe2\x82\",\"y\":[\"\\u00e9\"]}",
    };
    std::mt19937 random(20241226);
    const char garble[] = {'"', '\\', '{', '}', '[', ']', ':', ',', ' ', '\n', '\xff', '\x80', '0'};
    auto exercise = [](const std::string& text) {
        for (int op = 0; op < 6; ++op) {
            AIUsageJSONScanner s(text.data(), static_cast<std::ptrdiff_t>(text.size()));
            for (int steps = 0; steps < 4 * static_cast<int>(text.size()) + 8; ++steps) {
                std::ptrdiff_t before = s.index;
                switch ((op + steps) % 6) {
                    case 0: s.skipValue(); break;
                    case 1: s.beginObject(); break;
                    case 2: s.beginArray(); break;
                    case 3: if (auto k = s.readKey()) { EXPECT_LE(k->end, s.count); } break;
                    case 4: if (auto r = s.readString()) { EXPECT_LE(r->start, r->end); } break;
                    case 5: s.readDigits(); s.nextMember(); break;
                }
                ASSERT_GE(s.index, before);
                ASSERT_LE(s.index, s.count);
                if (s.atEnd()) break;
                if (s.index == before) ++s.index;  // a stuck operation: move on by hand
            }
            isoEpochSeconds(text);
        }
    };
    for (const auto& seed : seeds) {
        for (size_t n = 0; n <= seed.size(); ++n) exercise(seed.substr(0, n));
        for (int round = 0; round < 300; ++round) {
            std::string text = seed;
            int flips = 1 + static_cast<int>(random() % 6);
            for (int f = 0; f < flips; ++f) {
                size_t at = random() % text.size();
                if (random() % 2) {
                    text[at] = garble[random() % sizeof garble];
                } else {
                    text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8)));
                }
            }
            exercise(text);
        }
    }
}

}  // namespace
}  // namespace orrinvel
