#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "kit/shared/shared_shelf.h"
#include "kit/shared/shared_test_support.h"
#include "platform/digest.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using Item = SharedShelf::Item;
using Kind = SharedShelf::Location::Kind;
using platform::testing_support::TemporaryFolder;

// A home, a trash and volume parents inside a temporary folder.
class ShelfFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        root_ = std::filesystem::canonical(temp_.path()).string();
        places_ = {{".Trash", ".Trashes", ".Trash-1000"},
                   {root_ + "/home/.local/share/Trash"},
                   {root_ + "/Volumes/", root_ + "/media/me/"},
                   {root_ + "/home", root_ + "/home/Desktop"}};
    }
    std::string file(const std::string& relative, const std::string& text = "x") {
        const auto path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    Item itemOf(const std::string& path) {
        auto item = Item::fromFile(path, false, 0);
        EXPECT_TRUE(item) << path;
        return item.value_or(Item{});
    }

    TemporaryFolder temp_;
    std::string root_;
    SharedShelf::Places places_;
};

TEST_F(ShelfFilesTest, PathsAreStandardised) {
    struct Case {
        std::string path, normalized;
    };
    const std::vector<Case> cases = {
        {"/private/var/folders/x", "/var/folders/x"},
        {"/private/tmp", "/tmp"},
        {"/private/etc/hosts", "/etc/hosts"},
        {"/private/varnish", "/private/varnish"},
        {"/private/Users/x", "/private/Users/x"},
        {"/home/x/a.txt", "/home/x/a.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(SharedShelf::normalizedPath(c.path), c.normalized) << c.path;

    std::filesystem::create_directories(root_ + "/real");
    std::filesystem::create_directory_symlink(root_ + "/real", root_ + "/link");
    EXPECT_EQ(SharedShelf::filePath(root_ + "/link/new.txt"), root_ + "/real/new.txt");
    EXPECT_EQ(SharedShelf::filePath(root_ + "/real/./b/../c.txt"), root_ + "/real/c.txt");

    EXPECT_FALSE(Item::fromFile("https://example.com/a.txt", false, 0));
    EXPECT_FALSE(Item::fromFile(root_ + "/missing.txt", false, 0));
    auto made = Item::fromFile(file("link/a.txt"), true, 42);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "a.txt");
    EXPECT_EQ(made->path, root_ + "/real/a.txt");
    EXPECT_TRUE(made->made);
    EXPECT_EQ(made->added, 42);
    EXPECT_TRUE(platform::parseUUID(made->id));
}

TEST_F(ShelfFilesTest, LocatesItemsInTheirStates) {
    // Trashed files exist but are gone.
    EXPECT_EQ(SharedShelf::locate(itemOf(file("home/.local/share/Trash/files/a.txt")), places_).kind,
              Kind::gone);
    EXPECT_EQ(SharedShelf::locate(itemOf(file("stick/.Trash-1000/b.txt")), places_).kind, Kind::gone);

    // A file found through its bookmark, then replaced at its path: found, refreshed.
    const auto path = file("docs/c.txt");
    auto item = itemOf(path);
    EXPECT_EQ(SharedShelf::locate(item, places_), (SharedShelf::Location{Kind::found, path, std::nullopt}));
    std::filesystem::rename(file("docs/c.new", "new"), path);  // another inode at the path
    auto replaced = SharedShelf::locate(item, places_);
    EXPECT_EQ(replaced.kind, Kind::found);
    ASSERT_TRUE(replaced.refreshed);
    EXPECT_FALSE(platform::resolveBookmark(*replaced.refreshed)->stale);

    // No bookmark but an existing path: found with a new bookmark.
    Item bare = item;
    bare.bookmark.clear();
    auto byPath = SharedShelf::locate(bare, places_);
    EXPECT_EQ(byPath.kind, Kind::found);
    EXPECT_TRUE(byPath.refreshed);

    // A removable volume: waiting while its root is missing, gone once it is back without the file.
    const auto onVolume = file("Volumes/Backup/d.txt");
    auto volumeItem = itemOf(onVolume);
    std::filesystem::remove_all(root_ + "/Volumes/Backup");
    EXPECT_EQ(SharedShelf::locate(volumeItem, places_).kind, Kind::waiting);
    std::filesystem::create_directories(root_ + "/Volumes/Backup");
    EXPECT_EQ(SharedShelf::locate(volumeItem, places_).kind, Kind::gone);
    Item volumeRoot{"", "", "Backup", 0, false, root_ + "/Volumes/Backup"};
    EXPECT_FALSE(SharedShelf::isOnMissingVolume(volumeRoot, places_));
    volumeRoot.path = root_ + "/media/me/Stick";
    EXPECT_TRUE(SharedShelf::isOnMissingVolume(volumeRoot, places_));
    volumeRoot.path = root_ + "/Volumes/";
    EXPECT_FALSE(SharedShelf::isOnMissingVolume(volumeRoot, places_));

    std::filesystem::remove(path);
    EXPECT_EQ(SharedShelf::locate(item, places_).kind, Kind::gone);
}

// A file renamed or moved keeps its device and inode: it is found again in its
// folder and in the shelf's roots, with a new bookmark of where it is now.
TEST_F(ShelfFilesTest, FilesRenamedOrMovedAreFoundAgainByTheirInode) {
    struct Case {
        const char* what;
        std::string from, to;
        Kind kind;
    };
    const std::vector<Case> cases = {
        {"renamed in its folder", "docs/report.txt", "docs/report final.txt", Kind::found},
        {"moved to a root", "docs/sub/a.txt", "home/Desktop/a.txt", Kind::found},
        {"moved to a folder that is no root", "docs/b.txt", "elsewhere/b.txt", Kind::gone},
        {"moved to the trash", "home/c.txt", "home/.local/share/Trash/files/c.txt", Kind::gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto from = file(c.from), to = root_ + "/" + c.to;
        const Item item = itemOf(from);
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::filesystem::rename(from, to);
        const auto location = SharedShelf::locate(item, places_);
        EXPECT_EQ(location.kind, c.kind);
        if (c.kind != Kind::found) continue;
        EXPECT_EQ(location.path, to);
        ASSERT_TRUE(location.refreshed);
        EXPECT_EQ(platform::bookmarkPath(*location.refreshed), to);
        EXPECT_FALSE(platform::resolveBookmark(*location.refreshed)->stale);
    }
    // Another file that took the old name is found at the path, stale, as before.
    const auto path = file("docs/d.txt");
    const Item item = itemOf(path);
    std::filesystem::rename(path, root_ + "/docs/d.old");
    file("docs/d.txt", "another");
    const auto location = SharedShelf::locate(item, places_);
    EXPECT_EQ(location.path, path);
    EXPECT_TRUE(location.refreshed);
}

TEST_F(ShelfFilesTest, RefusedAccessIsUnseen) {
    const auto path = file("private/e.txt");
    const auto item = itemOf(path);
    ::chmod((root_ + "/private").c_str(), 0700);
    const auto codes = testing_support::runProcessesAtOnce(1, [&](int) {
        // The tests may run as root, who passes every permission check: look as nobody.
        if (::geteuid() == 0 && ::setuid(65534) != 0) return 90;
        if (::geteuid() != 0) ::chmod((root_ + "/private").c_str(), 0);
        return static_cast<int>(SharedShelf::locate(item, places_).kind);
    });
    ::chmod((root_ + "/private").c_str(), 0700);
    EXPECT_EQ(codes, std::vector<int>{static_cast<int>(Kind::unseen)});

    // Nested refusals count; other errors do not.
    const platform::FileError posix13{"NSPOSIXErrorDomain", 13, nullptr};
    const platform::FileError nested{"NSCocoaErrorDomain", 256,
                                     std::make_shared<const platform::FileError>(posix13)};
    EXPECT_TRUE(SharedShelf::isPermissionDenied(nested));
    EXPECT_TRUE(SharedShelf::isPermissionDenied({"NSCocoaErrorDomain", 257, nullptr}));
    EXPECT_FALSE(SharedShelf::isPermissionDenied(platform::FileError::fileRead(ENOENT)));
}

TEST_F(ShelfFilesTest, PatchesApplyOnlyToTheBookmarkLookedAt) {
    const auto a = itemOf(file("a.txt")), b = itemOf(file("b.txt")), c = itemOf(file("c.txt"));
    SharedShelf shelf;
    shelf.items = {a, b, c};
    SharedShelf::Patch patch;
    EXPECT_TRUE(patch.isEmpty());
    patch.gone[a.id] = "other bytes";
    patch.gone[b.id] = b.bookmark;
    patch.found[c.id] = {c.bookmark, std::nullopt, "renamed", "/new/path"};
    patch.found["00000000-0000-4000-8000-000000000009"] = {"", "x", "n", "/p"};
    shelf.apply(patch);
    ASSERT_EQ(shelf.items.size(), 2u);
    EXPECT_EQ(shelf.items[0], a) << "its bookmark is not the one looked at";
    EXPECT_EQ(shelf.items[1].name, "renamed");
    EXPECT_EQ(shelf.items[1].path, "/new/path");
    EXPECT_EQ(shelf.items[1].bookmark, c.bookmark);

    patch = {};
    patch.found[a.id] = {"stale bytes", "fresh", "n", "/p"};
    shelf.apply(patch);
    EXPECT_EQ(shelf.items[0], a);
}

TEST_F(ShelfFilesTest, MadeItemsThatLeftTheShelf) {
    auto made = itemOf(file("made.txt"));
    made.made = true;
    const auto userItem = itemOf(file("user.txt"));
    SharedShelf before;
    before.items = {made, userItem};

    SharedShelf heldByPath;
    Item other = itemOf(file("made.txt"));
    other.bookmark.clear();
    heldByPath.items = {other};
    EXPECT_TRUE(SharedShelf::madeItemsLeft(before, heldByPath).empty());

    SharedShelf heldByBookmark;
    Item viaBookmark = itemOf(file("made.txt"));
    viaBookmark.path.reset();
    heldByBookmark.items = {viaBookmark};
    EXPECT_TRUE(SharedShelf::madeItemsLeft(before, heldByBookmark).empty());

    EXPECT_EQ(SharedShelf::madeItemsLeft(before, SharedShelf()), std::vector<Item>{made});
}

}  // namespace
}  // namespace orrinvel
