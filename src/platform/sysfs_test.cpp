#include "platform/sysfs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/test_support.h"

namespace platform {
namespace {

TEST(SysfsTest, ProcessorLists) {
    struct Case {
        const char* text;
        std::optional<std::vector<int>> expected;
    };
    const Case cases[] = {
        {"0-3,8,10-11\n", std::vector<int>{0, 1, 2, 3, 8, 10, 11}},
        {"5", std::vector<int>{5}},
        {"", std::vector<int>{}},
        {"3-1", std::nullopt},
        {"1,,2", std::nullopt},
        {"a-b", std::nullopt},
        {"-1", std::nullopt},
        {"0-999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sysfs::parseCPUList(c.text), c.expected);
    }
}

TEST(SysfsTest, ValuesOfSmallFiles) {
    testing_support::TemporaryFolder folder;
    auto write = [&](const char* name, const char* text) {
        std::ofstream(folder.path() / name) << text;
    };
    write("number", "  42 \nnext\n");
    write("negative", "-7\n");
    write("word", "Battery\n");
    write("mixed", "12abc\n");
    write("empty", "");
    EXPECT_EQ(sysfs::readInteger(folder.path() / "number"), 42);
    EXPECT_EQ(sysfs::readInteger(folder.path() / "negative"), -7);
    EXPECT_EQ(sysfs::readInteger(folder.path() / "mixed"), std::nullopt);
    EXPECT_EQ(sysfs::readInteger(folder.path() / "empty"), std::nullopt);
    EXPECT_EQ(sysfs::readInteger(folder.path() / "absent"), std::nullopt);
    EXPECT_EQ(sysfs::readLine(folder.path() / "word"), "Battery");
    EXPECT_EQ(sysfs::readText(folder.path() / "number", 3), "  4");
    EXPECT_EQ(sysfs::list(folder.path()),
              (std::vector<std::string>{"empty", "mixed", "negative", "number", "word"}));
    EXPECT_TRUE(sysfs::list(folder.path() / "absent").empty());
}

}  // namespace
}  // namespace platform
