#pragma once
// The shared "todos" document: to-do lists of items with a title and a done mark,
// some owned by widgets. Values only; any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/kept_json.h"

namespace orrinvel {

struct TesselWidgetRecord;

struct SharedToDoItem {
    std::string id;  // a UUID
    std::string title;
    bool done = false;
    KeptJSON kept = {};  // members this app does not know, written back as they were

    friend bool operator==(const SharedToDoItem&, const SharedToDoItem&) = default;
    nlohmann::json encode() const;
    static std::optional<SharedToDoItem> decode(const nlohmann::json& json);
};

struct SharedToDoList {
    static constexpr std::size_t itemLimit = 500;
    static constexpr std::size_t titleLimit = 200;

    std::string id;  // a UUID
    std::vector<SharedToDoItem> items;
    std::optional<std::string> ownerWidget;
    KeptJSON kept;  // what did not decode, written back as it was

    friend bool operator==(const SharedToDoList&, const SharedToDoList&) = default;

    std::vector<SharedToDoItem> openItems() const;
    std::vector<SharedToDoItem> doneItems() const;
    // The open items, then the done ones.
    std::vector<SharedToDoItem> orderedItems() const;
    // Inserts an open item before the done items that end the list; none for an
    // empty title or a full list.
    std::optional<SharedToDoItem> add(std::string_view title, std::string id);
    void setDone(bool done, std::string_view id);
    void rename(std::string_view id, std::string_view title);
    void remove(std::string_view id);
    std::size_t clearDone();
    // Moves an open item among the open items; the done items gather at the end.
    void move(std::string_view id, std::int64_t position);

    // Trimmed and cut to titleLimit user-perceived characters.
    static std::string preparedTitle(std::string_view title);

    nlohmann::json encode() const;
    static std::optional<SharedToDoList> decode(const nlohmann::json& json);
};

struct SharedToDos {
    static constexpr std::string_view name = "todos";
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    std::vector<SharedToDoList> lists;
    std::vector<std::string> imported;
    KeptJSON kept;  // what did not decode, written back as it was

    friend bool operator==(const SharedToDos&, const SharedToDos&) = default;

    static SharedToDos init(std::vector<SharedToDoList> lists = {},
                            std::vector<std::string> imported = {}) {
        return {currentVersion, std::move(lists), std::move(imported), {}};
    }
    const SharedToDoList* list(std::string_view id) const;
    // Changes the first list of that id, or a new empty one that is then appended.
    void editList(std::string_view id, const std::function<void(SharedToDoList&)>& change);
    // Carries Tessel's "todo" widgets over, once per source key.
    void importTessel(const std::vector<TesselWidgetRecord>& widgets, std::string_view sourceKey);

    nlohmann::json encode() const;
    static std::optional<SharedToDos> decode(const nlohmann::json& json);
};

}  // namespace orrinvel
