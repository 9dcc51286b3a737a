#include "kit/dayfacts/upcoming_birthdays.h"

#include <algorithm>

#include "kit/dayfacts/unicode_rules.h"
#include "platform/text.h"

namespace orrinvel {

namespace {

bool isLeap(std::int64_t y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

struct Candidate {
    platform::CivilDate day;
    double start;
};

std::optional<Candidate> candidate(const BirthdayContact& c, int year, bool leap,
                                   const platform::Calendar& calendar) {
    std::int64_t day = c.day;
    if (c.month == 2 && day == 29 && !leap) day = 28;
    platform::CivilDate date = platform::Calendar::normalized(year, c.month, day);
    // A day the month does not have runs over into the next month: no birthday that year.
    if (date.month != c.month) return std::nullopt;
    std::optional<double> start = calendar.startOfDay(date);
    if (!start) return std::nullopt;
    return Candidate{date, *start};
}

}  // namespace

BirthdayContact::BirthdayContact(std::string id, std::string name, std::int64_t month,
                                 std::int64_t day, std::optional<std::int64_t> year)
    : id(std::move(id)), name(std::move(name)), month(month), day(day) {
    if (year && *year >= 1800) this->year = year;
}

std::string UpcomingBirthday::daysText() const {
    if (days == 0) return "Today";
    if (days == 1) return "Tomorrow";
    return "In " + std::to_string(days) + " days";
}

std::optional<std::string> UpcomingBirthday::turningText() const {
    if (!turning) return std::nullopt;
    return "Turns " + std::to_string(*turning);
}

namespace UpcomingBirthdays {

std::vector<UpcomingBirthday> upcoming(const std::vector<BirthdayContact>& contacts, double now,
                                       const platform::Calendar& calendar, std::int64_t limit) {
    const double todayStart = calendar.startOfDay(now);
    const platform::CivilDate today = calendar.day(todayStart);
    const int thisYear = today.year;
    const bool leapThisYear = isLeap(thisYear), leapNextYear = isLeap(thisYear + 1);

    std::vector<UpcomingBirthday> entries;
    for (const BirthdayContact& contact : contacts) {
        if (contact.month < 1 || contact.month > 12 || contact.day < 1 || contact.day > 31)
            continue;
        std::optional<Candidate> next = candidate(contact, thisYear, leapThisYear, calendar);
        if (!next) continue;
        int targetYear = thisYear;
        if (next->start < todayStart) {
            next = candidate(contact, thisYear + 1, leapNextYear, calendar);
            if (!next) continue;
            targetYear = thisYear + 1;
        }
        std::optional<std::int64_t> turning;
        if (contact.year && targetYear - *contact.year >= 1) turning = targetYear - *contact.year;
        entries.push_back(
            {contact, next->start, platform::Calendar::daysBetween(today, next->day), turning});
    }

    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.days != b.days) return a.days < b.days;
        int byName = platform::text::localizedStandardCompare(a.contact.name, b.contact.name);
        if (byName != 0) return byName < 0;
        return a.contact.id < b.contact.id;
    });
    if (limit < 0) limit = 0;
    if (entries.size() > std::size_t(limit))
        entries.erase(entries.begin() + std::ptrdiff_t(limit), entries.end());
    return entries;
}

std::string initials(std::string_view name) {
    std::vector<std::string> words;
    for (auto& word : unicode_rules::splitAtWhiteSpace(name))
        if (unicode_rules::startsWithAlphabetic(word)) words.push_back(std::move(word));
    if (words.empty()) return {};
    std::string result = unicode_rules::firstCharacter(words.front());
    if (words.size() > 1) result += unicode_rules::firstCharacter(words.back());
    return unicode_rules::uppercased(result);
}

}  // namespace UpcomingBirthdays

std::ostream& operator<<(std::ostream& os, const UpcomingBirthday& b) {
    os << "UpcomingBirthday{" << b.contact.id << " \"" << b.contact.name << "\", date "
       << std::fixed << b.date << ", days " << b.days << ", turning ";
    if (b.turning)
        os << *b.turning;
    else
        os << "none";
    return os << "}";
}

}  // namespace orrinvel
