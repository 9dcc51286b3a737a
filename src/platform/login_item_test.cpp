#include "platform/login_item.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>

#include "platform/file_manager.h"
#include "platform/outside_places_test_support.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_file_viewer.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class LoginItemTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kesta-login-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(LoginItemTest, RegisterStatusUnregister) {
    LoginItem item("app.quennorbask.kesta", "/opt/Orrinvel Kesta/orrinvel-kesta", folder_ / "autostart");
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(item.registerItem().ok());
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    EXPECT_EQ(item.entryPath(), folder_ / "autostart" / "app.quennorbask.kesta.desktop");
    std::ifstream in(item.entryPath());
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Exec=\"/opt/Orrinvel Kesta/orrinvel-kesta\"\n"), std::string::npos) << text;
    ASSERT_TRUE(item.unregisterItem().ok());
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(fs::exists(item.entryPath()));
}

TEST_F(LoginItemTest, AnEditedEntryNeedsApproval) {
    LoginItem item("app.quennorbask.kesta", "/usr/bin/orrinvel-kesta", folder_);
    ASSERT_TRUE(item.registerItem().ok());
    std::ofstream(item.entryPath(), std::ios::app) << "Hidden=true\n";
    EXPECT_EQ(item.status(), LoginItemStatus::requiresApproval);
}

TEST_F(LoginItemTest, AHostileThingInPlaceOfTheEntryIsNeverEnabledAndLeftAsItWas) {
    const std::map<std::string, LoginItemStatus> expected = {
        {"fifo", LoginItemStatus::requiresApproval},
        {"socket", LoginItemStatus::requiresApproval},
        {"device", LoginItemStatus::requiresApproval},
        {"symlink loop", LoginItemStatus::notRegistered},
        {"empty", LoginItemStatus::requiresApproval},
        {"huge sparse", LoginItemStatus::requiresApproval},
    };
    fs::create_directories(folder_);
    LoginItem item("app.quennorbask.kesta", "/usr/bin/orrinvel-kesta", folder_);
    for (const auto& place : testing_support::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        testing_support::clearPlace(item.entryPath());
        place.make(item.entryPath());
        const auto before = testing_support::placeState(item.entryPath());
        EXPECT_EQ(item.status(), expected.at(place.name));
        EXPECT_EQ(testing_support::placeState(item.entryPath()), before);
    }
}

TEST_F(LoginItemTest, WithoutAnExecutableNothingIsFound) {
    LoginItem item("app.quennorbask.kesta", "", folder_);
    EXPECT_EQ(item.status(), LoginItemStatus::notFound);
    EXPECT_FALSE(item.registerItem().ok());
    EXPECT_EQ(item.openSettings().error(), LoginItemError::notAvailable);
}

TEST_F(LoginItemTest, OpeningTheLoginItemsShowsTheAutostartFolderInTheFileViewer) {
    enum class Shown { entry, folder, nothing };
    struct Case {
        const char* name;
        const char* folder;  // the autostart folder, under the test's folder
        std::function<void(LoginItem&)> setUp;
        Shown shown;
    };
    const Case cases[] = {
        {"its own entry", "autostart", [](LoginItem& item) { ASSERT_TRUE(item.registerItem().ok()); }, Shown::entry},
        {"an entry another program edited", "autostart",
         [](LoginItem& item) {
             ASSERT_TRUE(item.registerItem().ok());
             std::ofstream(item.entryPath(), std::ios::app) << "Hidden=true\n";
         },
         Shown::entry},
        {"a FIFO in the entry's place", "autostart",
         [](LoginItem& item) {
             fs::create_directories(item.entryPath().parent_path());
             ASSERT_EQ(::mkfifo(item.entryPath().c_str(), 0600), 0);
         },
         Shown::entry},
        {"no entry in the folder", "autostart",
         [](LoginItem& item) { fs::create_directories(item.entryPath().parent_path()); }, Shown::folder},
        {"no folder", "autostart", [](LoginItem&) {}, Shown::nothing},
        {"a folder whose name needs escaping", "Persönlich 100%/autostart",
         [](LoginItem& item) { ASSERT_TRUE(item.registerItem().ok()); }, Shown::entry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimDesktop::reset();
        fs::remove_all(folder_);
        LoginItem item("app.quennorbask.kesta", "/usr/bin/orrinvel-kesta", folder_ / c.folder);
        c.setUp(item);
        const auto before = testing_support::placeState(item.entryPath());
        const auto opened = item.openSettings();
        const auto revealed = sim::revealedFiles();
        if (c.shown == Shown::nothing) {
            EXPECT_EQ(opened.error(), LoginItemError::notAvailable);
            EXPECT_TRUE(revealed.empty());
            continue;
        }
        EXPECT_TRUE(opened.ok());
        ASSERT_EQ(revealed.size(), 1u);
        ASSERT_EQ(revealed[0].size(), 1u);
        const fs::path expected = c.shown == Shown::entry ? item.entryPath() : item.entryPath().parent_path();
        EXPECT_EQ(pathOfFileURL(revealed[0][0]), expected) << revealed[0][0];
        EXPECT_EQ(testing_support::placeState(item.entryPath()), before);
    }
    sim::SimDesktop::reset();
}

}  // namespace
}  // namespace platform
