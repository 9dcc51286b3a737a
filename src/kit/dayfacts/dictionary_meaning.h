#pragma once
// A word's meaning from the system dictionary: the one-paragraph text it returns cut into the
// pronunciation, the part of speech and the first sense. The rules expect a headword block, a
// pronunciation between vertical bars, a part of speech, numbered senses with examples after
// colons, bulleted sub-senses and trailing sections in capitals. Any thread.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/expected.h"

namespace orrinvel {

struct DictionaryMeaning {
    // The word as the caller passed it.
    std::string word;
    std::optional<std::string> pronunciation;
    // One of the part-of-speech words ("noun", "plural noun", ...).
    std::optional<std::string> partOfSpeech;
    // The first sense, its first character upper-cased; at least three characters.
    std::string definition;

    // The headings after which the dictionary's trailing sections begin, " ORIGIN " first.
    static const std::vector<std::string>& sectionMarkers();

    // Looks the word up in the user's default dictionaries; none when the dictionary has no
    // entry or its text does not fit the layout.
    static std::optional<DictionaryMeaning> lookup(std::string_view word);
    // Whether the dictionary answers for any of a few common words.
    static bool isAvailable();
    // The meaning in a dictionary text looked up for `word`; none when the text is for
    // another word, fits no known layout or has no sense of three characters.
    static std::optional<DictionaryMeaning> parse(std::string_view text, std::string_view word);
    // The text without its leading bracketed groups ("(also …) [mass noun], the fruit" →
    // "the fruit"); an unclosed group stays.
    static std::string stripLeadingGroups(std::string_view text);

    // {"word", "pronunciation"?, "partOfSpeech"?, "definition"}, in that order.
    nlohmann::ordered_json toJson() const;
    static platform::Expected<DictionaryMeaning, std::string> fromJson(const nlohmann::json& json);

    friend bool operator==(const DictionaryMeaning&, const DictionaryMeaning&) = default;
};

std::ostream& operator<<(std::ostream& os, const DictionaryMeaning& m);

}  // namespace orrinvel
