#include "platform/log.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
