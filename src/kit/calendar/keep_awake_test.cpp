#include "kit/calendar/keep_awake.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "kit/calendar/calendar_test_support.h"
#include "kit/calendar/calendar_values.h"
#include "platform/clock.h"
#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using platform::VirtualClock;
using Mode = SharedKeepAwake::Mode;
using Session = SharedKeepAwake::Session;
using Type = platform::PowerAssertionType;

// Power assertions that the test sees and can refuse.
class FakeAssertions : public platform::PowerAssertions {
  public:
    platform::Expected<std::uint32_t, int> create(Type type, const std::string& name) override {
        log.push_back(std::string("create ") + std::string(platform::powerAssertionTypeName(type)) +
                      " " + name);
        if (refuse) return platform::unexpected(13);
        return next++;
    }
    void release(std::uint32_t id) override { log.push_back("release " + std::to_string(id)); }

    std::vector<std::string> log;
    bool refuse = false;
    std::uint32_t next = 1;
};

TEST(KeepAwakeHold, SwitchesAndReleases) {
    FakeAssertions fake;
    {
        KeepAwakeHold hold("Kesta", fake);
        EXPECT_TRUE(hold.hold(Mode::display));
        EXPECT_TRUE(hold.hold(Mode::display));
        EXPECT_TRUE(hold.hold(Mode::system));
        EXPECT_TRUE(hold.isReal());
        EXPECT_EQ(hold.held(), Mode::system);
        EXPECT_TRUE(hold.hold(std::nullopt));
        EXPECT_FALSE(hold.isHolding());
        EXPECT_TRUE(hold.hold(Mode::display));
    }  // destroying the hold releases it
    EXPECT_EQ(fake.log,
              (std::vector<std::string>{"create PreventUserIdleDisplaySleep Kesta", "release 1",
                                        "create PreventUserIdleSystemSleep Kesta", "release 2",
                                        "create PreventUserIdleDisplaySleep Kesta", "release 3"}));
}

TEST(KeepAwakeHold, RefusalsAndPretending) {
    FakeAssertions fake;
    KeepAwakeHold hold("Kesta", fake);
    ASSERT_TRUE(hold.hold(Mode::display));
    fake.refuse = true;
    EXPECT_FALSE(hold.hold(Mode::system));
    EXPECT_FALSE(hold.isHolding());
    EXPECT_FALSE(hold.isReal());

    fake.log.clear();
    hold.setPretends(true);
    EXPECT_TRUE(hold.hold(Mode::system));
    EXPECT_EQ(hold.held(), Mode::system);
    EXPECT_FALSE(hold.isReal());
    EXPECT_TRUE(fake.log.empty());
    fake.refuse = false;
    hold.setPretends(false);  // the hold goes on, for real now
    EXPECT_TRUE(hold.isReal());
    EXPECT_EQ(fake.log, std::vector<std::string>{"create PreventUserIdleSystemSleep Kesta"});
}

TEST(SharedKeepAwake, LivenessAndReading) {
    const double now = 1000;
    struct Case {
        const char* what;
        Session session;
        std::optional<double> boot;
        bool live;
    };
    const std::vector<Case> cases = {
        {"ends now", {Mode::display, 1, now, now - 60, 500}, 500, false},
        {"ends later", {Mode::display, 1, now + 1, now - 59, 500}, 500, true},
        {"booted 61 s apart", {Mode::system, {}, {}, 0, 500}, 561, false},
        {"booted 60 s apart", {Mode::system, {}, {}, 0, 500}, 440, true},
        {"no boot time", {Mode::system, {}, {}, 0, calendar_values::distantPast}, {}, true},
        {"a distant-past boot time",
         {Mode::system, {}, {}, 0, calendar_values::distantPast},
         500,
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.session.isLive(now, c.boot), c.live) << c.what;

    EXPECT_FALSE(Session::make(Mode::display, INT64_MAX / 59, 0, 0));
    EXPECT_EQ(Session::make(Mode::display, 2, 10, 5), (Session{Mode::display, 2, 130, 10, 5}));

    using nlohmann::json;
    const auto read =
        SharedKeepAwake::decode(json{{"session", {{"mode", "System"}, {"minutes", "x"}}}});
    ASSERT_TRUE(read && read->session);
    EXPECT_EQ(
        *read->session,
        (Session{
            Mode::display, {}, {}, calendar_values::distantPast, calendar_values::distantPast}));
    const SharedKeepAwake full{1, Session{Mode::system, 5, 400, 100, 50}};
    EXPECT_EQ(SharedKeepAwake::decode(full.encode()), full);
    EXPECT_FALSE(SharedKeepAwake{}.encode().contains("session"));
}

class KeepAwakeShareTest : public calendar_testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        VirtualClock::install();
        proc = root() / "proc";
        std::filesystem::create_directories(proc);
        std::ofstream(proc / "stat") << "cpu 1 2 3\nbtime " << bootUnix << "\nprocesses 5\n";
    }
    void TearDown() override {
        shares.clear();
        RunLoop::main().resetForTesting();
        VirtualClock::uninstall();
        StoreTest::TearDown();
    }
    std::shared_ptr<KeepAwakeShare> makeShare() {
        auto share = KeepAwakeShare::create(
            {.procRoot = proc,
             .activity = OrrinvelActivity::make({.workspace = &centre,
                                                 .distributed = &centre,
                                                 .isLocked = [] { return false; }})});
        share->onChange = [this](const std::optional<Session>& s) { changes.push_back(s); };
        shares.push_back(share);
        return share;
    }
    std::optional<Session> stored() {
        auto probe = SharedDocument<SharedKeepAwake>::create("keepawake", {});
        return probe->value().session;
    }
    void storeSession(const Session& s) {
        auto probe = SharedDocument<SharedKeepAwake>::create("keepawake", {});
        probe->update([&](SharedKeepAwake& v) { v.session = s; });
    }
    double bootWall() const { return double(bootUnix) - platform::kReferenceDateUnixOffset; }
    // A process of this user running the executable of a bundle named `identifier`.
    void addProcess(int pid, const std::string& identifier, char state) {
        const auto contents = root() / ("App" + std::to_string(pid) + ".app") / "Contents";
        std::filesystem::create_directories(contents / "MacOS");
        std::ofstream(contents / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>CFBundleIdentifier</key><string>" << identifier
            << "</string></dict></plist>\n";
        std::ofstream(contents / "MacOS" / "app") << "";
        const auto dir = proc / std::to_string(pid);
        std::filesystem::create_directories(dir);
        std::filesystem::create_symlink(contents / "MacOS" / "app", dir / "exe");
        setState(pid, state);
    }
    void setState(int pid, char state) {
        std::ofstream(proc / std::to_string(pid) / "stat")
            << pid << " (app) " << state << " 1 1 1\n";
    }

    const long bootUnix = 1766000000;
    std::filesystem::path proc;
    platform::NotificationCenter centre;
    std::vector<std::shared_ptr<KeepAwakeShare>> shares;
    std::vector<std::optional<Session>> changes;
};

