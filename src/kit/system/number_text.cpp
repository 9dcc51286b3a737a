#include "kit/system/number_text.h"

#include <unicode/numberformatter.h>

#include <cmath>
#include <cstdio>

namespace orrinvel {

namespace {

std::string icuFormat(double value, int minDecimals, int maxDecimals, bool percent,
                      const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale(locale.c_str()))
                         .precision(icu::number::Precision::minMaxFraction(minDecimals,
                                                                           maxDecimals))
                         .roundingMode(UNUM_ROUND_HALFUP);
    if (percent) formatter = formatter.unit(icu::NoUnit::percent()).scale(icu::number::Scale::powerOfTen(2));
    auto formatted = formatter.formatDouble(value, status);
    std::string out;
    if (U_SUCCESS(status)) formatted.toString(status).toUTF8String(out);
    if (U_FAILURE(status) || out.empty()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, percent ? "%.*f%%" : "%.*f", maxDecimals,
                      percent ? value * 100 : value);
        out = buffer;
    }
    return out;
}

}  // namespace

std::string formatPercent(double fraction, int decimals, const std::string& locale) {
    if (!std::isfinite(fraction)) fraction = 0;
    return icuFormat(fraction, decimals, decimals, true, locale);
}

std::string formatDecimal(double value, int decimals, const std::string& locale) {
    if (!std::isfinite(value)) value = 0;
    return icuFormat(value, decimals, decimals, false, locale);
}

std::string formatNumber(double value, int minDecimals, int maxDecimals, const std::string& locale) {
    if (!std::isfinite(value)) value = 0;
    return icuFormat(value, minDecimals, maxDecimals, false, locale);
}

std::string formatByteCount(std::int64_t bytes, ByteCountStyle style, const std::string& locale,
                            bool padDecimals) {
    if (bytes == 0) return "Zero KB";
    const double base = style == ByteCountStyle::memory ? 1024.0 : 1000.0;
    static const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
    static const int decimals[] = {0, 0, 1, 2, 2, 2};
    double value = std::fabs(double(bytes));
    int unit = 0;
    while (unit < 5 && value >= base) {
        value /= base;
        ++unit;
    }
    // A value that rounds up to the next unit is shown in it ("1.0 MB", not "1,000 KB").
    double scale = std::pow(10.0, decimals[unit]);
    if (unit < 5 && std::round(value * scale) / scale >= base) {
        value /= base;
        ++unit;
    }
    if (bytes < 0) value = -value;
    if (unit == 0 && bytes == 1) return "1 byte";
    int d = decimals[unit];
    return icuFormat(value, padDecimals ? d : 0, d, false, locale) + " " + units[unit];
}

}  // namespace orrinvel
