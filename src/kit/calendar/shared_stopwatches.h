#pragma once
// The value of the shared "stopwatches" document: the stopwatches of all the
// maker's apps, in stored order. A plain value; any thread.
//
// A stopwatch stores when its current run began and what it banked before, never a
// counter: every reading takes the present instant (wall time) from its caller.
// Editing never leaves an idle stopwatch in the list.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/kept_json.h"

namespace orrinvel {

struct TesselWidgetRecord;

struct SharedStopwatch {
    std::string id;                          // a UUID
    std::optional<double> startedAt;         // wall time; present while it runs
    double banked = 0;                       // seconds from earlier runs
    std::vector<double> laps;                // seconds
    std::optional<std::string> ownerWidget;  // a UUID
    KeptJSON kept = {};  // members this app does not know, written back as they were

    friend bool operator==(const SharedStopwatch&, const SharedStopwatch&) = default;

    // Never started: no start, nothing banked, no laps.
    bool isIdle() const { return !startedAt && banked == 0 && laps.empty(); }

    struct Lap {
        std::int64_t number = 0;  // from 1
        double length = 0;
        friend bool operator==(const Lap&, const Lap&) = default;
    };
    enum class Precision { seconds, hundredths };

    bool isRunning() const { return startedAt.has_value(); }
    double elapsed(double now) const;
    double currentLap(double now) const;
    void toggle(double now);
    void lap(double now);
    void reset();
    std::vector<Lap> numberedLaps() const;
    // The numbers of the fastest and the slowest lap; none with fewer than two
    // laps or when all are equally long.
    std::optional<std::pair<std::int64_t, std::int64_t>> fastestAndSlowest() const;
    // While running: the first instant at which the elapsed time reaches a whole
    // number of `step`s, plus 5 ms. None when stopped or for a step that is not
    // finite and positive.
    std::optional<double> nextTick(double step) const;
    // "1:23" or "1:23.45" (the locale's decimal separator) under an hour, "1:02:03" from then on.
    static std::string text(Precision precision, const std::string& locale, double elapsed);
    // The widest text of each display form, in zeros.
    static std::vector<std::string> sampleTexts(Precision precision, const std::string& locale);

    nlohmann::json encode() const;
    // None without a UUID "id"; banked time below zero reads as 0 and lap marks
    // below an earlier one (or below 0) are dropped.
    static std::optional<SharedStopwatch> decode(const nlohmann::json& json);
};

struct SharedStopwatches {
    static constexpr std::string_view name = "stopwatches";
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    std::vector<SharedStopwatch> stopwatches;
    std::vector<std::string> imported;
    KeptJSON kept;  // what did not decode, written back as it was

    friend bool operator==(const SharedStopwatches&, const SharedStopwatches&) = default;

    // The stored stopwatch with that id, or a fresh one with that id.
    SharedStopwatch stopwatch(std::string_view id) const {
        for (const auto& s : stopwatches)
            if (s.id == id) return s;
        return SharedStopwatch{std::string(id), std::nullopt, 0, {}, std::nullopt};
    }

    static SharedStopwatches init(std::vector<SharedStopwatch> stopwatches = {},
                                  std::vector<std::string> imported = {}) {
        return {currentVersion, std::move(stopwatches), std::move(imported), {}};
    }
    // Changes the stopwatch of `id` (a fresh one when none is stored); an idle
    // result is removed, a new one that is not idle is appended.
    void edit(std::string_view id, const std::function<void(SharedStopwatch&)>& change);
    // Carries Tessel's "stopwatch" widgets over, once per source key.
    void importTessel(const std::vector<TesselWidgetRecord>& widgets, std::string_view sourceKey);

    nlohmann::json encode() const;
    // Lenient: a bad element is dropped, of several with one id the first is kept.
    static std::optional<SharedStopwatches> decode(const nlohmann::json& json);
};

}  // namespace orrinvel
