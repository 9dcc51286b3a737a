#pragma once
// The older copy of the relaunch tests: a process that runs until the test ends it,
// named in this process's launch arguments as "-kestaRelaunchedFrom <pid>" while it lives.

#include <signal.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/defaults.h"
#include "platform/process.h"

namespace kesta::testing_support {

class OlderCopy {
  public:
    OlderCopy() {
        platform::SpawnOptions options;
        options.executable = "/bin/sleep";
        options.arguments = {"sleep", "60"};
        auto child = platform::ChildProcess::spawn(options);
        EXPECT_TRUE(child.hasValue());
        if (!child) return;
        child_.emplace(std::move(*child));
        pidText_ = std::to_string(child_->pid());
        const char* argv[] = {"orrinvel-kesta", "-kestaRelaunchedFrom", pidText_.c_str()};
        platform::Defaults::setArguments(3, argv);
    }
    ~OlderCopy() { platform::Defaults::setArguments(0, nullptr); }
    OlderCopy(const OlderCopy&) = delete;
    OlderCopy& operator=(const OlderCopy&) = delete;

    bool running() const { return child_.has_value(); }
    pid_t pid() const { return child_ ? child_->pid() : -1; }
    // Ends it and reaps it, so it is gone for good.
    void quit() {
        if (!child_) return;
        ::kill(child_->pid(), SIGKILL);
        child_->waitFor(30);
    }

  private:
    std::optional<platform::ChildProcess> child_;
    std::string pidText_;
};

}  // namespace kesta::testing_support
