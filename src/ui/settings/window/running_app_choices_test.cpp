// The running applications the app menus offer, from the simulated desktop.
#include "ui/settings/window/running_app_choices.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace kesta {
namespace {

using platform::ActivationPolicy;
using platform::sim::SimApp;

class RunningAppChoicesTest : public testing::Test {
  public:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        desktop->setOwnBundleIdentifier("app.quennorbask.kesta");
    }
    void launch(std::optional<std::string> id, std::optional<std::string> name,
                ActivationPolicy policy = ActivationPolicy::regular) {
        desktop->launch({.bundleIdentifier = std::move(id),
                         .localizedName = std::move(name),
                         .activationPolicy = policy});
    }
    std::shared_ptr<platform::sim::SimDesktop> desktop;
};

TEST_F(RunningAppChoicesTest, OneEntryPerRegularAppByNameInTheFileManagersOrder) {
    launch("com.example.app10", "App 10");
    launch("com.example.notes", "Notes");
    launch("com.example.notes", "Notes (second copy)");  // the first instance wins
    launch("com.example.app2", "App 2");
    launch("com.example.nameless", std::nullopt);  // listed by its id
    launch(std::nullopt, "No Identifier");
    launch("", "Empty Identifier");
    launch("com.example.agent", "Agent", ActivationPolicy::accessory);
    launch("com.example.daemon", "Daemon", ActivationPolicy::prohibited);
    launch("app.quennorbask.kesta", "Orrinvel Kesta");  // another copy of this program
    launch("com.other.notes", "notes");  // the same name to the collation: running order
    launch("com.example.browser", "browser");

    const std::vector<RunningAppChoice> expected = {
        {"com.example.app2", "App 2"},      {"com.example.app10", "App 10"},
        {"com.example.browser", "browser"}, {"com.example.nameless", "com.example.nameless"},
        {"com.example.notes", "Notes"},     {"com.other.notes", "notes"},
    };
    EXPECT_EQ(runningAppChoices(), expected);
}

TEST_F(RunningAppChoicesTest, TheIgnoredAppsAreLeftOutOnlyWhenAsked) {
    launch("com.example.notes", "Notes");
    launch("com.example.browser", "Browser");
    const std::vector<std::string> ignored = {"com.example.notes", "com.example.gone"};
    EXPECT_EQ(runningAppChoices(&ignored),
              (std::vector<RunningAppChoice>{{"com.example.browser", "Browser"}}));
    EXPECT_EQ(runningAppChoices().size(), 2u);
    EXPECT_TRUE(platform::sim::SimDesktop::reset() && runningAppChoices().empty());
}

}  // namespace
}  // namespace kesta
