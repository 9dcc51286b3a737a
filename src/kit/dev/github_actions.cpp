#include "kit/dev/github_actions.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "kit/dev/github_monitor.h"
#include "kit/dev/json_fields.h"
#include "platform/clock.h"
#include "platform/queues.h"
#include "platform/thread.h"
#include "platform/workspace.h"

namespace orrinvel {

using json_fields::Json;
using Status = GitHubWorkflowRun::Status;

namespace {
struct StatusInfo {
    Status::Value value;
    std::string_view raw;
    std::string_view label;
};
constexpr StatusInfo statusTable[] = {
    {Status::queued, "queued", "Queued"},
    {Status::running, "running", "Running"},
    {Status::waiting, "waiting", "Waiting"},
    {Status::passed, "passed", "Passed"},
    {Status::failed, "failed", "Failed"},
    {Status::cancelled, "cancelled", "Cancelled"},
    {Status::skipped, "skipped", "Skipped"},
    {Status::actionRequired, "actionRequired", "Needs approval"},
};

const std::vector<std::string> acceptHeader = {"-H", "Accept: application/vnd.github+json"};

std::vector<std::string> apiArguments(std::string_view path) {
    return {"api", acceptHeader[0], acceptHeader[1], std::string(path)};
}
}  // namespace

std::optional<Status> Status::fromRaw(std::string_view raw) {
    for (const auto& s : statusTable)
        if (s.raw == raw) return Status(s.value);
    return std::nullopt;
}
std::string_view Status::rawValue() const {
    return statusTable[value_].raw;
}
std::string_view Status::label() const {
    return statusTable[value_].label;
}

std::string GitHubWorkflowRun::repositoryShortName() const {
    return lastNamePiece(repository);
}

std::ostream& operator<<(std::ostream& os, const GitHubWorkflowRun& r) {
    return os << r.id << " " << r.repository << " " << r.status.rawValue() << " " << r.url.text;
}

bool GitHubActionsReader::isRepositoryName(std::string_view text) {
    auto slash = text.find('/');
    if (slash == std::string_view::npos || text.find('/', slash + 1) != std::string_view::npos)
        return false;
    for (std::string_view piece : {text.substr(0, slash), text.substr(slash + 1)}) {
        if (piece.empty() || piece.size() > 100 || piece == "." || piece == "..") return false;
        for (unsigned char c : piece) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
            if (!ok) return false;
        }
    }
    return true;
}

std::string GitHubActionsReader::runsPath(std::string_view repository) {
    return "repos/" + std::string(repository) +
           "/actions/runs?per_page=" + std::to_string(runsPerRepository);
}

std::optional<std::vector<std::string>> GitHubActionsReader::recentRepositories(
    std::string_view answer, double now, std::size_t limit) {
    auto json = json_fields::parse(answer);
    if (!json || !json->is_array()) return std::nullopt;
    json_fields::Reader r;
    std::vector<std::string> kept;
    for (const Json& entry : *json) {
        if (!entry.is_object()) return std::nullopt;
        auto fullName = r.string(entry, "full_name");
        auto pushedAt = r.string(entry, "pushed_at");
        auto archived = r.boolean(entry, "archived");
        auto disabled = r.boolean(entry, "disabled");
        if (r.failed) return std::nullopt;
        if (!fullName || !isRepositoryName(*fullName)) continue;
        if (archived.value_or(false) || disabled.value_or(false)) continue;
        auto pushed = pushedAt ? parseGitHubDate(*pushedAt) : std::nullopt;
        if (!pushed || now - *pushed > recentWindow) continue;
        kept.push_back(*fullName);
    }
    if (kept.size() > limit) kept.resize(limit);
    return kept;
}

