#include "platform/internet_date.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr double kUnixOffset = 978307200.0;

TEST(InternetDateTest, ParsesTheStrictForm) {
    struct Case {
        const char* text;
        std::optional<double> unix;
    };
    const Case cases[] = {
        {"2024-02-29T12:00:00Z", 1709208000},
        {"2024-02-29T12:00:00.5Z", 1709208000.5},
        {"2024-02-29t12:00:00z", 1709208000},
        {"2024-02-29T13:00:00+01:00", 1709208000},
        {"2024-02-29T06:30:00-05:30", 1709208000},
        {"1969-12-31T23:59:59Z", -1},
        {"2024-02-30T12:00:00Z", std::nullopt},
        {"2024-02-29 12:00:00Z", std::nullopt},
        {"2024-02-29T12:00:00", std::nullopt},
        {"2024-02-29T12:00Z", std::nullopt},
        {"2024-02-29T12:00:00.Z", std::nullopt},
        {"2024-02-29T12:00:00Zjunk", std::nullopt},
        {"2024-02-29T24:00:00Z", std::nullopt},
        {"2024-02-29T12:00:00+0100", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto wall = parseInternetDateTime(c.text);
        ASSERT_EQ(wall.has_value(), c.unix.has_value());
        if (wall) {
            EXPECT_DOUBLE_EQ(*wall + kUnixOffset, *c.unix);
        }
    }
}

TEST(InternetDateTest, FormatsInUTC) {
    const double wall = 1709208000.25 - kUnixOffset;
    EXPECT_EQ(formatInternetDateTime(wall), "2024-02-29T12:00:00Z");
    EXPECT_EQ(formatInternetDateTime(wall, 3), "2024-02-29T12:00:00.250Z");
    EXPECT_EQ(formatInternetDateTime(59.9996 + 0, 3), "2001-01-01T00:01:00.000Z");
    EXPECT_EQ(parseInternetDateTime(formatInternetDateTime(wall, 2)), wall);
}

}  // namespace
}  // namespace platform
