#pragma once
// Pomodoro timers of a client app: runs that alternate focus phases with short
// and long breaks and count the focus sessions of each day.
//
// The values (PomodoroPhase … PomodoroRun) are plain and usable on any thread;
// their operations take the present instant (wall time) and the calendar whose
// zone names the days. PomodoroEngine keeps every run of one client as one JSON
// object under a key of the client's defaults, ends phases on time with a single
// one-shot alarm on the main run loop, and catches up on wake and on a change of
// the system clock. The engine belongs to the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/calendar.h"
#include "platform/defaults.h"
#include "platform/notifications.h"
#include "platform/observable.h"
#include "platform/published.h"
#include "platform/run_loop.h"

namespace orrinvel {

enum class PomodoroPhase { focus, shortBreak, longBreak };
std::string_view pomodoroPhaseName(PomodoroPhase phase);
std::optional<PomodoroPhase> pomodoroPhaseNamed(std::string_view name);
// "Focus", "Short break", "Long break".
std::string_view pomodoroPhaseTitle(PomodoroPhase phase);
inline constexpr PomodoroPhase allPomodoroPhases[] = {
    PomodoroPhase::focus, PomodoroPhase::shortBreak, PomodoroPhase::longBreak};

// Phase lengths in whole minutes, as stored; every use clamps to 1…180.
struct PomodoroLengths {
    std::int64_t focus = 25;
    std::int64_t shortBreak = 5;
    std::int64_t longBreak = 15;

    friend bool operator==(const PomodoroLengths&, const PomodoroLengths&) = default;

    static constexpr std::int64_t focusChoices[] = {15, 25, 30, 45, 50};
    static constexpr std::int64_t shortBreakChoices[] = {3, 5, 10};
    static constexpr std::int64_t longBreakChoices[] = {10, 15, 20, 30};

    std::int64_t minutes(PomodoroPhase phase) const;
    std::int64_t seconds(PomodoroPhase phase) const { return minutes(phase) * 60; }
    // Stores the minutes clamped to 1…180; returns what was stored.
    std::int64_t setMinutes(std::int64_t minutes, PomodoroPhase phase);

    nlohmann::json encode() const;
    // Each member falls back on its own; anything but an object gives the defaults.
    static PomodoroLengths decode(const nlohmann::json& json);
};

// One finished focus session.
struct PomodoroSession {
    double end = 0;  // wall time
    std::int64_t minutes = 0;

    double start() const { return end - static_cast<double>(minutes) * 60; }
    friend bool operator==(const PomodoroSession&, const PomodoroSession&) = default;

    nlohmann::json encode() const;
    static std::optional<PomodoroSession> decode(const nlohmann::json& json);
};

struct PomodoroRun {
    static constexpr std::int64_t roundsPerLongBreak = 4;
    static constexpr double lateAfter = 120;
    static constexpr std::size_t keptSessions = 24;

    // What ending a due phase did.
    struct Ending {
        enum class Kind { none, ended, endedLate };
        Kind kind = Kind::none;
        PomodoroPhase phase = PomodoroPhase::focus;
        static Ending none() { return {}; }
        friend bool operator==(const Ending&, const Ending&) = default;
    };

    PomodoroPhase phase = PomodoroPhase::focus;
    std::int64_t duration = 1500;
    std::optional<double> endsAt;
    std::optional<std::int64_t> pausedLeft;
    std::int64_t finished = 0;
    PomodoroLengths lengths;
    std::optional<std::string> day;
    std::int64_t count = 0;
    std::vector<PomodoroSession> sessions;

    friend bool operator==(const PomodoroRun&, const PomodoroRun&) = default;

    static PomodoroRun withLengths(PomodoroLengths lengths);
    static PomodoroRun defaultRun() { return withLengths({}); }

    bool isRunning() const { return endsAt.has_value(); }
    bool isPaused() const { return pausedLeft.has_value(); }
    bool isActive() const { return isRunning() || isPaused(); }
    bool isAtStart() const { return phase == PomodoroPhase::focus && !isActive() && finished == 0; }
    std::int64_t secondsLeft(double now) const;
    double timeLeft(double now) const;
    double fractionLeft(double now) const;
    std::int64_t round() const;
    std::int64_t countOn(double on, const platform::Calendar& zone) const;
    std::vector<PomodoroSession> sessionsOn(double on, const platform::Calendar& zone) const;
    static std::string dayKey(double date, const platform::Calendar& zone);

    void toggle(double now);
    void skip(double now, const platform::Calendar& zone);
    void reset();
    void setLength(std::int64_t minutes, PomodoroPhase phase);
    void advance(bool completed, bool late, double now, const platform::Calendar& zone);
    Ending finishIfDue(double now, const platform::Calendar& zone);
    void recordSession(const PomodoroSession& session, double now, const platform::Calendar& zone);

    nlohmann::json encode() const;
    // Never fails: every key falls back on its own.
    static PomodoroRun decode(const nlohmann::json& json);
};

class PomodoroEngine : public platform::ObservableObject,
                       public std::enable_shared_from_this<PomodoroEngine> {
  public:
    using Runs = std::map<std::string, PomodoroRun>;  // by upper-case UUID
    using Clock = std::function<double()>;
    using PhaseEnd =
        std::function<void(const std::string& id, PomodoroPhase ended, const PomodoroRun& run)>;

    // Loads the runs stored under `key`, advances phases that ended meanwhile
    // without callbacks, and observes wake and clock changes.
    static std::shared_ptr<PomodoroEngine> create(platform::Defaults defaults, std::string key,
                                                  Clock clock = {});
    ~PomodoroEngine();
    PomodoroEngine(const PomodoroEngine&) = delete;
    PomodoroEngine& operator=(const PomodoroEngine&) = delete;

    // Assigning only publishes; it neither saves nor re-arms.
    platform::Published<Runs> runs;
    PhaseEnd onPhaseEnd;

    // Calls `subscriber` with the current runs now and with the new runs on every change.
    platform::Stream<Runs>::Token subscribeRuns(std::function<void(const Runs&)> subscriber);
    void unsubscribeRuns(platform::Stream<Runs>::Token token) { runs.willSet().unsubscribe(token); }

    PomodoroRun run(std::string_view id) const;
    void set(const PomodoroRun& run, std::string_view id);
    void toggle(std::string_view id);
    void skip(std::string_view id);
    void reset(std::string_view id);
    void setLength(std::int64_t minutes, PomodoroPhase phase, std::string_view id);
    void keepOnly(const std::vector<std::string>& ids);
    // Ends every due phase and reports the on-time endings to onPhaseEnd.
    void tick() { tick(true); }

    // Whether the one-shot alarm is pending (for tests and diagnostics).
    bool hasAlarm() const { return alarm_ != nullptr; }

  private:
    PomodoroEngine(platform::Defaults defaults, std::string key, Clock clock);
    void start();
    void load();
    void tick(bool notify);
    void save();
    void scheduleAlarm();
    void change(std::string_view id, const std::function<void(PomodoroRun&, double)>& operation);

    platform::Defaults defaults_;
    std::string key_;
    Clock clock_;
    std::shared_ptr<platform::Timer> alarm_;
    platform::NotificationToken wakeObserver_;
    platform::NotificationToken clockObserver_;
};

}  // namespace orrinvel
