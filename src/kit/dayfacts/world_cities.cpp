#include "kit/dayfacts/world_cities.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>

#include "kit/dayfacts/unicode_rules.h"
#include "kit/dayfacts/world_cities_table.h"
#include "platform/log.h"
#include "platform/text.h"

namespace orrinvel {

namespace {

template <std::size_t N>
std::vector<WorldCity> table(const world_cities_table::Row (&rows)[N]) {
    std::vector<WorldCity> cities;
    cities.reserve(N);
    for (const auto& row : rows)
        cities.emplace_back(row.name, row.country, row.latitude, row.longitude, row.zone);
    return cities;
}

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

struct IndexEntry {
    const WorldCity* city;
    std::string name;
    std::string country;
};

const std::vector<IndexEntry>& searchIndex() {
    static const std::vector<IndexEntry> index = [] {
        std::vector<IndexEntry> entries;
        for (const WorldCity& city : WorldCities::all())
            entries.push_back(
                {&city, unicode_rules::folded(city.name), unicode_rules::folded(city.country)});
        return entries;
    }();
    return index;
}

const std::vector<const WorldCity*>& catalogue() {
    static const std::vector<const WorldCity*> list = [] {
        std::vector<const WorldCity*> out;
        for (const WorldCity& city : WorldCities::all()) out.push_back(&city);
        return out;
    }();
    return list;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Whether "name, country" begins with the query, without joining the texts.
bool joinedStartsWith(std::string_view name, std::string_view country, std::string_view query) {
    if (query.size() <= name.size()) return startsWith(name, query);
    if (!startsWith(query, name)) return false;
    std::string_view rest = query.substr(name.size());
    constexpr std::string_view separator = ", ";
    if (rest.size() <= separator.size()) return startsWith(separator, rest);
    return startsWith(rest, separator) && startsWith(country, rest.substr(separator.size()));
}

// "\"key\" <problem>", for decoding errors.
std::string keyProblem(std::string_view key, std::string_view problem) {
    std::string out;
    out.append(1, '"').append(key).append("\" ").append(problem);
    return out;
}

}  // namespace

WorldCity::WorldCity(std::string name, std::string country, double latitude, double longitude,
                     std::string zone)
    : name(std::move(name)),
      country(std::move(country)),
      latitude(latitude),
      longitude(longitude),
      zone(std::move(zone)) {}

std::string WorldCity::id() const {
    return name + ", " + country;
}

platform::Calendar WorldCity::timeZone() const {
    if (auto calendar = platform::Calendar::create(zone)) return *calendar;
    static std::mutex lock;
    static std::set<std::string> logged;
    bool first;
    {
        std::lock_guard guard(lock);
        first = logged.insert(zone).second;
    }
    if (first) {
        static const platform::Logger log("app.quennorbask.kit", "dayfacts");
        log.error("unknown time zone \"" + zone + "\" of " + id() + "; using the user's zone");
    }
    return platform::Calendar::current();
}

nlohmann::ordered_json WorldCity::toJson() const {
    nlohmann::ordered_json json;
    json["name"] = name;
    json["country"] = country;
    json["latitude"] = latitude;
    json["longitude"] = longitude;
    json["zone"] = zone;
    return json;
}

platform::Expected<WorldCity, std::string> WorldCity::fromJson(const nlohmann::json& json) {
    using platform::unexpected;
    if (!json.is_object()) return unexpected(std::string("not an object"));
    for (const char* key : {"name", "country", "zone"}) {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string())
            return unexpected(keyProblem(key, "is missing or not text"));
    }
    for (const char* key : {"latitude", "longitude"}) {
        auto it = json.find(key);
        if (it == json.end() || !it->is_number())
            return unexpected(keyProblem(key, "is missing or not a number"));
    }
    return WorldCity(json["name"].get<std::string>(), json["country"].get<std::string>(),
                     json["latitude"].get<double>(), json["longitude"].get<double>(),
                     json["zone"].get<std::string>());
}

bool operator==(const WorldCity& a, const WorldCity& b) {
    return a.latitude == b.latitude && a.longitude == b.longitude &&
           platform::text::canonicallyEqual(a.name, b.name) &&
           platform::text::canonicallyEqual(a.country, b.country) &&
           platform::text::canonicallyEqual(a.zone, b.zone);
}

std::size_t WorldCityHash::operator()(const WorldCity& city) const {
    std::size_t seed = 0;
    std::hash<std::string> text;
    // Adding 0.0 turns a negative zero into a positive one.
    std::hash<double> number;
    combine(seed, text(platform::text::nfc(city.name)));
    combine(seed, text(platform::text::nfc(city.country)));
    combine(seed, number(city.latitude + 0.0));
    combine(seed, number(city.longitude + 0.0));
    combine(seed, text(platform::text::nfc(city.zone)));
    return seed;
}

std::ostream& operator<<(std::ostream& os, const WorldCity& city) {
    return os << city.toJson().dump();
}

namespace WorldCities {

const std::vector<WorldCity>& europe() {
    static const std::vector<WorldCity> cities = table(world_cities_table::europe);
    return cities;
}
const std::vector<WorldCity>& asia() {
    static const std::vector<WorldCity> cities = table(world_cities_table::asia);
    return cities;
}
const std::vector<WorldCity>& oceania() {
    static const std::vector<WorldCity> cities = table(world_cities_table::oceania);
    return cities;
}
const std::vector<WorldCity>& americas() {
    static const std::vector<WorldCity> cities = table(world_cities_table::americas);
    return cities;
}
const std::vector<WorldCity>& africa() {
    static const std::vector<WorldCity> cities = table(world_cities_table::africa);
    return cities;
}

std::vector<WorldCity> inNameOrder(std::vector<WorldCity> cities, const std::string& locale) {
    std::stable_sort(cities.begin(), cities.end(), [&](const WorldCity& a, const WorldCity& b) {
        return platform::text::localizedStandardCompare(a.name, b.name, locale) < 0;
    });
    return cities;
}

const std::vector<WorldCity>& all() {
    static const std::vector<WorldCity> cities = [] {
        std::vector<WorldCity> joined;
        for (const auto* region : {&europe(), &asia(), &oceania(), &americas(), &africa()})
            joined.insert(joined.end(), region->begin(), region->end());
        return inNameOrder(std::move(joined), {});
    }();
    return cities;
}

std::vector<const WorldCity*> search(std::string_view query) {
    const std::string folded = unicode_rules::folded(
        platform::text::trimmed(query, platform::text::TrimSet::whitespaceAndNewlines));
    if (folded.empty()) return catalogue();
    std::vector<const WorldCity*> first, further;
    for (const IndexEntry& entry : searchIndex()) {
        if (startsWith(entry.name, folded)) {
            first.push_back(entry.city);
        } else if (entry.name.find(folded) != std::string::npos ||
                   entry.country.find(folded) != std::string::npos ||
                   joinedStartsWith(entry.name, entry.country, folded)) {
            further.push_back(entry.city);
        }
    }
    first.insert(first.end(), further.begin(), further.end());
    return first;
}

const WorldCity* city(std::string_view id) {
    static const std::unordered_map<std::string, const WorldCity*> byID = [] {
        std::unordered_map<std::string, const WorldCity*> map;
        for (const WorldCity& c : all()) map.emplace(c.id(), &c);
        return map;
    }();
    auto it = byID.find(std::string(id));
    return it == byID.end() ? nullptr : it->second;
}

}  // namespace WorldCities

}  // namespace orrinvel
