#include "kit/system/time_machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "platform/outside_places_test_support.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using platform::PlistValue;
using D = PlistValue::Dictionary;
using Situation = TimeMachineReading::Situation;

PlistValue str(const char* s) {
    return PlistValue::string(s);
}

std::string xml(D d) {
    return platform::toXMLPropertyList(PlistValue::dictionary(std::move(d)));
}

TEST(TimeMachineParseTest, StatusOfARunningBackup) {
    auto s = TimeMachineParse::status(xml(
        {{"Running", PlistValue::integer(1)},
         {"BackupPhase", str("Copying")},
         {"DestinationID", str("D2")},
         {"Progress", PlistValue::dictionary({{"Percent", PlistValue::real(0.42)},
                                              {"bytes", PlistValue::real(1500.7)},
                                              {"totalBytes", PlistValue::integer(3000)},
                                              {"TimeRemaining", PlistValue::integer(120)}})}}));
    EXPECT_EQ(s, (TimeMachineStatus{true, "Copying", 0.42, 1500, 3000, 120.0, "D2"}));
    EXPECT_EQ(TimeMachineText::phaseText(s->phase), "Backing up");
}

TimeMachineStatus st(bool running, std::optional<double> progress = std::nullopt,
                     std::optional<std::int64_t> copied = std::nullopt) {
    TimeMachineStatus s;
    s.running = running;
    s.progress = progress;
    s.bytesCopied = copied;
    return s;
}

TEST(TimeMachineParseTest, ValuesOfTheWrongKindCountAsAbsent) {
    struct Case {
        const char* name;
        D top;
        TimeMachineStatus expected;
    };
    auto progress = [](D p) { return PlistValue::dictionary(std::move(p)); };
    const Case cases[] = {
        {"Running as TRUE", {{"Running", str("TRUE")}}, st(true)},
        {"Running as yes", {{"Running", str("yes")}}, st(false)},
        {"Running missing", {}, st(false)},
        {"Running as a date", {{"Running", PlistValue::date(5)}}, st(false)},
        {"top-level Percent while running",
         {{"Running", PlistValue::boolean(true)}, {"Percent", PlistValue::real(0.5)}},
         st(true, 0.5)},
        {"Percent 42 is no fraction",
         {{"Running", PlistValue::boolean(true)}, {"Progress", progress({{"Percent", PlistValue::integer(42)}})}},
         st(true)},
        {"no progress unless running",
         {{"Running", PlistValue::boolean(false)}, {"Percent", PlistValue::real(0.5)}},
         st(false)},
        {"time remaining 0 and bytes as text",
         {{"Progress", progress({{"TimeRemaining", PlistValue::integer(0)},
                                 {"bytes", str("1024")},
                                 {"totalBytes", str("1 024")}})}},
         st(false, std::nullopt, 1024)},
        {"negative time, leading blank, huge and infinite counts",
         {{"Progress", progress({{"TimeRemaining", PlistValue::integer(-1)},
                                 {"bytes", str(" 12")},
                                 {"totalBytes", PlistValue::real(1e30)}})}},
         st(false)},
        {"infinite count", {{"Progress", progress({{"bytes", str("inf")}})}}, st(false)},
        {"a phase that is no text", {{"BackupPhase", PlistValue::integer(3)}}, st(false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeMachineParse::status(xml(c.top)), c.expected);
    }
    EXPECT_EQ(TimeMachineParse::status("not a plist"), std::nullopt);
    EXPECT_EQ(TimeMachineParse::status(platform::toXMLPropertyList(PlistValue::array({}))),
              std::nullopt);
}

TEST(TimeMachineParseTest, DestinationsAndTheLastBackup) {
    auto list = TimeMachineParse::destinations(platform::toBinaryPropertyList(PlistValue::dictionary(
        {{"Destinations",
          PlistValue::array({PlistValue::dictionary({{"ID", str("D1")}, {"Name", str("Disk")},
                                                     {"LastDestination", PlistValue::integer(1)}}),
                             PlistValue::dictionary({{"ID", str("D2")}, {"Kind", str("Network")}})})}})));
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<TimeMachineDestination>{{"D1", "Disk", std::nullopt, true},
                                                          {"D2", std::nullopt, "Network", false}}));
    EXPECT_EQ(TimeMachineParse::destinations(xml({})), std::vector<TimeMachineDestination>{});
    EXPECT_EQ(TimeMachineParse::destinations(
                  xml({{"Destinations", PlistValue::array({str("x")})}})),
              std::vector<TimeMachineDestination>{});

    D prefs = {{"Destinations",
                PlistValue::array({PlistValue::dictionary({{"SnapshotDates",
                                                            PlistValue::array({PlistValue::date(100),
                                                                               PlistValue::date(300)})}}),
                                   PlistValue::dictionary({{"SnapshotDates",
                                                            PlistValue::array({PlistValue::date(200)})}}),
                                   PlistValue::dictionary({{"SnapshotDates",
                                                            PlistValue::array({PlistValue::date(900),
                                                                               str("x")})}})})}};
    EXPECT_EQ(TimeMachineParse::lastBackup(prefs), 300);
    EXPECT_EQ(TimeMachineParse::lastBackup({}), std::nullopt);
}

