#pragma once
// Reading the texts that outside programs write: finite decimal numbers only, and fields
// between separators. Any thread.

#include <optional>
#include <string_view>
#include <vector>

namespace orrinvel {

// The whole text as a C-locale decimal number (optional sign, digits, a fraction, an
// exponent); none for anything else: blanks, trailing text, hex, nan, inf, overflow.
std::optional<double> finiteDecimal(std::string_view text);

// The pieces between every occurrence of `separator`; empty pieces count.
std::vector<std::string_view> splitFields(std::string_view text, std::string_view separator);

}  // namespace orrinvel
