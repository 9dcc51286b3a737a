#include "platform/url.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(URLTest, ParsesAbsoluteAddresses) {
    struct Case {
        const char* text;
        bool parses;
        const char* scheme;
        std::optional<std::string> host;
        const char* path;
    };
    const Case cases[] = {
        {"https://github.com/octo/tools/pull/12", true, "https", "github.com",
         "/octo/tools/pull/12"},
        {"https://user:pw@Example.com:8443/a?b#c", true, "https", "Example.com", "/a"},
        {"HTTPS://github.com", true, "HTTPS", "github.com", ""},
        {"mailto:someone@example.com", true, "mailto", std::nullopt, "someone@example.com"},
        {"https://[::1]:80/x", true, "https", "[::1]", "/x"},
        {"https://host:80a/", false, "", std::nullopt, ""},
        {"github.com/octo", false, "", std::nullopt, ""},
        {"https://git hub.com", false, "", std::nullopt, ""},
        {"https://gït.com", false, "", std::nullopt, ""},
        {"1ttps://x", false, "", std::nullopt, ""},
        {"", false, "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL::parse(c.text);
        ASSERT_EQ(url.has_value(), c.parses);
        if (!url) continue;
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->text, c.text);
    }
    EXPECT_EQ(URL::parse("https://github.com//octo/tools/actions/runs/42")->pathComponents(),
              (std::vector<std::string>{"octo", "tools", "actions", "runs", "42"}));
}

TEST(URLTest, PercentEncodesOnePathSegment) {
    EXPECT_EQ(percentEncodePathSegment("octo-cat_1.x~"), "octo-cat_1.x~");
    EXPECT_EQ(percentEncodePathSegment("a/b?c#d e"), "a%2Fb%3Fc%23d%20e");
    EXPECT_EQ(percentEncodePathSegment("é"), "%C3%A9");
    EXPECT_EQ(percentEncodePathSegment(".."), "..");
}

TEST(URLTest, PercentEncodesAllButTheKeptCharacters) {
    struct Case {
        std::string text, kept, encoded;
    };
    const Case cases[] = {
        {"/home/ana/Mes notes/100%.txt", "/", "/home/ana/Mes%20notes/100%25.txt"},
        {"/tmp/é#?", "/", "/tmp/%C3%A9%23%3F"},
        {"a:b@c;d=e", ":@;=", "a:b@c;d=e"},
        {std::string("a\0b/c", 5), "/", "a%00b/c"},
        {"a/b", "", "a%2Fb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(percentEncode(c.text, c.kept), c.encoded);
    }
}

}  // namespace
}  // namespace platform
