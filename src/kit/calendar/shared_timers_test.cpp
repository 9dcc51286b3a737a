#include "kit/calendar/shared_timers.h"

#include <gtest/gtest.h>

#include "kit/calendar/calendar_test_support.h"
#include "kit/calendar/calendar_values.h"
#include "kit/shared/shared_json.h"
#include "platform/clock.h"

namespace orrinvel {

void PrintTo(const SharedTimer& t, std::ostream* os) {
    *os << t.id << " " << SharedTimer::phaseName(t.phase) << " d=" << t.duration
        << " init=" << t.initialDuration
        << " end=" << (t.endDate ? std::to_string(*t.endDate) : "-")
        << " paused=" << (t.pausedRemaining ? std::to_string(*t.pausedRemaining) : "-")
        << " created=" << t.createdAt;
}

namespace {

using calendar_testing::uuid;
using Phase = SharedTimer::Phase;
constexpr double now = 1000000;

SharedTimer running(int n, double left, double duration = 600) {
    return *SharedTimer::started(std::nullopt, duration, std::nullopt, uuid(n),
                                 now + left - duration);
}
SharedTimer paused(int n, double left, double duration = 600) {
    auto t = running(n, left, duration);
    EXPECT_TRUE(t.pause(now));
    return t;
}
SharedTimer finished(int n, double endedAgo, std::optional<std::string> owner = std::nullopt) {
    auto t = running(n, -endedAgo);
    t.ownerWidget = std::move(owner);
    EXPECT_TRUE(t.finishIfDue(now, "app"));
    return t;
}

TEST(SharedTimer, Texts) {
    struct Case {
        SharedTimer timer;
        std::int64_t remaining, overrun;
        std::string text;
    };
    const std::vector<Case> cases = {
        {running(1, 59.995), 60, 0, "1:00"},
        {running(1, 0.004), 0, 0, "0:00"},
        {running(1, 65.3), 66, 0, "1:06"},
        {paused(1, 245), 245, 0, "4:05"},
        {running(1, 3725, 4000), 3725, 0, "1:02:05"},
        {finished(1, 5.995), 0, 6, "+0:06"},
        {finished(1, 3725), 0, 3725, "+1:02:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.timer.remainingSeconds(now), c.remaining);
        EXPECT_EQ(c.timer.overrunSeconds(now), c.overrun);
        EXPECT_EQ(c.timer.text(now), c.text);
    }
    EXPECT_EQ(SharedTimer::clockText(-5), "0:00");
    // Seconds beyond any integer are clamped, not undefined.
    auto huge = running(1, 10);
    huge.endDate = 1e300;
    EXPECT_EQ(huge.remainingSeconds(now), INT64_MAX);
}

TEST(SharedTimer, DueAndFinish) {
    SharedTimers value = SharedTimers::init({running(1, 0.005), running(2, 0.02)});
    EXPECT_EQ(value.finishDue(now, "ringer"), std::vector<std::string>{uuid(1)});
    EXPECT_EQ(value.timers[0].phase, Phase::finished);
    EXPECT_EQ(value.timers[0].finishedAt, now);
    EXPECT_EQ(value.timers[0].ringer, "ringer");
    EXPECT_EQ(value.timers[1].phase, Phase::running);
    EXPECT_TRUE(value.finishDue(now, std::nullopt, std::set<std::string>{uuid(1)}).empty());
}

TEST(SharedTimer, PauseResumeRestart) {
    auto t = running(1, 90.5);
    EXPECT_TRUE(t.pause(now));
    EXPECT_FALSE(t.pause(now));
    EXPECT_EQ(t.pausedRemaining, 90.5);
    EXPECT_TRUE(t.resume(now + 600));
    EXPECT_FALSE(t.resume(now + 600));
    EXPECT_EQ(t.endDate, now + 600 + 90.5);
    EXPECT_FALSE(t.pausedRemaining);
    EXPECT_TRUE(t.isValid());
}

TEST(SharedTimer, AddAndTakeTime) {
    struct Case {
        const char* what;
        SharedTimer timer;
        bool add;  // else take
        double amount, limitOrKeep;
        bool result;
        std::optional<double> endDate, pausedRemaining;
        double duration;
        Phase phase;
    };
    const std::vector<Case> cases = {
        {"add capped by the limit",
         running(1, 3590),
         true,
         60,
         3600,
         true,
         now + 3600,
         {},
         610,
         Phase::running},
        {"add with the limit reached",
         running(1, 3600),
         true,
         60,
         3600,
         false,
         now + 3600,
         {},
         600,
         Phase::running},
        {"add to a late running timer",
         running(1, -100),
         true,
         60,
         3600,
         true,
         now - 40,
         {},
         660,
         Phase::running},
        {"add to a finished timer",
         finished(1, 10),
         true,
         300,
         120,
         true,
         now + 120,
         {},
         120,
         Phase::running},
        {"add to a paused timer", paused(1, 50, 60), true, 30, 70, true, {}, 70, 80, Phase::paused},
        {"add a negative amount",
         running(1, 10),
         true,
         -5,
         3600,
         false,
         now + 10,
         {},
         600,
         Phase::running},
        {"add NaN", running(1, 10), true, NAN, 3600, false, now + 10, {}, 600, Phase::running},
        {"add to a finished timer with a zero limit",
         finished(1, 10),
         true,
         60,
         0,
         false,
         now - 10,
         {},
         600,
         Phase::finished},
        {"add with an infinite limit",
         running(1, 10),
         true,
         INFINITY,
         INFINITY,
         false,
         now + 10,
         {},
         600,
         Phase::running},
        {"take more than is left",
         running(1, 20),
         false,
         30,
         0,
         false,
         now + 20,
         {},
         600,
         Phase::running},
        {"take the whole length",
         paused(1, 30, 30),
         false,
         30,
         0,
         false,
         {},
         30,
         30,
         Phase::paused},
        {"take from a paused timer",
         paused(1, 50, 60),
         false,
         30,
         0,
         true,
         {},
         20,
         30,
         Phase::paused},
        {"take below nothing with a negative keep",
         paused(1, 50, 600),
         false,
         60,
         -100,
         false,
         {},
         50,
         600,
         Phase::paused},
        {"take from a finished timer",
         finished(1, 1),
         false,
         1,
         0,
         false,
         now - 1,
         {},
         600,
         Phase::finished},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        const bool result = c.add ? c.timer.addTime(c.amount, c.limitOrKeep, now)
                                  : c.timer.takeTime(c.amount, c.limitOrKeep, now);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(c.timer.endDate, c.endDate);
        EXPECT_EQ(c.timer.pausedRemaining, c.pausedRemaining);
        EXPECT_EQ(c.timer.duration, c.duration);
        EXPECT_EQ(c.timer.phase, c.phase);
        EXPECT_TRUE(c.timer.isValid());
    }
    auto t = finished(1, 10);
    ASSERT_TRUE(t.addTime(300, 120, now));
    EXPECT_EQ(t.initialDuration, 600);
    ASSERT_TRUE(t.restart(now));
    EXPECT_EQ(t.duration, 600);
    EXPECT_EQ(t.endDate, now + 600);
}

TEST(SharedTimer, StartedRefusesLengthsThatWouldNotRead) {
    for (double d : std::vector<double>{0.0, -1.0, NAN, INFINITY}) {
        SCOPED_TRACE(d);
        EXPECT_FALSE(SharedTimer::started(std::nullopt, d, std::nullopt, uuid(1), now));
    }
    auto t = SharedTimer::started("Tea", 180, uuid(9), uuid(1), now);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->endDate, now + 180);
    EXPECT_EQ(t->createdAt, now);
}

TEST(SharedTimers, DisplayOrderAndViews) {
    auto p = paused(1, 100);
    auto f = finished(2, 10);
    auto late = running(3, 500);
    auto soon = running(4, 50);
    auto stale = finished(5, 3601);
    const auto value = SharedTimers::init({p, f, late, soon, stale});
    const std::vector<SharedTimer> order = {f, soon, late, p};
    EXPECT_EQ(SharedTimers::init({p, f, late, soon}).displayOrder(), order);
    EXPECT_EQ(value.upcoming(now, 2), (std::vector<SharedTimer>{f, soon}));
    EXPECT_TRUE(value.upcoming(now, -1).empty());
    EXPECT_EQ(value.focused(std::nullopt, now), f);
    EXPECT_EQ(value.focused(uuid(3), now), late);
    EXPECT_EQ(value.focused(uuid(5), now), f);  // stale: not shown
    EXPECT_EQ(value.pruned(now).size(), 4u);
}

TEST(SharedTimers, StaleAndNextChange) {
    SharedTimers value = SharedTimers::init(
        {finished(1, 3600), finished(2, 3599), finished(3, 7200, uuid(9)), paused(4, 10)});
    EXPECT_TRUE(value.dropStale(now));
    ASSERT_EQ(value.timers.size(), 3u);
    EXPECT_EQ(value.timers[0].id, uuid(2));
    EXPECT_FALSE(value.dropStale(now));
    EXPECT_EQ(SharedTimers::init({finished(1, 10)}).nextChange(now), now - 10 + 3600);
    EXPECT_EQ(SharedTimers::init({running(1, 30), finished(2, 10)}).nextChange(now), now + 30);
    EXPECT_EQ(SharedTimers::init({running(1, -30)}).nextChange(now), now);
    EXPECT_FALSE(SharedTimers::init({paused(1, 30), finished(2, 10, uuid(9))}).nextChange(now));
}

TEST(SharedTimers, AddFree) {
    struct Case {
        double seconds;
        std::optional<double> length;
    };
    for (const auto& c :
         std::vector<Case>{{89.5, 90}, {0.2, 1}, {10000, 7200}, {0, {}}, {NAN, {}}}) {
        SCOPED_TRACE(c.seconds);
        SharedTimers value;
        auto t = value.addFree("x", c.seconds, 7200, std::nullopt, now);
        EXPECT_EQ(t ? std::optional(t->duration) : std::nullopt, c.length);
        EXPECT_EQ(value.timers.size(), c.length ? 1u : 0u);
    }
    SharedTimers full = SharedTimers::init(
        {running(1, 10), running(2, 10), running(3, 10), running(4, 10), finished(5, 1, uuid(9))});
    EXPECT_FALSE(full.canAddFree());
    EXPECT_FALSE(full.addFree(std::nullopt, 60, 7200, std::nullopt, now));
    EXPECT_FALSE(full.addFree(std::nullopt, 60, 7200, uuid(5), now));  // a widget's timer
    auto replacement = full.addFree(std::nullopt, 60, 7200, uuid(2), now);
    ASSERT_TRUE(replacement);
    EXPECT_NE(replacement->id, uuid(2));
    EXPECT_EQ(full.timers.back(), *replacement);
    EXPECT_FALSE(full.timer(uuid(2)));
    EXPECT_EQ(full.timers.size(), 5u);
}

TEST(SharedTimers, Merge) {
    auto owned = [](int n, double created) {
        auto t = running(n, 100);
        t.ownerWidget = uuid(9);
        t.createdAt = created;
        return t;
    };
    SharedTimers value = SharedTimers::init({owned(1, 50), running(2, 10)});
    value.merge({owned(3, 40)});  // earlier than the stored one of the widget
    EXPECT_FALSE(value.timer(uuid(3)));
    value.merge({owned(4, 60)});
    EXPECT_FALSE(value.timer(uuid(1)));
    EXPECT_EQ(value.widgetTimer(uuid(9))->id, uuid(4));
    auto again = running(2, 999);
    value.merge({again});
    EXPECT_EQ(value.timer(uuid(2))->endDate, now + 10);
    // Ordered by creation, earliest first.
    ASSERT_EQ(value.timers.size(), 2u);
    EXPECT_EQ(value.timers[0].id, uuid(4));
}

TEST(SharedTimers, LenientReading) {
    using nlohmann::json;
    const json stored = {
        {"version", "x"},
        {"timers",
         json::array({
             {{"id", uuid(1)}, {"duration", 60}, {"pausedRemaining", 30}},
             {{"id", uuid(2)}, {"duration", 60}, {"endDate", 100}, {"finishedAt", 100}},
             {{"id", uuid(3)}, {"duration", 60}, {"phase", "paused"}},
             {{"id", uuid(4)}, {"duration", 0}, {"endDate", 100}},
             {{"id", "not a uuid"}, {"duration", 60}, {"endDate", 100}},
             {{"id", uuid(5)}, {"duration", 60}, {"endDate", 100}, {"pausedRemaining", 3}},
             {{"id", uuid(6)},
              {"initialDuration", 60},
              {"phase", "paused"},
              {"pausedRemaining", -1}},
         })},
        {"imported", json::array({"a", 1})},
    };
    const auto value = SharedTimers::decode(stored);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->version, 1);
    EXPECT_TRUE(value->imported.empty());
    ASSERT_EQ(value->timers.size(), 3u);
    EXPECT_EQ(value->timers[0].phase, Phase::paused);
    EXPECT_EQ(value->timers[0].initialDuration, 60);
    EXPECT_EQ(value->timers[0].createdAt, calendar_values::distantPast);
    EXPECT_EQ(value->timers[1].phase, Phase::finished);
    EXPECT_EQ(value->timers[1].createdAt, 40);
    EXPECT_EQ(value->timers[2].id, uuid(5));
    EXPECT_EQ(value->timers[2].phase, Phase::running);
    EXPECT_FALSE(value->timers[2].pausedRemaining);

