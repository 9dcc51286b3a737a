#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

#include "platform/calendar.h"
#include "platform/clock.h"
#include "platform/icu_string.h"

namespace platform {
namespace {

// The same bound as the conversions': about 28,500 years either side of 2001.
constexpr double kCoveredSeconds = 9.0e11;

// ICU formats in GMT the local wall-clock time the tz database gives, so zone rules
// come from one place only.
std::string format(const Calendar& calendar, double wall, icu::DateFormat::EStyle date,
                   icu::DateFormat::EStyle time) {
    if (!calendarCovers(wall)) return {};
    const icu::Locale locale = calendar.locale().empty() ? icu::Locale::getDefault()
                                                         : icu::Locale(calendar.locale().c_str());
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(date, time, locale));
    if (!formatter) return {};
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
    const double local = wall + calendar.secondsFromUTC(wall);
    icu::UnicodeString out;
    formatter->format(UDate((local + kReferenceDateUnixOffset) * 1000.0), out);
    return icu_string::utf8(out);
}

}  // namespace

bool calendarCovers(double wall) {
    return std::isfinite(wall) && std::fabs(wall) < kCoveredSeconds;
}

std::string shortTimeText(const Calendar& calendar, double wall) {
    return format(calendar, wall, icu::DateFormat::kNone, icu::DateFormat::kShort);
}

std::string abbreviatedDateText(const Calendar& calendar, double wall) {
    return format(calendar, wall, icu::DateFormat::kMedium, icu::DateFormat::kNone);
}

bool isInToday(const Calendar& calendar, double wall, double now) {
    if (!calendarCovers(wall) || !calendarCovers(now)) return false;
    return calendar.day(wall) == calendar.day(now);
}

bool isInYesterday(const Calendar& calendar, double wall, double now) {
    if (!calendarCovers(wall) || !calendarCovers(now)) return false;
    return calendar.day(wall) == Calendar::addingDays(calendar.day(now), -1);
}

}  // namespace platform
