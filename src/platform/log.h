#pragma once
// The system log and the in-memory event logs.
//
// Logger writes levelled lines tagged with a subsystem and a category to
// standard error (tests can capture them). EventLog keeps the last N lines of
// one component, each prefixed with its ISO 8601 time; it belongs to one
// thread (the main thread for every event log of the app).

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { debug, info, notice, error, fault };

std::string_view logLevelName(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string subsystem;
    std::string category;
    std::string message;
};

class Logger {
public:
    Logger(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    void log(LogLevel level, std::string_view message) const;
    void debug(std::string_view m) const { log(LogLevel::debug, m); }
    void info(std::string_view m) const { log(LogLevel::info, m); }
    void notice(std::string_view m) const { log(LogLevel::notice, m); }
    void error(std::string_view m) const { log(LogLevel::error, m); }
    void fault(std::string_view m) const { log(LogLevel::fault, m); }

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    // Replaces where every logger writes (none: back to standard error). Thread-safe.
    // The sink is called without any lock held, possibly from several threads at
    // once, and may itself log or replace the sink. setSink returns once calls of
    // the old sink on other threads have ended.
    using Sink = std::function<void(const LogRecord&)>;
    static void setSink(Sink sink);

private:
    std::string subsystem_;
    std::string category_;
};

// "2026-12-26T07:03:54.123Z": UTC with milliseconds, from seconds since the reference date.
std::string formatISO8601(double wallTime);

class EventLog {
public:
    explicit EventLog(std::size_t capacity) : capacity_(capacity) {}

    // Adds "<ISO 8601 time> <text>" at the platform clock's wall time.
    void add(std::string_view text);
    // Oldest first.
    const std::deque<std::string>& lines() const { return lines_; }
    std::size_t capacity() const { return capacity_; }
    void clear() { lines_.clear(); }

private:
    std::size_t capacity_;
    std::deque<std::string> lines_;
};

}  // namespace platform
