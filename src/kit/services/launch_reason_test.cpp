#include "kit/services/launch_reason.h"

#include <utmpx.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using platform::testing_support::TemporaryFolder;

struct Login {
    short type = USER_PROCESS;
    const char* line = "console";
    const char* user = "ada";
    double unixTime = 0;
};

// Writes the entries into a fresh accounting file, as the system's login programs do.
std::filesystem::path writeAccounting(const std::filesystem::path& folder,
                                      const std::vector<Login>& logins) {
    auto path = folder / "utmp";
    std::ofstream(path).close();
    EXPECT_EQ(::utmpxname(path.c_str()), 0);
    ::setutxent();
    int id = 0;
    for (const auto& l : logins) {
        utmpx e{};
        e.ut_type = l.type;
        e.ut_pid = 1000 + id;
        std::string tag = std::to_string(id++ % 1000);
        std::memcpy(e.ut_id, tag.data(), tag.size());
        std::strncpy(e.ut_line, l.line, sizeof e.ut_line);
        std::strncpy(e.ut_user, l.user, sizeof e.ut_user);
        e.ut_tv.tv_sec = static_cast<decltype(e.ut_tv.tv_sec)>(l.unixTime);
        e.ut_tv.tv_usec =
            static_cast<decltype(e.ut_tv.tv_usec)>((l.unixTime - double(e.ut_tv.tv_sec)) * 1e6);
        EXPECT_NE(::pututxline(&e), nullptr);
    }
    ::endutxent();
    ::utmpxname(_PATH_UTMPX);
    return path;
}

class LaunchReasonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Defaults::setStoreFolder(folder.path() / "prefs");
        store = platform::Defaults::domain("app.quennorbask.test");
    }
    void TearDown() override { platform::Defaults::setStoreFolder(std::nullopt); }

    TemporaryFolder folder;
    std::optional<platform::Defaults> store;
};

