#pragma once
// What a shared document read but could not decode, kept so that it is written
// back unchanged: an element of a newer or broken shape survives every update of
// this app, which shows only what decodes. Values only; any thread.

#include <cstddef>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orrinvel {

struct KeptJSON {
    // List elements that did not decode, each with the number of decoded
    // elements that stood before it.
    std::vector<std::pair<std::size_t, nlohmann::json>> elements;
    // Members the reader does not know.
    nlohmann::json members = nlohmann::json::object();
    friend bool operator==(const KeptJSON&, const KeptJSON&) = default;
};

// The entries, each encoded, with the kept elements back where they stood.
template <class T>
nlohmann::json encodeKeptList(const std::vector<T>& entries, const KeptJSON& kept) {
    nlohmann::json list = nlohmann::json::array();
    std::size_t k = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (; k < kept.elements.size() && kept.elements[k].first <= i; ++k)
            list.push_back(kept.elements[k].second);
        list.push_back(entries[i].encode());
    }
    for (; k < kept.elements.size(); ++k) list.push_back(kept.elements[k].second);
    return list;
}

}  // namespace orrinvel
