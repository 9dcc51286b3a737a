#include "kit/services/install_location.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/plist.h"
#include "platform/process.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"
#include "view/windows/application.h"

namespace orrinvel {
namespace {

namespace fs = std::filesystem;
using platform::testing_support::TemporaryFolder;

const std::string kShort = "In Applications, macOS keeps what you allow it, and updates install in place.";
const std::string kDiskImage =
    "It\u2019s running from the disk image. In Applications, macOS keeps what you allow it, and updates install "
    "in place. You can eject the disk image afterwards.";

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A bundle folder with an information file, an executable and a marker file that tells
// copies apart.
fs::path makeBundle(const fs::path& folder, const std::string& identifier, const std::string& version,
                    const std::string& marker) {
    auto app = folder / "OrrinvelKesta.app";
    fs::create_directories(app / "Contents" / "MacOS");
    platform::PlistValue::Dictionary info;
    info["CFBundleIdentifier"] = platform::PlistValue::string(identifier);
    info["CFBundleVersion"] = platform::PlistValue::string(version);
    std::ofstream(app / "Contents" / "Info.plist") << platform::toXMLPropertyList(platform::PlistValue::dictionary(info));
    std::ofstream(app / "Contents" / "MacOS" / "orrinvel-kesta") << "#!/bin/sh\n";
    std::ofstream(app / "Contents" / "marker") << marker;
    return app;
}

class InstallLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Defaults::setStoreFolder(tmp.path() / "prefs");
        fs::create_directories(system);
        fs::create_directories(home / "Downloads");
        context = {.appPath = makeBundle(home / "Downloads", "app.quennorbask.kesta", "12", "running"),
                   .bundleIdentifier = "app.quennorbask.kesta",
                   .version = "12",
                   .roots = {system, home},
                   .preferences = *platform::Defaults::domain("app.quennorbask.install-test"),
                   .alerts = &alerts,
                   .relaunch = [this](const fs::path& p) { relaunched.push_back(p); },
                   .isReadOnlyVolume = [this](const fs::path&) { return readOnly; }};
    }
    void TearDown() override { platform::Defaults::setStoreFolder(std::nullopt); }

    InstallLocation::Offer offer() { return InstallLocation::offerMoveToApplications("Orrinvel Kesta", context); }
    fs::path installed() const { return system / "OrrinvelKesta.app"; }
    std::vector<fs::path> trashed() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(home / ".local/share/Trash/files", ec)) out.push_back(e.path());
        return out;
    }

    TemporaryFolder tmp;
    fs::path system = tmp.path() / "Applications";
    fs::path home = tmp.path() / "home";
    ScriptedAlerts alerts;
    std::vector<fs::path> relaunched;
    bool readOnly = false;
    InstallContext context;
};

TEST_F(InstallLocationTest, ApplicationsFolderTestIsAPrefixWithTheFinalSlash) {
    struct Case {
        fs::path app;
        bool inside;
    };
    const Case cases[] = {
        {system / "Utilities" / "OrrinvelKesta.app", true},
        {home / "Applications" / "OrrinvelKesta.app", true},
        {tmp.path() / "ApplicationsOld" / "OrrinvelKesta.app", false},
        {home / "Downloads" / "OrrinvelKesta.app", false},
        {system / ".." / "Downloads" / "OrrinvelKesta.app", false},
        {system, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        EXPECT_EQ(InstallLocation::isInApplicationsFolder(c.app, context.roots), c.inside);
    }
}

TEST_F(InstallLocationTest, ABundleInDownloadsIsMovedAndRelaunchedFromThere) {
    alerts.script({0, false});
    EXPECT_EQ(offer(), InstallLocation::Offer::moved);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0], (AlertRequest{"Move Orrinvel Kesta to Applications?", kShort,
                                               {"Move to Applications", "Not Now"}, "Don\u2019t ask again"}));
    EXPECT_EQ(relaunched, std::vector<fs::path>{installed()});
    EXPECT_EQ(readFile(installed() / "Contents" / "marker"), "running");
    EXPECT_FALSE(fs::exists(context.appPath));  // moved, not copied
    EXPECT_FALSE(context.preferences.boolValue(InstallLocation::declinedMoveKey));
}

TEST_F(InstallLocationTest, FromADiskImageTheLongerTextShowsAndTheBundleIsCopied) {
    readOnly = true;
    alerts.script({0, false});
    offer();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].informativeText, kDiskImage);
    EXPECT_EQ(relaunched, std::vector<fs::path>{installed()});
    EXPECT_TRUE(fs::exists(context.appPath / "Contents" / "marker"));
    EXPECT_EQ(readFile(installed() / "Contents" / "marker"), "running");
}

TEST_F(InstallLocationTest, WithoutTheSystemFolderTheHomeApplicationsFolderIsMade) {
    fs::remove_all(system);
    alerts.script({0, false});
    offer();
    EXPECT_EQ(relaunched, std::vector<fs::path>{home / "Applications" / "OrrinvelKesta.app"});
    EXPECT_TRUE(fs::is_directory(home / "Applications" / "OrrinvelKesta.app" / "Contents"));
}

