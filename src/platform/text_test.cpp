#include "platform/text.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

TEST(TextTest, TrimsByCharacterSet) {
    struct Case {
        const char* in;
        TrimSet set;
        const char* out;
    };
    const Case cases[] = {
        {" \t a b \n", TrimSet::whitespaceAndNewlines, "a b"},
        {" \t a b \n", TrimSet::whitespace, "a b \n"},
        {"\n a \r\n", TrimSet::newlines, " a "},
        {"\u00A0\u2003x\u2028", TrimSet::whitespaceAndNewlines, "x"},
        {"   ", TrimSet::whitespaceAndNewlines, ""},
        {"", TrimSet::whitespace, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(trimmed(c.in, c.set), c.out);
    }
}

TEST(TextTest, CountsUserPerceivedCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one emoji of three people
    EXPECT_EQ(characterCount(family), 1u);
    EXPECT_EQ(characterCount("e\u0301te\u0301"), 3u);  // é t é
    EXPECT_EQ(characterCount("abc"), 3u);
    EXPECT_EQ(prefixCharacters(family + "ab", 2), family + "a");
    EXPECT_EQ(prefixCharacters("e\u0301x", 1), "e\u0301");
    EXPECT_EQ(prefixCharacters("ab", 5), "ab");
    EXPECT_EQ(utf16Length(family), 8u);
}

TEST(TextTest, ValidatesAndConvertsUTF8) {
    EXPECT_TRUE(isValidUTF8("Stra\u00DFe \U0001F600"));
    EXPECT_FALSE(isValidUTF8("\xC3("));
    EXPECT_FALSE(isValidUTF8("\xED\xA0\x80"));  // an encoded surrogate
    EXPECT_EQ(fromUTF16(toUTF16("a\u00E9\U0001F600")), "a\u00E9\U0001F600");
}

TEST(TextTest, CanonicalEquality) {
    EXPECT_TRUE(canonicallyEqual("caf\u00E9", "cafe\u0301"));
    EXPECT_FALSE(canonicallyEqual("cafe", "caf\u00E9"));
    EXPECT_EQ(nfc("cafe\u0301"), "caf\u00E9");
}

TEST(TextTest, StandardCompareOrdersNumbersByValueIgnoringCase) {
    EXPECT_LT(localizedStandardCompare("App 2", "App 10", "en_US"), 0);
    EXPECT_LT(localizedStandardCompare("Name 2", "Name 10", "en_US"), 0);
    EXPECT_EQ(localizedStandardCompare("abc", "ABC", "en_US"), 0);
    EXPECT_LT(localizedStandardCompare("apple", "Banana", "en_US"), 0);
    EXPECT_GT(localizedStandardCompare("Zeta", "alpha", "en_US"), 0);
}

TEST(TextTest, CaseInsensitiveContainsAndCasing) {
    EXPECT_FALSE(localizedCaseInsensitiveContains("Snap Areas", "PORT"));
    EXPECT_TRUE(localizedCaseInsensitiveContains("Portrait", "port"));
    EXPECT_TRUE(localizedCaseInsensitiveContains("STRASSE", "stra\u00DFe"));
    EXPECT_FALSE(localizedCaseInsensitiveContains("abc", ""));
    EXPECT_EQ(uppercased("\u00DFa", "en_US"), "SSA");
    EXPECT_EQ(lowercased("\u0130", "tr_TR"), "i");
}

TEST(TextTest, ListsJoinInTheLocale) {
    struct Case {
        std::vector<std::string> items;
        ListConjunction kind;
        const char* locale;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ListConjunction::conjunction, "en_US", ""},
        {{"⌃⌥←"}, ListConjunction::conjunction, "en_US", "⌃⌥←"},
        {{"a", "b"}, ListConjunction::conjunction, "en_US", "a and b"},
        {{"a", "b", "c"}, ListConjunction::conjunction, "en_US", "a, b, and c"},
        {{"a", "b", "c"}, ListConjunction::disjunction, "en_US", "a, b, or c"},
        {{"a", "b", "c"}, ListConjunction::conjunction, "en_GB", "a, b and c"},
        {{"a", "b"}, ListConjunction::disjunction, "de_DE", "a oder b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formattedList(c.items, c.kind, c.locale), c.expected);
    }
}

}  // namespace
}  // namespace platform::text
