#include "kit/calendar/shared_countdowns.h"

#include <algorithm>
#include <set>

#include "kit/calendar/calendar_values.h"
#include "kit/calendar/locale_numbers.h"
#include "kit/calendar/tessel_import.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/widget_records.h"
#include "platform/clock.h"
#include "platform/digest.h"

namespace orrinvel {

namespace {

using platform::Calendar;
using platform::CivilDate;

std::string titleOf(std::string_view text) {
    auto title = calendar_values::preparedTitle(text, SharedCountdown::titleLimit);
    return title.empty() ? std::string(SharedCountdown::defaultTitle) : title;
}

bool readableDay(std::string_view day) {
    return DayStamp::parse(day, Calendar::current()).has_value();
}

}  // namespace

// --- the day arithmetic ---

std::int64_t CountdownCalendar::days(double from, double to, const Calendar& calendar) {
    return Calendar::daysBetween(calendar.day(from), calendar.day(to));
}

double CountdownCalendar::nextOccurrence(double date, double now, const Calendar& calendar) {
    const auto target = calendar.day(date);
    const int year = calendar.day(now).year;
    const double today = calendar.startOfDay(now);
    for (int y : {year, year + 1}) {
        CivilDate day{y, target.month, target.day};
        if (day.month == 2 && day.day == 29 && Calendar::daysInMonth(y, 2) == 28) day.day = 28;
        if (!Calendar::isValid(day)) continue;
        if (auto start = calendar.startOfDay(day); start && *start >= today) return *start;
    }
    return date;
}

double CountdownCalendar::newYear(double date, const Calendar& calendar) {
    const auto day = calendar.day(date);
    if (day.month == 1 && day.day == 1) return calendar.startOfDay(date);
    return calendar.startOfDay(CivilDate{day.year + 1, 1, 1}).value_or(date);
}

std::optional<double> CountdownCalendar::yearEarlier(double date, const Calendar& calendar) {
    const auto local = calendar.components(date);
    platform::CivilDateTime earlier = local;
    earlier.year -= 1;
    earlier.day = std::min(earlier.day, Calendar::daysInMonth(earlier.year, earlier.month));
    return calendar.date(earlier);
}

// --- one countdown ---

SharedCountdown SharedCountdown::create(std::string_view title, double target, double start,
                                        bool repeatsYearly, const Calendar& calendar) {
    return {platform::randomUUID(),
            titleOf(title),
            DayStamp::key(target, calendar),
            repeatsYearly,
            DayStamp::key(start, calendar),
            std::nullopt,
            platform::wallTime()};
}

std::optional<double> SharedCountdown::targetDate(double now, const Calendar& calendar) const {
    const auto date = DayStamp::parse(day, calendar);
    if (!date) return std::nullopt;
    return repeatsYearly ? CountdownCalendar::nextOccurrence(*date, now, calendar) : *date;
}

std::optional<std::int64_t> SharedCountdown::daysLeft(double now, const Calendar& calendar) const {
    const auto target = targetDate(now, calendar);
    if (!target) return std::nullopt;
    return CountdownCalendar::days(now, *target, calendar);
}

std::optional<double> SharedCountdown::progress(double now, const Calendar& calendar) const {
    const auto target = targetDate(now, calendar);
    if (!target) return std::nullopt;
    std::optional<double> start;
    if (repeatsYearly) {
        start = CountdownCalendar::yearEarlier(*target, calendar);
    } else if (from) {
        start = DayStamp::parse(*from, calendar);
    }
    if (!start) return std::nullopt;
    const auto total = CountdownCalendar::days(*start, *target, calendar);
    if (total < 1) return 1;
    const auto elapsed = CountdownCalendar::days(*start, now, calendar);
    return std::clamp(static_cast<double>(elapsed) / static_cast<double>(total), 0.0, 1.0);
}

std::string SharedCountdown::phrase(std::int64_t days, const std::string& locale) {
    if (days == 0) return "Today";
    if (days == 1) return "Tomorrow";
    if (days == -1) return "Yesterday";
    if (days > 0) return locale_numbers::groupedInteger(days, locale) + " days to go";
    // The magnitude of the most negative count does not fit; it is one day more than the largest.
    const std::int64_t magnitude = days == INT64_MIN ? INT64_MAX : -days;
    return locale_numbers::groupedInteger(magnitude, locale) + " days ago";
}

nlohmann::json SharedCountdown::encode() const {
    nlohmann::json json = {{"id", id},
                           {"title", title},
                           {"day", day},
                           {"repeatsYearly", repeatsYearly},
                           {"created", created}};
    if (from) json["from"] = *from;
    if (ownerWidget) json["ownerWidget"] = *ownerWidget;
    return calendar_values::withKeptMembers(std::move(json), kept);
}

std::optional<SharedCountdown> SharedCountdown::decode(const nlohmann::json& json) {
    auto id = shared_json::uuidMember(json, "id");
    auto day = shared_json::stringMember(json, "day");
    if (!id || !day || !readableDay(*day)) return std::nullopt;
    SharedCountdown c;
    c.id = std::move(*id);
    c.day = std::move(*day);
    c.title = shared_json::stringMember(json, "title").value_or(std::string(defaultTitle));
    c.repeatsYearly = calendar_values::boolMember(json, "repeatsYearly").value_or(false);
    c.from = shared_json::stringMember(json, "from");
    c.ownerWidget = shared_json::uuidMember(json, "ownerWidget");
    c.created = shared_json::numberMember(json, "created").value_or(calendar_values::distantPast);
    calendar_values::keepUnknownMembers(
        json, {"id", "title", "day", "repeatsYearly", "from", "ownerWidget", "created"}, c.kept);
    return c;
}

// --- the list ---

const SharedCountdown* SharedCountdowns::countdown(std::string_view id) const {
    for (const auto& c : countdowns)
        if (c.id == id) return &c;
    return nullptr;
}

void SharedCountdowns::save(const SharedCountdown& countdown) {
    for (auto& c : countdowns)
        if (c.id == countdown.id) {
            c = countdown;
            return;
        }
    if (countdowns.size() >= limit) return;
    countdowns.push_back(countdown);
}

void SharedCountdowns::remove(std::string_view id) {
    std::erase_if(countdowns, [&](const SharedCountdown& c) { return c.id == id; });
}

std::vector<SharedCountdown> SharedCountdowns::ordered(double now, const Calendar& calendar) const {
    struct Placed {
        std::int64_t days;
        const SharedCountdown* countdown;
    };
    std::vector<Placed> upcoming, past;
    for (const auto& c : countdowns) {
        const auto left = c.daysLeft(now, calendar);
        if (!left) continue;
        (*left >= 0 ? upcoming : past).push_back({*left, &c});
    }
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](auto& a, auto& b) { return a.days < b.days; });
    std::stable_sort(past.begin(), past.end(), [](auto& a, auto& b) { return a.days > b.days; });
    std::vector<SharedCountdown> out;
    for (const auto& p : upcoming) out.push_back(*p.countdown);
    for (const auto& p : past) out.push_back(*p.countdown);
    return out;
}

void SharedCountdowns::importTessel(const std::vector<TesselWidgetRecord>& widgets,
                                    std::string_view sourceKey) {
    importTesselWidgets<SharedCountdown>(
        countdowns, imported, widgets, "countdown", sourceKey,
        [](const TesselWidgetRecord& widget) -> std::optional<SharedCountdown> {
            const auto date = widgetOption(widget, "date");
            if (!date || !readableDay(*date)) return std::nullopt;
            auto from = widgetOption(widget, "from");
            if (from && !readableDay(*from)) from.reset();
            return SharedCountdown{widget.id,
                                   titleOf(widgetOption(widget, "title").value_or("")),
                                   *date,
                                   widgetOption(widget, "repeat") == "yearly",
                                   std::move(from),
                                   widget.id,
                                   calendar_values::distantPast};
        },
        [this](SharedCountdown c) { save(c); });
}

nlohmann::json SharedCountdowns::encode() const {
    return calendar_values::listDocument(version, "countdowns", countdowns, imported, kept);
}

std::optional<SharedCountdowns> SharedCountdowns::decode(const nlohmann::json& json) {
    return calendar_values::decodeListDocument(json, "countdowns", &SharedCountdowns::countdowns);
}

}  // namespace orrinvel