TEST_F(LaunchReasonTest, DecidesFromTheMarkTheLoginAndTheOpenEvent) {
    const double now = platform::wallTime();
    const double unixNow = now + platform::kReferenceDateUnixOffset;
    struct Case {
        const char* name;
        std::optional<platform::PlistValue> mark;
        std::optional<double> loginAgo;  // seconds before now of the console login
        bool loginItem;
        bool loginEvent;
        LaunchReason expected;
    };
    using platform::PlistValue;
    const Case cases[] = {
        {"mark 119 s old", PlistValue::date(now - 119), std::nullopt, false, false,
         LaunchReason::relaunch},
        {"mark 120 s old", PlistValue::date(now - 120), std::nullopt, false, false,
         LaunchReason::opened},
        {"mark 120 s old, login event", PlistValue::date(now - 120), std::nullopt, false, true,
         LaunchReason::login},
        {"mark 120 s old, fresh login", PlistValue::date(now - 120), 10, true, false,
         LaunchReason::login},
        {"mark 4 s ahead", PlistValue::date(now + 4), std::nullopt, false, false,
         LaunchReason::relaunch},
        {"mark 6 s ahead", PlistValue::date(now + 6), std::nullopt, false, false,
         LaunchReason::opened},
        {"mark 6 s ahead, login event", PlistValue::date(now + 6), std::nullopt, false, true,
         LaunchReason::login},
        {"fresh mark beats the login event", PlistValue::date(now - 1), std::nullopt, true, true,
         LaunchReason::relaunch},
        {"login 89 s ago", std::nullopt, 89, true, false, LaunchReason::login},
        {"login 91 s ago", std::nullopt, 91, true, false, LaunchReason::opened},
        {"login in the future", std::nullopt, -30, true, false, LaunchReason::opened},
        {"login item off", std::nullopt, 10, false, false, LaunchReason::opened},
        {"mark as a number", PlistValue::real(now - 1), std::nullopt, false, false,
         LaunchReason::opened},
        {"nothing at all", std::nullopt, std::nullopt, true, false, LaunchReason::opened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder accounting;
        std::vector<Login> logins;
        if (c.loginAgo) logins.push_back({.unixTime = unixNow - *c.loginAgo});
        LaunchContext context{.accountingFile = writeAccounting(accounting.path(), logins),
                              .userName = "ada"};
        if (c.loginEvent)
            context.openEvent = AppleEventDescriptor{AppleEventDescriptor::fourCharCode("aevt"),
                                                     AppleEventDescriptor::fourCharCode("oapp"),
                                                     AppleEventDescriptor::fourCharCode("lgit")};
        if (c.mark) store->set(LaunchReason::relaunchMarkKey, *c.mark);
        EXPECT_EQ(launchReason(c.loginItem, *store, now, context).rawValue(),
                  c.expected.rawValue());
        EXPECT_FALSE(store->object(LaunchReason::relaunchMarkKey).has_value());  // always removed
        // The mark is read once: a second classification is no relaunch.
        EXPECT_NE(launchReason(false, *store, now, context), LaunchReason::relaunch);
    }
}

TEST_F(LaunchReasonTest, MarkRelaunchStoresADate) {
    LaunchReason::markRelaunch(*store, 1234.5);
    EXPECT_EQ(store->dateValue(LaunchReason::relaunchMarkKey), 1234.5);
    EXPECT_EQ(launchReason(false, *store, 1300).rawValue(), "relaunch");
}

TEST(LaunchEventTest, OnlyAnOpenEventLaunchedAsLoginItemCounts) {
    constexpr auto code = AppleEventDescriptor::fourCharCode;
    struct Case {
        std::optional<AppleEventDescriptor> event;
        bool login;
    };
    const Case cases[] = {
        {AppleEventDescriptor{code("aevt"), code("oapp"), code("lgit")}, true},
        {AppleEventDescriptor{code("aevt"), code("oapp"), std::nullopt}, false},
        {AppleEventDescriptor{code("aevt"), code("odoc"), code("lgit")}, false},
        {AppleEventDescriptor{code("misc"), code("oapp"), code("lgit")}, false},
        {AppleEventDescriptor{code("aevt"), code("oapp"), code("xxxx")}, false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) EXPECT_EQ(LaunchReason::isLoginLaunch(c.event), c.login);
}

TEST(ConsoleLoginTest, TakesTheLatestConsoleLoginOfTheUser) {
    TemporaryFolder folder;
    auto file =
        writeAccounting(folder.path(), {
                                           {.unixTime = 1'700'000'000.25},
                                           {.unixTime = 1'700'000'100.5},
                                           {.line = "pts/3", .unixTime = 1'700'000'900},
                                           {.user = "grace", .unixTime = 1'700'000'800},
                                           {.type = DEAD_PROCESS, .unixTime = 1'700'000'700},
                                           {.line = "tty2", .unixTime = 1'700'000'050},
                                           {.line = "console2", .unixTime = 1'700'000'600},
                                       });
    auto time = consoleLoginTime(file, "ada");
    ASSERT_TRUE(time.has_value());
    EXPECT_NEAR(*time, 1'700'000'100.5 - platform::kReferenceDateUnixOffset, 1e-6);
    EXPECT_EQ(consoleLoginTime(file, "linus"), std::nullopt);
    EXPECT_EQ(consoleLoginTime(folder.path() / "missing", "ada"), std::nullopt);
}

TEST(LaunchWindowTest, OnlyAnOpenedLaunchShowsAWindow) {
    EXPECT_EQ(LaunchWindow::choose(LaunchReason::login, false, true), LaunchWindow::nothing);
    EXPECT_EQ(LaunchWindow::choose(LaunchReason::relaunch, true, true), LaunchWindow::nothing);
    EXPECT_EQ(LaunchWindow::choose(LaunchReason::opened, false, true), LaunchWindow::welcome);
    EXPECT_EQ(LaunchWindow::choose(LaunchReason::opened, true, true), LaunchWindow::settings);
    EXPECT_EQ(LaunchWindow::choose(LaunchReason::opened, true, false), LaunchWindow::nothing);
    EXPECT_FALSE(LaunchWindow(LaunchWindow::nothing).opensWindow());
    EXPECT_TRUE(LaunchWindow(LaunchWindow::settings).opensWindow());
    EXPECT_EQ(LaunchWindow::fromRaw("welcome"), std::optional<LaunchWindow>(LaunchWindow::welcome));
    EXPECT_EQ(LaunchWindow::fromRaw("Welcome"), std::nullopt);
    EXPECT_EQ(LaunchReason::fromRaw("login"), std::optional<LaunchReason>(LaunchReason::login));
}

TEST(LaunchArgumentTest, ReadsBooleanSwitchesOfTheCommandLine) {
    const char* argv[] = {"kesta", "-a", "YES", "-b", "true", "-c",  "1",
                          "-d",    "on", "-e",  "0",  "-f",   "TrUe"};
    platform::Defaults::setArguments(13, argv);
    struct Case {
        const char* name;
        bool on;
    };
    const Case cases[] = {{"a", true},  {"b", true}, {"c", true},       {"d", false},
                          {"e", false}, {"f", true}, {"missing", false}};
    for (const auto& c : cases) EXPECT_EQ(launchArgumentFlag(c.name), c.on) << c.name;
    platform::Defaults::setArguments(0, nullptr);
}

}  // namespace
}  // namespace orrinvel
