#pragma once
// The rows of the built-in city catalogue, one array per region (world_cities_table.cpp).

namespace orrinvel::world_cities_table {

struct Row {
    const char* name;
    const char* country;
    double latitude;
    double longitude;
    const char* zone;
};

extern const Row europe[112];
extern const Row asia[103];
extern const Row oceania[22];
extern const Row americas[119];
extern const Row africa[58];

}  // namespace orrinvel::world_cities_table
