#include "kit/dayfacts/calendar_text.h"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <limits>
#include <memory>

namespace orrinvel::calendar_text {
namespace {

icu::Locale gregorianLocale(const std::string& locale) {
    icu::Locale base = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    icu::Locale result(base);
    UErrorCode status = U_ZERO_ERROR;
    result.setKeywordValue("calendar", "gregorian", status);
    return result;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Midday UTC of a civil date, in ICU's milliseconds since 1970.
UDate middayUTC(int year, int month, int day) {
    using namespace std::chrono;
    auto days = sys_days(std::chrono::year{year} / month / day).time_since_epoch().count();
    return (double(days) * 86400.0 + 43200.0) * 1000.0;
}

// The date formatted with the best pattern for a skeleton, in UTC on a proleptic Gregorian
// calendar; "" when ICU has no data.
std::string formatSkeleton(UDate when, const char* skeleton, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = gregorianLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(loc, status));
    if (U_FAILURE(status) || !generator) return {};
    icu::UnicodeString pattern = generator->getBestPattern(skeleton, status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, loc, status);
    if (U_FAILURE(status)) return {};
    auto* calendar = new icu::GregorianCalendar(*icu::TimeZone::getGMT(), loc, status);
    if (U_FAILURE(status)) {
        delete calendar;
        return {};
    }
    calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
    format.adoptCalendar(calendar);
    icu::UnicodeString out;
    format.format(when, out);
    return utf8(out);
}

}  // namespace

std::string monthName(int year, int month, MonthWidth width, const std::string& locale) {
    const char* skeleton = width == MonthWidth::abbreviated ? "MMM"
                           : width == MonthWidth::narrow    ? "MMMMM"
                                                            : "MMMM";
    return formatSkeleton(middayUTC(year, month, 15), skeleton, locale);
}

std::string yearText(int year, const std::string& locale) {
    return formatSkeleton(middayUTC(year, 7, 1), "y", locale);
}

std::array<std::string, 7> weekdayInitials(const std::string& locale) {
    std::array<std::string, 7> out;
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(gregorianLocale(locale), status);
    if (U_FAILURE(status)) return out;
    int32_t count = 0;
    const icu::UnicodeString* days = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE,
                                                         icu::DateFormatSymbols::NARROW);
    // ICU's list starts with an empty entry, then Sunday.
    for (int i = 0; i < 7 && i + 1 < count; ++i) out[size_t(i)] = utf8(days[i + 1]);
    return out;
}

namespace {
std::string amPm(const std::string& locale, int index) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(gregorianLocale(locale), status);
    if (U_FAILURE(status)) return index == 0 ? "AM" : "PM";
    int32_t count = 0;
    const icu::UnicodeString* texts = symbols.getAmPmStrings(count);
    return index < count ? utf8(texts[index]) : (index == 0 ? "AM" : "PM");
}
}  // namespace

std::string amSymbol(const std::string& locale) {
    return amPm(locale, 0);
}
std::string pmSymbol(const std::string& locale) {
    return amPm(locale, 1);
}

bool uses24HourCycle(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(gregorianLocale(locale), status));
    if (U_FAILURE(status) || !generator) return true;
    UDateFormatHourCycle cycle = generator->getDefaultHourCycle(status);
    if (U_FAILURE(status)) return true;
    return cycle == UDAT_HOUR_CYCLE_23 || cycle == UDAT_HOUR_CYCLE_24;
}

}  // namespace orrinvel::calendar_text
