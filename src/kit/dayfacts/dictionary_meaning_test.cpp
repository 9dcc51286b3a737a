#include "kit/dayfacts/dictionary_meaning.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/dictionary.h"

namespace orrinvel {
namespace {

const char* kApple =
    "ap\u00b7ple | \u02c8ap\u0259l | noun 1 the fruit of a tree of the rose family. \u2022 the "
    "tree "
    "which bears apples. 2 used in names of other fruits. ORIGIN Old English.";

DictionaryMeaning meaning(std::string word, std::optional<std::string> pron,
                          std::optional<std::string> pos, std::string definition) {
    return {std::move(word), std::move(pron), std::move(pos), std::move(definition)};
}

TEST(DictionaryMeaningTest, ParsesDictionaryTexts) {
    struct Case {
        const char* what;
        std::string text;
        const char* word;
        std::optional<DictionaryMeaning> expected;
    };
    const Case cases[] = {
        {"header form", kApple, "apple",
         meaning("apple", "\u02c8ap\u0259l", "noun", "The fruit of a tree of the rose family")},
        {"the caller's spelling is kept", kApple, "Apple",
         meaning("Apple", "\u02c8ap\u0259l", "noun", "The fruit of a tree of the rose family")},
        {"another word", kApple, "pear", std::nullopt},
        {"plain form", "Apple noun the round fruit: she ate an apple", "apple",
         meaning("apple", std::nullopt, "noun", "The round fruit")},
        {"plain form must start with the word", "ap\u00b7ple noun the round fruit", "apple",
         std::nullopt},
        {"seven pieces before the bar are plain form",
         "light a b c d e f | x | noun the natural agent", "light",
         meaning("light", std::nullopt, std::nullopt, "A b c d e f | x |")},
        {"six pieces before the bar are a header",
         "light a b c d e | la\u026at | the natural agent", "light",
         meaning("light", "la\u026at", std::nullopt, "The natural agent")},
        {"head part of speech, body overrides", "res\u00b7cue verb | r | noun an act of saving",
         "rescue", meaning("rescue", "r", "noun", "An act of saving")},
        {"head part of speech kept", "res\u00b7cue verb | r | save someone from danger", "rescue",
         meaning("rescue", "r", "verb", "Save someone from danger")},
        {"glued part of speech", "res\u00b7cueverb | r | save someone", "rescue",
         meaning("rescue", "r", "verb", "Save someone")},
        {"register label before a part of speech",
         "gal | \u0261al | informal noun a person who "
         "is a girl or woman",
         "gal", meaning("gal", "\u0261al", "noun", "A person who is a girl or woman")},
        {"register label without a part of speech stays", "gal | g | informal a person", "gal",
         meaning("gal", "g", std::nullopt, "Informal a person")},
        {"leading groups", "ap\u00b7ple | a | (also ap\u00b7pel) [mass noun], the fruit", "apple",
         meaning("apple", "a", std::nullopt, "The fruit")},
        {"repeated syllabified headword", "ap\u00b7ple | a | ap\u00b7ple the fruit", "apple",
         meaning("apple", "a", std::nullopt, "The fruit")},
        {"a following part-of-speech block is cut", "run | r | verb move fast adjective ran", "run",
         meaning("run", "r", "verb", "Move fast")},
        {"every section marker cuts", "run | r | move fast DERIVATIVES runner", "run",
         meaning("run", "r", std::nullopt, "Move fast")},
        {"trailing punctuation goes", "run | r | move fast:.;,", "run",
         meaning("run", "r", std::nullopt, "Move fast")},
        {"too short after cleaning", "run | r | go.", "run", std::nullopt},
        {"line feeds are spaces", "run | r |\nverb\nmove fast", "run",
         meaning("run", "r", "verb", "Move fast")},
        {"a word with a space", "ice cream noun a frozen dessert", "ice cream", std::nullopt},
        {"first letter upper-cased in full", "stra\u00dfe | s | \u00dfomething long", "stra\u00dfe",
         meaning("stra\u00dfe", "s", std::nullopt, "SSomething long")},
        {"empty pronunciation", "run |  | move fast", "run",
         meaning("run", std::nullopt, std::nullopt, "Move fast")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DictionaryMeaning::parse(c.text, c.word), c.expected);
    }
}

TEST(DictionaryMeaningTest, StripsLeadingGroups) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"(also ap\u00b7pel) [mass noun], the fruit", "the fruit"},
        {"(also the fruit", "(also the fruit"},
        {"  [a [b] c]: rest ", "rest"},
        {"(a (b) c) (d) tail", "tail"},
        {"(a ] b) tail", "tail"},
        {"plain (not leading)", "plain (not leading)"},
        {"(a) (unclosed", "(unclosed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DictionaryMeaning::stripLeadingGroups(c.in), c.out);
    }
}

