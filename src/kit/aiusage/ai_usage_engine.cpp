#include "kit/aiusage/ai_usage_engine.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/queues.h"

namespace orrinvel {

namespace {

bool contains(const std::vector<AIUsageTool>& tools, AIUsageTool tool) {
    return std::find(tools.begin(), tools.end(), tool) != tools.end();
}

AIUsageReport emptyReport(AIUsageTool tool, std::optional<AIUsageTokenUse> tokens) {
    AIUsageReport report;
    report.tool = tool;
    report.tokens = std::move(tokens);
    return report;
}

std::string flag(bool value) { return value ? "true" : "false"; }

}  // namespace

void AIUsageManualActivity::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    for (const auto& handler : paused ? pause_ : wake_) handler();
}

std::optional<AIUsageEngine::Demand::Tokens> AIUsageEngine::Demand::tokensFromRaw(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<Tokens>(raw);
}

std::string_view AIUsageEngine::Demand::name(Tokens tokens) {
    switch (tokens) {
        case Tokens::never: return "never";
        case Tokens::whenLimitsUnknown: return "whenLimitsUnknown";
        case Tokens::always: return "always";
    }
    return "never";
}

template <typename F>
std::function<void()> AIUsageEngine::weakly(F f) {
    return [weak = weak_from_this(), f = std::move(f)]() mutable {
        if (auto engine = weak.lock()) f(*engine);
    };
}

std::shared_ptr<AIUsageEngine> AIUsageEngine::create(Configuration configuration, Environment environment) {
    std::shared_ptr<AIUsageEngine> engine(new AIUsageEngine(std::move(configuration), std::move(environment)));
    engine->install();
    return engine;
}

std::shared_ptr<AIUsageEngine> AIUsageEngine::create(Configuration configuration) {
    Environment environment;
    environment.activity = std::make_shared<AIUsageKitActivity>(OrrinvelActivity::sharedPointer());
    return create(std::move(configuration), std::move(environment));
}

AIUsageEngine::AIUsageEngine(Configuration configuration, Environment environment)
    : configuration_(std::move(configuration)),
      environment_(std::move(environment)),
      reader_(std::make_unique<AIUsageReader>(environment_.roots, *environment_.files)),
      limitsReads_({.readOn = [this](std::function<void()> block) { reader_->queue().async(std::move(block)); }}) {
    for (AIUsageTool tool : configuration_.tools) {
        if (slots_.count(tool)) continue;
        if (auto counter = makeTokenCounters(tool, environment_.roots, *environment_.files)) {
            TokenSlot& slot = slots_[tool];
            slot.counts = std::make_unique<MonitorCore<AIUsageTokenUse>>(MonitorCore<AIUsageTokenUse>::Options{
                .readOn = [queue = &counter->queue()](std::function<void()> block) { queue->async(std::move(block)); }});
            slot.counter = std::move(counter);
        }
    }
}

void AIUsageEngine::install() {
    environment_.activity->addWakeHandler(weakly([](AIUsageEngine& e) { e.updateWatching(); }));
    environment_.activity->addPauseHandler(weakly([](AIUsageEngine& e) { e.updateWatching(); }));
}

AIUsageEngine::~AIUsageEngine() {
    // Work under way on the other queues finishes before what it touches goes.
    reader_->queue().stop();
    for (auto& [_, slot] : slots_)
        if (auto* queue = dynamic_cast<platform::SerialQueue*>(&slot.counter->queue())) queue->stop();
}

bool AIUsageEngine::configured(AIUsageTool tool) const { return contains(configuration_.tools, tool); }

bool AIUsageEngine::isRunning() const { return demanded(); }

AIUsageEngine::Demand AIUsageEngine::combinedDemand() const {
    Demand combined;
    for (const auto& [_, d] : demands_) {
        combined.tokens = std::max(combined.tokens, d.tokens);
        combined.asksCodex = combined.asksCodex || d.asksCodex;
    }
    return combined;
}

