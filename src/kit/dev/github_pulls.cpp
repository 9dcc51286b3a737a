#include "kit/dev/github_pulls.h"

#include <algorithm>

#include "kit/dev/github_monitor.h"
#include "kit/dev/json_fields.h"
#include "platform/clock.h"
#include "platform/queues.h"
#include "platform/thread.h"
#include "platform/workspace.h"

namespace orrinvel {

using json_fields::Json;

std::string GitHubPullRequest::reference() const {
    return repository + "#" + std::to_string(number);
}

std::string GitHubPullRequest::shortReference() const {
    return lastNamePiece(repository) + "#" + std::to_string(number);
}

std::ostream& operator<<(std::ostream& os, const GitHubPullRequest& p) {
    return os << p.reference() << " \"" << p.title << "\" " << p.url.text;
}

GitHubPullsReading GitHubPullsReading::make(GitHubAccountState state,
                                            std::optional<std::string> login,
                                            std::vector<GitHubPullRequest> reviews,
                                            std::vector<GitHubPullRequest> mine,
                                            std::optional<std::int64_t> reviewTotal,
                                            std::optional<std::int64_t> mineTotal, bool partial) {
    GitHubPullsReading r;
    r.state = std::move(state);
    r.login = std::move(login);
    r.reviewTotal = reviewTotal.value_or(std::int64_t(reviews.size()));
    r.mineTotal = mineTotal.value_or(std::int64_t(mine.size()));
    r.reviews = std::move(reviews);
    r.mine = std::move(mine);
    r.partial = partial;
    return r;
}

GitHubPullsReading GitHubPullsReading::empty(GitHubAccountState state) {
    GitHubPullsReading r;
    r.state = std::move(state);
    return r;
}

const std::string& GitHubPullsReader::pullsQuery() {
    static const std::string query =
        "query=query {\n"
        "  viewer { login }\n"
        "  review: search(query: \"is:pr is:open archived:false review-requested:@me "
        "sort:updated-desc\", "
        "type: ISSUE, first: 20) {\n"
        "    issueCount\n"
        "    nodes { ... on PullRequest { number title url updatedAt isDraft repository { "
        "nameWithOwner } "
        "author { login } } }\n"
        "  }\n"
        "  mine: search(query: \"is:pr is:open archived:false author:@me sort:updated-desc\", "
        "type: ISSUE, "
        "first: 20) {\n"
        "    issueCount\n"
        "    nodes { ... on PullRequest { number title url updatedAt isDraft reviewDecision "
        "repository { "
        "nameWithOwner }\n"
        "      commits(last: 1) { nodes { commit { statusCheckRollup { state } } } } } }\n"
        "  }\n"
        "}";
    return query;
}

std::vector<std::string> GitHubPullsReader::arguments() {
    return {"api", "graphql", "-f", pullsQuery()};
}

namespace {

GitHubPullRequest::Checks checksOf(json_fields::Reader& r, const Json& node) {
    const Json* commits = r.object(node, "commits");
    const Json* nodes = commits ? r.array(*commits, "nodes") : nullptr;
    const Json* last = nullptr;
    if (nodes)
        for (const Json& entry : *nodes)
            if (const Json* e = r.element(entry)) last = e;
    if (!last) return GitHubPullRequest::Checks::none;
    const Json* commit = r.object(*last, "commit");
    const Json* rollup = commit ? r.object(*commit, "statusCheckRollup") : nullptr;
    auto state = rollup ? r.string(*rollup, "state") : std::nullopt;
    if (!state) return GitHubPullRequest::Checks::none;
    if (*state == "SUCCESS") return GitHubPullRequest::Checks::passing;
    if (*state == "FAILURE" || *state == "ERROR") return GitHubPullRequest::Checks::failing;
    if (*state == "PENDING" || *state == "EXPECTED") return GitHubPullRequest::Checks::pending;
    return GitHubPullRequest::Checks::none;
}

// Reads every field of the node (so a wrong type anywhere spoils the answer), then
// keeps the pull request only when its required pieces are there.
std::optional<GitHubPullRequest> pullRequestFrom(json_fields::Reader& r, const Json& node) {
    auto number = r.integer(node, "number");
    auto title = r.string(node, "title");
    auto url = r.string(node, "url");
    auto updatedAt = r.string(node, "updatedAt");
    auto isDraft = r.boolean(node, "isDraft");
    auto decision = r.string(node, "reviewDecision");
    const Json* repository = r.object(node, "repository");
    auto nameWithOwner = repository ? r.string(*repository, "nameWithOwner") : std::nullopt;
    const Json* author = r.object(node, "author");
    auto authorLogin = author ? r.string(*author, "login") : std::nullopt;
    auto checks = checksOf(r, node);
    if (!number || !title || !url || !nameWithOwner) return std::nullopt;
    auto parsed = platform::URL::parse(*url);
    if (!parsed || parsed->scheme != "https") return std::nullopt;
    GitHubPullRequest p;
    p.url = *parsed;
    p.number = *number;
    p.title = *title;
    p.repository = *nameWithOwner;
    p.author = authorLogin;
    p.updated = (updatedAt ? parseGitHubDate(*updatedAt) : std::nullopt).value_or(distantPast);
    p.isDraft = isDraft.value_or(false);
    p.checks = checks;
    if (decision == "APPROVED") p.decision = GitHubPullRequest::Decision::approved;
    if (decision == "CHANGES_REQUESTED") p.decision = GitHubPullRequest::Decision::changesRequested;
    return p;
}

struct SearchResult {
    std::vector<GitHubPullRequest> list;
    std::optional<std::int64_t> issueCount;
};

SearchResult searchFrom(json_fields::Reader& r, const Json& search) {
    SearchResult s;
    s.issueCount = r.integer(search, "issueCount");
    if (const Json* nodes = r.array(search, "nodes"))
        for (const Json& entry : *nodes)
            if (const Json* node = r.element(entry))
                if (auto p = pullRequestFrom(r, *node)) s.list.push_back(std::move(*p));
    std::stable_sort(s.list.begin(), s.list.end(),
                     [](const GitHubPullRequest& a, const GitHubPullRequest& b) {
                         return a.updated > b.updated;
                     });
    return s;
}

std::int64_t totalOf(const SearchResult& s) {
    auto length = std::int64_t(s.list.size());
    return s.issueCount && *s.issueCount >= length ? *s.issueCount : length;
}

}  // namespace

std::optional<GitHubPullsReading> GitHubPullsReader::parse(std::string_view output) {
    auto json = json_fields::parse(output);
    if (!json || !json->is_object()) return std::nullopt;
    json_fields::Reader r;
    bool hasProblems = false;
    if (const Json* errors = r.array(*json, "errors")) {
        for (const Json& entry : *errors) {
            if (!entry.is_object()) return std::nullopt;  // problems are not optional
            r.string(entry, "message");
        }
        hasProblems = !errors->empty();
    }
    const Json* data = r.object(*json, "data");
    const Json* viewer = data ? r.object(*data, "viewer") : nullptr;
    auto login = viewer ? r.string(*viewer, "login") : std::nullopt;
    const Json* review = data ? r.object(*data, "review") : nullptr;
    const Json* mine = data ? r.object(*data, "mine") : nullptr;
    SearchResult reviews = review ? searchFrom(r, *review) : SearchResult{};
    SearchResult own = mine ? searchFrom(r, *mine) : SearchResult{};
    if (r.failed || !data || !review || !mine) return std::nullopt;
    return GitHubPullsReading::make(GitHubAccountState::ready, login, std::move(reviews.list),
                                    std::move(own.list), totalOf(reviews), totalOf(own),
                                    hasProblems);
}

GitHubPullsReading GitHubPullsReader::read(const GitHubCLI& cli) {
    auto outcome = runGitHubCLI(cli, arguments());
    if (auto* state = std::get_if<GitHubAccountState>(&outcome))
        return GitHubPullsReading::empty(*state);
    const auto& run = std::get<DevTool::Run>(outcome);
    if (!run.outputOverflowed)
        if (auto reading = parse(run.output)) return std::move(*reading);
    return GitHubPullsReading::empty(accountState(run.status, run.errors, run.timedOut));
}

// The monitor.

std::shared_ptr<GitHubPullsMonitor> GitHubPullsMonitor::make(Seams seams) {
    if (!seams.read) seams.read = [] { return GitHubPullsReader::read(); };
    return std::shared_ptr<GitHubPullsMonitor>(new GitHubPullsMonitor(std::move(seams)));
}

GitHubPullsMonitor& GitHubPullsMonitor::shared() {
    static const auto* instance = new std::shared_ptr<GitHubPullsMonitor>(make({}));
    return **instance;
}

GitHubPullsMonitor::~GitHubPullsMonitor() {
    if (soon_) soon_->cancel();
}

DevPoller& GitHubPullsMonitor::poller() {
    if (!poller_)
        poller_ = github_monitor::makePoller(shared_from_this(), &GitHubPullsMonitor::look,
                                             pollInterval, seams_.activity);
    return *poller_;
}

void GitHubPullsMonitor::demand(const std::string& key, bool active) {
    poller().setDemand(key, active);
}

void GitHubPullsMonitor::refresh() {
    poller().lookNow();
}

void GitHubPullsMonitor::look() {
    platform::assertMainThread();
    if (*refreshing || isDemo()) return;
    refreshing.set(true);
    core_.read<GitHubPullsReading>(
        seams_.read, [this](GitHubPullsReading r) { finish(std::move(r)); },
        [this] {
            refreshing.set(false);
            github_monitor::lookAgainIfLive(isDemo(), poller());
        });
}

void GitHubPullsMonitor::finish(GitHubPullsReading reading) {
    refreshing.set(false);
    apply(reading);
    github_monitor::setInterval(poller(), reading.state == GitHubAccountState::offline
                                              ? offlinePollInterval
                                              : pollInterval);
}

void GitHubPullsMonitor::apply(const GitHubPullsReading& reading) {
    auto next = github_monitor::publishState(state, reading.state);
    if (next == github_monitor::Publish::clear) {
        reviews.set({});
        mine.set({});
        reviewTotal.set(0);
        mineTotal.set(0);
        login.set(std::nullopt);
        partial.set(false);
        checked.set(std::nullopt);
        return;
    }
    if (next != github_monitor::Publish::update) return;
    reviews.setIfChanged(reading.reviews);
    mine.setIfChanged(reading.mine);
    reviewTotal.setIfChanged(reading.reviewTotal);
    mineTotal.setIfChanged(reading.mineTotal);
    login.setIfChanged(reading.login);
    partial.setIfChanged(reading.partial);
    checked.set(platform::wallTime());
}

void GitHubPullsMonitor::open(const platform::URL& page) {
    platform::Workspace::openURL(page.text);
    lookSoon();
}

void GitHubPullsMonitor::openLink(std::string_view link) {
    auto url = platform::URL::parse(link);
    if (url && url->scheme == "https") platform::Workspace::openURL(url->text);
    lookSoon();
}

void GitHubPullsMonitor::lookSoon() {
    poller();
    github_monitor::lookAfter(soon_, lookSoonDelay, poller_);
}

void GitHubPullsMonitor::setDemo(std::optional<GitHubPullsReading> reading,
                                 std::optional<double> time) {
    if (reading || isDemo()) core_.setDemo(reading);
    if (reading) {
        apply(*reading);
        if (reading->state == GitHubAccountState::ready)
            checked.set(time.value_or(platform::wallTime()));
        return;
    }
    apply(GitHubPullsReading::empty(GitHubAccountState::signedOut));
    state.set(GitHubAccountState::unknown);
    if (!poller().keys().empty()) poller().lookNow();
}

}  // namespace orrinvel
