#include "platform/log.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "platform/civil_time.h"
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
    const civil::Date date = civil::fromDays(days);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", date.year, date.month,
                       date.day, rem / 3600,
                       (rem % 3600) / 60, rem % 60, ms);
}

void EventLog::add(std::string_view text) {
    lines_.push_back(fmt::format("{} {}", formatISO8601(wallTime()), text));
    while (lines_.size() > capacity_) lines_.pop_front();
}

}  // namespace platform
