#pragma once
// The latest GitHub Actions workflow runs through the GitHub command-line tool: the
// reader (an optional discovery of recently pushed repositories, then one run of the
// tool per repository, in parallel) and the monitor that keeps them for the kit's views
// on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/dev/dev_poller.h"
#include "kit/dev/github_cli.h"
#include "kit/services/monitor_core.h"
#include "kit/services/orrinvel_activity.h"
#include "platform/dispatch.h"
#include "platform/observable.h"
#include "platform/published.h"
#include "platform/url.h"

namespace orrinvel {

struct GitHubWorkflowRun {
    class Status {
      public:
        enum Value { queued, running, waiting, passed, failed, cancelled, skipped, actionRequired };
        constexpr Status(Value v) : value_(v) {}             // NOLINT: implicit on purpose
        constexpr operator Value() const { return value_; }  // NOLINT
        static std::optional<Status> fromRaw(std::string_view raw);
        std::string_view rawValue() const;
        std::string_view label() const;
        bool isActive() const { return value_ == queued || value_ == running || value_ == waiting; }

      private:
        Value value_;
    };

    std::int64_t id = 0;
    std::string repository;  // owner/name
    std::string workflow;
    std::string title;
    std::string branch;
    Status status = Status::queued;
    platform::URL url;
    double started = 0;
    double updated = 0;
    std::optional<std::string> actor;

    std::string repositoryShortName() const;
    friend bool operator==(const GitHubWorkflowRun&, const GitHubWorkflowRun&) = default;
};
std::ostream& operator<<(std::ostream& os, const GitHubWorkflowRun& r);

struct GitHubActionsReading {
    GitHubAccountState state = GitHubAccountState::unknown;
    std::vector<GitHubWorkflowRun> runs;
    std::vector<std::string> repositories;
    bool partial = false;
    friend bool operator==(const GitHubActionsReading&, const GitHubActionsReading&) = default;
};

struct GitHubActionsReader {
    static constexpr int runsPerRepository = 10;
    static constexpr std::size_t repositoryLimit = 6;
    static constexpr std::size_t runLimit = 12;
    static constexpr double recentWindow = 2'592'000;
    static constexpr std::string_view repositoriesPath =
        "user/"
        "repos?sort=pushed&direction=desc&per_page=20&affiliation=owner,collaborator,organization_"
        "member";
    static constexpr double activeInterval = 30;
    static constexpr double offlineInterval = 60;
    static constexpr double idleInterval = 180;

    // One API run as the answer gives it; every field may be missing.
    struct Run {
        std::optional<std::int64_t> id;
        std::optional<std::string> name, displayTitle, headBranch, status, conclusion, htmlUrl,
            createdAt, updatedAt, runStartedAt, actorLogin, repositoryFullName;
    };

    // Blocks while the tool runs; never on the main thread.
    static GitHubActionsReading read(const std::vector<std::string>& picked,
                                     const std::optional<std::vector<std::string>>& found,
                                     const GitHubCLI& cli = {});

    static bool isRepositoryName(std::string_view text);
    static std::string runsPath(std::string_view repository);
    static std::optional<std::vector<std::string>> recentRepositories(std::string_view answer,
                                                                      double now,
                                                                      std::size_t limit);
    static std::optional<std::vector<GitHubWorkflowRun>> runs(std::string_view answer);
    static std::optional<GitHubWorkflowRun> workflowRun(const Run& run);
    static std::optional<std::string> repositoryName(const platform::URL& url);
    static GitHubWorkflowRun::Status status(const std::optional<std::string>& status,
                                            const std::optional<std::string>& conclusion);
    static std::vector<GitHubWorkflowRun> arrange(std::vector<GitHubWorkflowRun> runs,
                                                  std::size_t limit);
    static double pollInterval(const GitHubActionsReading& reading);
};

class GitHubActionsMonitor : public platform::ObservableObject,
                             public std::enable_shared_from_this<GitHubActionsMonitor> {
  public:
    static constexpr double repositoryReuse = 600;
    static constexpr double lookSoonDelay = 20;

    struct Seams {
        // Runs on a utility global queue with the picked list and the reusable one.
        std::function<GitHubActionsReading(const std::vector<std::string>&,
                                           const std::optional<std::vector<std::string>>&)>
            read;
        std::shared_ptr<OrrinvelActivity> activity;  // none: the shared tracker
    };
    static std::shared_ptr<GitHubActionsMonitor> make(Seams seams);
    static GitHubActionsMonitor& shared();
    ~GitHubActionsMonitor();

    platform::Published<GitHubAccountState> state{*this, GitHubAccountState::unknown};
    platform::Published<std::vector<GitHubWorkflowRun>> runs{*this, {}};
    platform::Published<std::vector<std::string>> repositories{*this, {}};
    platform::Published<std::vector<std::string>> recent{*this, {}};
    platform::Published<bool> partial{*this, false};
    platform::Published<std::optional<double>> checked{*this, std::nullopt};
    platform::Published<bool> refreshing{*this, false};

    bool isDemo() const { return core_.demo().has_value(); }
    const std::vector<std::string>& picked() const { return picked_; }
    // A different list reads at once while demanded.
    void setPicked(std::vector<std::string> picked);
    const std::optional<std::pair<std::vector<std::string>, double>>& found() const {
        return found_;
    }
    DevPoller& poller();
    bool hasActiveRuns() const;

    void demand(const std::string& key, bool active);
    void refresh();
    void open(const GitHubWorkflowRun& run);
    void setDemo(std::optional<GitHubActionsReading> reading,
                 std::vector<std::string> recentRepositories);

  private:
    explicit GitHubActionsMonitor(Seams seams) : seams_(std::move(seams)) {}
    void look();
    void finish(GitHubActionsReading reading, std::vector<std::string> startedWith,
                bool discovered);
    void apply(const GitHubActionsReading& reading);

    Seams seams_;
    MonitorCore<GitHubActionsReading> core_{{}};
    std::vector<std::string> picked_;
    std::optional<std::pair<std::vector<std::string>, double>> found_;
    std::shared_ptr<DevPoller> poller_;
    std::shared_ptr<platform::WorkItem> soon_;
};

}  // namespace orrinvel
