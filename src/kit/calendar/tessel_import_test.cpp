// The sibling apps' older widgets and timers carried over into every document,
// from one preference fixture.

#include <gtest/gtest.h>

#include "kit/calendar/calendar_test_support.h"
#include "kit/calendar/shared_countdowns.h"
#include "kit/calendar/shared_stopwatches.h"
#include "kit/calendar/shared_timers.h"
#include "kit/calendar/shared_todos.h"
#include "kit/shared/shared_document.h"
#include "kit/shared/widget_records.h"
#include "platform/clock.h"
#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using calendar_testing::dataValue;
using calendar_testing::uuid;
using nlohmann::json;

class TesselImportTest : public calendar_testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        platform::VirtualClock::install();
        now = platform::wallTime();
        // The timer import reads the running app's own defaults: the app is Tessel here.
        platform::Defaults::setStandardDomainName(std::string(tesselDomain));
        storeWidgets(dataValue(widgets().dump()));
    }
    void TearDown() override {
        platform::RunLoop::main().resetForTesting();
        platform::VirtualClock::uninstall();
        StoreTest::TearDown();
    }
    json widgets() const {
        auto widget = [](int n, const char* kind, json options) {
            return json{{"id", uuid(n)}, {"kind", kind}, {"options", options}};
        };
        return json::array({
            widget(1, "timer", {{"run", json{{"duration", 300}, {"endsAt", now + 100}}.dump()}}),
            widget(2, "stopwatch", {{"run", json{{"banked", 12.5}, {"laps", {5, 10}}}.dump()}}),
            widget(3, "countdown",
                   {{"date", "2026-12-24"}, {"title", "Eve"}, {"repeat", "yearly"}}),
            widget(4, "todo",
                   {{"items",
                     json::array(
                         {{{"title", "a"}}, {{"title", "  "}}, {{"title", "b"}, {"done", true}}})
                         .dump()}}),
            widget(5, "clock", json::object()),
        });
    }
    void storeWidgets(platform::PlistValue value) {
        platform::Defaults::domain(tesselDomain)->set("widgets", value);
    }

    // Opens the three widget documents and runs their imports in one update each.
    struct Documents {
        std::shared_ptr<SharedDocument<SharedStopwatches>> stopwatches;
        std::shared_ptr<SharedDocument<SharedCountdowns>> countdowns;
        std::shared_ptr<SharedDocument<SharedToDos>> todos;
        std::shared_ptr<SharedDocument<SharedTimers>> timers;
    };
    Documents importAll() {
        Documents d{
            SharedDocument<SharedStopwatches>::create("stopwatches", SharedStopwatches::init()),
            SharedDocument<SharedCountdowns>::create("countdowns", SharedCountdowns::init()),
            SharedDocument<SharedToDos>::create("todos", SharedToDos::init()),
            SharedTimers::document(SharedTimers::App::tessel)};
        const auto records = TesselWidgetRecord::readWidgets();
        d.stopwatches->update([&](SharedStopwatches& v) { v.importTessel(records, tesselDomain); });
        d.countdowns->update([&](SharedCountdowns& v) { v.importTessel(records, tesselDomain); });
        d.todos->update([&](SharedToDos& v) { v.importTessel(records, tesselDomain); });
        return d;
    }

    double now = 0;
};

TEST_F(TesselImportTest, EachDocumentGetsItsWidgetsOnce) {
    {
        auto d = importAll();
        ASSERT_EQ(d.timers->value().timers.size(), 1u);
        EXPECT_EQ(d.timers->value().timers[0].ownerWidget, uuid(1));
        EXPECT_EQ(d.stopwatches->value().stopwatches,
                  (std::vector<SharedStopwatch>{{uuid(2), std::nullopt, 12.5, {5, 10}, uuid(2)}}));
        ASSERT_EQ(d.countdowns->value().countdowns.size(), 1u);
        EXPECT_EQ(d.countdowns->value().countdowns[0].title, "Eve");
        ASSERT_EQ(d.todos->value().lists.size(), 1u);
        const auto& items = d.todos->value().lists[0].items;
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].id, "00000000-0000-4000-8000-000000000005");  // ...04 ^ 1
        EXPECT_EQ(items[1].id, "00000000-0000-4000-8000-000000000007");  // ...04 ^ 3
        for (auto* imported : {&d.stopwatches->value().imported, &d.countdowns->value().imported,
                               &d.todos->value().imported, &d.timers->value().imported})
            EXPECT_EQ(*imported, std::vector<std::string>{std::string(tesselDomain)});

        // The user removes an imported entry from each document.
        d.stopwatches->update(
            [](SharedStopwatches& v) { v.edit(uuid(2), [](SharedStopwatch& s) { s.reset(); }); });
        d.countdowns->update([](SharedCountdowns& v) { v.remove(uuid(3)); });
        d.todos->update([](SharedToDos& v) { v.lists.clear(); });
        d.timers->update([](SharedTimers& v) { v.remove(uuid(1)); });
    }
    auto again = importAll();
    EXPECT_TRUE(again.stopwatches->value().stopwatches.empty());
    EXPECT_TRUE(again.countdowns->value().countdowns.empty());
    EXPECT_TRUE(again.todos->value().lists.empty());
    EXPECT_TRUE(again.timers->value().timers.empty());
    EXPECT_EQ(again.todos->revision(), 2);  // the second run wrote nothing
}

TEST_F(TesselImportTest, WidgetsStoredAsTextGiveNothing) {
    storeWidgets(platform::PlistValue::string(widgets().dump()));
    auto d = importAll();
    EXPECT_TRUE(d.stopwatches->value().stopwatches.empty());
    EXPECT_TRUE(d.countdowns->value().countdowns.empty());
    EXPECT_TRUE(d.todos->value().lists.empty());
    EXPECT_TRUE(d.timers->value().timers.empty());
    EXPECT_EQ(d.todos->value().imported, std::vector<std::string>{std::string(tesselDomain)});
}

}  // namespace
}  // namespace orrinvel
