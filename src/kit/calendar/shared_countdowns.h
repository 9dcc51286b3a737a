#pragma once
// The shared "countdowns" document: countdowns to calendar days, optionally coming
// back every year, with the day arithmetic and the phrases of a day count. Values
// only: operations take the present (wall time) and a calendar from their caller;
// only SharedCountdown::create reads the clock. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/kept_json.h"

#include "platform/calendar.h"

namespace orrinvel {

struct TesselWidgetRecord;

struct SharedCountdown {
    static constexpr std::size_t titleLimit = 80;
    static constexpr std::string_view defaultTitle = "Countdown";

    std::string id;  // a UUID
    std::string title;
    std::string day;  // a day key
    bool repeatsYearly = false;
    std::optional<std::string> from;  // a day key
    std::optional<std::string> ownerWidget;
    double created = 0;
    KeptJSON kept = {};  // members this app does not know, written back as they were

    friend bool operator==(const SharedCountdown&, const SharedCountdown&) = default;

    // A new countdown from the target and start dates, named in `calendar`.
    static SharedCountdown create(std::string_view title, double target, double start,
                                  bool repeatsYearly, const platform::Calendar& calendar);
    std::optional<double> targetDate(double now, const platform::Calendar& calendar) const;
    std::optional<std::int64_t> daysLeft(double now, const platform::Calendar& calendar) const;
    std::optional<double> progress(double now, const platform::Calendar& calendar) const;
    // "Today", "Tomorrow", "Yesterday", "2 days to go", "1,500 days ago".
    static std::string phrase(std::int64_t days, const std::string& locale = {});

    nlohmann::json encode() const;
    // None without a UUID "id" or a readable "day".
    static std::optional<SharedCountdown> decode(const nlohmann::json& json);
};

struct SharedCountdowns {
    static constexpr std::string_view name = "countdowns";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::size_t limit = 50;

    std::int64_t version = currentVersion;
    std::vector<SharedCountdown> countdowns;
    std::vector<std::string> imported;
    KeptJSON kept;  // what did not decode, written back as it was

    friend bool operator==(const SharedCountdowns&, const SharedCountdowns&) = default;

    static SharedCountdowns init(std::vector<SharedCountdown> countdowns = {},
                                 std::vector<std::string> imported = {}) {
        return {currentVersion, std::move(countdowns), std::move(imported), {}};
    }
    const SharedCountdown* countdown(std::string_view id) const;
    // Replaces the held countdown of that id in place, else appends while fewer than 50 are held.
    void save(const SharedCountdown& countdown);
    void remove(std::string_view id);
    // Upcoming countdowns (soonest first), then past ones (most recent first).
    std::vector<SharedCountdown> ordered(double now, const platform::Calendar& calendar) const;
    // Carries Tessel's "countdown" widgets over, once per source key.
    void importTessel(const std::vector<TesselWidgetRecord>& widgets, std::string_view sourceKey);

    nlohmann::json encode() const;
    static std::optional<SharedCountdowns> decode(const nlohmann::json& json);
};

// The day arithmetic of countdowns, in the caller's calendar.
namespace CountdownCalendar {

// The first day on or after today with the month and day of `date` (29 February
// falls on 28 February in common years); `date` itself when none is found.
double nextOccurrence(double date, double now, const platform::Calendar& calendar);
// Whole days from the day of `from` to the day of `to`.
std::int64_t days(double from, double to, const platform::Calendar& calendar);
// The start of the next 1 January (of the date's own day when it is one).
double newYear(double date, const platform::Calendar& calendar);
// The same day one year earlier, 29 February becoming 28 February; none out of range.
std::optional<double> yearEarlier(double date, const platform::Calendar& calendar);

}  // namespace CountdownCalendar

}  // namespace orrinvel
