#pragma once
// The texts of a flip clock's two cards (hours, minutes) and, in 12-hour mode, the am or pm
// symbol; which cards flip between two readings; and the coming minute starts a widget
// schedules its faces at. Pure values; the calendar's zone decides the hour. Any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar.h"

namespace orrinvel {

enum class ClockMode { twelveHour, twentyFourHour };

struct FlipClockDigits {
    enum class Card { hours, minutes };

    // "00"-"23" in 24-hour mode; "1"-"12" in 12-hour mode.
    std::string hours;
    // Always two digits.
    std::string minutes;
    // The am or pm symbol of the calendar's locale in 12-hour mode; absent in 24-hour mode.
    std::optional<std::string> period;

    FlipClockDigits(double wall, const platform::Calendar& calendar, ClockMode mode);
    // The mode the locale's preferred hour cycle asks for.
    FlipClockDigits(double wall, const platform::Calendar& calendar, const std::string& locale);

    static bool uses24HourClock(const std::string& locale);
    // The cards that differ between two readings: hours (texts or periods differ), then
    // minutes.
    static std::vector<Card> changedCards(const FlipClockDigits& a, const FlipClockDigits& b);
    // The starts of the next `count` minutes (at least one) after the minute holding `wall`.
    static std::vector<double> minuteDates(double wall, std::int64_t count,
                                           const platform::Calendar& calendar);

    friend bool operator==(const FlipClockDigits&, const FlipClockDigits&) = default;
};

std::string_view rawValue(FlipClockDigits::Card card);
std::optional<FlipClockDigits::Card> flipClockCard(std::string_view raw);
inline constexpr std::array<FlipClockDigits::Card, 2> allFlipClockCards = {
    FlipClockDigits::Card::hours, FlipClockDigits::Card::minutes};

std::ostream& operator<<(std::ostream& os, const FlipClockDigits& d);
std::ostream& operator<<(std::ostream& os, FlipClockDigits::Card card);

}  // namespace orrinvel
