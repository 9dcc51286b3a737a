#pragma once
// Reading numbers that outside programs write: finite decimals only. Any thread.

#include <optional>
#include <string_view>

namespace orrinvel {

// The whole text as a C-locale decimal number (optional sign, digits, a fraction, an
// exponent); none for anything else: blanks, trailing text, hex, nan, inf, overflow.
std::optional<double> finiteDecimal(std::string_view text);

}  // namespace orrinvel