TEST_F(InstallLocationTest, AnOlderOrEqualCopyOfTheSameAppGoesToTheTrash) {
    for (std::string version : {"11", "12", "not a version"}) {
        SCOPED_TRACE(version);
        TemporaryFolder run;
        context.roots = {run.path() / "Applications", run.path() / "home"};
        fs::create_directories(context.roots.systemApplications);
        auto source = makeBundle(run.path() / "Downloads", "app.quennorbask.kesta", "12", "running");
        makeBundle(context.roots.systemApplications, "app.quennorbask.kesta", version, "old");
        auto moved = InstallLocation::moveApp(source, context.roots.systemApplications, context,
                                              [](const std::string&) {
                                                  ADD_FAILURE() << "asked";
                                                  return false;
                                              });
        ASSERT_TRUE(moved);
        EXPECT_EQ(readFile(*moved / "Contents" / "marker"), "running");
        auto trash = context.roots.trash();
        EXPECT_EQ(readFile(trash / "files" / "OrrinvelKesta.app" / "Contents" / "marker"), "old");
        auto info = readFile(trash / "info" / "OrrinvelKesta.app.trashinfo");
        EXPECT_NE(info.find("[Trash Info]\nPath=" + (context.roots.systemApplications / "OrrinvelKesta.app").string()),
                  std::string::npos)
            << info;
    }
}

TEST_F(InstallLocationTest, ANewerCopyOfTheSameAppIsReplacedOnlyWhenTheUserAgrees) {
    makeBundle(system, "app.quennorbask.kesta", "13", "newer");
    alerts.script({0, false});
    alerts.script({1, false});  // Keep Newer Copy
    EXPECT_EQ(offer(), InstallLocation::Offer::keptNewerCopy);
    ASSERT_EQ(alerts.shown().size(), 2u);
    EXPECT_EQ(alerts.shown()[1].message, "Replace the newer Orrinvel Kesta in Applications?");
    EXPECT_EQ(alerts.shown()[1].buttons, (std::vector<std::string>{"Replace", "Keep Newer Copy"}));
    EXPECT_TRUE(relaunched.empty());
    EXPECT_EQ(readFile(installed() / "Contents" / "marker"), "newer");
    EXPECT_TRUE(fs::exists(context.appPath));
    EXPECT_TRUE(trashed().empty());

    alerts.script({0, false});
    alerts.script({0, false});  // Replace
    EXPECT_EQ(offer(), InstallLocation::Offer::moved);
    EXPECT_EQ(relaunched, std::vector<fs::path>{installed()});
    EXPECT_EQ(readFile(installed() / "Contents" / "marker"), "running");
    ASSERT_EQ(trashed().size(), 1u);
    EXPECT_EQ(readFile(trashed()[0] / "Contents" / "marker"), "newer");
}

