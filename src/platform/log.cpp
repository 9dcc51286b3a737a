#include "platform/log.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "platform/civil_time.h"
#include "platform/clock.h"

namespace platform {

namespace {

// The sink is called outside the lock; setSink waits until the calls of the old
// sink on other threads have returned, so a test may destroy what its sink used.
struct SinkState {
    std::mutex m;
    std::condition_variable idle;
    std::shared_ptr<const Logger::Sink> sink;  // guarded by m
    int calls = 0;                             // sink calls running, guarded by m
};
// Never destroyed: loggers are used from static destructors too.
SinkState& sinkState() {
    static SinkState* s = new SinkState;
    return *s;
}
thread_local int callsOnThisThread = 0;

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
    SinkState& state = sinkState();
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard<std::mutex> g(state.m);
        sink = state.sink;
        if (sink) ++state.calls;
    }
    if (sink) {
        ++callsOnThisThread;
        (*sink)(record);
        --callsOnThisThread;
        std::lock_guard<std::mutex> g(state.m);
        if (--state.calls == 0) state.idle.notify_all();
        return;
    }
    std::string line = fmt::format("{} orrinvel[{}] <{}:{}> {}: {}\n", formatISO8601(wallTime()),
                                   ::getpid(), subsystem_, category_, logLevelName(level), message);
    std::fputs(line.c_str(), stderr);
}

void Logger::setSink(Sink s) {
    SinkState& state = sinkState();
    std::shared_ptr<const Sink> old;
    std::unique_lock<std::mutex> lock(state.m);
    old = std::move(state.sink);
    if (s) state.sink = std::make_shared<const Sink>(std::move(s));
    // A sink that replaces itself does not wait for its own call.
    state.idle.wait(lock, [&] { return state.calls <= callsOnThisThread; });
    lock.unlock();
    old.reset();
}

std::string formatISO8601(double wall) {
    double unix = wall + kReferenceDateUnixOffset;
    long long millis = static_cast<long long>(std::floor(unix * 1000.0 + 1e-6)  /* truncated, never a later second */);
    long long secs = millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
    int ms = static_cast<int>(millis - secs * 1000);
    long long days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    long long rem = secs - days * 86400;
    const civil::Date date = civil::fromDays(days);
    // Every engine log line carries one of these, so the digits are written by hand.
    if (date.year < 0 || date.year > 9999)
        return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", date.year, date.month,
                           date.day, rem / 3600, (rem % 3600) / 60, rem % 60, ms);
    char out[24];
    auto put = [&out](int at, long long value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) out[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, date.year, 4);
    out[4] = '-';
    put(5, date.month, 2);
    out[7] = '-';
    put(8, date.day, 2);
    out[10] = 'T';
    put(11, rem / 3600, 2);
    out[13] = ':';
    put(14, (rem % 3600) / 60, 2);
    out[16] = ':';
    put(17, rem % 60, 2);
    out[19] = '.';
    put(20, ms, 3);
    out[23] = 'Z';
    return std::string(out, sizeof out);
}

void EventLog::add(std::string_view text) {
    std::string line = formatISO8601(wallTime());
    line.reserve(line.size() + 1 + text.size());
    line += ' ';
    line += text;
    lines_.push_back(std::move(line));
    while (lines_.size() > capacity_) lines_.pop_front();
}

}  // namespace platform
