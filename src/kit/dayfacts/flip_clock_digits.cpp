#include "kit/dayfacts/flip_clock_digits.h"

#include <cstdio>

#include "kit/dayfacts/calendar_text.h"

namespace orrinvel {

namespace {

std::string twoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

}  // namespace

FlipClockDigits::FlipClockDigits(double wall, const platform::Calendar& calendar, ClockMode mode) {
    const platform::CivilDateTime local = calendar.components(wall);
    const int h = local.hour, m = local.minute;
    if (mode == ClockMode::twentyFourHour) {
        hours = twoDigits(h);
    } else {
        const int k = h % 12 == 0 ? 12 : h % 12;
        hours = std::to_string(k);
        period = h > 11 ? calendar_text::pmSymbol(calendar.locale())
                        : calendar_text::amSymbol(calendar.locale());
    }
    minutes = twoDigits(m);
}

FlipClockDigits::FlipClockDigits(double wall, const platform::Calendar& calendar,
                                 const std::string& locale)
    : FlipClockDigits(wall, calendar,
                      uses24HourClock(locale) ? ClockMode::twentyFourHour : ClockMode::twelveHour) {
}

bool FlipClockDigits::uses24HourClock(const std::string& locale) {
    return calendar_text::uses24HourCycle(locale);
}

std::vector<FlipClockDigits::Card> FlipClockDigits::changedCards(const FlipClockDigits& a,
                                                                 const FlipClockDigits& b) {
    std::vector<Card> cards;
    if (a.hours != b.hours || a.period != b.period) cards.push_back(Card::hours);
    if (a.minutes != b.minutes) cards.push_back(Card::minutes);
    return cards;
}

std::vector<double> FlipClockDigits::minuteDates(double wall, std::int64_t count,
                                                 const platform::Calendar& calendar) {
    // The local minute began the local seconds (with their fraction) ago; this holds in a
    // repeated hour too, where the local time alone would name two instants.
    const double start = wall - calendar.components(wall).second;
    const std::int64_t n = count < 2 ? 1 : count;
    std::vector<double> dates;
    dates.reserve(std::size_t(n));
    for (std::int64_t i = 1; i <= n; ++i) dates.push_back(start + 60.0 * double(i));
    return dates;
}

std::string_view rawValue(FlipClockDigits::Card card) {
    return card == FlipClockDigits::Card::hours ? "hours" : "minutes";
}

std::optional<FlipClockDigits::Card> flipClockCard(std::string_view raw) {
    for (auto card : allFlipClockCards)
        if (rawValue(card) == raw) return card;
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, const FlipClockDigits& d) {
    return os << "FlipClockDigits{" << d.hours << ":" << d.minutes << " " << d.period.value_or("-")
              << "}";
}

std::ostream& operator<<(std::ostream& os, FlipClockDigits::Card card) {
    return os << rawValue(card);
}

}  // namespace orrinvel
