#pragma once
// What a shared document read but could not decode, kept so that it is written
// back unchanged: an element of a newer or broken shape survives every update of
// this app, which shows only what decodes. Values only; any thread.

#include <cstddef>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orrinvel::calendar_values {

struct KeptJSON {
    // List elements that did not decode, each with the number of decoded
    // elements that stood before it.
    std::vector<std::pair<std::size_t, nlohmann::json>> elements;
    // Members the reader does not know.
    nlohmann::json members = nlohmann::json::object();
    friend bool operator==(const KeptJSON&, const KeptJSON&) = default;
};

}  // namespace orrinvel::calendar_values
