#pragma once
// Small helpers shared by the calendar documents: the distant past, reading
// members leniently, and the prepared titles of user-given texts. Pure; any thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/kept_json.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/widget_records.h"

namespace orrinvel::calendar_values {

// 1 January of the year 1, 00:00 UTC, as wall time (seconds since 2001).
inline constexpr double distantPast = -63113904000.0;

// A number turned into an integer without undefined behaviour: NaN gives 0,
// values beyond the range of int64 are clamped to it.
inline std::int64_t clampedInteger(double value) {
    if (std::isnan(value)) return 0;
    constexpr double top = 9223372036854774784.0;  // the largest double below 2^63
    if (value >= top) return std::numeric_limits<std::int64_t>::max();
    if (value <= -top) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> integerMember(const nlohmann::json& object, std::string_view key);
std::optional<bool> boolMember(const nlohmann::json& object, std::string_view key);
// The member as a list of strings; none unless it is an array of strings only.
std::optional<std::vector<std::string>> stringListMember(const nlohmann::json& object,
                                                         std::string_view key);
// The "version" member as an integer, else 1.
std::int64_t versionMember(const nlohmann::json& object);
// "imported" as a list of strings, else empty.
std::vector<std::string> importedMember(const nlohmann::json& object);

// Trimmed of white space and line breaks at both ends and cut to `limit`
// user-perceived characters.
std::string preparedTitle(std::string_view text, std::size_t limit);

// Appends `key` to `imported` unless it is there already.
void noteImported(std::vector<std::string>& imported, std::string_view key);

using orrinvel::keepUnknownMembers;
using orrinvel::withKeptMembers;

// The entries, each encoded, with the kept elements back where they stood.
template <class T>
nlohmann::json encodeList(const std::vector<T>& entries, const KeptJSON& kept) {
    return encodeKeptList(entries, kept);
}

// The stored form of a list document: {"version", <key>: [entries], "imported"}.
template <class T>
nlohmann::json listDocument(std::int64_t version, const char* key, const std::vector<T>& entries,
                            const std::vector<std::string>& imported, const KeptJSON& kept = {}) {
    return withKeptMembers(
        {{"version", version}, {key, encodeList(entries, kept)}, {"imported", imported}}, kept);
}

// The readable elements of the list member `key`, in order; none readable: empty.
// With `kept`, the elements that do not decode (or that `accept` refuses) are kept there.
template <class T>
std::vector<T> listMember(const nlohmann::json& object, std::string_view key,
                          KeptJSON* kept = nullptr,
                          const std::function<bool(const T&)>& accept = {}) {
    const auto* list = shared_json::member(object, key);
    if (!kept) {
        auto out = list ? decodeLenientList<T>(*list) : std::vector<T>{};
        if (accept) std::erase_if(out, [&](const T& e) { return !accept(e); });
        return out;
    }
    std::vector<T> out;
    if (!list || !list->is_array()) return out;
    for (const auto& element : *list) {
        auto slot = DayLenient<T>::decode(element);
        if (slot.value && (!accept || accept(*slot.value))) {
            out.push_back(std::move(*slot.value));
        } else {
            kept->elements.emplace_back(out.size(), element);
        }
    }
    return out;
}

// Of several entries with one id, the first.
template <class T>
std::vector<T> firstOfEachId(std::vector<T> entries) {
    std::vector<std::string> seen;
    std::vector<T> out;
    for (auto& e : entries) {
        if (std::find(seen.begin(), seen.end(), e.id) != seen.end()) continue;
        seen.push_back(e.id);
        out.push_back(std::move(e));
    }
    return out;
}

// Reads {"version", <key>: [entries], "imported"} into the document's `entries`,
// keeping the first of several entries with one id, and what does not decode in
// the document's `kept`.
template <class Document, class Entry>
std::optional<Document> decodeListDocument(const nlohmann::json& json, std::string_view key,
                                           std::vector<Entry> Document::*entries) {
    if (!json.is_object()) return std::nullopt;
    Document value;
    value.version = versionMember(json);
    value.imported = importedMember(json);
    value.*entries = firstOfEachId(listMember<Entry>(json, key, &value.kept));
    keepUnknownMembers(json, {"version", key, "imported"}, value.kept);
    return value;
}

}  // namespace orrinvel::calendar_values
