#include "kit/shared/shared_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orrinvel {
namespace {

using nlohmann::json;

TEST(SharedJSON, EncodesCompactSortedAndEscaped) {
    struct Case {
        const char* what;
        json value;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {"keys ascending, slash escaped", json::parse(R"({"b":"a/b","a":[1]})"),
         R"({"a":[1],"b":"a\/b"})"},
        {"nested objects sorted too", json::parse(R"({"z":{"y":1,"x":{"d":0,"c":0}},"a":null})"),
         R"({"a":null,"z":{"x":{"c":0,"d":0},"y":1}})"},
        {"short escapes and control characters", json("q\"\\\n\t\x01\x1f"),
         R"("q\"\\\n\t\u0001\u001f")"},
        {"text beyond ASCII as UTF-8", json("é😀"), "\"é😀\""},
        {"integers above 2^53 exact", json::parse("[9007199254740993,18446744073709551615,"
                                                  "-9223372036854775808]"),
         "[9007199254740993,18446744073709551615,-9223372036854775808]"},
        {"shortest floating-point forms", json::parse("[0.1,1.5,-2.25,1e300,788918400.5]"),
         "[0.1,1.5,-2.25,1e+300,788918400.5]"},
        {"booleans and empties", json::parse(R"({"t":true,"f":false,"e":[],"o":{}})"),
         R"({"e":[],"f":false,"o":{},"t":true})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto encoded = shared_json::encode(c.value);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(*encoded, c.encoded);
        auto back = shared_json::parse(*encoded);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.value);
    }
}

TEST(SharedJSON, RefusesWhatItCannotWrite) {
    const double inf = std::numeric_limits<double>::infinity();
    json deep = json::array();
    for (int i = 0; i < shared_json::maxDepth + 1; ++i) deep = json::array({deep});
    struct Case {
        const char* what;
        json value;
    };
    const std::vector<Case> cases = {
        {"NaN inside an object", json{{"a", {{"b", std::nan("")}}}}},
        {"infinity in a list", json::array({1, -inf})},
        {"invalid UTF-8 text", json::array({std::string("ok\xff")})},
        {"a lone surrogate encoded", json(std::string("\xed\xa0\x80"))},
        {"an overlong encoding", json(std::string("\xc0\xaf"))},
        {"invalid UTF-8 in a key", json{{std::string("k\xc3"), 1}}},
        {"nesting too deep", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(shared_json::encode(c.value));
    }
}

TEST(SharedJSON, ParsesOnlyWholeValidDocuments) {
    std::string deep(shared_json::maxDepth + 1, '[');
    deep += std::string(shared_json::maxDepth + 1, ']');
    for (std::string text : {std::string("{\"a\":1} x"), std::string(""), std::string("{\"a\":"),
                             std::string("\"\xff\""), deep}) {
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_FALSE(shared_json::parse(text));
    }
    EXPECT_TRUE(shared_json::parse(R"( {"a" : "[{\"]"} )"));
    EXPECT_TRUE(shared_json::parse(std::string(shared_json::maxDepth, '[') +
                                   std::string(shared_json::maxDepth, ']')));
}

TEST(SharedJSON, Int64ValuesAreWholeAndInRange) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const std::vector<Case> cases = {
        {"1", 1},
        {"1.0", 1},
        {"-7", -7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"9.3e18", std::nullopt},
        {"1.5", std::nullopt},
        {"\"1\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shared_json::int64Value(json::parse(c.text)), c.value);
    }
}

}  // namespace
}  // namespace orrinvel
