#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/sim/sim_desktop.h"
#include "platform/workspace.h"

namespace platform {
namespace {

using sim::SimDesktop;

// The lookup must agree with the full list after every kind of change to it.
TEST(RunningLookup, FollowsLaunchesTerminationsAndRenames) {
    auto desktop = SimDesktop::reset();
    std::map<std::string, pid_t> pids;
    struct Step {
        std::string what;
        std::function<void()> change;
        std::map<std::string, bool> running;
    };
    const Step steps[] = {
        {"nothing launched",
         [] {},
         {{"com.example.notes", false}, {"app.quennorbask.kesta", true}}},
        {"two instances of one id",
         [&] {
             pids["a"] = desktop->launch({.bundleIdentifier = "com.example.notes"});
             pids["b"] = desktop->launch({.bundleIdentifier = "com.example.notes"});
         },
         {{"com.example.notes", true}}},
        {"one of them quits",
         [&] { desktop->terminate(pids["a"]); },
         {{"com.example.notes", true}}},
        {"the other changes its id",
         [&] {
             desktop->updateApp(pids["b"],
                                [](sim::SimApp& a) { a.bundleIdentifier = "com.example.mail"; });
         },
         {{"com.example.notes", false}, {"com.example.mail", true}}},
        {"an app without an id",
         [&] { pids["c"] = desktop->launch({.localizedName = "Nameless"}); },
         {{"", false}, {"com.example.mail", true}}},
        {"the last one quits",
         [&] { desktop->terminate(pids["b"]); },
         {{"com.example.mail", false}}},
        {"this program's id changes",
         [&] { desktop->setOwnBundleIdentifier("app.quennorbask.other"); },
         {{"app.quennorbask.kesta", false}, {"app.quennorbask.other", true}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (const auto& [id, expected] : step.running) {
            EXPECT_EQ(Workspace::isRunning(id), expected) << id;
            EXPECT_EQ(Workspace::isRunning(id), !Workspace::runningApplications(id).empty()) << id;
        }
    }
}

}  // namespace
}  // namespace platform
