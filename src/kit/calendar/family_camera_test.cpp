#include "kit/calendar/family_camera.h"

#include <fstream>

#include <gtest/gtest.h>

#include "kit/calendar/calendar_test_support.h"
#include "platform/clock.h"
#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using platform::VirtualClock;
using Claim = FamilyCameraUse::Claim;
using Names = std::set<std::string>;

TEST(FamilyCameraUse, ClaimsAreLeases) {
    FamilyCameraUse value;
    value.claim("vardel", 100);
    value.claim("other", 95);  // prunes nothing yet
    EXPECT_EQ(value.claims.at("vardel"), (Claim{112, false}));
    value.release("vardel", 101);
    EXPECT_EQ(value.claims.at("vardel"), (Claim{104, true}));
    value.release("vardel", 103);  // never lengthened
    EXPECT_EQ(value.claims.at("vardel"), (Claim{104, true}));
    value.release("nobody", 200);  // no claim: nothing pruned either
    EXPECT_EQ(value.claims.size(), 2u);
    value.release("other", 107);  // its end is past: removed
    EXPECT_FALSE(value.claims.contains("other"));
    value.prune(104);  // an end equal to now is over
    EXPECT_TRUE(value.claims.empty());
}

TEST(FamilyCameraUse, ReadingDropsOnlyBadClaims) {
    using nlohmann::json;
    const auto value =
        FamilyCameraUse::decode(json{{"claims",
                                      {{"vardel", {{"until", 50}, {"released", false}}},
                                       {"half", {{"until", 50}}},
                                       {"typed", {{"until", "soon"}, {"released", true}}}}}});
    ASSERT_TRUE(value);
    EXPECT_EQ(value->claims, (std::map<std::string, Claim>{{"vardel", {50, false}}}));
    EXPECT_EQ(FamilyCameraUse::decode(value->encode()), value);
    EXPECT_TRUE(FamilyCameraUse::decode(json::object())->claims.empty());
}

// Two apps of the maker on one shared folder: one uses the camera, one watches.
class FamilyCameraTest : public calendar_testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        VirtualClock::install();
        user = FamilyCamera::create();
        watcher = FamilyCamera::create();
    }
    void TearDown() override {
        user.reset();
        watcher.reset();
        RunLoop::main().resetForTesting();
        VirtualClock::uninstall();
        StoreTest::TearDown();
    }
    std::int64_t revision() {
        auto probe = SharedDocument<FamilyCameraUse>::create("camera-use", {});
        return probe->revision();
    }
    // Lets the change notifications arrive and time pass.
    void wait(double seconds) { RunLoop::main().advance(seconds); }

    std::shared_ptr<FamilyCamera> user;
    std::shared_ptr<FamilyCamera> watcher;
};

TEST_F(FamilyCameraTest, AReleasedClaimLeavesWithinTheGraceWithoutAWrite) {
    user->claim("vardel");
    EXPECT_TRUE(watcher->check());
    EXPECT_EQ(*watcher->claimants, Names{"vardel"});
    wait(30);  // renewed every 4 s
    EXPECT_EQ(*watcher->claimants, Names{"vardel"});
    user->release("vardel");
    EXPECT_FALSE(user->isRenewing());
    const auto released = revision();
    wait(2.9);
    EXPECT_EQ(*watcher->claimants, Names{"vardel"});
    wait(0.2);  // the recheck comes 0.05 s after the end
    EXPECT_TRUE(watcher->claimants->empty());
    EXPECT_FALSE(watcher->hasExpiryTimer());
    EXPECT_EQ(revision(), released);
}

TEST_F(FamilyCameraTest, AClaimantThatStopsRenewingLeavesAfterItsLease) {
    user->claim("vardel");
    EXPECT_TRUE(watcher->check());
    const auto last = revision();
    user.reset();  // gone without releasing, before its first renewal
    wait(11.9);
    EXPECT_EQ(*watcher->claimants, Names{"vardel"});
    wait(0.2);
    EXPECT_TRUE(watcher->claimants->empty());
    EXPECT_EQ(revision(), last);
}

TEST_F(FamilyCameraTest, SettlingReleasedClaims) {
    user->claim("vardel");
    watcher->check();
    user->release("vardel");
    watcher->check();
    EXPECT_EQ(*watcher->claimants, Names{"vardel"});
    watcher->settleReleased();
    EXPECT_TRUE(watcher->claimants->empty());
    user->claim("vardel");  // a new live claim counts again
    EXPECT_TRUE(watcher->check());
}

TEST_F(FamilyCameraTest, UseCounts) {
    user->claim("vardel");
    user->claim("vardel");
    user->release("vardel");
    EXPECT_TRUE(user->isRenewing());
    EXPECT_TRUE(watcher->check());
    wait(20);
    EXPECT_TRUE(watcher->check());
    user->release("vardel");
    EXPECT_FALSE(user->isRenewing());
    user->release("vardel");  // not held: nothing
    user->release("never");

    for (int i = 0; i < 3; ++i) user->claim("a");
    user->claim("b");
    watcher->setRespected({"a", "b"});
    EXPECT_TRUE(watcher->check());
    user->releaseAll();
    EXPECT_FALSE(user->isRenewing());
    EXPECT_TRUE(watcher->check());  // released, within the grace
    watcher->settleReleased();
    EXPECT_TRUE(watcher->claimants->empty());
}

TEST_F(FamilyCameraTest, OnlyRespectedClaimantsCount) {
    user->claim("other");
    EXPECT_FALSE(watcher->check());
    EXPECT_FALSE(watcher->hasExpiryTimer());
    user->claim("vardel");
    watcher->setRespected({});
    EXPECT_FALSE(watcher->check());
    watcher->setRespected({"vardel"});
    EXPECT_TRUE(watcher->check());
}

TEST_F(FamilyCameraTest, OneBadClaimHidesNoLiveClaim) {
    const auto folder = SharedDocuments::folder();
    std::filesystem::create_directories(folder);
    {
        const nlohmann::json claims = {
            {"bad", {{"until", 1e12}}},
            {"vardel", {{"released", false}, {"until", platform::wallTime() + 10}}}};
        std::ofstream out(folder / "camera-use.json");
        out << nlohmann::json{{"revision", 4}, {"value", {{"claims", claims}}}}.dump();
    }
    EXPECT_TRUE(watcher->check());
    wait(10.1);
    EXPECT_TRUE(watcher->claimants->empty());
}

}  // namespace
}  // namespace orrinvel
