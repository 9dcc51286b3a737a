#include "kit/aiusage/usage_format.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>

#include "platform/locale.h"

namespace orrinvel::usage_format {

namespace {

enum class Style { shortTime, abbreviatedWeekday, fullWeekday, dayMonth };

// The instant whose UTC fields are the calendar's local fields, in ICU's milliseconds.
UDate localFieldsAsUTC(double wall, const platform::Calendar& calendar) {
    double local = wall + calendar.secondsFromUTC(wall);
    return (local + 978307200.0) * 1000.0;
}

icu::DateFormat* formatter(Style style, const std::string& locale) {
    thread_local std::map<std::pair<int, std::string>, std::unique_ptr<icu::DateFormat>> cache;
    auto key = std::make_pair(static_cast<int>(style), locale);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    icu::Locale loc(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> f;
    switch (style) {
        case Style::shortTime:
            f.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc));
            break;
        case Style::abbreviatedWeekday:
            f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("EEE"), loc, status);
            break;
        case Style::fullWeekday:
            f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("EEEE"), loc, status);
            break;
        case Style::dayMonth:
            f.reset(icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString("dMMM"), loc,
                                                               status));
            break;
    }
    if (U_FAILURE(status) || !f) f.reset();
    if (f) f->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    return (cache[key] = std::move(f)).get();
}

std::string format(Style style, double wall, const platform::Calendar& calendar) {
    icu::DateFormat* f = formatter(
        style, calendar.locale().empty() ? platform::currentLocaleIdentifier() : calendar.locale());
    if (!f) return {};
    icu::UnicodeString out;
    f->format(localFieldsAsUTC(wall, calendar), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace

std::string shortTime(double wall, const platform::Calendar& calendar) {
    return format(Style::shortTime, wall, calendar);
}
std::string abbreviatedWeekday(double wall, const platform::Calendar& calendar) {
    return format(Style::abbreviatedWeekday, wall, calendar);
}
std::string fullWeekday(double wall, const platform::Calendar& calendar) {
    return format(Style::fullWeekday, wall, calendar);
}
std::string dayAndMonth(double wall, const platform::Calendar& calendar) {
    return format(Style::dayMonth, wall, calendar);
}

std::string compactCount(int64_t count, const std::string& locale) {
    using namespace icu::number;
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::map<std::string, LocalizedNumberFormatter> cache;
    auto it = cache.find(locale);
    if (it == cache.end()) {
        it = cache
                 .emplace(locale, NumberFormatter::withLocale(icu::Locale(locale.c_str()))
                                      .notation(Notation::compactShort())
                                      .precision(Precision::minMaxSignificantDigits(1, 3)))
                 .first;
    }
    FormattedNumber formatted = it->second.formatInt(count, status);
    if (U_FAILURE(status)) return std::to_string(count);
    std::string text;
    formatted.toString(status).toUTF8String(text);
    return U_FAILURE(status) ? std::to_string(count) : text;
}

}  // namespace orrinvel::usage_format
