#pragma once
// The locale's number conventions (ICU): its decimal separator and its grouped
// integers. Locales are identifiers such as "en_US" or "de_DE"; an empty one is
// the current (ICU default) locale. Any thread.

#include <cstdint>
#include <string>

namespace orrinvel::locale_numbers {

// "." in en_US, "," in de_DE; "." when the locale gives none.
std::string decimalSeparator(const std::string& locale = {});
// 1500 as "1,500" in en_US and "1.500" in de_DE; plain digits when ICU fails.
std::string groupedInteger(std::int64_t value, const std::string& locale = {});

}  // namespace orrinvel::locale_numbers
