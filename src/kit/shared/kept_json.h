#pragma once
// What a shared document read but could not decode, kept so that it is written
// back unchanged: an element of a newer or broken shape survives every update of
// this app, which shows only what decodes. Values only; any thread.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string_view>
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

// The members of `object` other than `known`, into `kept`.
inline void keepUnknownMembers(const nlohmann::json& object,
                               std::initializer_list<std::string_view> known, KeptJSON& kept) {
    if (!object.is_object()) return;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            kept.members[it.key()] = it.value();
}

// The kept members under the document's own.
inline nlohmann::json withKeptMembers(nlohmann::json object, const KeptJSON& kept) {
    for (auto it = kept.members.begin(); it != kept.members.end(); ++it)
        if (!object.contains(it.key())) object[it.key()] = it.value();
    return object;
}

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
