#include "platform/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace platform {
namespace {

TEST(LogTest, ISO8601HasUTCAndMilliseconds) {
    struct Case {
        double wall;
        const char* text;
    };
    const Case cases[] = {
        {0, "2001-01-01T00:00:00.000Z"},
        {788918400.25, "2026-01-01T00:00:00.250Z"},
        {-978307200, "1970-01-01T00:00:00.000Z"},
        {819936000 + 86399.9995, "2026-12-26T23:59:59.999Z"},
        {-0.5, "2000-12-31T23:59:59.500Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatISO8601(c.wall), c.text) << c.wall;
}

TEST(LogTest, EventLogKeepsTheNewestLinesWithTheirTimes) {
    VirtualClock::install(788918400);
    EventLog log(3);
    for (int i = 1; i <= 5; ++i) {
        log.add("line " + std::to_string(i));
        VirtualClock::advanceBy(0.5);
    }
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0], "2026-01-01T00:00:01.000Z line 3");
    EXPECT_EQ(log.lines()[2], "2026-01-01T00:00:02.000Z line 5");
}

TEST(LogTest, LoggerTagsSubsystemAndCategory) {
    std::vector<LogRecord> records;
    Logger::setSink([&](const LogRecord& r) { records.push_back(r); });
    Logger("app.quennorbask.kesta", "access").notice("granted");
    Logger::setSink(nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].subsystem, "app.quennorbask.kesta");
    EXPECT_EQ(records[0].category, "access");
    EXPECT_EQ(records[0].level, LogLevel::notice);
    EXPECT_EQ(records[0].message, "granted");
}

TEST(LogTest, SinkMayLogAndReplaceItselfWhileOtherThreadsLog) {
    const Logger log("app.quennorbask.kesta", "test");
    std::mutex m;
    std::vector<std::string> messages;
    Logger::setSink([&](const LogRecord& r) {
        {
            std::lock_guard<std::mutex> g(m);
            messages.push_back(r.message);
        }
        if (r.message == "first") log.info("from inside the sink");
        if (r.message == "last") Logger::setSink([](const LogRecord&) {});
    });
    log.info("first");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) log.info("busy");
        });
    for (auto& t : threads) t.join();
    log.info("last");
    log.info("unseen");
    Logger::setSink(nullptr);
    ASSERT_EQ(messages.size(), 403u);
    EXPECT_EQ(messages[0], "first");
    EXPECT_EQ(messages[1], "from inside the sink");
    EXPECT_EQ(messages.back(), "last");
}

}  // namespace
}  // namespace platform