std::optional<std::vector<GitHubWorkflowRun>> GitHubActionsReader::runs(std::string_view answer) {
    auto json = json_fields::parse(answer);
    if (!json || !json->is_object()) return std::nullopt;
    json_fields::Reader r;
    const Json* list = r.array(*json, "workflow_runs");
    if (r.failed || !list) return std::nullopt;
    std::vector<GitHubWorkflowRun> out;
    for (const Json& entry : *list) {
        if (!entry.is_object()) return std::nullopt;
        Run run;
        run.id = r.integer(entry, "id");
        run.name = r.string(entry, "name");
        run.displayTitle = r.string(entry, "display_title");
        run.headBranch = r.string(entry, "head_branch");
        run.status = r.string(entry, "status");
        run.conclusion = r.string(entry, "conclusion");
        run.htmlUrl = r.string(entry, "html_url");
        run.createdAt = r.string(entry, "created_at");
        run.updatedAt = r.string(entry, "updated_at");
        run.runStartedAt = r.string(entry, "run_started_at");
        if (const Json* actor = r.object(entry, "actor"))
            run.actorLogin = r.string(*actor, "login");
        if (const Json* repo = r.object(entry, "repository"))
            run.repositoryFullName = r.string(*repo, "full_name");
        if (r.failed) return std::nullopt;
        if (auto w = workflowRun(run)) out.push_back(std::move(*w));
    }
    return out;
}

std::optional<GitHubWorkflowRun> GitHubActionsReader::workflowRun(const Run& run) {
    if (!run.id || !run.htmlUrl) return std::nullopt;
    auto url = platform::URL::parse(*run.htmlUrl);
    if (!url || url->scheme != "https") return std::nullopt;
    auto repository = run.repositoryFullName ? run.repositoryFullName : repositoryName(*url);
    if (!repository) return std::nullopt;
    auto date = [](const std::optional<std::string>& text) {
        return text ? parseGitHubDate(*text) : std::nullopt;
    };
    GitHubWorkflowRun w;
    w.id = *run.id;
    w.repository = *repository;
    w.url = *url;
    double created = date(run.createdAt).value_or(distantPast);
    w.started = date(run.runStartedAt).value_or(created);
    w.updated = date(run.updatedAt).value_or(w.started);
    w.workflow = run.name.value_or("Workflow");
    w.title = run.displayTitle.value_or("");
    w.branch = run.headBranch.value_or("");
    w.status = status(run.status, run.conclusion);
    w.actor = run.actorLogin;
    return w;
}

std::optional<std::string> GitHubActionsReader::repositoryName(const platform::URL& url) {
    auto parts = url.pathComponents();
    if (parts.size() < 2) return std::nullopt;
    return parts[0] + "/" + parts[1];
}

Status GitHubActionsReader::status(const std::optional<std::string>& s,
                                   const std::optional<std::string>& c) {
    auto is = [](const std::optional<std::string>& v,
                 std::initializer_list<std::string_view> options) {
        return v && std::find(options.begin(), options.end(), *v) != options.end();
    };
    if (is(s, {"in_progress"})) return Status::running;
    if (is(s, {"queued", "requested", "pending"})) return Status::queued;
    if (is(s, {"waiting"})) return Status::waiting;
    if (is(c, {"success"})) return Status::passed;
    if (is(c, {"failure", "timed_out", "startup_failure"})) return Status::failed;
    if (is(c, {"cancelled"})) return Status::cancelled;
    if (is(c, {"action_required"})) return Status::actionRequired;
    if (is(c, {"skipped", "neutral", "stale"})) return Status::skipped;
    if (is(s, {"completed"})) return Status::skipped;
    return Status::queued;
}

std::vector<GitHubWorkflowRun> GitHubActionsReader::arrange(std::vector<GitHubWorkflowRun> runs,
                                                            std::size_t limit) {
    std::set<std::int64_t> seen;
    std::vector<GitHubWorkflowRun> active, others;
    for (auto& r : runs) {
        if (!seen.insert(r.id).second) continue;
        (r.status.isActive() ? active : others).push_back(std::move(r));
    }
    std::stable_sort(active.begin(), active.end(),
                     [](const auto& a, const auto& b) { return a.started > b.started; });
    std::stable_sort(others.begin(), others.end(),
                     [](const auto& a, const auto& b) { return a.updated > b.updated; });
    active.insert(active.end(), std::make_move_iterator(others.begin()),
                  std::make_move_iterator(others.end()));
    if (active.size() > limit) active.resize(limit);
    return active;
}

