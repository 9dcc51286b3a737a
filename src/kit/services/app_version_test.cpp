#include "kit/services/app_version.h"

#include <gtest/gtest.h>

#include "kit/services/update_policy.h"

namespace orrinvel {
namespace {

std::optional<AppVersion> version(std::vector<std::int64_t> numbers, std::optional<std::string> pre = {}) {
    return AppVersion{std::move(numbers), std::move(pre)};
}

TEST(AppVersionTest, ParsesOrRefusesVersionTexts) {
    struct Case {
        std::string text;
        std::optional<AppVersion> expected;
    };
    const Case cases[] = {
        {" v1.2.3 ", version({1, 2, 3})},
        {"\tV2\n", version({2})},
        {"vv1", std::nullopt},
        {"1.2.3-beta-2", version({1, 2, 3}, "beta-2")},
        {"1.2-", version({1, 2})},
        {"v1.04-rc", version({1, 4}, "rc")},
        {"+1.2", version({1, 2})},
        {"9223372036854775807", version({9223372036854775807})},
        {"\xc2\xa0" "3.1\xe2\x80\xa8", version({3, 1})},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-beta", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {".1.2", std::nullopt},
        {"1.2a", std::nullopt},
        {"1. 2", std::nullopt},
        {"++1", std::nullopt},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = AppVersion::parse(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->numbers, c.expected->numbers);
            EXPECT_EQ(got->prerelease, c.expected->prerelease);
        }
    }
    EXPECT_EQ(AppVersion::parse("v1.04-rc")->description(), "1.4-rc");
    EXPECT_EQ(AppVersion::parse("7.1")->major(), 7);
    EXPECT_EQ(AppVersion{}.major(), 0);
}

TEST(AppVersionTest, OrdersByNumbersThenPreReleaseAndEqualityAgreesWithTheOrder) {
    enum Relation { less, equal, greater };
    struct Case {
        const char* a;
        const char* b;
        Relation relation;
    };
    const Case cases[] = {
        {"1.2", "1.2.0", equal},
        {"1.10", "1.9", greater},
        {"1.2.0-beta", "1.2", less},
        {"1.2", "1.2-beta", greater},
        {"1.2-beta2", "1.2-beta10", less},
        {"1.2-beta", "1.2-beta", equal},
        {"1.2-Beta", "1.2-beta", less},
        {"2.0", "1.99.99", greater},
        {"1.2-rc.1", "1.2-rc.1.0", less},
        // Digit runs compare by value, so these sort together and are therefore equal.
        {"1.2-beta01", "1.2-beta1", equal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const AppVersion a = *AppVersion::parse(c.a), b = *AppVersion::parse(c.b);
        EXPECT_EQ(a < b, c.relation == less);
        EXPECT_EQ(b < a, c.relation == greater);
        EXPECT_EQ(a == b, c.relation == equal);
        EXPECT_EQ(a == b, !(a < b) && !(b < a));
        EXPECT_EQ(a <= b, c.relation != greater);
        EXPECT_EQ(a >= b, c.relation != less);
        EXPECT_EQ(a > b, c.relation == greater);
    }
}

TEST(AppVersionTest, NumericTextComparison) {
    EXPECT_LT(compareNumerically("beta2", "beta10"), 0);
    EXPECT_GT(compareNumerically("b", "a9"), 0);
    EXPECT_EQ(compareNumerically("rc007", "rc7"), 0);
    EXPECT_LT(compareNumerically("rc", "rc1"), 0);
}

TEST(UpdatePolicyTest, AnswersOnlyForTextsThatParse) {
    struct Case {
        const char* first;
        const char* second;
        bool isNewer;             // first against second
        bool isSameMajorUpgrade;  // from first to second
    };
    const Case cases[] = {
        {"2.0", "1.9.9", true, false},
        {"1.0", "1.0.0", false, false},
        {"nightly", "1.0", false, false},
        {"1.0", "nightly", false, false},
        {"1.4", "1.5", false, true},
        {"1.4", "2.0", false, false},
        {"1.5", "1.4", true, false},
        {"1.5-beta", "1.5", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(UpdatePolicy::isNewer(c.first, c.second), c.isNewer);
        EXPECT_EQ(UpdatePolicy::isSameMajorUpgrade(c.first, c.second), c.isSameMajorUpgrade);
    }
}

}  // namespace
}  // namespace orrinvel
