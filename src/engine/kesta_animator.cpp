#include "engine/kesta_animator.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>

#include "engine/move_plan.h"
#include "platform/clock.h"
#include "platform/screens.h"
#include "platform/thread.h"

namespace kesta {

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// User plus system processor time of the whole process.
double processorTime() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1'000'000.0; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadProcessorTime() {
    timespec t{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double cornerDistance(const Rect& from, const Rect& to) {
    return std::hypot(to.minX() - from.minX(), to.minY() - from.minY());
}

Point wholePoint(Point p) {
    return {platform::roundHalfAwayFromZero(p.x), platform::roundHalfAwayFromZero(p.y)};
}

PendingWrite finalWrite(const Rect& target, const Rect& before,
                        const std::optional<FinalFit>& fit) {
    PendingWrite w;
    w.final = target;
    w.before = before;
    w.fit = fit;
    w.animating = false;
    return w;
}

}  // namespace

std::shared_ptr<KestaAnimator> KestaAnimator::create() {
    return std::shared_ptr<KestaAnimator>(new KestaAnimator());
}

KestaAnimator::~KestaAnimator() {
    stopDisplayLink();
}

std::optional<Rect> KestaAnimator::targetOf(const WindowKey& key) const {
    auto it = tracks_.find(key);
    if (it == tracks_.end()) return std::nullopt;
    return it->second.target;
}

void KestaAnimator::animateMoves(const Move& m) {
    platform::assertMainThread();
    if (!m.connection) return;  // nothing to write through
    if (!enabled) {
        writeAtOnce(m, kAnimationOff);
        return;
    }
    auto running = tracks_.find(m.key);
    if (running == tracks_.end() && std::fabs(m.from.minX() - m.to.minX()) <= kMoveThreshold &&
        std::fabs(m.from.minY() - m.to.minY()) <= kMoveThreshold) {
        writeAtOnce(m, kSizeOnly);
        return;
    }

    const double now = platform::mediaTime();
    if (!current_) {
        current_ = Measurement{};
        current_->started = platform::wallTime();
        current_->startRate = pacing_.rate();
        firstTick_.reset();
        lastFrame_ = 0;
    }

    if (running != tracks_.end()) {
        Track& track = running->second;
        track.move.retarget(m.to.origin, now);
        track.preparedFor = 0;  // a frame written for the old aim is written again
        track.target = m.to;
        track.fit = m.fit;
        const Size bound{std::min(m.to.size.width, track.size.width),
                         std::min(m.to.size.height, track.size.height)};
        if (std::fabs(bound.width - track.size.width) > FrameMatch::tolerance ||
            std::fabs(bound.height - track.size.height) > FrameMatch::tolerance) {
            track.pendingSize = bound;
            track.size = bound;
        }
        current_->windows[m.key].retargets += 1;
    } else {
        if (!droppedBaseline_.contains(m.connection.get()))
            droppedBaseline_.emplace(m.connection.get(),
                                     std::pair(m.connection, m.connection->stats().dropped));
        const std::optional<Size> preSize = MovePlan{m.from, m.to}.preSize();
        // Elements of an unordered map stay where they are while others come and go.
        auto window = current_->windows.insert_or_assign(
            m.key, Measurement::Window{m.key, cornerDistance(m.from, m.to), 0, 0, 0});
        tracks_.insert_or_assign(
            m.key,
            Track{.key = m.key,
                  .connection = m.connection,
                  .move = SpringMove(m.from.origin, m.to.origin, now, {0, 0}, spring),
                  .lastOrigin = m.from.origin,
                  .pendingSize = preSize,
                  .began = now,
                  .framesSent = &window.first->second.frames,
                  .target = m.to,
                  .fit = m.fit,
                  .size = preSize.value_or(m.from.size),
                  .from = m.from});
    }
    if (link_) return;
    startDisplayLink();
    if (!link_) return;
    // Right after the work that started the glide, so every window it moves (a layout
    // brings back many, one call each) takes the same first frame.
    std::weak_ptr<KestaAnimator> weak = weak_from_this();
    platform::mainQueue().async([weak] {
        if (auto self = weak.lock()) self->prepareFirstFrame();
    });
}

void KestaAnimator::writeAtOnce(const Move& m, const std::string& reason) {
    Measurement measurement;
    measurement.started = platform::wallTime();
    measurement.instant = true;
    measurement.reason = reason;
    m.connection->enqueueWrite(m.key.windowID, finalWrite(m.to, m.from, m.fit));
    if (onFinal) onFinal(m.key, m.to);
    measurement.windows.emplace(m.key,
                                Measurement::Window{m.key, cornerDistance(m.from, m.to), 0, 0, 0});
    appendHistory(std::move(measurement));
}

void KestaAnimator::startDisplayLink() {
    if (link_) return;
    auto screen = platform::mainScreen();
    if (!screen) {
        finishAll(Cancelled::no);
        return;
    }
    std::weak_ptr<KestaAnimator> weak = weak_from_this();
    link_ = platform::displayLink(*screen, [weak](platform::DisplayLink& link) {
        platform::assertMainThread();
        if (auto self = weak.lock()) self->animationTick(link);
    });
    const int rate = screen->maximumFramesPerSecond > kLowestLinkRate
                         ? screen->maximumFramesPerSecond
                         : kLowestLinkRate;
    pacing_ = AnimationPacing(rate);
    if (current_) current_->startRate = pacing_.rate();
    const auto r = static_cast<float>(rate);
    link_->setPreferredFrameRateRange({static_cast<float>(kLowestLinkRate), r, r});
    link_->add(platform::RunLoop::main(), platform::RunLoopMode::commonModes);

    watchdog_ = platform::WorkItem::make([weak] {
        auto self = weak.lock();
        if (!self || self->firstTick_ || self->tracks_.empty()) return;
        if (self->current_) self->current_->reason = kNoDisplayLink;
        self->finishAll(Cancelled::no);
    });
    platform::mainQueue().asyncAfter(kWatchdogDelay, watchdog_);
}

void KestaAnimator::stopDisplayLink() {
    if (link_) link_->invalidate();
    link_.reset();
    preparedFrame_.reset();
    if (watchdog_) watchdog_->cancel();
    watchdog_.reset();
}

void KestaAnimator::animationTick(platform::DisplayLink& link) {
    const double before = threadProcessorTime();
    tick(link);
    const double spent = threadProcessorTime() - before;
    if (current_) {
        current_->tickSeconds += spent;
    } else if (!history_.empty() && !history_.back().instant) {
        history_.back().tickSeconds += spent;  // the tick that ended the animation
    }
}

void KestaAnimator::prepareFirstFrame() {
    // Too late once the link has ticked or the glide has ended.
    if (!link_ || firstTick_ || preparedFrame_ || lastFrame_ > 0 || !current_ || tracks_.empty())
        return;
    const std::optional<double> t = link_->nextTargetTimestamp();
    if (!t) return;
    const double before = threadProcessorTime();
    // Made when the tick would make it, so the connections' pacing follows the display
    // from this frame on as it would have.
    const double madeAt = *t - link_->duration();
    takeBatchCost();
    lastFrame_ = *t;
    preparedFrame_ = *t;
    const bool running = writeFrame(*t, madeAt, false);
    current_->tickSeconds += threadProcessorTime() - before;
    if (!running) endAnimation();
}

void KestaAnimator::takeBatchCost() {
    // The slowest connection's latest batch sets the pace. A connection with several
    // windows is asked again for each; taking resets the cost, so the later answers are
    // 0 and leave the largest as it is.
    for (auto& [key, track] : tracks_) track.connection->prefetchForWrite();
    double cost = 0;
    for (auto& [key, track] : tracks_)
        cost = std::max(cost, track.connection->takeRecentBatchCost());
    if (cost > 0) {
        pacing_.record(cost);
        current_->writeCosts.push_back(cost);
    }
}

void KestaAnimator::tick(platform::DisplayLink& link) {
    const double t = link.targetTimestamp();
    const double madeAt = platform::mediaTime();  // when this frame's writes are made
    if (!current_ || tracks_.empty()) {           // nothing to move: the link should not run
        endAnimation();
        return;
    }
    current_->ticks += 1;
    if (!firstTick_) {
        firstTick_ = t;
        cpuAtStart_ = processorTime();
        if (watchdog_) watchdog_->cancel();
        watchdog_.reset();
    }
    // The frame written ahead of this tick has passed the gate and taken its cost.
    const bool prepared = preparedFrame_ == t;
    preparedFrame_.reset();
    if (!prepared) {
        // Pacing gate.
        if (lastFrame_ > 0 && t - lastFrame_ < pacing_.interval() - kPacingSlack) {
            current_->skippedByPacing += 1;
            return;
        }
        takeBatchCost();
        holdThroughStall(t);
        lastFrame_ = t;
    }
    if (!writeFrame(t, madeAt, prepared)) endAnimation();
}

void KestaAnimator::holdThroughStall(double t) {
    // Sampled where the clock stands after a stall, a spring a few tenths of a second long
    // has arrived: the window would jump from its first frames to its target.
    const double interval = pacing_.interval();
    if (!(lastFrame_ > 0) || t - lastFrame_ <= kStallIntervals * interval) return;
    const double lost = t - lastFrame_ - interval;
    for (auto& [key, track] : tracks_) {
        track.move.startTime += lost;
        track.held += lost;
    }
}

bool KestaAnimator::writeFrame(double t, double madeAt, bool prepared) {
    // A frame that starts or ends the glide of many applications wakes their connections
    // with one hand-off rather than one wake-up each.
    std::optional<platform::RunLoop::WakeBatch> wakes(std::in_place);
    std::vector<WindowKey> done;
    // One write filled anew for each window: what a frame write leaves out stays unset.
    PendingWrite write;
    write.animating = true;
    write.frameTime = madeAt;
    write.frameInterval = pacing_.interval();
    for (auto& [key, track] : tracks_) {
        if (prepared && track.preparedFor == t) continue;
        track.preparedFor = t;
        const SpringMove::Sample now = track.move.sample(t);
        if (track.move.isSettled(now, kSettleTolerance) ||
            t - track.began - track.held > kTrackLimit) {
            done.push_back(key);
            continue;
        }
        const Point p = wholePoint(now.position);
        if (!track.pendingSize && p == track.lastOrigin) continue;
        write.position = p;
        write.size = track.pendingSize;
        track.connection->enqueueWrite(key.windowID, write);
        if (track.pendingSize) {
            track.pendingSize.reset();
            current_->sizesSent += 1;
        }
        track.lastOrigin = p;
        current_->positionsSent += 1;
        *track.framesSent += 1;
    }
    if (!prepared) current_->framesWritten += 1;

    for (const auto& key : done) {
        auto node = tracks_.extract(key);
        sendSettledFinal(node.mapped(), madeAt);
    }
    wakes.reset();
    return !tracks_.empty();
}

void KestaAnimator::sendFinal(const Track& track) {
    sendFinal(track, finalWrite(track.target, track.from, track.fit));
}

void KestaAnimator::sendSettledFinal(const Track& track, double madeAt) {
    PendingWrite write = finalWrite(track.target, track.from, track.fit);
    write.waitsForFrame = true;
    write.frameTime = madeAt;
    write.frameInterval = pacing_.interval();
    sendFinal(track, write);
}

void KestaAnimator::sendFinal(const Track& track, const PendingWrite& write) {
    track.connection->enqueueWrite(track.key.windowID, write);
    if (onFinal) onFinal(track.key, track.target);
    if (current_) current_->windows[track.key].duration = platform::mediaTime() - track.began;
}

void KestaAnimator::finishAll(Cancelled cancelled) {
    platform::assertMainThread();
    if (cancelled == Cancelled::yes && current_) current_->cancelled = true;
    std::vector<WindowKey> keys;
    for (const auto& [key, track] : tracks_) keys.push_back(key);
    for (const auto& key : keys) {
        auto node = tracks_.extract(key);
        if (node) sendFinal(node.mapped());
    }
    endAnimation();
}

void KestaAnimator::cancelAll() {
    platform::assertMainThread();
    tracks_.clear();
    stopDisplayLink();
    if (!current_) return;
    current_->cancelled = true;
    endAnimation();
}

void KestaAnimator::endAnimation() {
    stopDisplayLink();
    if (!current_) return;
    Measurement m = std::move(*current_);
    current_.reset();
    m.endRate = pacing_.rate();
    for (const auto& [identity, entry] : droppedBaseline_)
        m.dropped += entry.first->stats().dropped - entry.second;
    droppedBaseline_.clear();
    if (firstTick_) {
        m.duration = platform::mediaTime() - *firstTick_;
        m.cpuSeconds = processorTime() - cpuAtStart_;
    }
    appendHistory(std::move(m));
    if (onIdle) onIdle();
}

void KestaAnimator::appendHistory(Measurement measurement) {
    history_.push_back(std::move(measurement));
    while (history_.size() > kHistoryLimit) history_.pop_front();
}

std::ostream& operator<<(std::ostream& os, const KestaAnimator::Measurement::Window& w) {
    return os << "{" << w.key << ", distance " << w.distance << ", frames " << w.frames
              << ", duration " << w.duration << ", retargets " << w.retargets << "}";
}

std::ostream& operator<<(std::ostream& os, const KestaAnimator::Measurement& m) {
    os << "Measurement(" << (m.instant ? "instant" : "animated");
    if (!m.reason.empty()) os << " \"" << m.reason << "\"";
    os << (m.cancelled ? ", cancelled" : "") << ", ticks " << m.ticks << ", written "
       << m.framesWritten << ", skipped " << m.skippedByPacing << ", positions " << m.positionsSent
       << ", sizes " << m.sizesSent << ", dropped " << m.dropped << ", duration " << m.duration
       << ", rate " << m.startRate << " -> " << m.endRate << ", windows [";
    bool first = true;
    for (const auto& [key, w] : m.windows) {
        os << (first ? "" : ", ") << w;
        first = false;
    }
    return os << "])";
}

}  // namespace kesta
