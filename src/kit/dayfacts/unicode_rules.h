#pragma once
// The few Unicode rules of the day facts that the platform's text functions do not offer:
// splitting at White_Space, the Alphabetic property, locale-free full case mappings, the
// search folding of the city catalogue and regular-expression replacement (ICU). Text is
// UTF-8; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace orrinvel::unicode_rules {

// Pieces between runs of White_Space characters (line breaks included), empty ones dropped.
std::vector<std::string> splitAtWhiteSpace(std::string_view text);
// Whether the first code point has the Alphabetic property.
bool startsWithAlphabetic(std::string_view text);
// The first user-perceived character, or "" for "".
std::string firstCharacter(std::string_view text);
// Full case mappings without a locale ("ß" upper-cases to "SS").
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// Case- and accent-insensitive form, the same in every locale: canonical decomposition,
// nonspacing marks dropped, full case folding, then canonical composition. "São Paulo" folds
// to "sao paulo".
std::string folded(std::string_view text);
// Every match of an ICU regular expression replaced by a template with $1-style groups; the
// text unchanged when the pattern does not compile.
std::string replacingMatches(std::string_view text, std::string_view pattern,
                             std::string_view replacement);

}  // namespace orrinvel::unicode_rules
