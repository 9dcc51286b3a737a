#include "kit/calendar/shared_stopwatches.h"

#include <gtest/gtest.h>

#include "kit/calendar/calendar_test_support.h"
#include "kit/shared/widget_records.h"

namespace orrinvel {
namespace {

using calendar_testing::uuid;
using Precision = SharedStopwatch::Precision;
constexpr double t0 = 700000000;

SharedStopwatch stopped(double banked, std::vector<double> laps = {}) {
    return {uuid(1), std::nullopt, banked, std::move(laps), std::nullopt};
}

TEST(SharedStopwatch, RunningStoppingAndLaps) {
    SharedStopwatch watch = stopped(0);
    watch.toggle(t0);
    watch.toggle(t0 + 12.5);
    watch.lap(t0 + 15);  // stopped: no lap
    watch.toggle(t0 + 20);
    EXPECT_EQ(watch.elapsed(t0 + 30), 22.5);
    watch.reset();  // running: nothing
    EXPECT_EQ(watch.banked, 12.5);
    watch.lap(t0 + 30);
    EXPECT_EQ(watch.laps, std::vector<double>{22.5});
    EXPECT_EQ(watch.currentLap(t0 + 31), 1);
    EXPECT_EQ(watch.elapsed(t0 - 100), 12.5);  // a start in the future counts nothing
}

TEST(SharedStopwatch, LapsFastestAndSlowest) {
    const auto watch = stopped(33, {10, 25, 33});
    EXPECT_EQ(watch.numberedLaps(), (std::vector<SharedStopwatch::Lap>{{1, 10}, {2, 15}, {3, 8}}));
    EXPECT_EQ(watch.fastestAndSlowest(), (std::pair<std::int64_t, std::int64_t>{3, 2}));
    EXPECT_FALSE(stopped(30, {10, 20, 30}).fastestAndSlowest());
    EXPECT_FALSE(stopped(30, {10}).fastestAndSlowest());
}

TEST(SharedStopwatch, NextTick) {
    SharedStopwatch watch{uuid(1), t0, 2.3, {}, std::nullopt};
    EXPECT_NEAR(*watch.nextTick(1), t0 + 0.705, 1e-6);
    EXPECT_NEAR(*watch.nextTick(0.01), t0 + 0.005, 1e-6);
    for (double step : std::vector<double>{0.0, -1.0, NAN, INFINITY})
        EXPECT_FALSE(watch.nextTick(step)) << step;
    EXPECT_FALSE(stopped(2.3).nextTick(1));
}

TEST(SharedStopwatch, Texts) {
    struct Case {
        double elapsed;
        std::string locale, seconds, hundredths;
    };
    const std::vector<Case> cases = {
        {83.456, "en_US", "1:23", "1:23.45"},
        {83.456, "de_DE", "1:23", "1:23,45"},
        {59.999, "en_US", "0:59", "0:59.99"},
        {3599.999, "en_US", "59:59", "59:59.99"},
        {3600, "en_US", "1:00:00", "1:00:00"},
        {3723.9, "de_DE", "1:02:03", "1:02:03"},
        {-4, "en_US", "0:00", "0:00.00"},
        {1e300, "en_US", "25620477880152:09:18", "25620477880152:09:18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(SharedStopwatch::text(Precision::seconds, c.locale, c.elapsed), c.seconds);
        EXPECT_EQ(SharedStopwatch::text(Precision::hundredths, c.locale, c.elapsed), c.hundredths);
    }
    EXPECT_EQ(SharedStopwatch::sampleTexts(Precision::hundredths, "de_DE"),
              (std::vector<std::string>{"00:00,00", "0:00:00"}));
    EXPECT_EQ(SharedStopwatch::sampleTexts(Precision::seconds, "en_US"),
              (std::vector<std::string>{"00:00", "0:00:00"}));
}

TEST(SharedStopwatches, EditAddsAndRemoves) {
    SharedStopwatches value;
    value.edit(uuid(1), [](SharedStopwatch&) {});
    EXPECT_TRUE(value.stopwatches.empty());
    value.edit(uuid(1), [](SharedStopwatch& s) { s.toggle(t0); });
    ASSERT_EQ(value.stopwatches.size(), 1u);
    EXPECT_EQ(value.stopwatches[0].startedAt, t0);
    value.edit(uuid(1), [](SharedStopwatch& s) { s.toggle(t0 + 5); });
    EXPECT_EQ(value.stopwatches[0].banked, 5);
    value.edit(uuid(1), [](SharedStopwatch& s) { s.reset(); });
    EXPECT_TRUE(value.stopwatches.empty());
}

TEST(SharedStopwatches, LenientReading) {
    using nlohmann::json;
    const auto value = SharedStopwatches::decode(json{
        {"stopwatches",
         json::array({{{"id", uuid(1)}, {"banked", -5}},
                      {{"id", uuid(2)}, {"laps", {5, 3, 7, -1, 9}}, {"startedAt", "soon"}},
                      {{"id", uuid(1)}, {"banked", 9}},
                      {{"banked", 9}},
                      {{"id", uuid(3)}, {"laps", json::array({1, "x"})}, {"ownerWidget", "no"}}})},
        {"version", 1.5}});
    ASSERT_TRUE(value);
    EXPECT_EQ(value->version, 1);
    ASSERT_EQ(value->stopwatches.size(), 3u);
    EXPECT_EQ(value->stopwatches[0], (SharedStopwatch{uuid(1), std::nullopt, 0, {}, std::nullopt}));
    EXPECT_EQ(value->stopwatches[1].laps, (std::vector<double>{5, 7, 9}));
    EXPECT_FALSE(value->stopwatches[1].startedAt);
    EXPECT_TRUE(value->stopwatches[2].laps.empty());
    EXPECT_FALSE(value->stopwatches[2].ownerWidget);

    const auto full = SharedStopwatches::init(
        {{uuid(1), t0, 2.5, {1, 2}, uuid(9)}, {uuid(2), std::nullopt, 1, {}, std::nullopt}}, {"k"});
    EXPECT_EQ(SharedStopwatches::decode(full.encode()), full);
    EXPECT_FALSE(full.encode()["stopwatches"][1].contains("startedAt"));
}

TEST(SharedStopwatches, TesselImport) {
    auto widget = [](int n, std::string run) {
        return TesselWidgetRecord{uuid(n), "stopwatch", {{"run", std::move(run)}}};
    };
    const std::vector<TesselWidgetRecord> widgets = {
        widget(1, R"({"startedAt":700000000,"banked":3,"laps":[5,3,7,-1,9]})"),
        widget(2, "{}"),                 // idle: not imported
        widget(3, R"({"banked":"x"})"),  // unreadable run
        widget(4, R"({"banked":-2,"laps":[1]})"),
        {uuid(5), "Stopwatch", {{"run", R"({"banked":3})"}}},
        {uuid(6), "stopwatch", {}},
        widget(7, "[1]"),
    };
    SharedStopwatches value;
    value.importTessel(widgets, "tessel");
    ASSERT_EQ(value.stopwatches.size(), 2u);
    EXPECT_EQ(value.stopwatches[0], (SharedStopwatch{uuid(1), 700000000.0, 3, {5, 7, 9}, uuid(1)}));
    EXPECT_EQ(value.stopwatches[1], (SharedStopwatch{uuid(4), std::nullopt, 0, {1}, uuid(4)}));
    EXPECT_EQ(value.imported, std::vector<std::string>{"tessel"});

    // Removed by the user, it stays removed when the same import runs again.
    value.edit(uuid(4), [](SharedStopwatch& s) { s.reset(); });
    value.importTessel(widgets, "tessel");
    EXPECT_EQ(value.stopwatches.size(), 1u);
    // A second source key still adds nothing twice.
    value.importTessel(widgets, "other");
    EXPECT_EQ(value.stopwatches.size(), 2u);
    EXPECT_EQ(value.imported, (std::vector<std::string>{"tessel", "other"}));
}

}  // namespace
}  // namespace orrinvel
