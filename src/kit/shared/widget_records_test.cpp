#include "kit/shared/widget_records.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/defaults.h"
#include "platform/plist.h"
#include "platform/test_support.h"

namespace orrinvel {

void PrintTo(const TesselWidgetRecord& r, std::ostream* os) {
    *os << r.id << " " << r.kind << " {";
    for (const auto& [k, v] : r.options) *os << k << "=" << v << ";";
    *os << "}";
}

namespace {

using platform::Calendar;
using platform::CivilDate;

constexpr const char* kA = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
constexpr const char* kB = "0F8F7B2E-1C2D-4E5F-8A9B-0C1D2E3F4A5B";

TEST(TesselWidgetRecord, DecodesListsLeniently) {
    const std::string a = kA, b = kB;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<TesselWidgetRecord> records;
    };
    const std::vector<Case> cases = {
        {"empty array", "[]", {}},
        {"an object, not an array", "{}", {}},
        {"not JSON", "widgets", {}},
        {"the middle one lacks a kind",
         R"([{"id":")" + a + R"(","kind":"clock"},{"id":")" + b + R"("},{"id":")" + b +
             R"(","kind":"notes","options":{"text":"hi"}}])",
         {{a, "clock", {}}, {b, "notes", {{"text", "hi"}}}}},
        {"bad ids and a number are skipped",
         R"([{"id":"not-a-uuid","kind":"x"},7,{"id":5,"kind":"x"},{"id":")" + a +
             R"(","kind":"x"}])",
         {{a, "x", {}}}},
        {"one option that is no text empties them, the record stays",
         R"([{"id":")" + a + R"(","kind":"x","options":{"a":"1","b":2}},{"id":")" + a +
             R"(","kind":"y","options":{"c":true}}])",
         {{a, "x", {}}, {a, "y", {}}}},
        {"options missing, null or a list; extra keys ignored",
         R"([{"id":")" + a + R"(","kind":"x","extra":1},{"id":")" + a +
             R"(","kind":"x","options":null},{"id":")" + a + R"(","kind":"x","options":["a"]}])",
         {{a, "x", {}}, {a, "x", {}}, {a, "x", {}}}},
        {"a lower-case id reads as upper case",
         R"([{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","kind":"x"}])", {{a, "x", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TesselWidgetRecord::decodeList(c.bytes), c.records);
    }
}

