#include "kit/system/system_stats_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/services/kit_values.h"
#include "platform/clock.h"
#include "platform/digest.h"
#include "platform/process_info.h"
#include "platform/thread.h"

namespace orrinvel {

using Demand = SystemStatsSampler::Demand;

Demand Demand::make(SystemStatsParts parts, double interval, bool keepsHistory) {
    return Demand{parts, std::clamp(interval, 0.5, 60.0), keepsHistory};
}

SystemStatsSampler::SystemStatsSampler(int historyCapacity, std::string label, Options options)
    : historyCapacity_(std::max(2, historyCapacity)),
      probe_(std::make_shared<SystemStatsProbe>(options.roots)),
      activity_(options.activity ? options.activity : OrrinvelActivity::sharedPointer()),
      queue_(std::make_unique<platform::SerialQueue>(std::move(label),
                                                     platform::QualityOfService::utility)),
      lastHistoryInterval_(kit::initial::statsLastHistoryInterval),
      lastDiskTime_(kit::initial::statsLastDiskReadTime),
      core_({.startWatches = [this] { startSampling(); },
             .stopWatches = [this] { stopSampling(); }}) {
    snapshot.set(Snapshot{SystemStatsReading::makeDefault(), SystemStatsHistory(historyCapacity_)});
}

std::shared_ptr<SystemStatsSampler> SystemStatsSampler::make(int historyCapacity, std::string label,
                                                             Options options) {
    return std::shared_ptr<SystemStatsSampler>(
        new SystemStatsSampler(historyCapacity, std::move(label), std::move(options)));
}

std::shared_ptr<SystemStatsSampler> SystemStatsSampler::make(int historyCapacity,
                                                             std::string label) {
    return make(historyCapacity, std::move(label), Options{});
}

SystemStatsSampler& SystemStatsSampler::shared() {
    return *sharedPointer();
}

std::shared_ptr<SystemStatsSampler> SystemStatsSampler::sharedPointer() {
    static const auto* instance = new std::shared_ptr<SystemStatsSampler>(
        make(SystemStatsHistory::defaultCapacity, "app.quennorbask.stats"));
    return *instance;
}

SystemStatsSampler::~SystemStatsSampler() {
    timer_.invalidate();
    if (firstSample_) firstSample_->cancel();
}

void SystemStatsSampler::setDemand(const Demand& demand, const std::string& key) {
    platform::assertMainThread();
    auto it = demands_.find(key);
    if (it != demands_.end() && it->second == demand) return;
    demands_[key] = demand;
    demandsChanged();
}

void SystemStatsSampler::removeDemand(const std::string& key) {
    platform::assertMainThread();
    if (demands_.erase(key) == 0) return;
    demandsChanged();
}

std::optional<Demand> SystemStatsSampler::mergedDemand() const {
    if (demands_.empty()) return std::nullopt;
    Demand merged{{}, std::numeric_limits<double>::infinity(), false};
    for (const auto& [key, d] : demands_) {
        merged.parts = merged.parts | d.parts;
        merged.interval = std::min(merged.interval, d.interval);
        merged.keepsHistory = merged.keepsHistory || d.keepsHistory;
    }
    merged.interval = std::clamp(merged.interval, 0.5, 60.0);
    return merged;
}

void SystemStatsSampler::demandsChanged() {
    auto merged = mergedDemand();
    if (merged == current_) return;
    bool wasIdle = !current_;
    SystemStatsParts newParts =
        !merged ? SystemStatsParts{}
                : (wasIdle ? merged->parts : merged->parts.subtracting(current_->parts));
    current_ = merged;
    core_.stop();

    if (!merged) {
        queue_->async([probe = probe_] { probe->reset(); });
        return;
    }
    if (wasIdle || newParts.contains(SystemStatsParts::disk))
        lastDiskTime_ = -std::numeric_limits<double>::infinity();
    clearStale(newParts);
    core_.start();
}

void SystemStatsSampler::startSampling() {
    tick(false);
    std::weak_ptr<SystemStatsSampler> weak = weak_from_this();
    firstSample_ = platform::WorkItem::make([weak] {
        if (auto self = weak.lock()) self->tick(true);
    });
    platform::mainQueue().asyncAfter(firstSampleDelay, firstSample_);
    timer_ = OrrinvelActivity::repeatingTimer(
        current_->interval, 0.2 * current_->interval,
        [weak] {
            if (auto self = weak.lock()) self->tick(true);
        },
        activity_);
}

void SystemStatsSampler::stopSampling() {
    timer_.invalidate();
    if (firstSample_) firstSample_->cancel();
    firstSample_.reset();
}

void SystemStatsSampler::clearStale(SystemStatsParts newParts) {
    if (demo_) return;
    double now = platform::ProcessInfo::systemUptime();
    auto stale = [&](SystemStatsParts part) {
        if (!newParts.contains(part)) return false;
        auto it = lastRead_.find(part.rawValue);
        double last = it == lastRead_.end() ? -std::numeric_limits<double>::infinity() : it->second;
        return now - last >= 8;
    };
    Snapshot next = snapshot.get();
    if (stale(SystemStatsParts::cpu)) {
        next.reading.cpu = next.reading.cpuUser = next.reading.cpuSystem = std::nullopt;
        next.reading.cores.clear();
    }
    if (stale(SystemStatsParts::network)) next.reading.down = next.reading.up = std::nullopt;
    snapshot.setIfChanged(std::move(next));
}

void SystemStatsSampler::tick(bool fromTimer) {
    platform::assertMainThread();
    if (!activity_->isActive() || !current_) return;
    double now = platform::ProcessInfo::systemUptime();
    SystemStatsParts parts = current_->parts;
    bool readsDisk = parts.contains(SystemStatsParts::disk) && now - lastDiskTime_ >= diskInterval;
    if (readsDisk) lastDiskTime_ = now;
    bool feedsHistory = fromTimer && current_->keepsHistory;
    std::weak_ptr<SystemStatsSampler> weak = weak_from_this();
    queue_->async([probe = probe_, parts, now, readsDisk, feedsHistory, weak,
                   ticket = core_.ticket()] {
        Found found;
        if (parts.contains(SystemStatsParts::cpu)) found.cpu = probe->readCPU(now);
        if (parts.contains(SystemStatsParts::memory)) found.memory = probe->readMemory();
        if (parts.contains(SystemStatsParts::network)) found.network = probe->readNetwork(now);
        if (parts.contains(SystemStatsParts::gpu)) found.gpu = probe->readGPU();
        if (readsDisk) found.disk = probe->readDisk();
        ticket.post([weak, found, parts, feedsHistory, now] {
            if (auto self = weak.lock()) self->apply(found, parts, feedsHistory, now);
        });
    });
}

void SystemStatsSampler::apply(const Found& found, SystemStatsParts parts, bool feedsHistory,
                               double now) {
    ++samplesTaken_;
    lastSampleDate_ = platform::wallTime();
    if (demo_) return;
    auto mark = [&](SystemStatsParts part, bool present) {
        if (present) lastRead_[part.rawValue] = now;
    };
    mark(SystemStatsParts::cpu, found.cpu.has_value());
    mark(SystemStatsParts::memory, found.memory.has_value());
    mark(SystemStatsParts::network, found.network.has_value());
    mark(SystemStatsParts::gpu, found.gpu.has_value());
    mark(SystemStatsParts::disk, found.disk.has_value());

    Snapshot next = snapshot.get();
    SystemStatsReading& r = next.reading;
    if (found.cpu) {
        r.cpu = found.cpu->total;
        r.cpuUser = found.cpu->user;
        r.cpuSystem = found.cpu->system;
        r.cores = found.cpu->cores;
    }
    if (found.memory) {
        r.memoryUsed = found.memory->used;
        r.memoryTotal = found.memory->total;
        r.pressure = found.memory->pressure;
        r.swapUsed = found.memory->swapUsed;
    }
    if (found.network) std::tie(r.down, r.up) = *found.network;
    if (found.gpu) r.gpu = found.gpu;
    if (found.disk) std::tie(r.diskFree, r.diskTotal) = *found.disk;

    bool charts =
        feedsHistory && current_ && !(parts.contains(SystemStatsParts::cpu) && !found.cpu);
    if (charts) {
        if (lastHistoryTime_) {
            double steps = std::round((now - *lastHistoryTime_) /
                                      std::max(current_->interval, lastHistoryInterval_));
            next.history.skip(static_cast<int>(steps) - 1);
        }
        next.history.append(r, parts);
        lastHistoryTime_ = now;
        lastHistoryInterval_ = current_->interval;
    }
    snapshot.setIfChanged(std::move(next));
}

void SystemStatsSampler::setDemo(std::optional<Snapshot> demo) {
    platform::assertMainThread();
    bool had = demo_.has_value();
    demo_ = std::move(demo);
    if (demo_) {
        snapshot.set(*demo_);
    } else if (had) {
        snapshot.set(
            Snapshot{SystemStatsReading::makeDefault(), SystemStatsHistory(historyCapacity_)});
        lastHistoryTime_.reset();
        lastDiskTime_ = -std::numeric_limits<double>::infinity();
    }
}

// Token and modifier

SystemStatsDemandToken::SystemStatsDemandToken()
    : key_(std::string(kit::initial::demandTokenKeyPrefix) + platform::randomUUID()) {}

SystemStatsDemandToken::~SystemStatsDemandToken() {
    auto sampler = sampler_.lock();
    if (!sampler) return;
    platform::mainQueue().async([weak = std::weak_ptr(sampler), key = key_] {
        if (auto s = weak.lock()) s->removeDemand(key);
    });
}

void SystemStatsDemandToken::update(const std::optional<Demand>& demand,
                                    const std::shared_ptr<SystemStatsSampler>& sampler) {
    if (auto old = sampler_.lock(); old && old != sampler) old->removeDemand(key_);
    sampler_ = sampler;
    if (!sampler) return;
    if (demand)
        sampler->setDemand(*demand, key_);
    else
        sampler->removeDemand(key_);
}

SystemStatsDemandModifier::SystemStatsDemandModifier(Demand demand, bool active,
                                                     std::shared_ptr<SystemStatsSampler> sampler)
    : demand_(demand),
      active_(active),
      sampler_(sampler ? std::move(sampler) : SystemStatsSampler::sharedPointer()),
      token_(std::make_unique<SystemStatsDemandToken>()) {}

void SystemStatsDemandModifier::sync() {
    token_->update(onScreen_ && active_ ? std::optional(demand_) : std::nullopt, sampler_);
}

void SystemStatsDemandModifier::onAppear() {
    onScreen_ = true;
    sync();
}

void SystemStatsDemandModifier::onDisappear() {
    onScreen_ = false;
    sync();
}

void SystemStatsDemandModifier::activeChanged(bool active) {
    active_ = active;
    sync();
}

void SystemStatsDemandModifier::demandChanged(const Demand& demand) {
    demand_ = demand;
    sync();
}

SystemStatsDemandModifier systemStatsDemand(const Demand& demand, bool active,
                                            std::shared_ptr<SystemStatsSampler> sampler) {
    return SystemStatsDemandModifier(demand, active, std::move(sampler));
}

}  // namespace orrinvel