double GitHubActionsReader::pollInterval(const GitHubActionsReading& reading) {
    if (reading.state == GitHubAccountState::offline) return offlineInterval;
    for (const auto& r : reading.runs)
        if (r.status.isActive()) return activeInterval;
    return idleInterval;
}

GitHubActionsReading GitHubActionsReader::read(const std::vector<std::string>& picked,
                                               const std::optional<std::vector<std::string>>& found,
                                               const GitHubCLI& cli) {
    auto path = cli.path();
    if (!path) return {GitHubAccountState::noCLI, {}, {}, false};
    const auto environment = DevTool::environment(ghEnvironment());
    auto runTool = [&](std::string_view requestPath) {
        return cli.run(*path, apiArguments(requestPath), environment);
    };

    std::vector<std::string> list;
    for (const auto& name : picked)
        if (isRepositoryName(name)) list.push_back(name);
    if (list.empty()) {
        if (found) {
            list = *found;
        } else {
            auto discovery = runTool(repositoriesPath);
            if (!discovery)
                return {GitHubAccountState::failure(std::string(gitHubCLICouldNotStart)),
                        {},
                        {},
                        false};
            if (discovery->status != 0 || discovery->timedOut)
                return {accountState(discovery->status, discovery->errors, discovery->timedOut),
                        {},
                        {},
                        false};
            auto recent =
                discovery->outputOverflowed
                    ? std::nullopt
                    : recentRepositories(discovery->output, platform::wallTime(), repositoryLimit);
            if (!recent) return {accountState(0, discovery->errors, false), {}, {}, false};
            list = std::move(*recent);
        }
    }
    if (list.empty()) return {GitHubAccountState::ready, {}, {}, false};

    // One slot per repository, filled by the parallel rounds.
    struct Answers {
        std::mutex lock;
        std::vector<std::optional<DevTool::Run>> runs;
    } answers;
    answers.runs.resize(list.size());
    platform::concurrentPerform(list.size(), [&](std::size_t i) {
        auto run = runTool(runsPath(list[i]));
        std::lock_guard<std::mutex> g(answers.lock);
        answers.runs[i] = std::move(run);
    });
    std::vector<std::optional<DevTool::Run>> slots;
    {
        std::lock_guard<std::mutex> g(answers.lock);
        slots = answers.runs;
    }

    std::vector<GitHubWorkflowRun> collected;
    std::vector<const DevTool::Run*> failures;
    std::size_t successes = 0;
    for (const auto& slot : slots) {
        if (!slot) continue;
        auto parsed = slot->status == 0 && !slot->timedOut && !slot->outputOverflowed
                          ? runs(slot->output)
                          : std::nullopt;
        if (!parsed) {
            failures.push_back(&*slot);
            continue;
        }
        ++successes;
        collected.insert(collected.end(), parsed->begin(), parsed->end());
    }
    if (successes > 0)
        return {GitHubAccountState::ready, arrange(std::move(collected), runLimit), list,
                !failures.empty()};
    if (!failures.empty())
        return {accountState(failures[0]->status, failures[0]->errors, failures[0]->timedOut),
                {},
                list,
                false};
    // Not one repository could be read because the tool would not start.
    return {GitHubAccountState::failure(std::string(gitHubCLICouldNotStart)), {}, list, false};
}

// The monitor.

std::shared_ptr<GitHubActionsMonitor> GitHubActionsMonitor::make(Seams seams) {
    if (!seams.read)
        seams.read = [](const std::vector<std::string>& picked,
                        const std::optional<std::vector<std::string>>& found) {
            return GitHubActionsReader::read(picked, found);
        };
    return std::shared_ptr<GitHubActionsMonitor>(new GitHubActionsMonitor(std::move(seams)));
}

