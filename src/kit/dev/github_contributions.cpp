#include "kit/dev/github_contributions.h"

#include <algorithm>
#include <cctype>

#include "kit/dev/github_monitor.h"
#include "kit/dev/json_fields.h"
#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/queues.h"
#include "platform/thread.h"
#include "platform/workspace.h"

namespace orrinvel {

using json_fields::Json;

namespace {

std::vector<std::string> dashPieces(std::string_view date) {
    return nonEmptyPieces(date, '-');
}

// A decimal whole number: an optional sign, then digits only.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        if (value > (INT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::optional<int> levelNamed(const std::string& name) {
    static constexpr std::string_view names[] = {"NONE", "FIRST_QUARTILE", "SECOND_QUARTILE",
                                                 "THIRD_QUARTILE", "FOURTH_QUARTILE"};
    for (int i = 0; i < 5; ++i)
        if (names[i] == name) return i;
    return std::nullopt;
}

}  // namespace

std::optional<int> GitHubContributionDay::dayOfMonth() const {
    auto pieces = dashPieces(date);
    if (pieces.size() != 3) return std::nullopt;
    auto n = wholeNumber(pieces[2]);
    if (!n || *n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
    return int(*n);
}

std::vector<GitHubContributionDay> GitHubContributions::days() const {
    std::vector<GitHubContributionDay> all;
    for (const auto& week : weeks) all.insert(all.end(), week.begin(), week.end());
    return all;
}

int GitHubContributions::currentStreak() const {
    auto all = days();
    if (!all.empty() && all.back().count == 0) all.pop_back();
    int streak = 0;
    for (auto it = all.rbegin(); it != all.rend() && it->count > 0; ++it) ++streak;
    return streak;
}

int GitHubContributions::longestStreak() const {
    int longest = 0, run = 0;
    for (const auto& d : days()) {
        run = d.count >= 1 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::int64_t GitHubContributions::thisWeek() const {
    std::int64_t sum = 0;
    if (!weeks.empty())
        for (const auto& d : weeks.back()) sum += d.count;
    return sum;
}

std::vector<GitHubContributions::MonthStart> GitHubContributions::monthStarts() const {
    std::vector<MonthStart> out;
    std::optional<std::int64_t> previous;
    for (std::size_t i = 0; i < weeks.size(); ++i) {
        if (weeks[i].empty()) continue;
        const std::string& date = weeks[i].front().date;
        auto pieces = dashPieces(date);
        if (pieces.size() != 3) continue;
        auto month = wholeNumber(pieces[1]);
        if (!month) continue;
        if (i == 0) {
            if (date.ends_with("-01")) out.push_back({0, *month});
        } else if (!previous || *month != *previous) {
            out.push_back({int(i), *month});
        }
        previous = month;
    }
    return out;
}

std::vector<std::vector<std::optional<int>>> GitHubContributions::levelColumns(int n) const {
    std::size_t k = std::min<std::size_t>(std::size_t(std::max(n, 0)), weeks.size());
    std::vector<std::vector<std::optional<int>>> columns;
    for (std::size_t w = weeks.size() - k; w < weeks.size(); ++w) {
        std::vector<std::optional<int>> column(7);
        for (const auto& d : weeks[w])
            if (d.weekday >= 0 && d.weekday <= 6)
                column[std::size_t(d.weekday)] = std::clamp(d.level, 0, 4);
        columns.push_back(std::move(column));
    }
    return columns;
}

const std::string& GitHubContributionsReader::query() {
    static const std::string text =
        "query=query {\n"
        "  viewer {\n"
        "    login\n"
        "    url\n"
        "    contributionsCollection {\n"
        "      contributionCalendar {\n"
        "        totalContributions\n"
        "        weeks { contributionDays { date weekday contributionCount contributionLevel } }\n"
        "      }\n"
        "    }\n"
        "  }\n"
        "}";
    return text;
}

std::vector<std::string> GitHubContributionsReader::contributionsArguments() {
    return {"api", "graphql", "-f", query()};
}

std::optional<platform::URL> GitHubContributionsReader::acceptedProfile(const platform::URL& url) {
    if (url.scheme != "https" || !url.host) return std::nullopt;
    const std::string& host = *url.host;
    const std::string suffix = "." + std::string(gitHubWebHost);
    if (host == gitHubWebHost || (host.size() > suffix.size() && host.ends_with(suffix)))
        return url;
    return std::nullopt;
}

std::optional<platform::URL> GitHubContributionsReader::profileOf(std::string_view login) {
    return platform::URL::parse("https://" + std::string(gitHubWebHost) + "/" +
                                platform::percentEncodePathSegment(login));
}

std::optional<GitHubContributions> GitHubContributionsReader::contributions(
    std::string_view output) {
    auto json = json_fields::parse(output);
    if (!json || !json->is_object()) return std::nullopt;
    json_fields::Reader r;
    const Json* data = r.object(*json, "data");
    const Json* viewer = data ? r.object(*data, "viewer") : nullptr;
    auto login = viewer ? r.string(*viewer, "login") : std::nullopt;
    auto url = viewer ? r.string(*viewer, "url") : std::nullopt;
    const Json* collection = viewer ? r.object(*viewer, "contributionsCollection") : nullptr;
    const Json* calendar = collection ? r.object(*collection, "contributionCalendar") : nullptr;
    auto total = calendar ? r.integer(*calendar, "totalContributions") : std::nullopt;
    const Json* weekList = calendar ? r.array(*calendar, "weeks") : nullptr;

    GitHubContributions c;
    if (weekList) {
        for (const Json& weekEntry : *weekList) {
            const Json* week = r.element(weekEntry);
            if (!week) continue;
            const Json* dayList = r.array(*week, "contributionDays");
            std::vector<GitHubContributionDay> days;
            if (dayList) {
                for (const Json& dayEntry : *dayList) {
                    const Json* day = r.element(dayEntry);
                    if (!day) continue;
                    auto date = r.string(*day, "date");
                    auto weekday = r.integer(*day, "weekday");
                    auto count = r.integer(*day, "contributionCount");
                    auto levelName = r.string(*day, "contributionLevel");
                    if (!date || dashPieces(*date).size() != 3) continue;
                    if (!weekday || *weekday < 0 || *weekday > 6) continue;
                    std::int64_t raw = count.value_or(0);
                    auto level = levelName ? levelNamed(*levelName) : std::nullopt;
                    days.push_back({*date, int(*weekday), std::max<std::int64_t>(raw, 0),
                                    level.value_or(raw > 0 ? 1 : 0)});
                }
            }
            std::stable_sort(days.begin(), days.end(),
                             [](const auto& a, const auto& b) { return a.date < b.date; });
            if (!days.empty()) c.weeks.push_back(std::move(days));
        }
    }
    if (r.failed || !data || !viewer || !login || !collection || !calendar) return std::nullopt;
    c.login = *login;
    c.total = std::max<std::int64_t>(total.value_or(0), 0);
    std::optional<platform::URL> given = url ? platform::URL::parse(*url) : std::nullopt;
    c.profile = given ? acceptedProfile(*given) : std::nullopt;
    if (!c.profile) c.profile = profileOf(*login);
    return c;
}

GitHubContributionsReading GitHubContributionsReader::read(const GitHubCLI& cli) {
    auto outcome = runGitHubCLI(cli, contributionsArguments());
    if (auto* state = std::get_if<GitHubAccountState>(&outcome)) return {*state, std::nullopt};
    const auto& run = std::get<DevTool::Run>(outcome);
    if (!run.outputOverflowed)
        if (auto c = contributions(run.output)) return {GitHubAccountState::ready, std::move(*c)};
    return {accountState(run.status, run.errors, run.timedOut), std::nullopt};
}

// The monitor.

std::shared_ptr<GitHubContributionsMonitor> GitHubContributionsMonitor::make(Seams seams) {
    if (!seams.read) seams.read = [] { return GitHubContributionsReader::read(); };
    return std::shared_ptr<GitHubContributionsMonitor>(
        new GitHubContributionsMonitor(std::move(seams)));
}

GitHubContributionsMonitor& GitHubContributionsMonitor::shared() {
    static const auto* instance = new std::shared_ptr<GitHubContributionsMonitor>(make({}));
    return **instance;
}

DevPoller& GitHubContributionsMonitor::poller() {
    if (!poller_)
        poller_ = github_monitor::makePoller(shared_from_this(), &GitHubContributionsMonitor::look,
                                             pollInterval, seams_.activity);
    return *poller_;
}

void GitHubContributionsMonitor::demand(const std::string& key, bool active) {
    poller().setDemand(key, active);
}

void GitHubContributionsMonitor::refresh() {
    poller().lookNow();
}

void GitHubContributionsMonitor::look() {
    platform::assertMainThread();
    if (looking_) return;
    if (isDemo()) {
        if (onLook) onLook();
        return;
    }
    looking_ = true;
    core_.read<GitHubContributionsReading>(
        seams_.read, [this](GitHubContributionsReading r) { finish(std::move(r)); },
        [this] {
            looking_ = false;
            github_monitor::lookAgainIfLive(isDemo(), poller());
        });
}

void GitHubContributionsMonitor::finish(GitHubContributionsReading reading) {
    looking_ = false;
    apply(reading);
    github_monitor::setInterval(poller(), reading.state == GitHubAccountState::offline
                                              ? offlinePollInterval
                                              : pollInterval);
    if (onLook) onLook();
}

void GitHubContributionsMonitor::apply(const GitHubContributionsReading& reading) {
    auto next = github_monitor::publishState(state, reading.state);
    if (next == github_monitor::Publish::clear) {
        contributions.set(std::nullopt);
        checked.set(std::nullopt);
        return;
    }
    if (next != github_monitor::Publish::update) return;
    contributions.setIfChanged(reading.contributions);
    checked.set(platform::wallTime());
}

void GitHubContributionsMonitor::openProfile() {
    if (isDemo()) return;
    std::string address = "https://" + std::string(gitHubWebHost);
    if (*contributions && (*contributions)->profile) address = (*contributions)->profile->text;
    platform::Workspace::openURL(address);
}

void GitHubContributionsMonitor::setDemo(std::optional<GitHubContributionsReading> reading,
                                         std::optional<double> checkedAt) {
    if (reading || isDemo()) core_.setDemo(reading);
    apply(reading ? *reading
                  : GitHubContributionsReading{GitHubAccountState::signedOut, std::nullopt});
    if (!reading) state.set(GitHubAccountState::unknown);
    if (reading && reading->state == GitHubAccountState::ready)
        checked.set(checkedAt.value_or(platform::wallTime()));
    if (!reading && !poller().keys().empty()) poller().lookNow();
    if (onLook) onLook();
}

}  // namespace orrinvel
