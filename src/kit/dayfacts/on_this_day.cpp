#include "kit/dayfacts/on_this_day.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text.h"

namespace orrinvel::OnThisDay {

namespace {

// The day's ordinal in its era as the platform's calendars count it: Julian day number
// minus 1721423, so 1 January 2001 is 730488.
std::int64_t eraDayOrdinal(const platform::CivilDate& day) {
    return platform::Calendar::daysBetween({1970, 1, 1}, day) + 2440588 - 1721423;
}

}  // namespace

const std::vector<std::int64_t>& distanceSteps() {
    static const std::vector<std::int64_t> steps = {0, 3, 10, 31, 92, 183};
    return steps;
}

std::int64_t leapYearDay(double wall, const platform::Calendar& calendar) {
    const platform::CivilDate day = calendar.day(wall);
    const int month = std::clamp(day.month, 1, 12);
    std::int64_t n = day.day;
    for (int m = 1; m < month; ++m) n += monthLengths[std::size_t(m - 1)];
    return n;
}

std::int64_t dayDistance(double a, double b, const platform::Calendar& calendar) {
    std::int64_t f = std::llabs(leapYearDay(a, calendar) - leapYearDay(b, calendar));
    return std::min<std::int64_t>(f, 366 - f);
}

std::optional<Candidate> pick(const std::vector<Candidate>& candidates, double date,
                              const platform::Calendar& calendar) {
    const int year = calendar.day(date).year;
    struct Scored {
        const Candidate* candidate;
        std::int64_t distance;
    };
    std::vector<Scored> earlier;
    for (const Candidate& c : candidates)
        if (calendar.day(c.date).year < year)
            earlier.push_back({&c, dayDistance(c.date, date, calendar)});
    if (earlier.empty()) return std::nullopt;

    std::int64_t best = earlier.front().distance;
    for (const Scored& s : earlier) best = std::min(best, s.distance);
    std::vector<const Candidate*> nearest, favourites;
    for (const Scored& s : earlier) {
        if (s.distance != best) continue;
        nearest.push_back(s.candidate);
        if (s.candidate->isFavorite) favourites.push_back(s.candidate);
    }
    std::vector<const Candidate*>& pool = favourites.empty() ? nearest : favourites;
    std::stable_sort(pool.begin(), pool.end(), [](const Candidate* a, const Candidate* b) {
        if (a->date != b->date) return a->date < b->date;
        return platform::text::nfc(a->id) < platform::text::nfc(b->id);
    });
    const std::int64_t n = eraDayOrdinal(calendar.day(date));
    const auto size = std::int64_t(pool.size());
    return *pool[std::size_t(((n % size) + size) % size)];
}

std::int64_t yearsAgo(double item, double now, const platform::Calendar& calendar) {
    std::int64_t y = calendar.day(now).year - calendar.day(item).year;
    return y >= 2 ? y : 1;
}

std::string yearsAgoText(std::int64_t years) {
    return years == 1 ? "1 year ago" : std::to_string(years) + " years ago";
}

std::ostream& operator<<(std::ostream& os, const Candidate& c) {
    return os << "Candidate{" << c.id << ", " << std::fixed << c.date
              << (c.isFavorite ? ", favourite}" : "}");
}

}  // namespace orrinvel::OnThisDay
