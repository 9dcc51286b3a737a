#include "kit/shared/shared_shelf.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_json.h"
#include "platform/clock.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using nlohmann::json;
using Item = SharedShelf::Item;
using Boot = SharedShelf::Boot;

Item item(std::string path) {
    return Item{Item::derivedID(path), "", std::filesystem::path(path).filename().string(), 0, false, path};
}

TEST(SharedShelf, ReadsLeniently) {
    const std::string path = "/home/a/x.txt";
    const json stored = json::parse(R"({"items":[{"path":")" + path +
                                    R"("},{"name":"y"},5],"keepsAfterRestart":"no","merged":["a",1]})");
    for (int read = 0; read < 2; ++read) {
        auto shelf = SharedShelf::decode(stored);
        ASSERT_TRUE(shelf);
        EXPECT_EQ(shelf->version, 1);
        EXPECT_TRUE(shelf->keepsAfterRestart);
        EXPECT_TRUE(shelf->merged.empty());
        ASSERT_EQ(shelf->items.size(), 1u);
        const Item expected{Item::derivedID(path), "", "x.txt", ClipboardPins::distantPast, false, path};
        EXPECT_EQ(shelf->items[0], expected);
    }
    auto bad = Item::decode(json::parse(R"({"name":"y","path":""})"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "An item needs a bookmark or a path");
    auto bookmarked = Item::decode(json::parse(R"({"bookmark":"Ym0=","path":""})"));
    ASSERT_TRUE(bookmarked);
    EXPECT_EQ(bookmarked->bookmark, "bm");
    EXPECT_EQ(bookmarked->path, std::nullopt);
    EXPECT_EQ(bookmarked->name, "");
    EXPECT_EQ(bookmarked->id, Item::derivedID("bm"));
    EXPECT_FALSE(SharedShelf::decode(json::parse("[]")));

    SharedShelf shelf;
    shelf.items = {Item{"00000000-0000-4000-8000-000000000001", "bm", "n", 2.5, true, std::nullopt}};
    shelf.merged = {"tessel"};
    EXPECT_EQ(shared_json::encode(shelf.encode()),
              R"({"items":[{"added":2.5,"bookmark":"Ym0=","id":"00000000-0000-4000-8000-000000000001",)"
              R"("made":true,"name":"n"}],"keepsAfterRestart":true,"merged":["tessel"],"version":1})");
    EXPECT_EQ(SharedShelf::decode(shelf.encode()), shelf);
}

// Items this app cannot read and members it does not know are written back as they were.
TEST(SharedShelf, KeepsWhatItCannotDecode) {
    const std::string stored =
        R"({"future":{"tags":["a"]},"items":[{"name":"no file"},{"added":2.5,"bookmark":"Ym0=",)"
        R"("id":"00000000-0000-4000-8000-000000000001","made":true,"name":"n","tint":{"hue":3}},7],)"
        R"("keepsAfterRestart":true,"merged":[],"version":1})";
    auto shelf = SharedShelf::decode(*shared_json::parse(stored));
    ASSERT_TRUE(shelf);
    EXPECT_EQ(shelf->items.size(), 1u);
    EXPECT_EQ(shared_json::encode(shelf->encode()), stored);
}

TEST(SharedShelf, AddsNewKeysFirst) {
    SharedShelf shelf;
    shelf.items = {item("/c")};
    const auto added = shelf.add({item("/a"), item("/b"), item("/a"), item("/c")});
    EXPECT_EQ(added, (std::vector<Item>{item("/a"), item("/b")}));
    EXPECT_EQ(shelf.items, (std::vector<Item>{item("/a"), item("/b"), item("/c")}));
    EXPECT_TRUE(shelf.add({item("/b")}).empty());
    shelf.remove({item("/a").id, item("/c").id});
    EXPECT_EQ(shelf.items, (std::vector<Item>{item("/b")}));
    shelf.removeAll();
    EXPECT_TRUE(shelf.items.empty());
}

TEST(SharedShelf, EmptiesAfterARestartUnlessKept) {
    const double t = 700000000;
    struct Case {
        const char* what;
        std::optional<double> recordedTime;
        std::optional<std::string> recordedSession;
        bool keeps;
        Boot now;
        bool emptied;
        std::size_t itemsLeft;
        bool sameBoot;  // nothing changes, not even the record
    };
    const std::vector<Case> cases = {
        {"same session hours apart", t, "S1", false, {t + 7200, "S1"}, false, 2, true},
        {"another session", t, "S1", false, {t, "S2"}, true, 0, false},
        {"nothing recorded yet", std::nullopt, std::nullopt, false, {t, "S2"}, false, 2, false},
        {"no session, within the tolerance", t, std::nullopt, false, {t + 59.5, "S2"}, false, 2, true},
        {"no session, past the tolerance", t, std::nullopt, false, {t + 61, "S2"}, true, 0, false},
        {"the current boot without session", t, "S1", false, {t + 30, std::nullopt}, false, 2, true},
        {"a restart of a kept shelf", t, "S1", true, {t, "S2"}, false, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharedShelf shelf;
        shelf.items = {item("/a"), item("/b")};
        shelf.keepsAfterRestart = c.keeps;
        shelf.bootTime = c.recordedTime;
        shelf.bootSession = c.recordedSession;
        const SharedShelf before = shelf;
        EXPECT_EQ(shelf.applyBoot(c.now, 60), c.emptied);
        EXPECT_EQ(shelf.items.size(), c.itemsLeft);
        if (c.sameBoot) {
            EXPECT_EQ(shelf, before);
        } else {
            EXPECT_EQ(shelf.bootTime, c.now.time);
            EXPECT_EQ(shelf.bootSession, c.now.session);
        }
    }
}

TEST(SharedShelf, TheCurrentBootComesFromProc) {
    platform::testing_support::TemporaryFolder proc;
    std::filesystem::create_directories(proc.path() / "sys" / "kernel" / "random");
    std::ofstream(proc.path() / "stat") << "cpu  1 2 3\nintr 5\nbtime 1700000000\nprocesses 9\n";
    std::ofstream(proc.path() / "sys" / "kernel" / "random" / "boot_id") << "5f0c-boot\n";
    EXPECT_EQ(Boot::current(proc.path()),
              (Boot{1700000000 - platform::kReferenceDateUnixOffset, "5f0c-boot"}));

    std::ofstream(proc.path() / "stat", std::ios::trunc) << "btime 0\n";
    std::ofstream(proc.path() / "sys" / "kernel" / "random" / "boot_id", std::ios::trunc) << "\n";
    EXPECT_EQ(Boot::current(proc.path()), (Boot{platform::wallTime() - platform::uptime(), std::nullopt}));
    EXPECT_EQ(Boot::current(proc.path() / "missing").session, std::nullopt);
}

}  // namespace
}  // namespace orrinvel
