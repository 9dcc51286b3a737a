#pragma once
// The value of the shared "timers" document: countdown timers that every app
// of the maker shows and controls together. Values only: every operation takes
// the present instant (wall time, seconds since 2001) from its caller and none
// keeps state, reads a clock or starts a timer. Any thread.
//
// A change that would leave a timer breaking isValid is refused (false or none)
// so that what a caller was told succeeded is also what the next reader sees.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/kept_json.h"

#include "kit/shared/shared_document.h"

namespace platform {
class Defaults;
}

namespace orrinvel {

struct SharedTimer {
    enum class Phase { running, paused, finished };
    static std::string_view phaseName(Phase phase);
    static std::optional<Phase> phaseNamed(std::string_view name);

    // A running timer counts as due when its end is at most this far ahead.
    static constexpr double tolerance = 0.01;

    std::string id;  // a UUID, upper case
    std::optional<std::string> label;
    double initialDuration = 0;
    double duration = 0;
    Phase phase = Phase::running;
    std::optional<double> endDate;
    std::optional<double> pausedRemaining;
    double createdAt = 0;
    std::optional<double> finishedAt;
    std::optional<std::string> ownerWidget;
    std::optional<std::string> ringer;
    KeptJSON kept = {};  // members this app does not know, written back as they were

    friend bool operator==(const SharedTimer&, const SharedTimer&) = default;

    // A new running timer; none when `duration` is not finite and positive.
    static std::optional<SharedTimer> started(std::optional<std::string> label, double duration,
                                              std::optional<std::string> ownerWidget,
                                              std::string id, double now);

    double remaining(double now) const;
    double overrun(double now) const;
    double progress(double now) const;
    std::int64_t remainingSeconds(double now) const;
    std::int64_t overrunSeconds(double now) const;
    // "4:05" under an hour, "1:02:05" from an hour on; negative counts as 0.
    static std::string clockText(std::int64_t seconds);
    // "+0:07" for a finished timer, else the remaining time.
    std::string text(double now) const;

    bool isDue(double now) const;
    bool finishIfDue(double now, std::optional<std::string> ringer);
    bool pause(double now);
    bool resume(double now);
    bool restart(double now);
    bool addTime(double amount, double limit, double now);
    bool takeTime(double amount, double keep, double now);
    bool isStale(double now) const;
    bool isValid() const;

    nlohmann::json encode() const;
    // None without a UUID "id"; otherwise lenient (the result may still be invalid).
    static std::optional<SharedTimer> decode(const nlohmann::json& json);
};

struct SharedTimers {
    static constexpr std::string_view name = "timers";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr double staleAfter = 3600;
    static constexpr std::size_t freeLimit = 4;

    // The sibling apps whose own older timers can be carried over; the raw value
    // is the app's bundle identifier and the import's source key.
    enum class App { tessel, penmar };
    static std::string_view appKey(App app);
    using Reader = std::function<std::vector<SharedTimer>()>;

    std::int64_t version = currentVersion;
    std::vector<SharedTimer> timers;
    std::vector<std::string> imported;
    KeptJSON kept;  // what did not decode, written back as it was

    friend bool operator==(const SharedTimers&, const SharedTimers&) = default;

    static SharedTimers init(std::vector<SharedTimer> timers = {},
                             std::vector<std::string> imported = {});

    const SharedTimer* timer(std::string_view id) const;
    const SharedTimer* widgetTimer(std::string_view ownerWidget) const;
    bool mutate(std::string_view id, const std::function<bool(SharedTimer&)>& change);
    void remove(std::string_view id);
    std::vector<std::string> finishDue(double now, std::optional<std::string> ringer,
                                       const std::optional<std::set<std::string>>& ids = {});
    std::vector<SharedTimer> displayOrder() const;
    std::vector<SharedTimer> pruned(double now) const;
    std::optional<SharedTimer> focused(std::optional<std::string_view> selected, double now) const;
    std::vector<SharedTimer> upcoming(double now, std::int64_t count) const;
    bool dropStale(double now);
    std::optional<double> nextChange(double now) const;
    std::vector<SharedTimer> freeTimers() const;
    bool canAddFree() const;
    std::optional<SharedTimer> addFree(std::optional<std::string> label, double seconds,
                                       double limit, std::optional<std::string_view> replacing,
                                       double now);
    void merge(const std::vector<SharedTimer>& incoming);
    // The running app's bundle identifier, else its process name.
    static std::string appIdentity();

    nlohmann::json encode() const;
    static std::optional<SharedTimers> decode(const nlohmann::json& json);

    // --- the one-time import of a sibling app's own older timers ---

    // Opens the store's "timers" document and runs the app's import in one update.
    static std::shared_ptr<SharedDocument<SharedTimers>> document(App app, Reader reader = {});
    // Does nothing when the app's key is in `imported`; else merges the old timers
    // (the reader's, else those of the running app's standard defaults) and notes the key.
    static void importLegacy(SharedTimers& value, App app, const Reader& reader, double now);
    static std::vector<SharedTimer> legacyTimers(App app, const platform::Defaults& defaults,
                                                 double now);
    static std::vector<SharedTimer> decodeLegacy(std::optional<std::string_view> tessel,
                                                 std::optional<std::string_view> penmar,
                                                 double now);
};

// The state of one old Tessel timer widget, in its "run" option.
struct TimersTesselRun {
    // The timer for `widgetId`, or none when the run is unreadable or describes none.
    static std::optional<SharedTimer> timer(std::string_view run, std::string_view widgetId,
                                            double now);
};

}  // namespace orrinvel
