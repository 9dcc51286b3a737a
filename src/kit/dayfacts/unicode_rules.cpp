#include "kit/dayfacts/unicode_rules.h"

#include "platform/icu_string.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace orrinvel::unicode_rules {
namespace {

using platform::icu_string::unicode;
using platform::icu_string::utf8;

}  // namespace

std::vector<std::string> splitAtWhiteSpace(std::string_view text) {
    icu::UnicodeString u = unicode(text);
    std::vector<std::string> pieces;
    int32_t begin = -1;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        bool space = u_isUWhiteSpace(u.char32At(i));
        if (space && begin >= 0) {
            pieces.push_back(utf8(icu::UnicodeString(u, begin, i - begin)));
            begin = -1;
        } else if (!space && begin < 0) {
            begin = i;
        }
    }
    if (begin >= 0) pieces.push_back(utf8(icu::UnicodeString(u, begin)));
    return pieces;
}

bool startsWithAlphabetic(std::string_view text) {
    icu::UnicodeString u = unicode(text);
    return !u.isEmpty() && u_hasBinaryProperty(u.char32At(0), UCHAR_ALPHABETIC);
}

std::string firstCharacter(std::string_view text) {
    icu::UnicodeString u = unicode(text);
    if (u.isEmpty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return utf8(icu::UnicodeString(u, 0, u.moveIndex32(0, 1)));
    it->setText(u);
    int32_t end = it->next();
    return utf8(icu::UnicodeString(u, 0, end == icu::BreakIterator::DONE ? u.length() : end));
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString u = unicode(text);
    u.toUpper(icu::Locale::getRoot());
    return utf8(u);
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString u = unicode(text);
    u.toLower(icu::Locale::getRoot());
    return utf8(u);
}

std::string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString decomposed = nfd->normalize(unicode(text), status);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
    }
    kept.foldCase();
    icu::UnicodeString composed = nfc->normalize(kept, status);
    return U_FAILURE(status) ? utf8(kept) : utf8(composed);
}

std::string replacingMatches(std::string_view text, std::string_view pattern,
                             std::string_view replacement) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = unicode(text);
    icu::RegexMatcher matcher(unicode(pattern), input, 0, status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString out = matcher.replaceAll(unicode(replacement), status);
    return U_FAILURE(status) ? std::string(text) : utf8(out);
}

}  // namespace orrinvel::unicode_rules
