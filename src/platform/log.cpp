#include "platform/log.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "platform/clock.h"

namespace platform {

namespace {

std::mutex& sinkLock() {
    static std::mutex m;
    return m;
}
Logger::Sink& sink() {
    static Logger::Sink s;
    return s;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "debug";
        case LogLevel::info: return "info";
        case LogLevel::notice: return "notice";
        case LogLevel::error: return "error";
        case LogLevel::fault: return "fault";
    }
    return "info";
}

void Logger::log(LogLevel level, std::string_view message) const {
    LogRecord record{level, subsystem_, category_, std::string(message)};
    std::lock_guard<std::mutex> g(sinkLock());
    if (sink()) {
        sink()(record);
        return;
    }
    std::string line = fmt::format("{} orrinvel[{}] <{}:{}> {}: {}\n", formatISO8601(wallTime()),
                                   ::getpid(), subsystem_, category_, logLevelName(level), message);
    std::fputs(line.c_str(), stderr);
}

void Logger::setSink(Sink s) {
    std::lock_guard<std::mutex> g(sinkLock());
    sink() = std::move(s);
}

std::string formatISO8601(double wall) {
    double unix = wall + kReferenceDateUnixOffset;
    long long millis = static_cast<long long>(std::floor(unix * 1000.0 + 1e-6)  /* truncated, never a later second */);
    long long secs = millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
    int ms = static_cast<int>(millis - secs * 1000);
    long long days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    long long rem = secs - days * 86400;
    int y;
    unsigned mo, d;
    civilFromDays(days, y, mo, d);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", y, mo, d, rem / 3600,
                       (rem % 3600) / 60, rem % 60, ms);
}

void EventLog::add(std::string_view text) {
    lines_.push_back(fmt::format("{} {}", formatISO8601(wallTime()), text));
    while (lines_.size() > capacity_) lines_.pop_front();
}

}  // namespace platform
