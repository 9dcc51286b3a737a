#pragma once
// Open pull requests through the GitHub command-line tool: the reader (one blocking
// run of `gh api graphql`, its answer turned into values) and the monitor that keeps
// them fresh for the kit's views on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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

struct GitHubPullRequest {
    enum class Checks { none, passing, failing, pending };
    enum class Decision { approved, changesRequested };

    platform::URL url;
    std::int64_t number = 0;
    std::string title;
    std::string repository;  // owner/name
    std::optional<std::string> author;
    double updated = 0;  // seconds since the reference date
    bool isDraft = false;
    Checks checks = Checks::none;
    std::optional<Decision> decision;

    // owner/name#12
    std::string reference() const;
    // name#12
    std::string shortReference() const;
    friend bool operator==(const GitHubPullRequest&, const GitHubPullRequest&) = default;
};
std::ostream& operator<<(std::ostream& os, const GitHubPullRequest& p);

struct GitHubPullsReading {
    GitHubAccountState state = GitHubAccountState::unknown;
    std::optional<std::string> login;
    std::vector<GitHubPullRequest> reviews;
    std::vector<GitHubPullRequest> mine;
    std::int64_t reviewTotal = 0;
    std::int64_t mineTotal = 0;
    bool partial = false;

    // A missing total becomes the length of its list.
    static GitHubPullsReading make(GitHubAccountState state, std::optional<std::string> login,
                                   std::vector<GitHubPullRequest> reviews,
                                   std::vector<GitHubPullRequest> mine,
                                   std::optional<std::int64_t> reviewTotal,
                                   std::optional<std::int64_t> mineTotal, bool partial);
    // A reading that is not ready: no login, empty lists, totals 0.
    static GitHubPullsReading empty(GitHubAccountState state);
    friend bool operator==(const GitHubPullsReading&, const GitHubPullsReading&) = default;
};

struct GitHubPullsReader {
    // The fourth argument of the run.
    static const std::string& pullsQuery();
    static std::vector<std::string> arguments();

    // Blocks while `gh` runs; never on the main thread.
    static GitHubPullsReading read(const GitHubCLI& cli = {});
    // A ready reading, or none when the output is no usable answer.
    static std::optional<GitHubPullsReading> parse(std::string_view output);
};

class GitHubPullsMonitor : public platform::ObservableObject,
                           public std::enable_shared_from_this<GitHubPullsMonitor> {
  public:
    static constexpr double pollInterval = 300;
    static constexpr double offlinePollInterval = 60;
    static constexpr double lookSoonDelay = 60;

    struct Seams {
        // Runs on a utility global queue.
        std::function<GitHubPullsReading()> read;
        std::shared_ptr<OrrinvelActivity> activity;  // none: the shared tracker
    };
    static std::shared_ptr<GitHubPullsMonitor> make(Seams seams);
    static GitHubPullsMonitor& shared();
    ~GitHubPullsMonitor();

    platform::Published<GitHubAccountState> state{*this, GitHubAccountState::unknown};
    platform::Published<std::vector<GitHubPullRequest>> reviews{*this, {}};
    platform::Published<std::vector<GitHubPullRequest>> mine{*this, {}};
    platform::Published<std::int64_t> reviewTotal{*this, 0};
    platform::Published<std::int64_t> mineTotal{*this, 0};
    platform::Published<std::optional<std::string>> login{*this, std::nullopt};
    platform::Published<bool> partial{*this, false};
    platform::Published<std::optional<double>> checked{*this, std::nullopt};
    platform::Published<bool> refreshing{*this, false};

    bool isDemo() const { return core_.demo().has_value(); }
    DevPoller& poller();

    void demand(const std::string& key, bool active);
    void refresh();
    void open(const platform::URL& page);
    // Opens only https links; the delayed look follows whatever the text.
    void openLink(std::string_view link);
    void setDemo(std::optional<GitHubPullsReading> reading, std::optional<double> time);

  private:
    explicit GitHubPullsMonitor(Seams seams) : seams_(std::move(seams)) {}
    void look();
    void finish(GitHubPullsReading reading);
    void apply(const GitHubPullsReading& reading);
    void lookSoon();

    Seams seams_;
    MonitorCore<GitHubPullsReading> core_{{}};
    std::shared_ptr<DevPoller> poller_;
    std::shared_ptr<platform::WorkItem> soon_;
};

}  // namespace orrinvel