GitHubActionsMonitor& GitHubActionsMonitor::shared() {
    static const auto* instance = new std::shared_ptr<GitHubActionsMonitor>(make({}));
    return **instance;
}

GitHubActionsMonitor::~GitHubActionsMonitor() {
    if (soon_) soon_->cancel();
}

DevPoller& GitHubActionsMonitor::poller() {
    if (!poller_)
        poller_ = github_monitor::makePoller(shared_from_this(), &GitHubActionsMonitor::look,
                                             GitHubActionsReader::idleInterval, seams_.activity);
    return *poller_;
}

bool GitHubActionsMonitor::hasActiveRuns() const {
    return std::any_of(runs->begin(), runs->end(),
                       [](const auto& r) { return r.status.isActive(); });
}

void GitHubActionsMonitor::demand(const std::string& key, bool active) {
    poller().setDemand(key, active);
}

void GitHubActionsMonitor::refresh() {
    poller().lookNow();
}

void GitHubActionsMonitor::setPicked(std::vector<std::string> picked) {
    if (picked == picked_) return;
    picked_ = std::move(picked);
    if (!poller().keys().empty()) poller().lookNow();
}

void GitHubActionsMonitor::look() {
    platform::assertMainThread();
    if (*refreshing || isDemo()) return;
    refreshing.set(true);
    std::vector<std::string> picked = picked_;
    std::optional<std::vector<std::string>> reusable;
    if (found_ && platform::wallTime() - found_->second < repositoryReuse) reusable = found_->first;
    std::optional<std::vector<std::string>> passed = picked.empty() ? reusable : std::nullopt;
    const bool discovers = picked.empty() && !reusable;
    auto read = seams_.read;
    core_.read<GitHubActionsReading>(
        [read, picked, passed] { return read(picked, passed); },
        [this, picked, discovers](GitHubActionsReading r) {
            finish(std::move(r), picked, discovers);
        },
        [this] {
            refreshing.set(false);
            github_monitor::lookAgainIfLive(isDemo(), poller());
        });
}

void GitHubActionsMonitor::finish(GitHubActionsReading reading,
                                  std::vector<std::string> startedWith, bool discovered) {
    refreshing.set(false);
    if (discovered && reading.state == GitHubAccountState::ready) {
        found_ = std::make_pair(reading.repositories, platform::wallTime());
        recent.setIfChanged(reading.repositories);
    }
    apply(reading);
    github_monitor::setInterval(poller(), GitHubActionsReader::pollInterval(reading));
    if (picked_ != startedWith && !poller().keys().empty()) poller().lookNow();
}

void GitHubActionsMonitor::apply(const GitHubActionsReading& reading) {
    auto next = github_monitor::publishState(state, reading.state);
    if (next == github_monitor::Publish::clear) {
        runs.set({});
        repositories.set({});
        recent.set({});
        found_.reset();
        partial.set(false);
        checked.set(std::nullopt);
        return;
    }
    if (next != github_monitor::Publish::update) return;
    runs.setIfChanged(reading.runs);
    repositories.setIfChanged(reading.repositories);
    partial.setIfChanged(reading.partial);
    checked.set(platform::wallTime());
}

void GitHubActionsMonitor::open(const GitHubWorkflowRun& run) {
    platform::Workspace::openURL(run.url.text);
    poller();
    github_monitor::lookAfter(soon_, lookSoonDelay, poller_);
}

void GitHubActionsMonitor::setDemo(std::optional<GitHubActionsReading> reading,
                                   std::vector<std::string> recentRepositories) {
    if (reading || isDemo()) core_.setDemo(reading);
    found_.reset();
    apply(reading ? *reading : GitHubActionsReading{GitHubAccountState::signedOut, {}, {}, false});
    if (reading) {
        recent.set(std::move(recentRepositories));
        return;
    }
    state.set(GitHubAccountState::unknown);
    if (!poller().keys().empty()) poller().lookNow();
}

}  // namespace orrinvel