    // What is written reads back the same.
    SharedTimers full =
        SharedTimers::init({paused(1, 10), finished(2, 5, uuid(9)), running(3, 7)}, {"k"});
    full.timers[0].label = "Tea";
    EXPECT_EQ(SharedTimers::decode(full.encode()), full);
    EXPECT_FALSE(full.encode()["timers"][0].contains("endDate"));
}

// --- imports ---

std::string tesselWidgets(double endsAt) {
    using nlohmann::json;
    auto widget = [](std::string id, std::string kind, json options) {
        return json{{"id", id}, {"kind", kind}, {"options", options}};
    };
    auto run = [](json j) { return j.dump(); };
    return json::array(
               {
                   widget(uuid(1), "timer",
                          {{"run", run({{"duration", 300}, {"extra", 60}, {"endsAt", endsAt}})}}),
                   widget(uuid(2), "timer",
                          {{"run", run({{"duration", 300}, {"pausedLeft", 400}})}}),
                   widget(uuid(3), "Timer", {{"run", run({{"duration", 300}, {"pausedLeft", 4}})}}),
                   widget(uuid(4), "timer", json::object()),
                   json{{"kind", "timer"}},
                   widget(uuid(5), "timer", {{"run", run({{"finished", true}})}}),
                   widget(uuid(6), "timer", {{"run", run({{"duration", 300}})}}),
                   widget(uuid(7), "timer", {{"run", "not json"}}),
               })
        .dump();
}

TEST(TimersTesselRun, Mapping) {
    using nlohmann::json;
    struct Case {
        json run;
        std::optional<Phase> phase;
        double initial = 0, duration = 0;
        std::optional<double> endDate = {}, pausedRemaining = {}, finishedAt = {};
        double createdAt = 0;
    };
    const double past = calendar_values::distantPast;
    const std::vector<Case> cases = {
        {{{"duration", 300}, {"extra", 60}, {"endsAt", now + 100}},
         Phase::running,
         300,
         360,
         now + 100,
         {},
         {},
         now + 100 - 360},
        {{{"duration", 300}, {"extra", 60}, {"endsAt", now - 86400 * 3}},
         Phase::finished,
         300,
         360,
         now - 86400 * 3,
         {},
         now - 86400 * 3,
         now - 86400 * 3 - 360},
        {{{"duration", 300}, {"pausedLeft", 400}}, Phase::paused, 300, 400, {}, 400, {}, now},
        {{{"duration", 300}, {"extra", -400}, {"pausedLeft", 100}},
         Phase::paused,
         300,
         300,
         {},
         100,
         {},
         now},
        {{{"finished", true}}, Phase::finished, 1500, 1500, past, {}, past, past},
        {{{"duration", 300}}, {}},
        {{{"duration", 0}, {"endsAt", now}}, {}},
        {{{"duration", INT64_MAX}, {"extra", 1}, {"endsAt", now}}, {}},
        {json::array(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run.dump());
        auto t = TimersTesselRun::timer(c.run.dump(), uuid(1), now);
        ASSERT_EQ(t.has_value(), c.phase.has_value());
        if (!t) continue;
        EXPECT_EQ(t->phase, *c.phase);
        EXPECT_EQ(t->id, uuid(1));
        EXPECT_EQ(t->ownerWidget, uuid(1));
        EXPECT_EQ(t->initialDuration, c.initial);
        EXPECT_EQ(t->duration, c.duration);
        EXPECT_EQ(t->endDate, c.endDate);
        EXPECT_EQ(t->pausedRemaining, c.pausedRemaining);
        EXPECT_EQ(t->finishedAt, c.finishedAt);
        EXPECT_EQ(t->createdAt, c.createdAt);
    }
}

TEST(SharedTimersImport, DecodeLegacy) {
    const auto tessel = tesselWidgets(now + 100);
    auto ids = [](const std::vector<SharedTimer>& list) {
        std::vector<std::string> out;
        for (const auto& t : list) out.push_back(t.id);
        return out;
    };
    // Widget 5 (distant past), 2 (created now) and 1 (created later than... no: E - 360).
    EXPECT_EQ(ids(SharedTimers::decodeLegacy(tessel, std::nullopt, now)),
              (std::vector<std::string>{uuid(5), uuid(1), uuid(2)}));

    using nlohmann::json;
    auto penmarTimer = [](int n, double endedAgo) {
        auto t = running(n, -endedAgo);
        return t.encode();
    };
    const auto penmar = json::array({penmarTimer(11, 3599), penmarTimer(12, 3601),
                                     paused(13, 10).encode(), json{{"id", "x"}}})
                            .dump();
    auto found = ids(SharedTimers::decodeLegacy(std::nullopt, penmar, now));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{uuid(11), uuid(13)}));
    EXPECT_TRUE(SharedTimers::decodeLegacy("{}", "\"x\"", now).empty());
}

