#pragma once
// The value of the shared "shelf" document: the file items that every app with a
// shelf shows, the user's choice to keep them after a restart, the record of the
// boot they belong to, and the sources whose earlier shelves were merged in.
//
// Values without shared state; any thread. Changes reach the document as mutations
// of its update.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/expected.h"

namespace orrinvel {

struct SharedShelf {
    static constexpr std::string_view documentName = "shelf";
    static constexpr std::int64_t currentVersion = 1;

    struct Item {
        std::string id;        // a UUID, upper case
        std::string bookmark;  // bytes of a file bookmark; may be empty
        std::string name;
        double added = 0;
        bool made = false;  // made by an app for the shelf, not put there by the user
        std::optional<std::string> path;

        friend bool operator==(const Item&, const Item&) = default;

        // The path, or else the id: what two items are matched by.
        std::string key() const;
        static std::string derivedID(std::string_view bytes);

        // Fails ("An item needs a bookmark or a path") for an object with neither, and
        // for a value that is no object; other members fall back.
        static platform::Expected<Item, std::string> decode(const nlohmann::json& json);
        nlohmann::json encode() const;
    };

    // One boot of the machine.
    struct Boot {
        double time = 0;  // wall time
        std::optional<std::string> session;
        friend bool operator==(const Boot&, const Boot&) = default;

        // From <proc>/stat ("btime", else wall time minus uptime) and
        // <proc>/sys/kernel/random/boot_id (none when missing or empty).
        static Boot current(const std::filesystem::path& proc = "/proc");
    };

    std::int64_t version = currentVersion;
    std::vector<Item> items;
    bool keepsAfterRestart = true;
    std::optional<double> bootTime;
    std::optional<std::string> bootSession;
    std::vector<std::string> merged;

    friend bool operator==(const SharedShelf&, const SharedShelf&) = default;

    // Puts the items whose key is neither on the shelf nor earlier in the list first,
    // in their order; returns them.
    std::vector<Item> add(const std::vector<Item>& given);
    void remove(const std::set<std::string>& ids);
    void removeAll() { items.clear(); }

    // Records `boot`; on a restart (another session, or without sessions a boot time
    // more than `tolerance` seconds away) a shelf not kept after restarts is emptied.
    // Nothing is emptied before a boot was first recorded. True when emptied.
    bool applyBoot(const Boot& boot, double tolerance);

    // Fails only for a value that is not a JSON object.
    static std::optional<SharedShelf> decode(const nlohmann::json& json);
    nlohmann::json encode() const;
};

}  // namespace orrinvel
