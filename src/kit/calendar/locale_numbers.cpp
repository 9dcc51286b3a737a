#include "kit/calendar/locale_numbers.h"

#include <memory>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace orrinvel::locale_numbers {

namespace {

icu::Locale localeNamed(const std::string& locale) {
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(locale.c_str());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string decimalSeparator(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(localeNamed(locale), status);
    if (U_FAILURE(status)) return ".";
    auto separator = utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    return separator.empty() ? "." : separator;
}

std::string groupedInteger(std::int64_t value, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(localeNamed(locale), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    format->setGroupingUsed(true);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    return utf8(text);
}

}  // namespace orrinvel::locale_numbers
