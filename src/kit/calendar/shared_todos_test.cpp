#include "kit/calendar/shared_todos.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "kit/calendar/calendar_test_support.h"
#include "kit/calendar/focus_days.h"
#include "kit/calendar/shared_countdowns.h"
#include "kit/calendar/shared_stopwatches.h"
#include "kit/calendar/shared_timers.h"
#include "kit/shared/shared_document.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/widget_records.h"
#include "platform/text.h"

namespace orrinvel {
namespace {

using calendar_testing::uuid;
using Item = SharedToDoItem;

Item open(int n) {
    return {uuid(n), "item " + std::to_string(n), false};
}
Item done(int n) {
    return {uuid(n), "item " + std::to_string(n), true};
}
SharedToDoList listOf(std::vector<Item> items) {
    return {uuid(100), std::move(items), std::nullopt};
}

std::vector<std::string> idsOf(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

TEST(SharedToDoList, AddGoesBeforeTheDoneItems) {
    struct Case {
        const char* what;
        std::vector<Item> items;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"open then done", {open(1), done(2)}, {uuid(1), uuid(9), uuid(2)}},
        {"only done", {done(1)}, {uuid(9), uuid(1)}},
        {"only open", {open(1), open(2)}, {uuid(1), uuid(2), uuid(9)}},
        {"done, open, done", {done(1), open(2), done(3)}, {uuid(1), uuid(2), uuid(9), uuid(3)}},
        {"empty", {}, {uuid(9)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = listOf(c.items);
        EXPECT_EQ(list.add("  new  ", uuid(9)), (Item{uuid(9), "new", false}));
        EXPECT_EQ(idsOf(list.items), c.after);
    }
}

TEST(SharedToDoList, TitlesAndTheCap) {
    auto list = listOf({open(1)});
    EXPECT_FALSE(list.add(" \n\t \n", uuid(9)));
    EXPECT_EQ(list.items.size(), 1u);

    std::string emoji;
    for (int i = 0; i < 250; ++i) emoji += "\U0001F469\u200D\U0001F4BB";
    auto added = list.add(emoji, uuid(9));
    ASSERT_TRUE(added);
    EXPECT_EQ(platform::text::characterCount(added->title), 200u);
    EXPECT_EQ(added->title, emoji.substr(0, emoji.size() / 250 * 200));

    list.rename(uuid(1), "   ");
    EXPECT_EQ(list.items[0].title, "item 1");
    list.rename(uuid(1), " renamed ");
    EXPECT_EQ(list.items[0].title, "renamed");

    SharedToDoList full = listOf({});
    for (int i = 0; i < 500; ++i) full.items.push_back(open(i));
    EXPECT_FALSE(full.add("one more", uuid(999)));
}

TEST(SharedToDoList, DoneClearAndMove) {
    auto list = listOf({open(1), open(2)});
    list.setDone(true, uuid(1));
    EXPECT_EQ(idsOf(list.items), (std::vector<std::string>{uuid(1), uuid(2)}));
    EXPECT_EQ(idsOf(list.orderedItems()), (std::vector<std::string>{uuid(2), uuid(1)}));

    auto clear = listOf({done(1), open(2), done(3)});
    EXPECT_EQ(clear.clearDone(), 2u);
    EXPECT_EQ(idsOf(clear.items), std::vector<std::string>{uuid(2)});

    struct Case {
        int item;
        std::int64_t position;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {3, 0, {uuid(3), uuid(1), uuid(2)}},
        {3, 99, {uuid(1), uuid(3), uuid(2)}},
        {3, -5, {uuid(3), uuid(1), uuid(2)}},
        {2, 0, {uuid(1), uuid(2), uuid(3)}},  // a done item does not move
        {7, 0, {uuid(1), uuid(2), uuid(3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto moving = listOf({open(1), done(2), open(3)});
        moving.move(uuid(c.item), c.position);
        EXPECT_EQ(idsOf(moving.items), c.after);
    }
}

TEST(SharedToDos, EditListAndReading) {
    SharedToDos value;
    value.editList(uuid(1), [](SharedToDoList& l) { l.add("x", uuid(5)); });
    value.editList(uuid(2), [](SharedToDoList&) {});
    ASSERT_EQ(value.lists.size(), 2u);
    EXPECT_EQ(value.lists[0].items.size(), 1u);
    EXPECT_TRUE(value.lists[1].items.empty());
    value.editList(uuid(1), [](SharedToDoList& l) { l.remove(uuid(5)); });
    EXPECT_TRUE(value.list(uuid(1))->items.empty());

    using nlohmann::json;
    const auto read = SharedToDos::decode(json{
        {"lists",
         json::array({{{"id", uuid(1)},
                       {"items", json::array({{{"id", uuid(5)}, {"title", "a"}},
                                              {{"id", uuid(5)}, {"title", "b"}, {"done", true}},
                                              {{"id", uuid(6)}},
                                              {{"id", uuid(7)}, {"title", "c"}, {"done", "no"}}})}},
                      {{"id", uuid(1)}},
                      {{"items", json::array()}}})}});
    ASSERT_TRUE(read);
    ASSERT_EQ(read->lists.size(), 1u);
    EXPECT_EQ(read->lists[0].items,
              (std::vector<Item>{{uuid(5), "a", false}, {uuid(7), "c", false}}));
    auto full = SharedToDos::init(
        {{uuid(1), {open(2), done(3)}, uuid(9)}, {uuid(4), {}, std::nullopt}}, {"k"});
    EXPECT_EQ(SharedToDos::decode(full.encode()), full);
    EXPECT_FALSE(full.encode()["lists"][1].contains("ownerWidget"));
}

TEST(SharedToDos, TesselImport) {
    const std::string widgetId = "00000000-0000-4000-8000-0000000012F0";
    auto widget = [](std::string id, std::string items, std::string kind = "todo") {
        return TesselWidgetRecord{std::move(id), std::move(kind), {{"items", std::move(items)}}};
    };
    const std::vector<TesselWidgetRecord> widgets = {
        widget(
            widgetId,
            R"([{"title":"one"},{"title":"   "},{"title":"three","done":true},{"id":5,"title":"bad id"},{"title":"bad done","done":1}])"),
        widget(uuid(2), R"([{"id":")" + uuid(50) + R"(","title":"a"},{"id":")" + uuid(50) +
                            R"(","title":"b"}])"),
        widget(uuid(3), R"({"title":"not a list"})"),
        widget(uuid(4), R"([{"title":"x"}])", "Todo"),
        {uuid(5), "todo", {}},
    };
    SharedToDos value;
    value.importTessel(widgets, "tessel");
    ASSERT_EQ(value.lists.size(), 2u);
    EXPECT_EQ(value.lists[0],
              (SharedToDoList{widgetId,
                              {{"00000000-0000-4000-8000-0000000012F1", "one", false},
                               {"00000000-0000-4000-8000-0000000012F3", "three", true}},
                              widgetId}));
    EXPECT_EQ(value.lists[1].items, (std::vector<Item>{{uuid(50), "a", false}}));

    value.lists.erase(value.lists.begin());  // the user removes the first list
    value.importTessel(widgets, "tessel");
    EXPECT_EQ(value.lists.size(), 1u);
    EXPECT_EQ(value.imported, std::vector<std::string>{"tessel"});
}

// An element of another shape (a newer app's, or a broken one) and a member this
// app does not know are written back as they were, in their place, by every list
// document; only what decodes is shown.
TEST(SharedListDocuments, KeepWhatTheyCannotDecode) {
    const nlohmann::json stranger = {{"shape", "newer"}, {"n", {1, 2}}};
    struct Case {
        const char* what;
        std::function<std::optional<nlohmann::json>(const nlohmann::json&)> roundTrip;
        std::string key;
        nlohmann::json good;  // an element that decodes
    };
    const auto via = [](auto tag) {
        using Value = decltype(tag);
        return [](const nlohmann::json& json) -> std::optional<nlohmann::json> {
            auto value = Value::decode(json);
            if (!value) return std::nullopt;
            return value->encode();
        };
    };
    const std::vector<Case> cases = {
        {"to-do lists", via(SharedToDos{}), "lists", SharedToDoList{uuid(1), {}, std::nullopt}.encode()},
        {"to-do items", via(SharedToDoList{}), "items", open(2).encode()},
        {"countdowns", via(SharedCountdowns{}), "countdowns",
         {{"id", uuid(3)}, {"title", "Trip"}, {"day", "2026-05-01"}, {"repeatsYearly", false},
          {"created", 1}}},
        {"stopwatches", via(SharedStopwatches{}), "stopwatches",
         {{"id", uuid(4)}, {"banked", 0}, {"laps", nlohmann::json::array()}}},
        {"timers", via(SharedTimers{}), "timers",
         {{"id", uuid(5)}, {"initialDuration", 60}, {"duration", 60}, {"phase", "paused"},
          {"pausedRemaining", 30}, {"createdAt", 1}}},
        {"focus days", via(SharedFocusDays{}), "tallies",
         {{"day", "2026-12-28"}, {"app", "kesta"}, {"minutes", 25}, {"rounds", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json list = nlohmann::json::array({stranger});
        // An element that decodes, with a member of a newer app.
        nlohmann::json good = c.good;
        good["newer"] = {{"n", 1}};
        list.push_back(good);
        list.push_back(7);
        nlohmann::json stored = {{"future", {{"x", true}}}, {c.key, list}, {"version", 1}};
        if (c.key == "items") stored["id"] = uuid(100);
        auto written = c.roundTrip(stored);
        ASSERT_TRUE(written);
        const nlohmann::json& back = (*written)[c.key];
        ASSERT_TRUE(back.is_array());
        EXPECT_EQ(back.front(), stranger) << "kept in its place";
        EXPECT_EQ(back[1], good) << "its unknown member kept";
        EXPECT_EQ(back.back(), 7);
        EXPECT_EQ(back.size(), list.size());
        EXPECT_EQ((*written)["future"], (nlohmann::json{{"x", true}}));
    }
    // Shown: only what decodes.
    const auto todos = SharedToDos::decode(
        {{"lists", {stranger, SharedToDoList{uuid(1), {open(2)}, std::nullopt}.encode()}}});
    ASSERT_TRUE(todos);
    ASSERT_EQ(todos->lists.size(), 1u);
    EXPECT_EQ(todos->lists[0].items, (std::vector<Item>{open(2)}));
}

class SharedToDosStoreTest : public calendar_testing::StoreTest {};

// A stored to-do element of unknown shape, and a member this app does not know in
// an item it shows and edits, survive 100 unrelated updates byte for byte.
TEST_F(SharedToDosStoreTest, AnElementOfUnknownShapeSurvivesEveryUpdate) {
    const std::string unknownItem = R"({"due":"tomorrow","id":"not-a-uuid","title":7})";
    const std::string unknownList = R"({"id":"newer list","items":"x"})";
    const std::string edited =
        R"({"done":false,"id":")" + uuid(2) + R"(","notes":{"text":"2 l"},"title":"milk"})";
    const auto folder = root() / "base" / "Orrinvel" / "Shared";
    std::filesystem::create_directories(folder);
    const std::string listId = uuid(1);
    std::ofstream(folder / "todos.json")
        << R"({"revision":3,"value":{"imported":[],"lists":[{"id":")" + listId + R"(","items":[)" +
               edited + "," + unknownItem + R"(]},)" + unknownList + R"(],"version":1}})";
    platform::NotificationCenter center;
    auto doc = SharedDocument<SharedToDos>::create(std::string(SharedToDos::name),
                                                   SharedToDos::init(), {}, &center);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->revision(), 3);
    ASSERT_EQ(doc->value().lists.size(), 1u);
    EXPECT_EQ(doc->value().lists[0].items.size(), 1u) << "only what decodes is shown";
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(doc->update([&](SharedToDos& value) {
            value.editList(listId, [&](SharedToDoList& list) { list.setDone(i % 2 == 0, uuid(2)); });
        }));
    }
    EXPECT_EQ(doc->revision(), 103);
    std::stringstream file;
    file << std::ifstream(folder / "todos.json").rdbuf();
    EXPECT_NE(file.str().find(unknownItem), std::string::npos) << file.str();
    EXPECT_NE(file.str().find(unknownList), std::string::npos) << file.str();
    EXPECT_NE(file.str().find(edited + "," + unknownItem), std::string::npos) << file.str();
}

}  // namespace
}  // namespace orrinvel