void AIUsageEngine::publish(const AIUsageSnapshot& next) {
    if (next == snapshot_) return;
    snapshot_ = next;
    if (onChange_) onChange_();
}

void AIUsageEngine::demand(const std::string& key, std::optional<Demand> demand) {
    auto it = demands_.find(key);
    bool askedBefore = it != demands_.end() && it->second.asksCodex;
    if (demand) {
        demands_[key] = *demand;
    } else if (it != demands_.end()) {
        demands_.erase(it);
    }
    updateWatching();
    if (demand && demand->asksCodex && !askedBefore) askCodex();
}

void AIUsageEngine::removeAllDemands() {
    if (demands_.empty()) return;
    demands_.clear();
    updateWatching();
}

void AIUsageEngine::drainQueues() {
    reader_->queue().runLoop().waitUntilIdle();
    for (auto& [_, slot] : slots_) slot.counter->queue().runLoop().waitUntilIdle();
}

// The gate

void AIUsageEngine::updateWatching() {
    if (demanded()) {
        if (!watching_) {
            startWatches();
            scheduleLimitsRead(0);
        }
    } else if (watching_) {
        stopWatches();
    }
    updateTokenSlots();
    scheduleResetRefresh();
}

void AIUsageEngine::startWatches() {
    watching_ = true;
    auto read = [this] { return weakly([](AIUsageEngine& e) { e.scheduleLimitsRead(1.0); }); };
    auto config = std::make_unique<AIUsageFileWatch>(AIUsageClaudeConfig::accountFile(environment_.roots), read());
    auto settings =
        std::make_unique<AIUsageFileWatch>(AIUsageStatusLine::claudeSettingsURL(environment_.roots), read());
    if (configured(AIUsageTool::claude)) {
        config->start();
        settings->start();
        configWatch_ = std::move(config);
        settingsWatch_ = std::move(settings);
    }
    startCodexWatch();
}

void AIUsageEngine::startCodexWatch() {
    if (codexWatch_ || !configured(AIUsageTool::codex)) return;
    std::weak_ptr<AIUsageEngine> weak = weak_from_this();
    auto watch = std::make_unique<AIUsageFolderWatch>(
        std::vector<std::string>{AIUsageCodex::rolloutFolder(environment_.roots)}, 3.0,
        [weak](const std::vector<std::string>& paths, bool rescan) {
            auto e = weak.lock();
            if (!e) return;
            if (!rescan) {
                for (auto it = paths.rbegin(); it != paths.rend(); ++it)
                    if (it->size() >= 6 && it->compare(it->size() - 6, 6, ".jsonl") == 0) {
                        e->codexHint_ = *it;
                        break;
                    }
            }
            e->scheduleLimitsRead(1.0);
        });
    if (watch->start()) codexWatch_ = std::move(watch);
}

void AIUsageEngine::updateBridgeWatches(const std::optional<AIUsageStatusLineState>& state) {
    if (state && state->connected && watching_) {
        if (bridgeWatch_ && seenWatch_ && bridgeWatch_->isWatching() && seenWatch_->isWatching() && bridgeState_ &&
            bridgeState_->scriptMissing == state->scriptMissing) {
            bridgeState_ = state;
            return;
        }
        if (bridgeWatch_) bridgeWatch_->stop();
        if (seenWatch_) seenWatch_->stop();
        auto read = [this] { return weakly([](AIUsageEngine& e) { e.scheduleLimitsRead(1.0); }); };
        bridgeWatch_ = std::make_unique<AIUsageFileWatch>(AIUsageStatusLine::bridgeLimitsURL(environment_.roots), read());
        seenWatch_ = std::make_unique<AIUsageFileWatch>(AIUsageStatusLine::bridgeSeenURL(environment_.roots), read());
        bridgeWatch_->start();
        seenWatch_->start();
        bridgeState_ = state;
        return;
    }
    bridgeWatch_.reset();
    seenWatch_.reset();
    bridgeState_.reset();
}

