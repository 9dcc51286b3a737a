#include "platform/bookmarks.h"

#include <errno.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/test_support.h"

namespace platform {
namespace {

TEST(Bookmarks, FindTheFileAtItsPathAndNoticeAReplacement) {
    testing_support::TemporaryFolder temp;
    const auto file = (temp.path() / "a.txt").string();
    std::ofstream(file) << "a";
    auto bookmark = makeBookmark(file);
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(bookmarkPath(*bookmark), file);
    auto resolved = resolveBookmark(*bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, file);
    EXPECT_FALSE(resolved->stale);

    // Another file in its place: found, stale.
    std::filesystem::rename(file, temp.path() / "moved.txt");
    std::ofstream(file) << "b";
    resolved = resolveBookmark(*bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->stale);

    // Nothing at the path: the same inode under its new name in the folder, stale.
    std::filesystem::remove(file);
    resolved = resolveBookmark(*bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, (temp.path() / "moved.txt").string());
    EXPECT_TRUE(resolved->stale);

    // Moved out of the folder: found only in a folder the caller names.
    std::filesystem::create_directories(temp.path() / "root");
    std::filesystem::rename(temp.path() / "moved.txt", temp.path() / "root" / "b.txt");
    EXPECT_FALSE(resolveBookmark(*bookmark));
    resolved = resolveBookmark(*bookmark, {(temp.path() / "elsewhere").string(),
                                           (temp.path() / "root").string()});
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, (temp.path() / "root" / "b.txt").string());

    // Gone: a file-read error over the POSIX one.
    std::filesystem::remove(temp.path() / "root" / "b.txt");
    resolved = resolveBookmark(*bookmark);
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error().domain, cocoaErrorDomain);
    ASSERT_TRUE(resolved.error().underlying);
    EXPECT_EQ(resolved.error().underlying->domain, posixErrorDomain);
    EXPECT_EQ(resolved.error().underlying->code, ENOENT);
    EXPECT_FALSE(makeBookmark(file));
    EXPECT_FALSE(makeBookmark("relative/a.txt"));
}

TEST(Bookmarks, BytesFromElsewhereAreChecked) {
    const std::string magic = "orrinvel-bookmark-1\n";
    for (const std::string& bytes :
         {std::string(), std::string("junk"), magic + "{", magic + R"({"path":"rel","device":1,"inode":2})",
          magic + R"({"path":"/a","device":-1,"inode":2})", magic + R"({"path":5,"device":1,"inode":2})",
          magic + R"({"path":"/a","device":1,"inode":2,"pad":")" + std::string(20000, 'x') + "\"}"}) {
        SCOPED_TRACE(bytes.substr(0, 40));
        EXPECT_FALSE(bookmarkPath(bytes));
        auto resolved = resolveBookmark(bytes);
        ASSERT_FALSE(resolved);
        EXPECT_EQ(resolved.error().code, 259);
    }
    EXPECT_EQ(bookmarkPath(magic + R"({"path":"/a/b","device":1,"inode":2})"), "/a/b");
}

}  // namespace
}  // namespace platform