class SharedTimersDocumentTest : public calendar_testing::StoreTest {};

TEST_F(SharedTimersDocumentTest, ImportsOnceFromTheAppsOwnDefaults) {
    platform::VirtualClock::install(now);
    auto defaults = platform::Defaults::standard();
    defaults.set("timer.timers",
                 calendar_testing::dataValue(nlohmann::json::array({running(11, -3599).encode(),
                                                                    running(12, -3601).encode()})
                                                 .dump()));
    {
        auto doc = SharedTimers::document(SharedTimers::App::penmar);
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->value().timers.size(), 1u);
        EXPECT_EQ(doc->value().timers[0].id, uuid(11));
        EXPECT_EQ(doc->value().imported, std::vector<std::string>{"app.quennorbask.penmar"});
        // The user removes the imported timer.
        doc->update([](SharedTimers& v) { v.remove(uuid(11)); });
    }
    defaults.set("timer.timers", calendar_testing::dataValue(
                                     nlohmann::json::array({running(13, 10).encode()}).dump()));
    auto again = SharedTimers::document(SharedTimers::App::penmar);
    EXPECT_TRUE(again->value().timers.empty());

    // The other app's import runs on its own key; a string instead of data gives nothing.
    defaults.set("widgets", platform::PlistValue::string(tesselWidgets(now + 100)));
    auto tessel = SharedTimers::document(SharedTimers::App::tessel);
    EXPECT_TRUE(tessel->value().timers.empty());
    EXPECT_EQ(tessel->value().imported,
              (std::vector<std::string>{"app.quennorbask.penmar", "app.quennorbask.tessel"}));
    platform::VirtualClock::uninstall();
}

TEST_F(SharedTimersDocumentTest, ReaderReplacesTheDefaults) {
    SharedTimers value;
    SharedTimers::importLegacy(
        value, SharedTimers::App::tessel,
        [] { return std::vector<SharedTimer>{running(1, -99999)}; }, now);
    ASSERT_EQ(value.timers.size(), 1u);
    SharedTimers::importLegacy(
        value, SharedTimers::App::tessel, [] { return std::vector<SharedTimer>{running(2, 1)}; },
        now);
    EXPECT_EQ(value.timers.size(), 1u);
}

}  // namespace
}  // namespace orrinvel