void AIUsageEngine::stopWatches() {
    watching_ = false;
    configWatch_.reset();
    settingsWatch_.reset();
    bridgeWatch_.reset();
    seenWatch_.reset();
    bridgeState_.reset();
    codexWatch_.reset();
    if (limitsWork_) limitsWork_->cancel();
}

// The limits read

void AIUsageEngine::scheduleLimitsRead(double delay) {
    if (!demanded()) return;
    if (limitsWork_) limitsWork_->cancel();
    limitsWork_ = platform::WorkItem::make(weakly([](AIUsageEngine& e) { e.runLimitsRead(); }));
    platform::mainQueue().asyncAfter(delay, limitsWork_);
}

void AIUsageEngine::runLimitsRead() {
    if (!demanded()) return;
    if (limitsReads_.isReading()) {
        limitsAgain_ = true;
        return;
    }
    ++counts_.limits;
    std::optional<std::string> hint = std::exchange(codexHint_, std::nullopt);
    AIUsageReader* reader = reader_.get();
    limitsReads_.read<AIUsageReader::Limits>(
        [reader, tools = configuration_.tools, hint] { return reader->readLimits(tools, hint); },
        [this, generation = generation_](AIUsageReader::Limits limits) { applyLimits(limits, generation); });
}

void AIUsageEngine::applyLimits(const AIUsageReader::Limits& limits, int64_t generation) {
    if (generation == generation_ && !demands_.empty()) {
        auto has = [&](AIUsageTool tool) { return contains(limits.installed, tool); };
        AIUsageSnapshot next = snapshot_;
        next.looked = true;
        next.installed.clear();
        for (AIUsageTool tool : configuration_.tools)
            if (has(tool) && !contains(next.installed, tool)) next.installed.push_back(tool);
        next.claudeStatusLine = limits.statusLine;
        auto slotUse = [&](AIUsageTool tool) -> std::optional<AIUsageTokenUse> {
            auto it = slots_.find(tool);
            return it == slots_.end() ? std::nullopt : it->second.use;
        };
        if (has(AIUsageTool::claude) && limits.claude) {
            AIUsageReport claude = *limits.claude;
            claude.tokens = slotUse(AIUsageTool::claude);
            next.reports[AIUsageTool::claude] = claude;
        } else {
            next.reports.erase(AIUsageTool::claude);
        }
        if (has(AIUsageTool::codex)) {
            next.codexChecked = true;
            auto existing = next.reports.find(AIUsageTool::codex);
            if (limits.codex) {
                std::optional<AIUsageReport> old;
                if (existing != next.reports.end()) old = existing->second;
                next.reports[AIUsageTool::codex] = mergeCodexReport(old, *limits.codex);
            }
            if (auto it = next.reports.find(AIUsageTool::codex); it != next.reports.end())
                it->second.lastActive = limits.codexLastActive;
        } else {
            next.reports.erase(AIUsageTool::codex);
        }
        for (AIUsageTool tool : AIUsageTool::tokenOnly()) {
            if (!configured(tool)) continue;
            if (!has(tool)) {
                next.reports.erase(tool);
            } else if (!next.reports.count(tool)) {
                next.reports[tool] = emptyReport(tool, slotUse(tool));
            }
        }
        publish(next);
        updateBridgeWatches(has(AIUsageTool::claude) ? std::optional(limits.statusLine) : std::nullopt);
        if (has(AIUsageTool::codex) && watching_) startCodexWatch();
        retrySlotWatches();
        updateTokenSlots();
        scheduleResetRefresh();
    }
    if (limitsAgain_) {
        limitsAgain_ = false;
        scheduleLimitsRead(0);
    }
}

// The Codex ask

