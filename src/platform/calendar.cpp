#include "platform/calendar.h"

#include <date/date.h>
#include <date/tz.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <memory>

namespace platform {
namespace {

using namespace std::chrono;
using Seconds = duration<double>;
using SysDouble = time_point<system_clock, Seconds>;

constexpr double kUnixOffset = 978307200.0;

SysDouble toSys(double wall) { return SysDouble{Seconds{wall + kUnixOffset}}; }
double toWall(date::sys_seconds t) { return double(t.time_since_epoch().count()) - kUnixOffset; }

bool yearInRange(int64_t year) { return year >= Calendar::kMinYear && year <= Calendar::kMaxYear; }

// About 28,500 years either side of 2001: inside what every conversion handles.
bool wallInRange(double wall) { return std::isfinite(wall) && std::fabs(wall) < 9.0e11; }

const date::time_zone* locate(const std::string& name) {
    try {
        return date::locate_zone(name);
    } catch (...) {
        return nullptr;
    }
}

// The zone the system itself is set to: /etc/localtime names a file under the
// zoneinfo folder, whose path below it is the zone's name.
std::string systemZoneName() {
    std::error_code ec;
    auto target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        const std::string text = target.string();
        const auto at = text.find("zoneinfo/");
        if (at != std::string::npos) return text.substr(at + 9);
    }
    return "UTC";
}

int localeFirstWeekday(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(loc, status));
    if (U_FAILURE(status) || !cal) return 1;
    const int first = int(cal->getFirstDayOfWeek(status));
    return U_FAILURE(status) || first < 1 || first > 7 ? 1 : first;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const CivilDate& d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return os << buf;
}

std::ostream& operator<<(std::ostream& os, const CivilDateTime& t) {
    char buf[80];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%06.3f", t.hour, t.minute, t.second);
    return os << t.date() << buf;
}

Calendar::Calendar(const date::time_zone* zone, std::string zoneName, std::string locale,
                   int firstWeekday)
    : zone_(zone), zoneName_(std::move(zoneName)), locale_(std::move(locale)), firstWeekday_(firstWeekday) {}

std::optional<Calendar> Calendar::create(const std::string& zoneName, const std::string& locale,
                                         int firstWeekday) {
    const date::time_zone* zone = locate(zoneName);
    if (!zone) return std::nullopt;
    if (firstWeekday < 1 || firstWeekday > 7) firstWeekday = localeFirstWeekday(locale);
    return Calendar(zone, zoneName, locale, firstWeekday);
}

std::string Calendar::currentZoneName() {
    const char* tz = std::getenv("TZ");
    if (tz && *tz) {
        std::string name = tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
        if (locate(name)) return name;
    }
    std::string name = systemZoneName();
    return locate(name) ? name : "UTC";
}

Calendar Calendar::current() {
    if (auto cal = create(currentZoneName())) return *cal;
    return utc();
}

Calendar Calendar::utc() {
    static const date::time_zone* zone = locate("UTC");
    if (!zone) zone = locate("Etc/UTC");
    return Calendar(zone, "UTC", {}, localeFirstWeekday({}));
}

int Calendar::secondsFromUTC(double wall) const {
    if (!zone_ || !wallInRange(wall)) return 0;
    const auto t = floor<seconds>(toSys(wall));
    return int(zone_->get_info(t).offset.count());
}

CivilDateTime Calendar::components(double wall) const {
    if (!wallInRange(wall)) return {};
    const double local = wall + kUnixOffset + secondsFromUTC(wall);
    const double wholeDays = std::floor(local / 86400.0);
    const double inDay = local - wholeDays * 86400.0;
    const date::year_month_day ymd{date::sys_days{date::days{int64_t(wholeDays)}}};
    CivilDateTime c;
    c.year = int(ymd.year());
    c.month = int(unsigned(ymd.month()));
    c.day = int(unsigned(ymd.day()));
    c.hour = int(inDay / 3600.0);
    c.minute = int((inDay - c.hour * 3600.0) / 60.0);
    c.second = inDay - c.hour * 3600.0 - c.minute * 60.0;
    return c;
}

