#include "kit/dayfacts/weekend_countdown.h"

#include <cmath>

namespace orrinvel {

using platform::Calendar;

namespace {

// The start of the day n days after the day holding `wall`; n × 86400 s later where the
// calendar cannot form that day.
double dayAfter(double wall, std::int64_t n, const Calendar& calendar) {
    if (auto start = calendar.startOfDay(Calendar::addingDays(calendar.day(wall), n)))
        return *start;
    return wall + double(n) * 86400.0;
}

}  // namespace

WeekendCountdown::WeekendCountdown(const std::set<std::int64_t>& wanted) {
    for (std::int64_t d : wanted)
        if (d >= 1 && d <= 7) days.insert(d);
}

const std::set<std::int64_t>& WeekendCountdown::defaultDays() {
    static const std::set<std::int64_t> weekend = {7, 1};
    return weekend;
}

WeekendCountdown::Phase WeekendCountdown::phase(double wall, const Calendar& calendar) const {
    if (days.empty()) return Never{};
    if (days.size() > 6) return Always{};
    auto isWeekend = [&](double day) { return days.count(calendar.weekday(day)) > 0; };
    const double today = calendar.startOfDay(wall);
    if (isWeekend(today)) {
        double start = today;
        while (isWeekend(dayAfter(start, -1, calendar))) start = dayAfter(start, -1, calendar);
        double end = dayAfter(today, 1, calendar);
        while (isWeekend(end)) end = dayAfter(end, 1, calendar);
        return Weekend{{start, end}};
    }
    double nextStart = dayAfter(today, 1, calendar);
    while (!isWeekend(nextStart)) nextStart = dayAfter(nextStart, 1, calendar);
    double nextEnd = dayAfter(nextStart, 1, calendar);
    while (isWeekend(nextEnd)) nextEnd = dayAfter(nextEnd, 1, calendar);
    double since = today;
    while (!isWeekend(dayAfter(since, -1, calendar))) since = dayAfter(since, -1, calendar);
    return Weekdays{since, {nextStart, nextEnd}};
}

std::vector<double> WeekendCountdown::transitions(double wall, std::int64_t count,
                                                  const Calendar& calendar) const {
    std::vector<double> out;
    double cursor = wall;
    while (std::int64_t(out.size()) < count) {
        Phase p = phase(cursor, calendar);
        double t;
        if (auto* w = std::get_if<Weekdays>(&p))
            t = w->next.start;
        else if (auto* e = std::get_if<Weekend>(&p))
            t = e->interval.end;
        else
            break;
        if (!(t > cursor)) break;
        out.push_back(t);
        cursor = t;
    }
    return out;
}

std::optional<double> WeekendCountdown::progress(double wall, const Calendar& calendar) const {
    Phase p = phase(wall, calendar);
    auto* w = std::get_if<Weekdays>(&p);
    if (!w) return std::nullopt;
    const double total = w->next.start - w->since;
    if (total <= 0) return 0.0;
    const double share = (wall - w->since) / total;
    return share <= 0 ? 0.0 : share > 1 ? 1.0 : share;
}

WeekendCountdown::TimeLeft WeekendCountdown::countdown(double from, double to,
                                                       const Calendar& calendar) {
    if (!(to > from)) return {};
    // Whole days: the most days that can be added to `from`'s local time without passing `to`.
    const platform::CivilDateTime local = calendar.components(from);
    auto plusDays = [&](std::int64_t n) {
        platform::CivilDate d = Calendar::addingDays(local.date(), n);
        return calendar.date({d.year, d.month, d.day, local.hour, local.minute, local.second})
            .value_or(from + double(n) * 86400.0);
    };
    std::int64_t n =
        std::max<std::int64_t>(0, Calendar::daysBetween(local.date(), calendar.day(to)));
    while (n > 0 && plusDays(n) > to) --n;
    const double rest = to - (n > 0 ? plusDays(n) : from);
    const auto seconds = std::int64_t(std::floor(rest));
    return {n, seconds / 3600, seconds % 3600 / 60};
}

std::ostream& operator<<(std::ostream& os, const WeekendCountdown::Phase& phase) {
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, WeekendCountdown::Weekdays>)
                os << "weekdays{since " << std::fixed << p.since << ", next " << p.next.start
                   << " to " << p.next.end << "}";
            else if constexpr (std::is_same_v<P, WeekendCountdown::Weekend>)
                os << "weekend{" << std::fixed << p.interval.start << " to " << p.interval.end
                   << "}";
            else if constexpr (std::is_same_v<P, WeekendCountdown::Always>)
                os << "always";
            else
                os << "never";
        },
        phase);
    return os;
}

std::ostream& operator<<(std::ostream& os, const WeekendCountdown::TimeLeft& left) {
    return os << left.days << "d " << left.hours << "h " << left.minutes << "m";
}

}  // namespace orrinvel