void AIUsageEngine::askCodex() {
    if (!demanded() || !combinedDemand().asksCodex || codexAsks_.isReading() || !configured(AIUsageTool::codex))
        return;
    Time now = platform::wallTime();
    if (codexAsked_ && now - *codexAsked_ < kCodexAskSpacing) return;
    auto executable = AIUsageCodex::findCodexBinary(environment_.roots, *environment_.files);
    if (!executable) return;
    codexAsked_ = now;
    ++counts_.codexAsks;
    codexAsks_.read<std::optional<AIUsageReport>>(
        [executable = *executable, name = configuration_.clientName, title = configuration_.clientTitle,
         roots = environment_.roots, options = environment_.codexAsk] {
            return AIUsageCodex::askCodexAppServer(executable, name, title, roots, options);
        },
        [this, generation = generation_](std::optional<AIUsageReport> report) {
            applyCodexAnswer(report, generation);
        });
}

void AIUsageEngine::applyCodexAnswer(const std::optional<AIUsageReport>& report, int64_t generation) {
    if (generation != generation_ || demands_.empty()) return;
    AIUsageSnapshot next = snapshot_;
    next.codexChecked = true;
    if (report && !report->limits.empty()) {
        auto existing = next.reports.find(AIUsageTool::codex);
        std::optional<AIUsageReport> old;
        if (existing != next.reports.end()) old = existing->second;
        std::optional<Time> lastActive = old ? old->lastActive : std::nullopt;
        AIUsageReport merged = mergeCodexReport(old, *report);
        merged.lastActive = lastActive;
        next.reports[AIUsageTool::codex] = merged;
    }
    publish(next);
    scheduleResetRefresh();
}

AIUsageReport AIUsageEngine::mergeCodexReport(const std::optional<AIUsageReport>& old, const AIUsageReport& next) {
    if (!old || old->limits.empty()) return next;
    return old->asOf.value_or(kDistantPast) > next.asOf.value_or(kDistantPast) ? *old : next;
}

void AIUsageEngine::scheduleResetRefresh() {
    if (codexReset_) codexReset_->cancel();
    codexReset_.reset();
    if (!demanded() || !combinedDemand().asksCodex) return;
    const AIUsageReport* codex = snapshot_.report(AIUsageTool::codex);
    if (!codex) return;
    Time now = platform::wallTime();
    std::optional<Time> earliest;
    for (const auto& l : codex->limits)
        if (!l.notStarted && l.resetsAt && *l.resetsAt > now && (!earliest || *l.resetsAt < *earliest))
            earliest = l.resetsAt;
    if (!earliest) return;
    codexReset_ = platform::WorkItem::make(weakly([](AIUsageEngine& e) {
        e.codexAsked_.reset();
        e.askCodex();
    }));
    platform::mainQueue().asyncAt(now + std::max(*earliest - now + 5, 1.0), codexReset_);
}

// Forced updates

void AIUsageEngine::refresh() {
    codexAsked_.reset();
    AIUsageReader* reader = reader_.get();
    reader->queue().async([reader] { reader->forgetStamps(); });
    scheduleLimitsRead(0);
    if (combinedDemand().asksCodex) askCodex();
    for (auto& [tool, slot] : slots_) {
        if (!slot.active) continue;
        slot.changed.reset();
        scheduleTokenCount(tool, 0);
    }
}

void AIUsageEngine::reload() {
    AIUsageReader* reader = reader_.get();
    reader->queue().async([reader] { reader->forgetStamps(); });
    scheduleLimitsRead(0);
}

void AIUsageEngine::startOver() {
    ++generation_;
    codexAsked_.reset();
    for (auto& [_, slot] : slots_) {
        slot.use.reset();
        slot.changed.reset();
        AIUsageTokenCounter* counter = slot.counter.get();
        counter->queue().async([counter] { counter->reset(); });
    }
    publish(AIUsageSnapshot{});
    AIUsageReader* reader = reader_.get();
    reader->queue().async([reader] { reader->forgetAll(); });
}

