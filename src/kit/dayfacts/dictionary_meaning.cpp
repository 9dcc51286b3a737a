#include "kit/dayfacts/dictionary_meaning.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "kit/dayfacts/unicode_rules.h"
#include "platform/dictionary.h"
#include "platform/text.h"

namespace orrinvel {

namespace {

const std::array<std::string_view, 16> kPartsOfSpeech = {
    "plural noun", "auxiliary verb", "modal verb",  "noun",        "verb",        "adjective",
    "adverb",      "pronoun",        "preposition", "conjunction", "exclamation", "interjection",
    "determiner",  "abbreviation",   "prefix",      "suffix",
};
const std::array<std::string_view, 9> kRegisterLabels = {
    "formal",    "informal",        "literary",
    "archaic",   "dated",           "humorous",
    "technical", "chiefly British", "chiefly North American",
};
const std::array<std::string_view, 4> kSenseEnds = {": ", " \u2022 ", " 2 ", ". "};
const std::array<std::string_view, 3> kProbeWords = {"water", "house", "light"};

constexpr std::string_view kMiddleDot = "\u00b7";

bool isTrimmed(UChar32 c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Without the space separators and tabs at both ends (line breaks stay).
std::string trim(std::string_view text) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    int32_t begin = 0, end = u.length();
    while (begin < end && isTrimmed(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
    while (end > begin) {
        int32_t before = u.moveIndex32(end, -1);
        if (!isTrimmed(u.char32At(before))) break;
        end = before;
    }
    std::string out;
    icu::UnicodeString(u, begin, end - begin).toUTF8String(out);
    return out;
}

std::vector<std::string_view> splitAtSpaces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = text.find(' ', i);
        if (next == std::string_view::npos) next = text.size();
        if (next > i) pieces.push_back(text.substr(i, next - i));
        i = next + 1;
    }
    return pieces;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string withoutDots(std::string_view text) {
    std::string out(text);
    for (std::size_t at; (at = out.find(kMiddleDot)) != std::string::npos;)
        out.erase(at, kMiddleDot.size());
    return out;
}

// The text without its first `count` user-perceived characters.
std::string_view dropCharacters(std::string_view text, std::size_t count) {
    return text.substr(std::min(text.size(), platform::text::prefixCharacters(text, count).size()));
}

std::string spaced(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.append(1, ' ').append(s).append(1, ' ');
    return out;
}

struct Head {
    std::string head;
    std::string rest;
    std::optional<std::string> pronunciation;
};

std::optional<Head> splitHead(const std::string& text, std::string_view word,
                              const std::string& lowerWord) {
    std::size_t bar = text.find(" | ");
    if (bar != std::string::npos &&
        splitAtSpaces(std::string_view(text).substr(0, bar)).size() <= 6) {
        Head h{text.substr(0, bar), text.substr(bar + 3), std::nullopt};
        std::size_t close = h.rest.find(" |");
        if (close != std::string::npos) {
            std::string pronunciation = trim(std::string_view(h.rest).substr(0, close));
            if (!pronunciation.empty()) h.pronunciation = pronunciation;
            h.rest = h.rest.substr(close + 2);
        }
        return h;
    }
    if (!startsWith(unicode_rules::lowercased(text), lowerWord + " ")) return std::nullopt;
    return Head{std::string(word),
                std::string(dropCharacters(text, platform::text::characterCount(word) + 1)),
                std::nullopt};
}

std::optional<std::string_view> partOfSpeechAtStart(std::string_view body) {
    for (std::string_view p : kPartsOfSpeech)
        if (startsWith(body, std::string(p) + " ")) return p;
    return std::nullopt;
}

std::string firstSense(const std::string& body) {
    std::size_t cut = body.size();
    for (std::string_view end : kSenseEnds) cut = std::min(cut, body.find(end));
    for (std::string_view p : kPartsOfSpeech) cut = std::min(cut, body.find(spaced(p)));
    std::string definition = trim(std::string_view(body).substr(0, cut));
    while (!definition.empty() &&
           std::string_view(":.;,").find(definition.back()) != std::string_view::npos)
        definition.pop_back();
    return definition;
}

// "\"key\" <problem>", for decoding errors.
std::string keyProblem(std::string_view key, std::string_view problem) {
    std::string out;
    out.append(1, '"').append(key).append("\" ").append(problem);
    return out;
}

}  // namespace

const std::vector<std::string>& DictionaryMeaning::sectionMarkers() {
    static const std::vector<std::string> markers = {
        " ORIGIN ", " DERIVATIVES ", " PHRASES ", " PHRASAL VERBS ", " USAGE ", " NOTE ",
    };
    return markers;
}

std::optional<DictionaryMeaning> DictionaryMeaning::lookup(std::string_view word) {
    std::optional<std::string> text =
        platform::dictionary::copyTextDefinition(word, {0, platform::text::utf16Length(word)});
    if (!text) return std::nullopt;
    return parse(*text, word);
}

bool DictionaryMeaning::isAvailable() {
    return std::any_of(kProbeWords.begin(), kProbeWords.end(),
                       [](std::string_view w) { return lookup(w).has_value(); });
}

std::optional<DictionaryMeaning> DictionaryMeaning::parse(std::string_view input,
                                                          std::string_view word) {
    std::string text(input);
    std::replace(text.begin(), text.end(), '\n', ' ');
    text = trim(text);
    // A part of speech glued to a syllabified headword gets its space back.
    text = unicode_rules::replacingMatches(text, "(\u00b7\\S*?)(noun|verb|adjective|adverb)\\b",
                                           "$1 $2");
    for (const std::string& marker : sectionMarkers()) {
        std::size_t at = text.find(marker);
        if (at != std::string::npos) text.erase(at);
    }

    const std::string lowerWord = unicode_rules::lowercased(word);
    std::optional<Head> head = splitHead(text, word, lowerWord);
    if (!head) return std::nullopt;

    std::vector<std::string_view> headPieces = splitAtSpaces(head->head);
    std::string_view headword = headPieces.empty() ? std::string_view(head->head) : headPieces[0];
    if (unicode_rules::lowercased(withoutDots(headword)) != lowerWord) return std::nullopt;

    std::optional<std::string> partOfSpeech;
    for (std::string_view p : kPartsOfSpeech) {
        if (spaced(head->head).find(spaced(p)) != std::string::npos) {
            partOfSpeech = std::string(p);
            break;
        }
    }

    std::string body = trim(head->rest);
    std::vector<std::string_view> bodyPieces = splitAtSpaces(body);
    if (!bodyPieces.empty() && bodyPieces[0].find(kMiddleDot) != std::string_view::npos &&
        unicode_rules::lowercased(withoutDots(bodyPieces[0])) == lowerWord) {
        body = std::string(dropCharacters(body, platform::text::characterCount(bodyPieces[0])));
    }
    body = stripLeadingGroups(body);

    for (std::string_view label : kRegisterLabels) {
        if (!startsWith(body, std::string(label) + " ")) continue;
        std::string_view after = std::string_view(body).substr(label.size() + 1);
        if (partOfSpeechAtStart(after)) body = std::string(after);
        break;
    }
    if (auto p = partOfSpeechAtStart(body)) {
        partOfSpeech = std::string(*p);
        body.erase(0, p->size() + 1);
    }
    body = stripLeadingGroups(body);
    if (startsWith(body, "1 ")) body = stripLeadingGroups(std::string_view(body).substr(2));

    std::string definition = firstSense(body);
    if (platform::text::characterCount(definition) < 3) return std::nullopt;
    std::string first = unicode_rules::firstCharacter(definition);
    definition = unicode_rules::uppercased(first) + definition.substr(first.size());
    return DictionaryMeaning{std::string(word), head->pronunciation, partOfSpeech, definition};
}

std::string DictionaryMeaning::stripLeadingGroups(std::string_view text) {
    std::string s = trim(text);
    while (!s.empty() && (s[0] == '(' || s[0] == '[')) {
        const char opener = s[0], closer = opener == '(' ? ')' : ']';
        int depth = 0;
        std::size_t match = std::string::npos;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == opener) {
                ++depth;
            } else if (s[i] == closer) {
                if (depth == 1) {
                    match = i;
                    break;
                }
                --depth;
            }
        }
        if (match == std::string::npos) return s;
        s = trim(std::string_view(s).substr(match + 1));
        if (!s.empty() && (s[0] == ',' || s[0] == ':')) s = trim(std::string_view(s).substr(1));
    }
    return s;
}

