#pragma once
// The contribution calendar through the GitHub command-line tool: the reader (one
// blocking `gh api graphql` run, its answer turned into days and weeks with the values
// views draw from them) and the monitor that keeps it for the kit's views on the main
// thread.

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
#include "platform/observable.h"
#include "platform/published.h"
#include "platform/url.h"

namespace orrinvel {

struct GitHubContributionDay {
    std::string date;  // as the service writes it, 2024-03-05
    int weekday = 0;   // 0 to 6
    std::int64_t count = 0;
    int level = 0;  // 0 to 4

    std::optional<int> dayOfMonth() const;
    friend bool operator==(const GitHubContributionDay&, const GitHubContributionDay&) = default;
};

struct GitHubContributions {
    struct MonthStart {
        int week = 0;
        std::int64_t month = 0;
        friend bool operator==(const MonthStart&, const MonthStart&) = default;
    };

    std::string login;
    std::optional<platform::URL> profile;
    std::int64_t total = 0;
    std::vector<std::vector<GitHubContributionDay>> weeks;

    std::vector<GitHubContributionDay> days() const;
    int currentStreak() const;
    int longestStreak() const;
    std::int64_t thisWeek() const;
    std::vector<MonthStart> monthStarts() const;
    // The last `n` weeks, oldest first, each as seven slots by weekday.
    std::vector<std::vector<std::optional<int>>> levelColumns(int n) const;
    friend bool operator==(const GitHubContributions&, const GitHubContributions&) = default;
};

struct GitHubContributionsReading {
    GitHubAccountState state = GitHubAccountState::unknown;
    std::optional<GitHubContributions> contributions;
    friend bool operator==(const GitHubContributionsReading&,
                           const GitHubContributionsReading&) = default;
};

struct GitHubContributionsReader {
    static const std::string& query();
    static std::vector<std::string> contributionsArguments();

    // Blocks while the tool runs; never on the main thread.
    static GitHubContributionsReading read(const GitHubCLI& cli = {});
    static std::optional<GitHubContributions> contributions(std::string_view output);
    // The URL when it is https on the service's host or one of its subdomains.
    static std::optional<platform::URL> acceptedProfile(const platform::URL& url);
    // "https://" + host + "/" + the login as one percent-encoded path segment.
    static std::optional<platform::URL> profileOf(std::string_view login);
};

class GitHubContributionsMonitor : public platform::ObservableObject,
                                   public std::enable_shared_from_this<GitHubContributionsMonitor> {
  public:
    static constexpr double pollInterval = 1800.0;
    static constexpr double offlinePollInterval = 300.0;

    struct Seams {
        std::function<GitHubContributionsReading()> read;  // runs on a utility global queue
        std::shared_ptr<OrrinvelActivity> activity;        // none: the shared tracker
    };
    static std::shared_ptr<GitHubContributionsMonitor> make(Seams seams);
    static GitHubContributionsMonitor& shared();

    platform::Published<GitHubAccountState> state{*this, GitHubAccountState::unknown};
    platform::Published<std::optional<GitHubContributions>> contributions{*this, std::nullopt};
    platform::Published<std::optional<double>> checked{*this, std::nullopt};
    std::function<void()> onLook;

    bool isDemo() const { return core_.demo().has_value(); }
    bool isLooking() const { return looking_; }
    DevPoller& poller();

    void demand(const std::string& key, bool active);
    void refresh();
    void look();
    void openProfile();
    void setDemo(std::optional<GitHubContributionsReading> reading,
                 std::optional<double> checkedAt);

  private:
    explicit GitHubContributionsMonitor(Seams seams) : seams_(std::move(seams)) {}
    void finish(GitHubContributionsReading reading);
    void apply(const GitHubContributionsReading& reading);

    Seams seams_;
    MonitorCore<GitHubContributionsReading> core_{{}};
    bool looking_ = false;
    std::shared_ptr<DevPoller> poller_;
};

}  // namespace orrinvel