std::vector<std::string> AIUsageEngine::debugLines() const {
    Demand combined = combinedDemand();
    bool awake = !environment_.activity->isPaused();
    auto fileRunning = [](const std::unique_ptr<AIUsageFileWatch>& w) { return w && w->isWatching(); };
    auto folderRunning = [](const std::unique_ptr<AIUsageFolderWatch>& w) { return w && w->isRunning(); };
    std::vector<std::string> lines;
    lines.push_back("engine demands " + std::to_string(demands_.size()) + " tokens " +
                    std::string(Demand::name(combined.tokens)) + " asksCodex " + flag(combined.asksCodex) +
                    " awake " + flag(awake) + " running " + flag(!demands_.empty() && awake) + " tokensCheck " +
                    flag(tokensCheck_ != nullptr) + " codexReset " + flag(codexReset_ != nullptr));
    lines.push_back("watching config " + flag(fileRunning(configWatch_)) + " settings " +
                    flag(fileRunning(settingsWatch_)) + " bridge " + flag(fileRunning(bridgeWatch_)) + " codex " +
                    flag(folderRunning(codexWatch_)));
    std::vector<std::pair<std::string, const TokenSlot*>> ordered;
    for (const auto& [tool, slot] : slots_) ordered.emplace_back(std::string(AIUsageTool(tool).rawValue()), &slot);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string tokens = "tokens ";
    Time now = platform::wallTime();
    for (size_t i = 0; i < ordered.size(); ++i) {
        if (i) tokens += ", ";
        AIUsageTool tool = *AIUsageTool::fromRaw(ordered[i].first);
        tokens += ordered[i].first + " " + (wantsTokens(tool, now) ? "counting" : "idle") + " watch " +
                  flag(folderRunning(ordered[i].second->watch));
    }
    lines.push_back(tokens);
    lines.push_back("reads limits " + std::to_string(counts_.limits) + " tokens " + std::to_string(counts_.tokens) +
                    " codexAsks " + std::to_string(counts_.codexAsks) + " askingCodex " + flag(codexAsks_.isReading()) +
                    " demo " + flag(demo.has_value()));
    return lines;
}

// Token slots

bool AIUsageEngine::wantsTokens(AIUsageTool tool, Time now) const {
    if (!demanded() || !snapshot_.looked || !contains(snapshot_.installed, tool)) return false;
    Demand::Tokens level = combinedDemand().tokens;
    if (level == Demand::Tokens::never) return false;
    if (level == Demand::Tokens::always || tool != AIUsageTool::claude) return true;
    const AIUsageReport* claude = snapshot_.report(AIUsageTool::claude);
    return !claude || !claude->shortLimit(now) || !claude->longLimit(now);
}

void AIUsageEngine::updateTokenSlots() {
    Time now = platform::wallTime();
    if (tokensCheck_) tokensCheck_->cancel();
    tokensCheck_.reset();
    if (demanded() && combinedDemand().tokens == Demand::Tokens::whenLimitsUnknown && slots_.count(AIUsageTool::claude) &&
        !wantsTokens(AIUsageTool::claude, now)) {
        std::optional<Time> earliest;
        if (const AIUsageReport* claude = snapshot_.report(AIUsageTool::claude))
            for (const auto& l : claude->limits)
                if (l.resetsAt && *l.resetsAt > now && (!earliest || *l.resetsAt < *earliest)) earliest = l.resetsAt;
        if (earliest) {
            tokensCheck_ = platform::WorkItem::make(weakly([](AIUsageEngine& e) { e.updateTokenSlots(); }));
            platform::mainQueue().asyncAt(now + std::max(*earliest - now + 1, 1.0), tokensCheck_);
        }
    }
    for (auto& [value, slot] : slots_) {
        AIUsageTool tool = value;
        bool wanted = wantsTokens(tool, now);
        if (wanted && !slot.active) {
            slot.active = true;
            auto watch = slotWatch(tool, slot);
            if (watch->start()) slot.watch = std::move(watch);
            slot.changed.reset();
            scheduleTokenCount(tool, 0);
        } else if (!wanted && slot.active) {
            slot.active = false;
            slot.watch.reset();
            if (slot.work) slot.work->cancel();
        }
    }
}

