#include "kit/dayfacts/flip_clock_digits.h"

#include <gtest/gtest.h>

#include "kit/dayfacts/dayfacts_test_support.h"

namespace orrinvel {
namespace {

using Card = FlipClockDigits::Card;
using testing_support::at;
using testing_support::calendar;

TEST(FlipClockDigitsTest, DigitsInBothModes) {
    const platform::Calendar cal = calendar("Asia/Tokyo", "en_US");
    struct Case {
        int hour, minute;
        const char* h24;
        const char* h12;
        const char* period;
        const char* minutes;
    };
    const Case cases[] = {
        {0, 5, "00", "12", "AM", "05"},   {11, 59, "11", "11", "AM", "59"},
        {12, 0, "12", "12", "PM", "00"},  {13, 7, "13", "1", "PM", "07"},
        {23, 30, "23", "11", "PM", "30"}, {9, 0, "09", "9", "AM", "00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h24);
        double t = at(cal, 2024, 5, 1, c.hour, c.minute, 42.5);
        FlipClockDigits full(t, cal, ClockMode::twentyFourHour);
        EXPECT_EQ(full, (FlipClockDigits{t, cal, ClockMode::twentyFourHour}));
        EXPECT_EQ(full.hours, c.h24);
        EXPECT_EQ(full.minutes, c.minutes);
        EXPECT_EQ(full.period, std::nullopt);
        FlipClockDigits half(t, cal, ClockMode::twelveHour);
        EXPECT_EQ(half.hours, c.h12);
        EXPECT_EQ(half.minutes, c.minutes);
        EXPECT_EQ(half.period, c.period);
    }
}

TEST(FlipClockDigitsTest, TheLocaleChoosesTheHourCycle) {
    const platform::Calendar cal = calendar("UTC", "en_US");
    EXPECT_FALSE(FlipClockDigits::uses24HourClock("en_US"));
    EXPECT_TRUE(FlipClockDigits::uses24HourClock("de_DE"));
    EXPECT_TRUE(FlipClockDigits::uses24HourClock("ja_JP"));
    double t = at(cal, 2024, 5, 1, 0, 5);
    EXPECT_EQ(FlipClockDigits(t, cal, std::string("de_DE")).hours, "00");
    FlipClockDigits us(t, cal, std::string("en_US"));
    EXPECT_EQ(us.hours, "12");
    EXPECT_EQ(us.period, "AM");
    // The symbols are the calendar's locale's.
    const platform::Calendar german = calendar("UTC", "de_DE");
    EXPECT_EQ(FlipClockDigits(t, german, ClockMode::twelveHour).period, "AM");
    const platform::Calendar korean = calendar("UTC", "ko_KR");
    EXPECT_EQ(FlipClockDigits(t, korean, ClockMode::twelveHour).period, "\uc624\uc804");
}

TEST(FlipClockDigitsTest, CardsThatFlip) {
    const platform::Calendar cal = calendar("UTC", "en_US");
    auto digits = [&](int h, int m, ClockMode mode) {
        return FlipClockDigits(at(cal, 2024, 5, 1, h, m), cal, mode);
    };
    const auto twelve = ClockMode::twelveHour, full = ClockMode::twentyFourHour;
    struct Case {
        const char* what;
        FlipClockDigits a, b;
        std::vector<Card> cards;
    };
    const Case cases[] = {
        {"09:59 to 10:00", digits(9, 59, full), digits(10, 0, full), {Card::hours, Card::minutes}},
        {"10:00 to 10:01", digits(10, 0, full), digits(10, 1, full), {Card::minutes}},
        {"the same minute", digits(10, 0, full), digits(10, 0, full), {}},
        {"12:30 am against pm", digits(0, 30, twelve), digits(12, 30, twelve), {Card::hours}},
        {"24-hour against 12-hour", digits(10, 0, full), digits(10, 0, twelve), {Card::hours}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FlipClockDigits::changedCards(c.a, c.b), c.cards);
        EXPECT_EQ(FlipClockDigits::changedCards(c.b, c.a), c.cards);
    }
}

TEST(FlipClockDigitsTest, CardRawValues) {
    EXPECT_EQ(flipClockCard("hours"), Card::hours);
    EXPECT_EQ(flipClockCard("minutes"), Card::minutes);
    EXPECT_EQ(flipClockCard("seconds"), std::nullopt);
    EXPECT_EQ(flipClockCard("Hours"), std::nullopt);
    EXPECT_EQ(rawValue(allFlipClockCards[0]), "hours");
    EXPECT_EQ(rawValue(allFlipClockCards[1]), "minutes");
}

TEST(FlipClockDigitsTest, ComingMinutes) {
    const platform::Calendar cal = calendar("Asia/Kolkata");
    double t = at(cal, 2024, 5, 1, 10, 15, 30.75);
    using V = std::vector<double>;
    EXPECT_EQ(
        FlipClockDigits::minuteDates(t, 3, cal),
        (V{at(cal, 2024, 5, 1, 10, 16), at(cal, 2024, 5, 1, 10, 17), at(cal, 2024, 5, 1, 10, 18)}));
    for (std::int64_t count : {0, 1, -4})
        EXPECT_EQ(FlipClockDigits::minuteDates(t, count, cal), (V{at(cal, 2024, 5, 1, 10, 16)}))
            << count;

    // In the repeated hour of a fall-back night the minutes still follow the instant.
    const platform::Calendar ny = calendar("America/New_York");
    double second130 = testing_support::utc(2024, 11, 3, 6, 30, 10);  // 01:30:10 EST
    EXPECT_EQ(FlipClockDigits::minuteDates(second130, 1, ny),
              (V{testing_support::utc(2024, 11, 3, 6, 31)}));
    EXPECT_EQ(FlipClockDigits(second130, ny, ClockMode::twentyFourHour).hours, "01");
}

}  // namespace
}  // namespace orrinvel
