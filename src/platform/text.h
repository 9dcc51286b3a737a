#pragma once
// Unicode text: validation, UTF-16 conversion, character sets, trimming,
// normalisation, user-perceived characters and locale-aware comparison (ICU).
//
// Text is UTF-8 in std::string. Functions taking text that is not valid UTF-8
// treat each bad byte as U+FFFD. A locale is an identifier such as "en_US";
// empty means ICU's default locale (from the environment). Any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

bool isValidUTF8(std::string_view text);
std::u16string toUTF16(std::string_view text);
std::string fromUTF16(std::u16string_view text);
// Length in UTF-16 code units (the unit of ranges in stored selections).
size_t utf16Length(std::string_view text);

// The platform's character sets: Unicode White_Space (tabs, blanks and line
// breaks), the newline set (LF, VT, FF, CR, NEL, LS, PS) and the blanks that
// are white space but not newlines.
bool isWhitespace(char32_t c);
bool isNewline(char32_t c);
bool isWhitespaceOrNewline(char32_t c);

enum class TrimSet { whitespace, newlines, whitespaceAndNewlines };
std::string trimmed(std::string_view text, TrimSet set = TrimSet::whitespaceAndNewlines);

// Canonical composition (NFC), and equality after it.
std::string nfc(std::string_view text);
bool canonicallyEqual(std::string_view a, std::string_view b);

// User-perceived characters (extended grapheme clusters).
size_t characterCount(std::string_view text);
// The first `count` user-perceived characters.
std::string prefixCharacters(std::string_view text, size_t count);

// The order of a file manager's names: numbers by value, case-insensitive,
// by the locale's collation. Negative, zero or positive.
int localizedStandardCompare(std::string_view a, std::string_view b, const std::string& locale = {});
// Whether `needle` occurs in `text`, ignoring case (and nothing else), in the locale.
bool localizedCaseInsensitiveContains(std::string_view text, std::string_view needle,
                                      const std::string& locale = {});
std::string lowercased(std::string_view text, const std::string& locale = {});
std::string uppercased(std::string_view text, const std::string& locale = {});

// How the last item of a list is joined: "a, b, and c" or "a, b, or c" in English.
enum class ListConjunction { conjunction, disjunction };
// The items joined as a list in the locale, at standard width; a lone item as it is,
// no items as the empty text.
std::string formattedList(const std::vector<std::string>& items, ListConjunction kind,
                          const std::string& locale = {});

}  // namespace platform::text
