#include <gtest/gtest.h>

#include <fstream>

#include "kit/shared/shared_json.h"
#include "kit/shared/shared_shelf.h"
#include "kit/shared/shared_test_support.h"
#include "platform/digest.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using nlohmann::json;
using Item = SharedShelf::Item;
using platform::testing_support::TemporaryFolder;

std::string b64(const std::string& bytes) {
    return platform::base64Encode(bytes);
}

TEST(SharedShelfEarlier, EntriesBecomeItems) {
    TemporaryFolder temp;
    const auto path = (temp.path() / "kept.txt").string();
    std::ofstream(path) << "x";
    const auto bookmark = *platform::makeBookmark(path);
    const std::string id = "00000000-0000-4000-8000-000000000001";
    const json entries = json::array({
        {{"bookmark", b64("opaque one")}, {"name", "first"}},
        {{"name", "no bookmark"}},
        {{"bookmark", "not base64!"}},
        {{"bookmark", ""}},
        {{"bookmark", b64(bookmark)}, {"name", "ignored"}, {"made", true}, {"id", id}, {"scoped", true}},
        {{"bookmark", b64("opaque two")}, {"added", 5}, {"id", id}, {"scoped", true}},
        7,
        {{"bookmark", b64("opaque three")}},
    });
    const auto items = SharedShelf::earlierItems(entries.dump(), 1000);
    const std::vector<Item> expected = {
        {Item::derivedID("opaque one"), "opaque one", "first", 1000, false, std::nullopt},
        {id, bookmark, "kept.txt", 999, true, path},
        {id, "opaque two", "", 5, false, std::nullopt},
        {Item::derivedID("opaque three"), "opaque three", "", 997, false, std::nullopt},
    };
    EXPECT_EQ(items, expected);
    EXPECT_EQ(SharedShelf::scopedBookmarks(entries.dump()),
              (std::map<std::string, std::string>{{id, bookmark}}));
    for (const char* bytes : {"[]", "{}", "x"}) {
        EXPECT_TRUE(SharedShelf::earlierItems(bytes, 0).empty()) << bytes;
        EXPECT_TRUE(SharedShelf::scopedBookmarks(bytes).empty()) << bytes;
    }
    auto empty = SharedShelf::EarlierEntry::decode(json{{"bookmark", ""}});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "An empty bookmark");
}

Item pathItem(const std::string& path) {
    return Item{Item::derivedID(path), "", std::filesystem::path(path).filename().string(), 0, false, path};
}

TEST(SharedShelfEarlier, MergesOncePerSourceBehindTheCurrentItems) {
    SharedShelf shelf;
    shelf.items = {pathItem("/a"), pathItem("/b")};
    shelf.merged = {"tessel"};
    EXPECT_TRUE(shelf.mergeEarlier({pathItem("/a"), pathItem("/b")}, std::nullopt, "penmar").empty());
    EXPECT_EQ(shelf.merged, (std::vector<std::string>{"tessel", "penmar"}));
    EXPECT_TRUE(shelf.keepsAfterRestart);
    EXPECT_TRUE(shelf.mergeEarlier({pathItem("/c")}, false, "penmar").empty()) << "already merged";
    EXPECT_TRUE(shelf.keepsAfterRestart);

    SharedShelf fresh;
    EXPECT_EQ(fresh.mergeEarlier({}, false, "tessel"), std::vector<Item>{});
    EXPECT_FALSE(fresh.keepsAfterRestart) << "the keep choice is taken without items";
    fresh.items = {pathItem("/c")};
    fresh.merged.clear();
    EXPECT_EQ(fresh.mergeEarlier({pathItem("/a"), pathItem("/c"), pathItem("/b")}, std::nullopt, "x"),
              (std::vector<Item>{pathItem("/a"), pathItem("/b")}));
    EXPECT_EQ(fresh.items, (std::vector<Item>{pathItem("/c"), pathItem("/a"), pathItem("/b")}));
}

class ShelfLaunchTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        SharedDocuments::setBaseFolder(temp_.path());
    }
    void TearDown() override { SharedDocuments::setBaseFolder(std::nullopt); }
    std::shared_ptr<SharedDocument<SharedShelf>> open() {
        return SharedDocument<SharedShelf>::create(std::string(SharedShelf::documentName), SharedShelf(),
                                                   {}, &center_);
    }

    TemporaryFolder temp_;
    platform::NotificationCenter center_;
};

TEST_F(ShelfLaunchTest, MergesThenAppliesTheRestartRule) {
    auto doc = open();
    int asked = 0;
    auto earlier = [&]() -> std::optional<SharedShelf::Earlier> {
        ++asked;
        return SharedShelf::Earlier{{pathItem("/old")}, false};
    };
    // First launch: merged, boot recorded; nothing emptied before a boot was recorded.
    auto taken = prepareShelf(*doc, "tessel", {100, "S1"}, earlier);
    EXPECT_EQ(taken, std::vector<Item>{pathItem("/old")});
    EXPECT_EQ(doc->value().items.size(), 1u);
    EXPECT_EQ(doc->value().bootSession, "S1");

    // Merged in memory: the closure is not asked; a restart empties the unkept shelf.
    EXPECT_TRUE(prepareShelf(*doc, "tessel", {200, "S2"}, earlier).empty());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(doc->value().items.empty());
    EXPECT_EQ(doc->value().bootSession, "S2");

    // A closure that gives nothing leaves the source unrecorded.
    EXPECT_TRUE(prepareShelf(*doc, "penmar", {200, "S2"}, [] { return std::nullopt; }).empty());
    EXPECT_EQ(doc->value().merged, std::vector<std::string>{"tessel"});
}

TEST_F(ShelfLaunchTest, TwoProcessesMergeOneSourceOnce) {
    const auto codes = testing_support::runProcessesAtOnce(2, [](int) {
        platform::NotificationCenter center;
        auto doc = SharedDocument<SharedShelf>::create("shelf", SharedShelf(), {}, &center);
        (void)prepareShelf(*doc, "tessel", {100, "S1"}, [] {
            return std::optional<SharedShelf::Earlier>(
                SharedShelf::Earlier{{pathItem("/x"), pathItem("/y")}, std::nullopt});
        });
        return doc->revision() > 0 ? 0 : 1;
    });
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    auto doc = open();
    EXPECT_EQ(doc->value().merged, std::vector<std::string>{"tessel"});
    EXPECT_EQ(doc->value().items, (std::vector<Item>{pathItem("/x"), pathItem("/y")}));
}

}  // namespace
}  // namespace orrinvel
