#include "kit/dayfacts/world_cities.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <unordered_set>

#include "kit/dayfacts/dayfacts_test_support.h"
#include "platform/log.h"

namespace orrinvel {
namespace {

std::vector<std::string> ids(const std::vector<const WorldCity*>& cities) {
    std::vector<std::string> out;
    for (const WorldCity* c : cities) out.push_back(c->id());
    return out;
}

std::vector<WorldCity> joinedTables() {
    std::vector<WorldCity> joined;
    for (const auto* region :
         {&WorldCities::europe(), &WorldCities::asia(), &WorldCities::oceania(),
          &WorldCities::americas(), &WorldCities::africa()})
        joined.insert(joined.end(), region->begin(), region->end());
    return joined;
}

TEST(WorldCitiesTest, CatalogueSizesIdsAndZones) {
    EXPECT_EQ(WorldCities::europe().size(), 112u);
    EXPECT_EQ(WorldCities::asia().size(), 103u);
    EXPECT_EQ(WorldCities::oceania().size(), 22u);
    EXPECT_EQ(WorldCities::americas().size(), 119u);
    EXPECT_EQ(WorldCities::africa().size(), 58u);
    const auto& all = WorldCities::all();
    EXPECT_EQ(all.size(), 414u);
    EXPECT_EQ(&all, &WorldCities::all());

    std::set<std::string> idSet, zones;
    for (const WorldCity& c : all) {
        SCOPED_TRACE(c.id());
        idSet.insert(c.id());
        zones.insert(c.zone);
        EXPECT_TRUE(platform::Calendar::create(c.zone)) << c.zone;
        EXPECT_LE(std::abs(c.latitude), 90);
        EXPECT_LE(std::abs(c.longitude), 180);
        EXPECT_EQ(std::round(c.latitude * 1000) / 1000, c.latitude);
        EXPECT_EQ(WorldCities::city(c.id()), &c);
    }
    EXPECT_EQ(idSet.size(), 414u);
    EXPECT_EQ(zones.size(), 218u);
    // The tz database's rules, not ICU's older copy.
    auto almaty = WorldCities::city("Almaty, Kazakhstan")->timeZone();
    EXPECT_EQ(almaty.secondsFromUTC(testing_support::utc(2024, 6, 1)), 5 * 3600);
}

TEST(WorldCitiesTest, RowsWithFixedPositionsAndZones) {
    struct Case {
        const char* id;
        double latitude, longitude;
        const char* zone;
    };
    const Case cases[] = {
        {"London, United Kingdom", 51.507, -0.128, "Europe/London"},
        {"Longyearbyen, Norway", 78.223, 15.647, "Arctic/Longyearbyen"},
        {"Ushuaia, Argentina", -54.802, -68.303, "America/Argentina/Ushuaia"},
        {"Apia, Samoa", -13.834, -171.766, "Pacific/Apia"},
        {"Suva, Fiji", -18.142, 178.442, "Pacific/Fiji"},
        {"Quito, Ecuador", -0.18, -78.468, "America/Guayaquil"},
        {"Kyiv, Ukraine", 50.45, 30.523, "Europe/Kiev"},
        {"Bariloche, Argentina", -41.133, -71.31, "America/Argentina/Buenos_Aires"},
        {"Nicosia, Cyprus", 35.185, 33.382, "Asia/Nicosia"},
        {"Honolulu, United States", 21.307, -157.858, "Pacific/Honolulu"},
        {"Victoria, Canada", 48.428, -123.366, "America/Vancouver"},
        {"Victoria, Seychelles", -4.62, 55.455, "Indian/Mahe"},
        {"Praia, Cabo Verde", 14.933, -23.513, "Atlantic/Cape_Verde"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const WorldCity* city = WorldCities::city(c.id);
        ASSERT_TRUE(city);
        EXPECT_EQ(city->latitude, c.latitude);
        EXPECT_EQ(city->longitude, c.longitude);
        EXPECT_EQ(city->zone, c.zone);
    }
    const std::pair<const char*, const char*> zones[] = {
        {"Lviv, Ukraine", "Europe/Kiev"},
        {"Odesa, Ukraine", "Europe/Kiev"},
        {"Reykjavík, Iceland", "Atlantic/Reykjavik"},
        {"Las Palmas, Spain", "Atlantic/Canary"},
        {"Funchal, Portugal", "Atlantic/Madeira"},
        {"Ponta Delgada, Portugal", "Atlantic/Azores"},
        {"Malé, Maldives", "Indian/Maldives"},
        {"Hamilton, Bermuda", "Atlantic/Bermuda"},
        {"Puerto Ayora, Ecuador", "Pacific/Galapagos"},
        {"Antananarivo, Madagascar", "Indian/Antananarivo"},
        {"Port Louis, Mauritius", "Indian/Mauritius"},
        {"Saint-Denis, Réunion", "Indian/Reunion"},
    };
    for (auto [id, zone] : zones) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(WorldCities::city(id));
        EXPECT_EQ(WorldCities::city(id)->zone, zone);
    }
    EXPECT_EQ(WorldCities::europe().front().name, "London");
    EXPECT_EQ(WorldCities::europe().back().name, "Nicosia");
    EXPECT_EQ(WorldCities::oceania().back().name, "Honolulu");
    EXPECT_EQ(WorldCities::africa().back().name, "Praia");
}

TEST(WorldCitiesTest, NameOrderFollowsTheLocale) {
    std::vector<WorldCity> sorted = WorldCities::inNameOrder(joinedTables(), "en_US");
    EXPECT_EQ(sorted.front().name, "Aarhus");
    EXPECT_EQ(sorted.back().name, "Zurich");
    auto position = [&](const std::string& id) {
        for (std::size_t i = 0; i < sorted.size(); ++i)
            if (sorted[i].id() == id) return std::ptrdiff_t(i);
        return std::ptrdiff_t(-1);
    };
    EXPECT_EQ(position("São Paulo, Brazil"), position("Santo Domingo, Dominican Republic") + 1);
    EXPECT_EQ(position("Sapporo, Japan"), position("São Paulo, Brazil") + 1);
    EXPECT_EQ(position("İzmir, Türkiye"), position("Istanbul, Türkiye") + 1);
    EXPECT_EQ(position("Victoria, Seychelles"), position("Victoria, Canada") + 1);
    EXPECT_EQ(WorldCities::all(), WorldCities::inNameOrder(joinedTables(), {}));
}

TEST(WorldCitiesTest, Search) {
    struct Case {
        const char* query;
        std::vector<std::string> ids;
    };
    const std::vector<std::string> unitedKingdom = {
        "Belfast, United Kingdom",   "Birmingham, United Kingdom", "Bristol, United Kingdom",
        "Cardiff, United Kingdom",   "Edinburgh, United Kingdom",  "Glasgow, United Kingdom",
        "Liverpool, United Kingdom", "London, United Kingdom",     "Manchester, United Kingdom"};
    const Case cases[] = {
        {"  Tokyo \n", {"Tokyo, Japan"}},
        {"new",
         {"New Orleans, United States", "New York, United States", "Auckland, New Zealand",
          "Christchurch, New Zealand", "Nouméa, New Caledonia", "Port Moresby, Papua New Guinea",
          "Queenstown, New Zealand", "Wellington, New Zealand"}},
        {"sao", {"São Paulo, Brazil"}},
        {"SAO", {"São Paulo, Brazil"}},
        {"São", {"São Paulo, Brazil"}},
        {"Sa\u0303o", {"São Paulo, Brazil"}},
        {"dusseldorf", {"Düsseldorf, Germany"}},
        {"krakow", {"Kraków, Poland"}},
        {"york", {"New York, United States"}},
        {"kingdom", unitedKingdom},
        {"london, united", {"London, United Kingdom"}},
        {"london,", {"London, United Kingdom"}},
        {"london,united", {}},
        {"victoria", {"Victoria, Canada", "Victoria, Seychelles"}},
        {"xi'an", {}},
        {"xi",
         {"Xi’an, China", "Cancún, Mexico", "Guadalajara, Mexico", "Mérida, Mexico",
          "Mexico City, Mexico", "Monterrey, Mexico", "Oaxaca, Mexico", "Tijuana, Mexico"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ids(WorldCities::search(c.query)), c.ids);
    }

    auto united = WorldCities::search("united");
    EXPECT_EQ(united.size(), 55u);
    for (const WorldCity* city : united)
        EXPECT_EQ(city->country.rfind("United ", 0), 0u) << city->id();

    for (const char* blank : {"", "   ", " \t\n\u2028 "}) {
        SCOPED_TRACE(blank);
        auto everything = WorldCities::search(blank);
        ASSERT_EQ(everything.size(), 414u);
        EXPECT_EQ(everything.front(), &WorldCities::all().front());
        EXPECT_EQ(everything.back(), &WorldCities::all().back());
    }
}

TEST(WorldCitiesTest, LookupByExactId) {
    EXPECT_TRUE(WorldCities::city("London, United Kingdom"));
    for (const char* id : {"london, united kingdom", "London", "London,United Kingdom", ""})
        EXPECT_FALSE(WorldCities::city(id)) << id;
}

TEST(WorldCitiesTest, JsonForm) {
    const WorldCity& london = *WorldCities::city("London, United Kingdom");
    EXPECT_EQ(
        london.toJson().dump(),
        R"({"name":"London","country":"United Kingdom","latitude":51.507,"longitude":-0.128,"zone":"Europe/London"})");
    auto back = WorldCity::fromJson(nlohmann::json::parse(london.toJson().dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, london);

    struct Case {
        const char* json;
        bool decodes;
    };
    const Case cases[] = {
        {R"({"name":"A","country":"B","latitude":1,"longitude":2.5,"zone":"UTC","extra":true})",
         true},
        {R"({"name":"A","country":"B","latitude":1,"longitude":2})", false},
        {R"({"name":"A","country":"B","latitude":"1","longitude":2,"zone":"UTC"})", false},
        {R"({"name":7,"country":"B","latitude":1,"longitude":2,"zone":"UTC"})", false},
        {R"([1, 2])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(WorldCity::fromJson(nlohmann::json::parse(c.json)).hasValue(), c.decodes);
    }
}

TEST(WorldCitiesTest, EqualityHashingAndHemisphere) {
    WorldCity composed("São Paulo", "Brazil", -23.548, -46.636, "America/Sao_Paulo");
    WorldCity decomposed("Sa\u0303o Paulo", "Brazil", -23.548, -46.636, "America/Sao_Paulo");
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(WorldCityHash{}(composed), WorldCityHash{}(decomposed));
    WorldCity north("Null Island", "Nowhere", 0.0, 0.0, "UTC");
    WorldCity south("Null Island", "Nowhere", -0.0, -0.0, "UTC");
    EXPECT_EQ(north, south);
    EXPECT_EQ(WorldCityHash{}(north), WorldCityHash{}(south));
    EXPECT_FALSE(north.isSouthern());
    EXPECT_TRUE(composed.isSouthern());
    EXPECT_NE(composed, WorldCity("São Paulo", "Brazil", -23.5, -46.636, "America/Sao_Paulo"));
    std::unordered_set<WorldCity, WorldCityHash> set(WorldCities::all().begin(),
                                                     WorldCities::all().end());
    EXPECT_EQ(set.size(), 414u);
}

TEST(WorldCitiesTest, UnknownZoneFallsBackToTheUsersZoneAndLogsOnce) {
    std::vector<std::string> lines;
    platform::Logger::setSink([&](const platform::LogRecord& r) { lines.push_back(r.message); });
    WorldCity lost("Atlantis", "Ocean", 10, 10, "Atlantic/Atlantis");
    EXPECT_EQ(lost.timeZone().zoneName(), platform::Calendar::current().zoneName());
    EXPECT_EQ(lost.timeZone().zoneName(), platform::Calendar::current().zoneName());
    EXPECT_EQ(WorldCities::city("Tokyo, Japan")->timeZone().zoneName(), "Asia/Tokyo");
    platform::Logger::setSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Atlantic/Atlantis"), std::string::npos);
}

TEST(WorldCitiesTest, ConcurrentFirstUsesAgree) {
    // Every derived list is built on first use; threads racing to it must all see one list.
    std::vector<std::vector<const WorldCity*>> hits(6);
    std::vector<const WorldCity*> found(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        threads.emplace_back([&, i] {
            hits[i] = WorldCities::search(i % 2 ? "new" : "SAO");
            found[i] = WorldCities::city("Tokyo, Japan");
        });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i], hits[i % 2]);
        EXPECT_EQ(found[i], found[0]);
    }
    EXPECT_EQ(hits[0].size(), 1u);
    EXPECT_EQ(hits[1].size(), 8u);
    EXPECT_EQ(found[0], WorldCities::city("Tokyo, Japan"));
}

}  // namespace
}  // namespace orrinvel