nlohmann::ordered_json DictionaryMeaning::toJson() const {
    nlohmann::ordered_json json;
    json["word"] = word;
    if (pronunciation) json["pronunciation"] = *pronunciation;
    if (partOfSpeech) json["partOfSpeech"] = *partOfSpeech;
    json["definition"] = definition;
    return json;
}

platform::Expected<DictionaryMeaning, std::string> DictionaryMeaning::fromJson(
    const nlohmann::json& json) {
    using platform::unexpected;
    if (!json.is_object()) return unexpected(std::string("not an object"));
    DictionaryMeaning m;
    for (const char* key : {"word", "definition"}) {
        auto it = json.find(key);
        if (it == json.end()) return unexpected(keyProblem(key, "is missing"));
        if (!it->is_string()) return unexpected(keyProblem(key, "is not text"));
    }
    m.word = json["word"].get<std::string>();
    m.definition = json["definition"].get<std::string>();
    for (auto [key, field] : {std::pair{"pronunciation", &m.pronunciation},
                              std::pair{"partOfSpeech", &m.partOfSpeech}}) {
        auto it = json.find(key);
        if (it == json.end() || it->is_null()) continue;
        if (!it->is_string()) return unexpected(keyProblem(key, "is not text"));
        *field = it->get<std::string>();
    }
    return m;
}

std::ostream& operator<<(std::ostream& os, const DictionaryMeaning& m) {
    return os << m.toJson().dump();
}

}  // namespace orrinvel
