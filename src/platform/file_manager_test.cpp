// File URLs to paths and the names the file manager shows.
#include "platform/file_manager.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FileManager, PathsOfFileURLs) {
    const std::pair<const char*, std::optional<std::filesystem::path>> cases[] = {
        {"file:///Applications/Orrinvel%20Tessel.app/", "/Applications/Orrinvel Tessel.app"},
        {"file:///tmp/a%2Fb", "/tmp/a/b"},
        {"file://localhost/usr/share/", "/usr/share"},
        {"file:///", "/"},
        {"file:///tmp/x.png?size=2#top", "/tmp/x.png"},
        {"file://server/share/x", std::nullopt},  // another host
        {"https://example.com/x.png", std::nullopt},
        {"/plain/path", std::nullopt},
        {"file:///bad%2", std::nullopt},
        {"file:///bad%zz", std::nullopt},
        {"file:///nul%00byte", std::nullopt},
    };
    for (const auto& [url, path] : cases) EXPECT_EQ(pathOfFileURL(url), path) << url;
}

TEST(FileManager, DisplayNamesKeepTheExtension) {
    EXPECT_EQ(displayNameAtPath("/Applications/Web.apps Tool.app"), "Web.apps Tool.app");
    EXPECT_EQ(displayNameAtPath("/Applications/Tool.app/"), "Tool.app");
    EXPECT_EQ(displayNameAtPath("/"), "");
}

}  // namespace
}  // namespace platform
