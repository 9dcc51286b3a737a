#include "platform/duration_format.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <cmath>
#include <memory>
#include <vector>

namespace platform {
namespace {

std::string format(long long hours, long long minutes, UMeasureFormatWidth width,
                   const std::string& locale, bool dropZeros) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat formatter(icu::Locale(locale.c_str()), width, status);
    if (U_FAILURE(status))
        return std::to_string(hours) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes);
    std::vector<icu::Measure> measures;
    if (!dropZeros || hours > 0)
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(hours)),
                              icu::MeasureUnit::createHour(status), status);
    if (!dropZeros || minutes > 0 || measures.empty())
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(minutes)),
                              icu::MeasureUnit::createMinute(status), status);
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    formatter.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position,
                             status);
    if (U_FAILURE(status))
        return std::to_string(hours) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes);
    std::string out;
    text.toUTF8String(out);
    return out;
}

void split(double seconds, long long& hours, long long& minutes) {
    long long total =
        std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds / 60) : 0;
    hours = total / 60;
    minutes = total % 60;
}

}  // namespace

std::string formatDurationPositional(double seconds, const std::string& locale) {
    long long h, m;
    split(seconds, h, m);
    return format(h, m, UMEASFMT_WIDTH_NUMERIC, locale, false);
}

std::string formatDurationAbbreviated(double seconds, const std::string& locale) {
    long long h, m;
    split(seconds, h, m);
    return format(h, m, UMEASFMT_WIDTH_SHORT, locale, true);
}

}  // namespace platform
