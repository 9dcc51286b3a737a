#pragma once
// The shared "focus-days" document: per day of the last week and per app, the
// focus minutes and rounds that app's pomodoro engine recorded, and the recorder
// that raises one app's tallies from its engine's runs.
//
// The value operations are pure and take today's key or a calendar from their
// caller. The recorder lives on the main thread, like the engine it follows.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/kept_json.h"

#include "kit/calendar/pomodoro.h"
#include "kit/shared/shared_document.h"
#include "platform/calendar.h"

namespace orrinvel {

struct FocusWeekDay;

struct SharedFocusDays {
    static constexpr std::string_view documentName = "focus-days";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr int keptDays = 7;

    struct Tally {
        std::string day;
        std::string app;
        std::int64_t minutes = 0;
        std::int64_t rounds = 0;
        KeptJSON kept = {};  // members this app does not know, written back as they were
        friend bool operator==(const Tally&, const Tally&) = default;
        nlohmann::json encode() const;
        // Strict: all four members with their types.
        static std::optional<Tally> decode(const nlohmann::json& json);
    };
    struct Total {
        std::int64_t minutes = 0;
        std::int64_t rounds = 0;
        static Total zero() { return {}; }
        friend bool operator==(const Total&, const Total&) = default;
    };

    std::int64_t version = currentVersion;
    std::vector<Tally> tallies;
    KeptJSON kept;  // what did not decode, written back as it was

    friend bool operator==(const SharedFocusDays&, const SharedFocusDays&) = default;

    // Raises one app's tally of one day (never lowers it), then prunes.
    void record(std::string_view day, std::string_view app, std::int64_t minutes,
                std::int64_t rounds, std::string_view today);
    // Drops the tallies before the kept week ending today and sorts the rest.
    void prune(std::string_view today);
    Total total(std::string_view day) const;
    // The seven days of the calendar's week that contains `date`.
    std::vector<FocusWeekDay> week(double date, const platform::Calendar& calendar) const;
    // Per day key, the minutes and rounds of a set of runs.
    static std::map<std::string, Total> totals(const PomodoroEngine::Runs& runs);

    nlohmann::json encode() const;
    static std::optional<SharedFocusDays> decode(const nlohmann::json& json);
};

struct FocusWeekDay {
    double date = 0;  // the day's start
    std::string key;
    SharedFocusDays::Total total;
    bool isToday = false;
    bool isAhead = false;
    friend bool operator==(const FocusWeekDay&, const FocusWeekDay&) = default;
};

class FocusDaysRecorder {
  public:
    using Clock = std::function<double()>;

    // Follows `engine`'s runs and records at once.
    FocusDaysRecorder(const std::shared_ptr<PomodoroEngine>& engine,
                      std::shared_ptr<SharedDocument<SharedFocusDays>> document, std::string app,
                      Clock clock = {});
    ~FocusDaysRecorder();
    FocusDaysRecorder(const FocusDaysRecorder&) = delete;
    FocusDaysRecorder& operator=(const FocusDaysRecorder&) = delete;

    void record(const PomodoroEngine::Runs& runs);
    bool hasGrown(const std::string& day, const SharedFocusDays::Total& total) const;
    // What this recorder last wrote, per day.
    const std::map<std::string, SharedFocusDays::Total>& recorded() const { return recorded_; }

  private:
    std::weak_ptr<PomodoroEngine> engine_;
    std::shared_ptr<SharedDocument<SharedFocusDays>> document_;
    std::string app_;
    Clock clock_;
    platform::Stream<PomodoroEngine::Runs>::Token watch_ = 0;
    std::map<std::string, SharedFocusDays::Total> recorded_;
};

}  // namespace orrinvel