CivilDate Calendar::day(double wall) const { return components(wall).date(); }

int Calendar::weekday(double wall) const { return weekday(day(wall)); }

std::optional<double> Calendar::date(const CivilDateTime& c) const {
    if (!zone_ || !yearInRange(c.year) || !isValid(c.date())) return std::nullopt;
    if (c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || !(c.second >= 0 && c.second < 61))
        return std::nullopt;
    const auto days = date::local_days{date::year{c.year} / c.month / c.day};
    const date::local_seconds local = days + hours{c.hour} + minutes{c.minute};
    const auto info = zone_->get_info(local);
    date::sys_seconds sys;
    switch (info.result) {
        case date::local_info::unique:
        case date::local_info::ambiguous:
            sys = date::sys_seconds{local.time_since_epoch()} - info.first.offset;
            break;
        case date::local_info::nonexistent:
            // The clocks jumped over this time: move forward by the gap.
            sys = date::sys_seconds{local.time_since_epoch()} - info.first.offset;
            break;
    }
    return toWall(sys) + c.second;
}

std::optional<double> Calendar::startOfDay(const CivilDate& d) const {
    if (!zone_ || !yearInRange(d.year) || !isValid(d)) return std::nullopt;
    const auto days = date::local_days{date::year{d.year} / d.month / d.day};
    const date::local_seconds midnight{days.time_since_epoch()};
    const auto info = zone_->get_info(midnight);
    if (info.result == date::local_info::nonexistent) return toWall(info.second.begin);
    return toWall(date::sys_seconds{midnight.time_since_epoch()} - info.first.offset);
}

double Calendar::startOfDay(double wall) const {
    return startOfDay(day(wall)).value_or(wall);
}

std::optional<double> Calendar::endOfDay(const CivilDate& d) const {
    if (!isValid(d)) return std::nullopt;
    return startOfDay(addingDays(d, 1));
}

CivilDate Calendar::normalized(int64_t year, int64_t month, int64_t day) {
    // Months first (to a year and a month in 1…12), then days from the 1st;
    // everything stays inside the years the type covers.
    constexpr int64_t kMonthBound = int64_t(kMaxYear) * 12;
    year = std::clamp<int64_t>(year, kMinYear, kMaxYear);
    month = std::clamp<int64_t>(month, -kMonthBound, kMonthBound);
    const int64_t total = year * 12 + (month - 1);
    const int64_t y = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int64_t m = total - y * 12 + 1;
    if (!yearInRange(y)) return {int(std::clamp<int64_t>(y, kMinYear, kMaxYear)), int(m), 1};
    constexpr int64_t kDayBound = int64_t(kMaxYear) * 366;
    return addingDays({int(y), int(m), 1}, std::clamp<int64_t>(day, -kDayBound, kDayBound) - 1);
}

bool Calendar::isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Calendar::daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

bool Calendar::isValid(const CivilDate& d) {
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysInMonth(d.year, d.month);
}

CivilDate Calendar::addingDays(const CivilDate& d, int64_t n) {
    const auto start = date::sys_days{date::year{d.year} / d.month / d.day};
    const date::year_month_day ymd{start + date::days{n}};
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

int64_t Calendar::daysBetween(const CivilDate& from, const CivilDate& to) {
    const auto a = date::sys_days{date::year{from.year} / from.month / from.day};
    const auto b = date::sys_days{date::year{to.year} / to.month / to.day};
    return (b - a).count();
}

int Calendar::weekday(const CivilDate& d) {
    const date::weekday w{date::sys_days{date::year{d.year} / d.month / d.day}};
    return int(w.c_encoding()) + 1;
}

}  // namespace platform
