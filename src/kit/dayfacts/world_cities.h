#pragma once
// The built-in catalogue of 414 world cities with their countries, positions and IANA zones:
// the whole list in name order, a search by typed text and a lookup by id. The catalogue is
// compiled in; the derived lists are built once, on first use, from any thread, and are
// immutable afterwards.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/calendar.h"
#include "platform/expected.h"

namespace orrinvel {

struct WorldCity {
    std::string name;
    // The short English name of its country or territory.
    std::string country;
    double latitude = 0;
    double longitude = 0;
    // IANA zone identifier, e.g. "Europe/London".
    std::string zone;

    WorldCity(std::string name, std::string country, double latitude, double longitude,
              std::string zone);

    // "London, United Kingdom": unique in the catalogue.
    std::string id() const;
    // The calendar of the city's zone (current locale); the user's own calendar when the tz
    // database has no such zone, which is logged once per identifier.
    platform::Calendar timeZone() const;
    // A latitude below 0; the equator counts as northern.
    bool isSouthern() const { return latitude < 0; }

    // {"name", "country", "latitude", "longitude", "zone"}, in that order.
    nlohmann::ordered_json toJson() const;
    // All five keys with text or number values; other keys are ignored.
    static platform::Expected<WorldCity, std::string> fromJson(const nlohmann::json& json);

    // Texts by canonical equivalence, coordinates numerically.
    friend bool operator==(const WorldCity& a, const WorldCity& b);
};

struct WorldCityHash {
    std::size_t operator()(const WorldCity& city) const;
};

std::ostream& operator<<(std::ostream& os, const WorldCity& city);

namespace WorldCities {

// The regional tables in their own order.
const std::vector<WorldCity>& europe();
const std::vector<WorldCity>& asia();
const std::vector<WorldCity>& oceania();
const std::vector<WorldCity>& americas();
const std::vector<WorldCity>& africa();

// Europe, Asia, Oceania, the Americas and Africa joined, sorted by name in the current locale
// (at first use); equal names keep that order.
const std::vector<WorldCity>& all();
// The cities stably sorted by name in a locale's order (numbers by value, case-insensitive).
std::vector<WorldCity> inNameOrder(std::vector<WorldCity> cities, const std::string& locale);

// Cities whose folded name begins with the trimmed, folded query, then those whose name or
// country contains it or whose "name, country" begins with it, each part in catalogue order;
// the whole catalogue for a blank query. Folding ignores case and accents in every locale.
std::vector<const WorldCity*> search(std::string_view query);
// The city of an id, exactly as `WorldCity::id` writes it.
const WorldCity* city(std::string_view id);

}  // namespace WorldCities

}  // namespace orrinvel
