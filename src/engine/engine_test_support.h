#pragma once
// A simulated desktop with one screen, connections that are stopped and joined after each
// test, and helpers that run a connection's requests to their end on the virtual clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/ax_app_connection.h"
#include "platform/dispatch.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/thread.h"
#include "platform/workspace.h"

namespace kesta::testing_support {

// The process's threads that carry the product's name (as far as the kernel keeps it), so
// that threads a sanitizer starts on its own do not count.
inline int connectionThreadCount() {
    const std::string prefix = platform::Thread::kernelName("Orrinvel Kesta \u00b7 ");
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::ifstream comm(it->path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.starts_with(prefix)) ++n;
    }
    return n;
}

class EngineTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.name = "Main",
                            .frame = {0, 0, 1440, 900},
                            .visibleFrame = {0, 0, 1440, 875},
                            .maximumFramesPerSecond = 120});
    }

    void TearDown() override {
        // No connection thread may stay blocked in a call that only time would end.
        for (const auto& app : platform::Workspace::runningApplications())
            desktop->updateApp(app.processIdentifier,
                               [](platform::sim::SimApp& a) { a.hung = false; });
        for (auto& c : connections) {
            c->stop();
            c->joinConnectionThread();
        }
        connections.clear();
    }

    // A started connection whose write reports arrive in `reports` on the main thread.
    std::shared_ptr<AXAppConnection> connect(pid_t pid,
                                             std::optional<std::string> bundleID = std::nullopt,
                                             std::string name = "App") {
        auto connection = AXAppConnection::create(
            pid, std::move(bundleID), std::move(name), [sink = reports](const WriteReport& r) {
                platform::mainQueue().async([sink, r] { sink->push_back(r); });
            });
        if (!connection) return nullptr;
        connection->startConnectionThread();
        connections.push_back(connection);
        return connection;
    }

    // Lets the connection finish what it was given, then runs what it posted to the main
    // queue.
    void settle(const AXAppConnection& c) {
        c.runLoop()->waitUntilIdle();
        platform::RunLoop::main().runUntilIdle();
    }

    // Requests whose answers come back to the main thread, as every caller hands them.
    struct Answers {
        std::vector<std::optional<WindowSnapshot>> snapshots;
        std::vector<AppScan> scans;
    };
    AXAppConnection::SnapshotCompletion snapshotInto(std::shared_ptr<Answers> answers) {
        return [answers](std::optional<WindowSnapshot> s) {
            platform::mainQueue().async([answers, s] { answers->snapshots.push_back(s); });
        };
    }
    AXAppConnection::ScanCompletion scanInto(std::shared_ptr<Answers> answers) {
        return [answers](AppScan s) {
            platform::mainQueue().async([answers, s] { answers->scans.push_back(s); });
        };
    }

    std::optional<WindowSnapshot> readFocused(AXAppConnection& c) {
        auto answers = std::make_shared<Answers>();
        c.readFocusedWindow(snapshotInto(answers));
        settle(c);
        EXPECT_EQ(answers->snapshots.size(), 1u);
        return answers->snapshots.empty() ? std::nullopt : answers->snapshots.front();
    }
    std::optional<WindowSnapshot> readWindow(AXAppConnection& c, std::uint32_t windowID) {
        auto answers = std::make_shared<Answers>();
        c.readWindow(windowID, snapshotInto(answers));
        settle(c);
        EXPECT_EQ(answers->snapshots.size(), 1u);
        return answers->snapshots.empty() ? std::nullopt : answers->snapshots.front();
    }
    AppScan scan(AXAppConnection& c) {
        auto answers = std::make_shared<Answers>();
        c.scanApp(scanInto(answers));
        settle(c);
        EXPECT_EQ(answers->scans.size(), 1u);
        return answers->scans.empty() ? AppScan{} : answers->scans.front();
    }

    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::vector<std::shared_ptr<AXAppConnection>> connections;
    std::shared_ptr<std::vector<WriteReport>> reports =
        std::make_shared<std::vector<WriteReport>>();
};

}  // namespace kesta::testing_support