TEST(TimeMachineReadingTest, SituationAndDestinationName) {
    using Dest = TimeMachineDestination;
    const std::vector<Dest> two = {{"D1", "First", std::nullopt, true},
                                   {"D2", "Second", std::nullopt, false}};
    TimeMachineStatus running = st(true);
    running.destinationID = "D2";
    struct Case {
        const char* name;
        TimeMachineReading reading;
        Situation situation;
        std::optional<std::string> destination;
    };
    TimeMachineStatus noMatch = st(false);
    noMatch.destinationID = "D9";
    const Case cases[] = {
        {"running, matching id", {running, two, 5.0, true}, Situation::running, "Second"},
        {"no match: the last one", {noMatch, two, 5.0, true}, Situation::backedUp, "First"},
        {"none marked: the first",
         {std::nullopt, std::vector<Dest>{{"A", "One", std::nullopt, false}, {"B", "Two", std::nullopt, false}}, std::nullopt, true},
         Situation::noBackupsYet, "One"},
        {"no destinations", {std::nullopt, std::vector<Dest>{}, std::nullopt, true},
         Situation::notSetUp, std::nullopt},
        {"unreadable preferences", {std::nullopt, std::nullopt, std::nullopt, false},
         Situation::needsAccess, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reading.situation(), c.situation);
        EXPECT_EQ(c.reading.destinationName(), c.destination);
    }
}

TEST(TimeMachineTextTest, Texts) {
    EXPECT_EQ(TimeMachineText::timeLeftText(59, "en_US"), "Less than a minute left");
    EXPECT_EQ(TimeMachineText::timeLeftText(std::nan(""), "en_US"), "Less than a minute left");
    EXPECT_EQ(TimeMachineText::timeLeftText(90, "en_US"), "About 2 min left");
    EXPECT_EQ(TimeMachineText::timeLeftText(3599, "en_US"), "About 60 min left");
    EXPECT_EQ(TimeMachineText::timeLeftText(5400, "en_US"), "About 2 hr left");
    EXPECT_EQ(TimeMachineText::bytesText(-5, 0, "en_US"), "Zero KB of Zero KB");
    EXPECT_EQ(TimeMachineText::bytesText(1500, 3'000'000'000, "en_US"), "2 KB of 3 GB");
    EXPECT_EQ(TimeMachineText::phaseText(std::string("copying")), "Preparing");
    EXPECT_EQ(TimeMachineText::phaseText(std::nullopt), "Preparing");
    EXPECT_EQ(TimeMachineText::phaseText(std::string("DeletingOldBackups")), "Finishing");
    platform::testing_support::ScopedEnvironment env;
    env.set("TZ", "UTC");
    // 2014-06-10 15:04 UTC: long past, so no relative word.
    EXPECT_EQ(TimeMachineText::dateText(424105440, "en_US"), "Jun 10, 2014, 3:04\u202fPM");
}

TEST(TimeMachineProbeTest, ReadsTheToolAndThePreferences) {
    platform::testing_support::TemporaryFolder folder;
    auto tool = folder.path() / "tmutil";
    auto statusFile = folder.path() / "status.plist";
    auto destinationsFile = folder.path() / "destinations.plist";
    std::ofstream(statusFile) << xml({{"Running", str("1")}, {"DestinationID", str("D1")}});
    std::ofstream(destinationsFile)
        << xml({{"Destinations", PlistValue::array({PlistValue::dictionary(
                                     {{"ID", str("D1")}, {"Name", str("Backups")}})})}});
    std::ofstream(tool) << "#!/bin/sh\n"
                        << "case \"$1 $2\" in\n"
                        << "  'status -X') cat '" << statusFile.string() << "' ;;\n"
                        << "  'destinationinfo -X') cat '" << destinationsFile.string()
                        << "'; exit $FAIL_DESTINATIONS ;;\n"
                        << "  *) exit 2 ;;\nesac\n";
    ::chmod(tool.c_str(), 0755);
    auto prefs = folder.path() / "com.apple.TimeMachine.plist";
    std::ofstream(prefs, std::ios::binary) << platform::toBinaryPropertyList(PlistValue::dictionary(
        {{"Destinations", PlistValue::array({PlistValue::dictionary(
                              {{"SnapshotDates", PlistValue::array({PlistValue::date(700)})}})})}}));
    platform::testing_support::ScopedEnvironment env;
    env.set("FAIL_DESTINATIONS", "0");
    auto reading = TimeMachineProbe::readTimeMachine(tool.string(), prefs.string());
    ASSERT_TRUE(reading.status);
    EXPECT_TRUE(reading.status->running);
    EXPECT_EQ(reading.destinationName(), "Backups");
    EXPECT_EQ(reading.lastBackup, 700);
    EXPECT_TRUE(reading.canReadPreferences);
    EXPECT_EQ(reading.situation(), Situation::running);

    env.set("FAIL_DESTINATIONS", "1");
    std::ofstream(prefs) << "not a property list";
    auto failing = TimeMachineProbe::readTimeMachine(tool.string(), prefs.string());
    EXPECT_EQ(failing.destinations, std::nullopt);
    EXPECT_FALSE(failing.canReadPreferences);

    auto missing = TimeMachineProbe::readTimeMachine((folder.path() / "none").string(),
                                                     (folder.path() / "none.plist").string());
    EXPECT_EQ(missing, TimeMachineReading{});
    EXPECT_EQ(missing.situation(), Situation::needsAccess);
}

TEST(TimeMachineProbeTest, AHostileThingInPlaceOfThePreferencesReadsAsUnreadable) {
    namespace ts = platform::testing_support;
    ts::TemporaryFolder folder;
    const auto prefs = folder.path() / "com.apple.TimeMachine.plist";
    for (const auto& place : ts::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        ts::clearPlace(prefs);
        place.make(prefs);
        const auto before = ts::placeState(prefs);
        auto reading =
            TimeMachineProbe::readTimeMachine((folder.path() / "none").string(), prefs.string());
        EXPECT_FALSE(reading.canReadPreferences);
        EXPECT_EQ(reading.lastBackup, std::nullopt);
        EXPECT_EQ(ts::placeState(prefs), before);
    }
}

}  // namespace
}  // namespace orrinvel