TEST_F(InstallLocationTest, AnotherAppWithTheSameNameIsLeftAloneAndTheMoveFails) {
    struct Case {
        std::string name;
        std::function<void()> occupy;
    };
    const Case cases[] = {
        {"another identifier", [&] { makeBundle(system, "org.example.other", "1", "other"); }},
        {"a plain file", [&] { std::ofstream(installed()) << "other"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(installed());
        c.occupy();
        alerts = ScriptedAlerts();
        alerts.script({0, false});
        alerts.script({0, false});
        EXPECT_EQ(offer(), InstallLocation::Offer::moveFailed);
        ASSERT_EQ(alerts.shown().size(), 2u);
        const auto& failed = alerts.shown()[1];
        EXPECT_EQ(failed.message, "Orrinvel Kesta couldn\u2019t be moved");
        EXPECT_TRUE(failed.informativeText.ends_with(" You can drag it to Applications in the Finder instead."));
        EXPECT_NE(failed.informativeText.find("\u201cOrrinvelKesta.app\u201d already exists"), std::string::npos)
            << failed.informativeText;
        EXPECT_TRUE(failed.buttons.empty());
        EXPECT_TRUE(relaunched.empty());
        EXPECT_TRUE(fs::exists(context.appPath));
        EXPECT_TRUE(trashed().empty());
    }
    EXPECT_FALSE(context.preferences.boolValue(InstallLocation::declinedMoveKey));
}

TEST_F(InstallLocationTest, AHomeApplicationsFolderThatCannotBeMadeLeavesTheAppInPlace) {
    fs::remove_all(system);
    std::ofstream(home / "Applications") << "a file";
    alerts.script({0, false});
    EXPECT_EQ(offer(), InstallLocation::Offer::moveFailed);
    ASSERT_EQ(alerts.shown().size(), 2u);
    EXPECT_EQ(alerts.shown()[1].message, "Orrinvel Kesta couldn\u2019t be moved");
    EXPECT_TRUE(relaunched.empty());
    EXPECT_TRUE(fs::exists(context.appPath / "Contents" / "marker"));
    EXPECT_EQ(readFile(home / "Applications"), "a file");
    EXPECT_FALSE(context.preferences.boolValue(InstallLocation::declinedMoveKey));
}

TEST_F(InstallLocationTest, TrashedCopiesWithTheSameNameAreAllKept) {
    for (const char* marker : {"first", "second"}) {
        auto item = makeBundle(tmp.path() / marker, "app.quennorbask.kesta", "1", marker);
        ASSERT_TRUE(InstallLocation::moveToTrash(item, context.roots));
        EXPECT_FALSE(fs::exists(item));
    }
    auto files = context.roots.trash() / "files";
    EXPECT_EQ(readFile(files / "OrrinvelKesta.app" / "Contents" / "marker"), "first");
    EXPECT_EQ(readFile(files / "OrrinvelKesta.app.2" / "Contents" / "marker"), "second");
    EXPECT_TRUE(fs::exists(context.roots.trash() / "info" / "OrrinvelKesta.app.2.trashinfo"));
}

TEST_F(InstallLocationTest, NotNowAsksAgainUnlessTheBoxWasTicked) {
    alerts.script({1, false});
    EXPECT_EQ(offer(), InstallLocation::Offer::notNow);
    EXPECT_FALSE(context.preferences.boolValue(InstallLocation::declinedMoveKey));
    alerts.script({1, true});
    EXPECT_EQ(offer(), InstallLocation::Offer::notNowForGood);
    EXPECT_EQ(context.preferences.boolValue(InstallLocation::declinedMoveKey), true);
    EXPECT_EQ(offer(), InstallLocation::Offer::declinedBefore);
    EXPECT_EQ(alerts.shown().size(), 2u);
    EXPECT_TRUE(relaunched.empty());
    EXPECT_TRUE(fs::exists(context.appPath));
}

TEST_F(InstallLocationTest, TheApplicationObjectsAlertsAskAndTellTheBox) {
    platform::sim::SimDesktop::reset()->addScreen({.frame = {0, 0, 800, 600}});
    view::Application::reset();
    auto& app = view::Application::shared();
    ApplicationAlerts appAlerts;
    context.alerts = &appAlerts;
    app.scriptAlertAnswers({1, 0});
    app.scriptAlertSuppressions({true});
    offer();
    ASSERT_EQ(app.shownAlerts().size(), 1u);
    EXPECT_EQ(app.shownAlerts()[0].messageText, "Move Orrinvel Kesta to Applications?");
    EXPECT_EQ(app.shownAlerts()[0].buttons, (std::vector<std::string>{"Move to Applications", "Not Now"}));
    EXPECT_EQ(app.shownAlerts()[0].suppressionButtonTitle, "Don\u2019t ask again");
    EXPECT_TRUE(app.isActive()) << "the app comes to the front to ask";
    EXPECT_EQ(context.preferences.boolValue(InstallLocation::declinedMoveKey), true);
    offer();
    EXPECT_EQ(app.shownAlerts().size(), 1u) << "not asked again";
    EXPECT_TRUE(relaunched.empty());
}

TEST_F(InstallLocationTest, AnAppAlreadyInApplicationsIsNotAsked) {
    context.appPath = makeBundle(home / "Applications", "app.quennorbask.kesta", "12", "running");
    EXPECT_EQ(offer(), InstallLocation::Offer::inApplications);
    EXPECT_TRUE(alerts.shown().empty());
    context.appPath = home / "Downloads" / "OrrinvelKesta.app";
    context.alerts = nullptr;
    EXPECT_EQ(offer(), InstallLocation::Offer::cannotAsk);
    EXPECT_TRUE(fs::exists(context.appPath));
}

TEST(InstallRelaunchTest, TheShellStartsTheMovedCopyOnlyAfterTheOldProcessIsGone) {
    TemporaryFolder tmp;
    auto executable = tmp.path() / "moved";
    std::ofstream(executable) << "#!/bin/sh\necho started\n";
    fs::permissions(executable, fs::perms::owner_all);
    // The "old process": a shell that lives until its input closes.
    auto input = platform::makePipe();
    ASSERT_TRUE(input);
    auto old = platform::ChildProcess::spawn({.executable = "/bin/sh",
                                              .arguments = {"/bin/sh", "-c", "read line"},
                                              .environment = platform::currentEnvironment(),
                                              .standardInput = platform::StandardStream::descriptor(input->readEnd.get())});
    ASSERT_TRUE(old);
    input->readEnd.reset();
    auto output = platform::makePipe();
    ASSERT_TRUE(output);
    auto shell = platform::ChildProcess::spawn(
        {.executable = "/bin/sh",
         .arguments = InstallLocation::relaunchArguments(old->pid(), executable),
         .environment = platform::currentEnvironment(),
         .standardOutput = platform::StandardStream::descriptor(output->writeEnd.get())});
    ASSERT_TRUE(shell);
    output->writeEnd.reset();
    EXPECT_TRUE(shell->poll() == std::nullopt);  // still waiting
    input->writeEnd.reset();
    ASSERT_TRUE(old->waitFor(30));
    EXPECT_EQ(platform::testing_support::readLine(output->readEnd.get(), 30), "started");
    EXPECT_EQ(shell->waitFor(30), platform::ExitStatus::exited(0));
}

}  // namespace
}  // namespace orrinvel
