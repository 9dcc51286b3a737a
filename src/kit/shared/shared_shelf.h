#pragma once
// The value of the shared "shelf" document: the file items that every app with a
// shelf shows, the user's choice to keep them after a restart, the record of the
// boot they belong to, and the sources whose earlier shelves were merged in.
//
// Values without shared state; any thread. Changes reach the document as mutations
// of its update.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/kept_json.h"
#include "kit/shared/shared_document.h"
#include "platform/bookmarks.h"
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
        KeptJSON kept = {};  // members this app does not know, written back as they were

        friend bool operator==(const Item&, const Item&) = default;

        // The path, or else the id: what two items are matched by.
        std::string key() const;
        static std::string derivedID(std::string_view bytes);

        // Fails ("An item needs a bookmark or a path") for an object with neither, and
        // for a value that is no object; other members fall back.
        static platform::Expected<Item, std::string> decode(const nlohmann::json& json);
        nlohmann::json encode() const;

        // An item of the file at `location` (an absolute path) with a new random id and a
        // bookmark of it; none when it is no absolute path or no bookmark can be made.
        static std::optional<Item> fromFile(std::string_view location, bool made, double added);
    };

    // Where trashed files and removable volumes live. Tests give a table rooted in a
    // temporary folder.
    struct Places {
        std::vector<std::string> trashNames;     // path components: ".Trash", ".Trash-<uid>", …
        std::vector<std::string> trashFolders;   // whole folders: $XDG_DATA_HOME/Trash
        std::vector<std::string> volumeParents;  // "/Volumes/", "/media/<user>/", …, with the slash
        // Where a file that left its folder is looked for by device and inode: the
        // home folder, its Desktop, Documents and Downloads.
        std::vector<std::string> roots;
        static Places current();
    };

    // The state of one item's file.
    struct Location {
        enum class Kind { found, waiting, unseen, gone };
        Kind kind = Kind::gone;
        std::string path;                     // found: the file's path
        std::optional<std::string> refreshed;  // found: a new bookmark when the old one was stale
        friend bool operator==(const Location&, const Location&) = default;
    };

    // Results of a look at the items, applied to the stored shelf only where the item
    // still holds the bookmark that was looked at.
    struct Patch {
        struct Found {
            std::string lookedAt;
            std::optional<std::string> bookmark;
            std::string name;
            std::string path;
            friend bool operator==(const Found&, const Found&) = default;
        };
        std::map<std::string, std::string> gone;  // id → the bookmark looked at
        std::map<std::string, Found> found;
        bool isEmpty() const { return gone.empty() && found.empty(); }
        friend bool operator==(const Patch&, const Patch&) = default;
    };

    // Drops "/private" before "/var", "/tmp" and "/etc".
    static std::string normalizedPath(std::string_view path);
    // Links resolved as far as the path exists, "." and ".." removed, then normalised.
    static std::string filePath(std::string_view location);
    // The path recorded in a bookmark, standardised; reads the bytes only.
    static std::optional<std::string> bookmarkPath(std::string_view bookmark);
    std::set<std::string> knownPaths() const;
    // The made items of `before` that no item of `after` holds by id, path or bookmark path.
    static std::vector<Item> madeItemsLeft(const SharedShelf& before, const SharedShelf& after);

    static Location locate(const Item& item, const Places& places = Places::current());
    static bool isInTrash(std::string_view path, const Places& places = Places::current());
    static bool isOnMissingVolume(const Item& item, const Places& places = Places::current());
    static bool isPermissionDenied(const platform::FileError& error);

    void apply(const Patch& patch);

    // Earlier shelves that an app hands in once per source.

    struct Source {
        static constexpr std::string_view tessel = "tessel";
        static constexpr std::string_view penmar = "penmar";
    };
    struct EarlierEntry {
        std::optional<std::string> id;
        std::string bookmark;
        std::optional<std::string> name;
        std::optional<bool> made;
        std::optional<double> added;
        std::optional<bool> scoped;
        // Fails without a non-empty Base64 "bookmark" ("An empty bookmark" when it holds no bytes).
        static platform::Expected<EarlierEntry, std::string> decode(const nlohmann::json& json);
    };
    struct Earlier {
        std::vector<Item> items;
        std::optional<bool> keepsAfterRestart;
    };
    static std::vector<EarlierEntry> earlierEntries(std::string_view bytes);
    // Entries without a date are added at `now`, a second earlier each.
    static std::vector<Item> earlierItems(std::string_view bytes, double now);
    // Item id → bookmark of the entries marked scoped; the first of an id stays.
    static std::map<std::string, std::string> scopedBookmarks(std::string_view bytes);
    // Once per source: records it, takes the keep choice, appends the items whose key is
    // not on the shelf; returns those.
    std::vector<Item> mergeEarlier(const std::vector<Item>& given, std::optional<bool> keepsAfterRestart,
                                   std::string_view source);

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
    // Stored items that do not decode and members this app does not know: written
    // back as they were, never shown.
    KeptJSON kept;

    friend bool operator==(const SharedShelf&, const SharedShelf&) = default;

    // Puts the items whose key is neither on the shelf nor earlier in the list first,
    // in their order; returns them.
    std::vector<Item> add(const std::vector<Item>& given);
    // The given items whose key is neither on the shelf nor earlier in the list, in order.
    std::vector<Item> itemsWithNewKeys(const std::vector<Item>& given) const;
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

// The shelf's launch step: merges the app's earlier shelf once (asking `earlier` only
// while the source is not merged) and applies the restart rule, in one update of the
// document. Returns the items the merge added.
std::vector<SharedShelf::Item> prepareShelf(SharedDocument<SharedShelf>& document,
                                            std::string_view source, const SharedShelf::Boot& boot,
                                            const std::function<std::optional<SharedShelf::Earlier>()>& earlier);

}  // namespace orrinvel