std::unique_ptr<AIUsageFolderWatch> AIUsageEngine::slotWatch(AIUsageTool tool, const TokenSlot& slot) {
    std::weak_ptr<AIUsageEngine> weak = weak_from_this();
    return std::make_unique<AIUsageFolderWatch>(
        slot.counter->folders(), slot.counter->latency(),
        [weak, tool](const std::vector<std::string>& paths, bool rescan) {
            auto e = weak.lock();
            if (!e) return;
            auto it = e->slots_.find(tool);
            if (it == e->slots_.end()) return;
            TokenSlot& s = it->second;
            if (rescan) {
                s.changed.reset();
            } else {
                std::vector<std::string> relevant;
                for (const auto& p : paths)
                    if (s.counter->isRelevant(p)) relevant.push_back(p);
                if (relevant.empty()) return;
                if (s.changed) s.changed->insert(relevant.begin(), relevant.end());
            }
            e->scheduleTokenCount(tool, 0.5);
        });
}

// A slot whose folders did not exist when it went on tries its watch again; once it
// runs, everything is counted, since what appeared meanwhile was never seen.
void AIUsageEngine::retrySlotWatches() {
    for (auto& [value, slot] : slots_) {
        if (!slot.active || slot.watch) continue;
        auto watch = slotWatch(value, slot);
        if (!watch->start()) continue;
        slot.watch = std::move(watch);
        slot.changed.reset();
        scheduleTokenCount(value, 0);
    }
}

void AIUsageEngine::scheduleTokenCount(AIUsageTool tool, double delay) {
    auto it = slots_.find(tool);
    if (it == slots_.end() || !it->second.active) return;
    TokenSlot& slot = it->second;
    if (slot.work) slot.work->cancel();
    slot.work = platform::WorkItem::make(weakly([tool](AIUsageEngine& e) { e.runTokenCount(tool); }));
    platform::mainQueue().asyncAfter(delay, slot.work);
}

void AIUsageEngine::runTokenCount(AIUsageTool tool) {
    auto it = slots_.find(tool);
    if (it == slots_.end() || !it->second.active) return;
    TokenSlot& slot = it->second;
    if (slot.counts->isReading()) {
        slot.again = true;
        return;
    }
    ++counts_.tokens;
    std::optional<std::set<std::string>> paths = std::exchange(slot.changed, std::set<std::string>{});
    if (!snapshot_.counted.count(tool) && !snapshot_.counting.count(tool)) {
        AIUsageSnapshot next = snapshot_;
        next.counting.insert(tool);
        publish(next);
    }
    AIUsageTokenCounter* counter = slot.counter.get();
    slot.counts->read<AIUsageTokenUse>(
        [counter, paths = std::move(paths), now = platform::wallTime()] { return counter->count(paths, now); },
        [this, tool, generation = generation_](AIUsageTokenUse use) { applyTokenUse(tool, use, generation); });
}

void AIUsageEngine::applyTokenUse(AIUsageTool tool, const AIUsageTokenUse& use, int64_t generation) {
    auto it = slots_.find(tool);
    if (it == slots_.end()) return;
    TokenSlot& slot = it->second;
    if (generation == generation_ && !demands_.empty()) {
        slot.use = use;
        AIUsageSnapshot next = snapshot_;
        next.counting.erase(tool);
        next.counted.insert(tool);
        if (contains(next.installed, tool)) {
            auto report = next.reports.find(tool);
            AIUsageReport r = report == next.reports.end() ? emptyReport(tool, std::nullopt) : report->second;
            r.tokens = use;
            next.reports[tool] = r;
        }
        publish(next);
    }
    if (slot.again) {
        slot.again = false;
        scheduleTokenCount(tool, 0);
    }
}

}  // namespace orrinvel
