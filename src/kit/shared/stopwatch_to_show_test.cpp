#include "kit/shared/stopwatch_to_show.h"

#include <gtest/gtest.h>

namespace orrinvel {
namespace {

SharedStopwatch watch(std::string id, std::optional<double> startedAt, double banked = 0,
                      std::vector<double> laps = {}) {
    return {std::move(id), startedAt, banked, std::move(laps), std::nullopt};
}

TEST(StopwatchToShow, OwnWhileInUseElseAnotherInUse) {
    struct Case {
        const char* what;
        std::vector<SharedStopwatch> stored;
        std::string id;
        SharedStopwatch shown;
    };
    const auto runningLate = watch("B", 500.0);
    const std::vector<Case> cases = {
        {"own started, others run", {watch("A", 100.0), runningLate}, "A", watch("A", 100.0)},
        {"own banked", {watch("A", std::nullopt, 3), runningLate}, "A", watch("A", std::nullopt, 3)},
        {"own with laps", {watch("A", std::nullopt, 0, {1}), runningLate}, "A",
         watch("A", std::nullopt, 0, {1})},
        {"two running others started at once: the first stored",
         {watch("A", std::nullopt), watch("B", 7.0, 1), watch("C", 7.0, 2)}, "A", watch("B", 7.0, 1)},
        {"the running other started last",
         {watch("B", 7.0), watch("C", 9.0), watch("D", 8.0)}, "A", watch("C", 9.0)},
        {"paused others only: the last stored",
         {watch("B", std::nullopt, 1), watch("C", std::nullopt, 2), watch("D", std::nullopt)}, "A",
         watch("C", std::nullopt, 2)},
        {"nothing in use: a fresh one", {watch("B", std::nullopt)}, "A", watch("A", std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharedStopwatches value;
        value.stopwatches = c.stored;
        EXPECT_EQ(stopwatchToShow(value, c.id), c.shown);
    }
}

}  // namespace
}  // namespace orrinvel
