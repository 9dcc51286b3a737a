#pragma once
// The value of the shared "stopwatches" document: the stopwatches of all the
// maker's apps, in stored order. A plain value; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orrinvel {

struct SharedStopwatch {
    std::string id;                      // a UUID
    std::optional<double> startedAt;     // wall time; present while it runs
    double banked = 0;                   // seconds from earlier runs
    std::vector<double> laps;            // seconds
    std::optional<std::string> ownerWidget;  // a UUID

    friend bool operator==(const SharedStopwatch&, const SharedStopwatch&) = default;

    // Never started: no start, nothing banked, no laps.
    bool isIdle() const { return !startedAt && banked == 0 && laps.empty(); }
};

struct SharedStopwatches {
    std::int64_t version = 1;
    std::vector<SharedStopwatch> stopwatches;
    std::vector<std::string> imported;

    friend bool operator==(const SharedStopwatches&, const SharedStopwatches&) = default;

    // The stored stopwatch with that id, or a fresh one with that id.
    SharedStopwatch stopwatch(std::string_view id) const {
        for (const auto& s : stopwatches)
            if (s.id == id) return s;
        return SharedStopwatch{std::string(id), std::nullopt, 0, {}, std::nullopt};
    }
};

}  // namespace orrinvel
