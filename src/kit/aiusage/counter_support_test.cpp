#include "kit/aiusage/counter_support.h"

#include <gtest/gtest.h>

#include <string>

namespace orrinvel {
namespace {

TEST(LineCarryTest, CapacityNeverPassesTheLimit) {
    struct Case {
        const char* name;
        size_t limit;
        std::vector<size_t> pieces;
        bool held;  // whether the whole line is still held at the end
    } cases[] = {
        {"doubling would pass the limit", 10000, {3000, 3000, 3000, 1000}, true},
        {"one piece fills it exactly", 5000, {5000}, true},
        {"a byte too many lets it all go", 5000, {4000, 1001}, false},
        {"small pieces", 100000, std::vector<size_t>(99, 1000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIUsageLineCarry carry(c.limit);
        std::string expected;
        bool held = true;
        for (size_t i = 0; i < c.pieces.size() && held; ++i) {
            std::string piece(c.pieces[i], static_cast<char>('a' + i % 26));
            held = carry.append(piece.data(), piece.size());
            expected += piece;
            EXPECT_LE(carry.capacity(), c.limit);
        }
        EXPECT_EQ(held, c.held);
        if (c.held) {
            EXPECT_EQ(carry.view(), expected);
        } else {
            EXPECT_TRUE(carry.empty());
            EXPECT_EQ(carry.capacity(), 0u);
        }
    }
}

TEST(LineCarryTest, ClearKeepsTheMemoryForTheNextLine) {
    AIUsageLineCarry carry(1 << 20);
    std::string first(70000, 'x');
    ASSERT_TRUE(carry.append(first.data(), first.size()));
    size_t capacity = carry.capacity();
    carry.clear();
    EXPECT_TRUE(carry.empty());
    ASSERT_TRUE(carry.append("ab", 2));
    EXPECT_EQ(carry.view(), "ab");
    EXPECT_EQ(carry.capacity(), capacity);
}

}  // namespace
}  // namespace orrinvel
