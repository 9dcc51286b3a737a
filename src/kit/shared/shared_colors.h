#pragma once
// The value of the shared "colors" document: the colour pickers' recent colours,
// newest first, at most 12, each "#" and six upper-case hexadecimal digits; and
// the one-time import of the sibling apps' recent colours.
//
// Values without shared state; any thread. The import reads other apps' preferences
// where the document is made (the main thread).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/kept_json.h"
#include "platform/defaults.h"

namespace orrinvel {

struct SharedColors {
    static constexpr std::string_view documentName = "colors";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::size_t limit = 12;

    // Any JSON integer, kept exactly: a newer app's number may lie above INT64_MAX.
    nlohmann::json version = currentVersion;
    std::vector<std::string> recent;
    // Elements of "recent" that are not text (a newer app's shape), written back after
    // the colours, and members this app does not know; never shown.
    KeptJSON kept;

    SharedColors() = default;
    // The current version with the normalised list of `texts`.
    explicit SharedColors(const std::vector<std::string>& texts);
    friend bool operator==(const SharedColors&, const SharedColors&) = default;

    // "#" and six upper-case hexadecimal digits, from a text trimmed of white space
    // (not newlines), with or without one "#"; full-width digits fold to ASCII.
    static std::optional<std::string> normalize(std::string_view text);
    // The colours of the texts in order, repeats and non-colours dropped, at most `limit`.
    static std::vector<std::string> normalizeList(const std::vector<std::string>& texts);
    // The colours of a comma-separated text, in order, repeats kept, no limit.
    static std::vector<std::string> parseList(const std::optional<std::string>& text);

    // Makes the colour the newest; a text that is no colour changes nothing.
    void add(std::string_view text);
    void setRecent(const std::vector<std::string>& texts);
    void clear() { recent.clear(); }

    // Fails only for a value that is not a JSON object.
    static std::optional<SharedColors> decode(const nlohmann::json& json);
    nlohmann::json encode() const;

    // The import from the sibling apps.

    // The preferences of sibling `word` ("tessel", "penmar") as seen from the running
    // app `bundleIdentifier` (none: the main bundle's): the app's own standard domain
    // when it is that sibling, else the suite "app.quennorbask.<word><ending>" where the
    // ending is what follows the running app's own word. None outside the maker's prefix.
    static std::optional<platform::Defaults> siblingDefaults(
        std::string_view word, std::optional<std::string> bundleIdentifier = std::nullopt);
    // One colour list per Tessel colour-picker widget that holds a colour, in order;
    // nothing unless the data is a JSON array of objects only.
    static std::vector<std::vector<std::string>> tesselColorLists(
        const std::optional<std::string>& data);
    // The lists interleaved (all first colours, then all second ones, …), normalised.
    static std::vector<std::string> mergeLists(const std::vector<std::vector<std::string>>& lists);
    // The Penmar list first, then the Tessel widgets'; none when no colour is found.
    static std::optional<SharedColors> legacyValue(const std::optional<std::string>& tesselData,
                                                   const std::optional<std::string>& penmarText);
    // Reads both siblings' preferences: a legacy source of the colours document.
    static std::optional<SharedColors> legacy(std::optional<std::string> bundleIdentifier = std::nullopt);
};

}  // namespace orrinvel