class DictionaryBackendTest : public testing::Test {
  protected:
    void serve(std::map<std::string, std::string> entries) {
        platform::dictionary::installBackend(
            [entries = std::move(entries), this](std::string_view text,
                                                 platform::dictionary::TextRange range) {
                lastRange = range;
                auto it = entries.find(std::string(text));
                return it == entries.end() ? std::nullopt : std::optional(it->second);
            });
    }
    void TearDown() override { platform::dictionary::installBackend({}); }
    platform::dictionary::TextRange lastRange;
};

TEST_F(DictionaryBackendTest, WithoutADictionaryNothingIsFound) {
    EXPECT_FALSE(DictionaryMeaning::isAvailable());
    EXPECT_FALSE(DictionaryMeaning::lookup("apple"));
}

TEST_F(DictionaryBackendTest, LooksUpThroughTheDictionary) {
    serve({{"light", "light | la\u026at | noun the natural agent that makes things visible"},
           {"caf\u00e9", "caf\u00e9 | k | noun a small restaurant"}});
    EXPECT_TRUE(DictionaryMeaning::isAvailable());
    EXPECT_EQ(DictionaryMeaning::lookup("light"),
              meaning("light", "la\u026at", "noun", "The natural agent that makes things visible"));
    EXPECT_EQ(DictionaryMeaning::lookup("caf\u00e9")->definition, "A small restaurant");
    EXPECT_EQ(lastRange.location, 0u);
    EXPECT_EQ(lastRange.length, 4u);
    EXPECT_FALSE(DictionaryMeaning::lookup("dark"));
}

TEST(DictionaryMeaningJsonTest, RoundTripAndRequiredKeys) {
    DictionaryMeaning full = meaning("apple", "a", "noun", "The fruit");
    EXPECT_EQ(
        full.toJson().dump(),
        R"({"word":"apple","pronunciation":"a","partOfSpeech":"noun","definition":"The fruit"})");
    EXPECT_EQ(*DictionaryMeaning::fromJson(full.toJson()), full);
    DictionaryMeaning bare = meaning("run", std::nullopt, std::nullopt, "Move fast");
    EXPECT_EQ(bare.toJson().dump(), R"({"word":"run","definition":"Move fast"})");
    EXPECT_EQ(*DictionaryMeaning::fromJson(bare.toJson()), bare);

    struct Case {
        const char* json;
        bool decodes;
    };
    const Case cases[] = {
        {R"({"word":"a","definition":"abc","pronunciation":null,"partOfSpeech":null})", true},
        {R"({"word":"a","definition":"abc","extra":1})", true},
        {R"({"definition":"abc"})", false},
        {R"({"word":"a"})", false},
        {R"({"word":1,"definition":"abc"})", false},
        {R"({"word":"a","definition":"abc","pronunciation":3})", false},
        {R"(["a"])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(DictionaryMeaning::fromJson(nlohmann::json::parse(c.json)).hasValue(), c.decodes);
    }
}

}  // namespace
}  // namespace orrinvel