TEST(TesselWidgetRecord, ReadsTheDomainAsStoredNow) {
    platform::testing_support::TemporaryFolder temp;
    platform::Defaults::setStoreFolder(temp.path());
    auto store = [&](const std::string& domain, platform::PlistValue widgets) {
        std::ofstream(temp.path() / (domain + ".plist"), std::ios::trunc)
            << platform::toXMLPropertyList(platform::PlistValue::dictionary({{"widgets", widgets}}));
    };
    auto data = [](const std::string& text) {
        return platform::PlistValue::data(platform::PlistValue::Data(text.begin(), text.end()));
    };
    const std::string list = std::string(R"([{"id":")") + kA + R"(","kind":"clipboard"}])";

    EXPECT_TRUE(TesselWidgetRecord::readWidgets("fixture.tessel").empty()) << "no domain file";
    store("fixture.tessel", platform::PlistValue::string(list));
    EXPECT_TRUE(TesselWidgetRecord::readWidgets("fixture.tessel").empty()) << "text, not data";
    // The sibling app writes again: the refresh sees it.
    store("fixture.tessel", data(list));
    EXPECT_EQ(TesselWidgetRecord::readWidgets("fixture.tessel"),
              (std::vector<TesselWidgetRecord>{{kA, "clipboard", {}}}));
    EXPECT_TRUE(TesselWidgetRecord::readWidgets("not a domain/").empty());
    platform::Defaults::setStoreFolder(std::nullopt);
}

struct Tally {
    int count = 0;
    friend bool operator==(const Tally&, const Tally&) = default;
    static std::optional<Tally> decode(const nlohmann::json& j) {
        if (!j.is_number_integer()) return std::nullopt;
        return Tally{j.get<int>()};
    }
    nlohmann::json encode() const { return count; }
};

TEST(DayLenient, OneBadElementNeverCostsTheList) {
    const auto list = nlohmann::json::parse(R"([1,"two",3,null,{"n":4},5])");
    EXPECT_EQ(decodeLenientList<Tally>(list), (std::vector<Tally>{{1}, {3}, {5}}));
    EXPECT_TRUE(decodeLenientList<Tally>(nlohmann::json::object()).empty());
    EXPECT_FALSE(DayLenient<Tally>::decode("x").value);
}

TEST(DayStamp, ParsesKeysInTheCalendarsZone) {
    const auto saoPaulo = Calendar::create("America/Sao_Paulo");
    ASSERT_TRUE(saoPaulo);
    struct Case {
        const char* key;
        std::optional<CivilDate> day;
    };
    const std::vector<Case> cases = {
        {"2024-03-05", CivilDate{2024, 3, 5}},
        {"2024-3-5", CivilDate{2024, 3, 5}},
        {"+2024-03-05", CivilDate{2024, 3, 5}},
        {"2024-03-05-x", CivilDate{2024, 3, 5}},
        {"x-2024-03-05", CivilDate{2024, 3, 5}},
        {"2024--03-05", CivilDate{2024, 3, 5}},
        {"-2024-03-05", CivilDate{2024, 3, 5}},
        {"2023-02-30", CivilDate{2023, 3, 2}},
        {"0987-07-07", CivilDate{987, 7, 7}},
        {"2024-13-01", std::nullopt},
        {"2024-00-10", std::nullopt},
        {"2024-02-32", std::nullopt},
        {"2024-03", std::nullopt},
        {"2024-03-05-01", std::nullopt},
        {"", std::nullopt},
        {" 2024-03-05", std::nullopt},
        {"2024-+3-05", CivilDate{2024, 3, 5}},
        {"2024-++3-05", std::nullopt},
        {"2024-3 -05", std::nullopt},
        {"99999999999999999999-03-05", std::nullopt},
        {"40000-01-01", std::nullopt},
        {"-9223372036854775807-01-01", std::nullopt},
    };
    for (const auto& calendar : {*saoPaulo, Calendar::utc()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(calendar.zoneName() + " " + c.key);
            const auto expected =
                c.day ? calendar.startOfDay(*c.day) : std::optional<double>();
            ASSERT_TRUE(!c.day || expected);
            EXPECT_EQ(DayStamp::parse(c.key, calendar), expected);
        }
    }
    // The day that started at 01:00 when the clocks went forward.
    const double utcMidnight = *Calendar::utc().startOfDay(CivilDate{2018, 11, 4});
    EXPECT_EQ(DayStamp::parse("2018-11-04", *saoPaulo), utcMidnight + 3 * 3600);
}

TEST(DayStamp, KeysNameTheLocalDayAndReadBack) {
    const auto saoPaulo = Calendar::create("America/Sao_Paulo");
    ASSERT_TRUE(saoPaulo);
    const double utcStart = *Calendar::utc().startOfDay(CivilDate{2024, 3, 5});
    struct Case {
        double instant;
        std::string saoPauloKey, utcKey;
    };
    const std::vector<Case> cases = {
        {utcStart + 23.5 * 3600, "2024-03-05", "2024-03-05"},
        {utcStart + 1 * 3600, "2024-03-04", "2024-03-05"},
        {*Calendar::utc().startOfDay(CivilDate{987, 7, 7}) + 12 * 3600, "0987-07-07", "0987-07-07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utcKey);
        EXPECT_EQ(DayStamp::key(c.instant, *saoPaulo), c.saoPauloKey);
        EXPECT_EQ(DayStamp::key(c.instant, Calendar::utc()), c.utcKey);
        for (const auto& calendar : {*saoPaulo, Calendar::utc()})
            EXPECT_EQ(DayStamp::parse(DayStamp::key(c.instant, calendar), calendar),
                      calendar.startOfDay(c.instant));
    }
}

}  // namespace
}  // namespace orrinvel