TEST_F(KeepAwakeShareTest, ATimedSessionEndsByItself) {
    EXPECT_EQ(KeepAwakeShare::currentBootTime(proc), bootWall());
    auto share = makeShare();
    const double start = platform::wallTime();
    ASSERT_TRUE(share->start(1, Mode::display));
    const Session expected{Mode::display, 1, start + 60, start, bootWall()};
    EXPECT_EQ(*share->session, expected);
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(share->hasEndTimer());
    RunLoop::main().advance(60.05);
    EXPECT_TRUE(share->session->has_value());
    RunLoop::main().advance(0.1);
    EXPECT_FALSE(share->session->has_value());
    EXPECT_FALSE(stored());
    EXPECT_FALSE(share->hasEndTimer());
    EXPECT_EQ(changes, (std::vector<std::optional<Session>>{expected, std::nullopt}));
}

TEST_F(KeepAwakeShareTest, SessionsThatCannotRunAreNotPublished) {
    auto share = makeShare();
    EXPECT_TRUE(share->start(0, Mode::display));  // written, then removed by the refresh
    EXPECT_FALSE(stored());
    EXPECT_FALSE(share->start(INT64_MAX / 59, Mode::display));
    EXPECT_EQ(share->document().revision(), 2);
    EXPECT_TRUE(changes.empty());

    // A session from before the last boot goes at the first refresh; 60 s apart it stays.
    storeSession({Mode::system, {}, {}, 5, bootWall() - 61});
    EXPECT_FALSE(makeShare()->session->has_value());
    EXPECT_FALSE(stored());
    storeSession({Mode::system, {}, {}, 5, bootWall() + 60});
    EXPECT_TRUE(makeShare()->session->has_value());
}

TEST_F(KeepAwakeShareTest, TwoAppsShareOneSession) {
    auto first = makeShare();
    auto second = makeShare();
    first->start(std::nullopt, Mode::display);
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(second->session->has_value());
    EXPECT_EQ((*second->session)->mode, Mode::display);

    const auto revision = first->document().revision();
    first->setMode(Mode::display);  // unchanged: nothing written
    EXPECT_EQ(first->document().revision(), revision);
    second->setMode(Mode::system);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ((*first->session)->mode, Mode::system);

    // The second app replaces the session; the first app's stale mode change leaves it alone.
    RunLoop::main().advance(5);
    second->start(10, Mode::system);
    const auto replaced = stored();
    ASSERT_TRUE(replaced);
    first->setMode(Mode::display);  // before it heard of the new session
    EXPECT_EQ(stored(), replaced);
    EXPECT_EQ(*first->session, replaced);

    second->stop();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(first->session->has_value());
}

TEST_F(KeepAwakeShareTest, SettingTheClockMovesTheEnd) {
    auto share = makeShare();
    share->start(10, Mode::system);
    VirtualClock::setWallTime(platform::wallTime() - 3600);  // back: ten minutes and an hour remain
    RunLoop::main().runUntilIdle();
    RunLoop::main().advance(3600 + 599);
    EXPECT_TRUE(share->session->has_value());
    VirtualClock::setWallTime(platform::wallTime() + 120);  // forward past the end
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(share->session->has_value());
    EXPECT_FALSE(stored());
}

TEST_F(KeepAwakeShareTest, TheLastOfTheMakersAppsStopsTheSession) {
    addProcess(4001, "app.quennorbask.vardel", 'S');
    addProcess(4002, "org.example.other", 'S');
    addProcess(::getpid(), "app.quennorbask.self", 'S');  // this process never counts
    auto share = makeShare();
    share->start(std::nullopt, Mode::display);
    share->stopIfLastApp();
    EXPECT_TRUE(stored());
    setState(4001, 'Z');  // exited, not yet reaped
    share->stopIfLastApp();
    EXPECT_FALSE(stored());
    EXPECT_FALSE(share->session->has_value());
}

}  // namespace
}  // namespace orrinvel
