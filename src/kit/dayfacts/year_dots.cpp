#include "kit/dayfacts/year_dots.h"

#include "kit/dayfacts/calendar_text.h"

namespace orrinvel {

using platform::Calendar;
using platform::CivilDate;

YearDots::YearDots(double wall, const Calendar& calendar) {
    const std::string& locale = calendar.locale();
    const CivilDate day = calendar.day(wall);
    const int y = day.year;

    year = calendar_text::yearText(y, locale);
    days = Calendar::isLeapYear(y) ? 366 : 365;
    today = Calendar::daysBetween({y, 1, 1}, day) + 1;

    std::int64_t first = 1;
    for (int m = 1; m <= 12; ++m) {
        const std::int64_t length = Calendar::daysInMonth(y, m);
        months.push_back(
            {calendar_text::monthName(y, m, calendar_text::MonthWidth::abbreviated, locale),
             calendar_text::monthName(y, m, calendar_text::MonthWidth::narrow, locale), first,
             length});
        first += length;
    }

    monthName = calendar_text::monthName(y, day.month, calendar_text::MonthWidth::wide, locale);
    monthDays = Calendar::daysInMonth(y, day.month);
    monthToday = day.day;
    const int f = calendar.firstWeekday();
    leadingBlanks = (Calendar::weekday(CivilDate{y, day.month, 1}) - f + 7) % 7;
    const std::array<std::string, 7> symbols = calendar_text::weekdayInitials(locale);
    for (int i = 0; i < 7; ++i) weekdays[std::size_t(i)] = symbols[std::size_t((f - 1 + i) % 7)];
}

std::string YearDots::dayText() const {
    return "Day " + std::to_string(today) + " of " + std::to_string(days);
}

std::string YearDots::daysLeftText() const {
    const std::int64_t r = days - today;
    if (r <= 0) return "Last day of the year";
    if (r == 1) return "1 day left";
    return std::to_string(r) + " days left";
}

std::ostream& operator<<(std::ostream& os, const YearDots& d) {
    os << "YearDots{" << d.year << ", day " << d.today << " of " << d.days << ", " << d.monthName
       << " " << d.monthToday << "/" << d.monthDays << ", blanks " << d.leadingBlanks
       << ", weekdays";
    for (const auto& w : d.weekdays) os << " " << w;
    os << ", months";
    for (const auto& m : d.months)
        os << " " << m.name << "(" << m.initial << ")" << m.firstDay << "+" << m.days;
    return os << "}";
}

}  // namespace orrinvel
