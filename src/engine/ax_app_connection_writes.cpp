// The connection's write side: coalescing per window, the drain with its final writes
// (read back, stale-element repair, fit), and the enhanced user interface switch.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "desktop/ax_values.h"
#include "desktop/window_server_window.h"
#include "engine/ax_app_connection.h"
#include "engine/move_plan.h"
#include "geometry/size_limits.h"
#include "geometry/snap_geometry.h"
#include "platform/clock.h"

namespace kesta {

using platform::AXAttributeValue;
using platform::AXElement;
using platform::AXError;
using platform::AXValue;
using platform::Rect;
namespace AXAttribute = platform::AXAttribute;

namespace {

// A final frame that reads back within this of the old one did not move.
constexpr double kStaleTolerance = 1.0;
// A window larger than asked by more than this is fitted back inside the screen.
constexpr double kFitSlack = 2.0;
// A fitted origin closer than this to where the window is needs no write.
constexpr double kFitMoveThreshold = 0.5;

// A date the frame timer never reaches: it never repeats by itself but stays valid for
// re-arming.
constexpr double kFrameTimerIdle = 1e18;
// Paced drains run an eighth of an interval after a frame is made.
constexpr double kDrainPhase = 1.125;

// Paced drains in a row that may find nothing before the pacing ends.
constexpr int kIdleFrameDrains = 3;

// Windows with writes waiting that are found by a search rather than an index.
constexpr std::size_t kSearchedEntries = 16;

// The largest drained buffer handed back for reuse.
constexpr std::size_t kReusedEntries = 256;

// The display frame a media time falls in, for frames of `interval` seconds (display
// frames start at whole multiples of the interval); a time within a millionth of a frame
// of its end counts as the next.
long long displayFrame(double time, double interval) {
    return static_cast<long long>(std::floor(time / interval + 1e-6));
}

bool finite(platform::Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool finite(platform::Size s) {
    return std::isfinite(s.width) && std::isfinite(s.height);
}

// A value that cannot be made (not a finite number) is not sent.
void writeSize(const AXElement& element, platform::Size size) {
    if (finite(size)) (void)element.setAttributeValue(AXAttribute::size, AXValue::size(size));
}

std::int32_t writePosition(const AXElement& element, platform::Point position) {
    if (!finite(position)) return platform::axErrorCode(AXError::failure);
    auto result = element.setAttributeValue(AXAttribute::position, AXValue::point(position));
    return result.ok() ? 0 : platform::axErrorCode(result.error());
}

// Size, position, size: a window that cannot take its new size where it is (at a screen
// edge) gets it once it has moved. Returns the position write's error.
std::int32_t writeFrame(const AXElement& element, const Rect& frame) {
    writeSize(element, frame.size);
    const std::int32_t error = writePosition(element, frame.origin);
    writeSize(element, frame.size);
    return error;
}

std::optional<bool> truthOf(const AXAttributeValue& v) {
    if (const bool* b = v.boolValue()) return *b;
    if (const auto* n = v.numberValue()) return n->value != 0;
    return std::nullopt;
}

}  // namespace

void AXAppConnection::enqueueWrite(std::uint32_t windowID, const PendingWrite& write) {
    bool postDrain;
    {
        std::lock_guard<platform::Lock> g(lock_);
        postDrain = mergeWrite(windowID, write);
    }
    if (postDrain) post([self = shared_from_this()] { self->drainWrites(); });
}

AXAppConnection::PendingEntry* AXAppConnection::pendingFor(std::uint32_t windowID) {
    // The index exists exactly while more than kSearchedEntries windows wait: asked by the
    // count, a write for a few windows never touches it.
    if (pendingIDs_.size() > kSearchedEntries) {
        auto it = pendingIndex_.find(windowID);
        return it == pendingIndex_.end() ? nullptr : &pending_[it->second];
    }
    for (std::size_t i = 0; i < pendingIDs_.size(); ++i)
        if (pendingIDs_[i] == windowID) return &pending_[i];
    return nullptr;
}

void AXAppConnection::addPending(std::uint32_t windowID, const PendingWrite& write) {
    pendingIDs_.push_back(windowID);
    if (pendingIDs_.size() > kSearchedEntries + 1) {
        pendingIndex_.emplace(windowID, pending_.size());
    } else if (pendingIDs_.size() > kSearchedEntries) {
        for (std::size_t i = 0; i < pendingIDs_.size(); ++i) pendingIndex_.emplace(pendingIDs_[i], i);
    }
    PendingEntry& entry = pending_.emplace_back();
    notePendingEntries();
    entry.windowID = windowID;
    storePending(entry, write);
}

void AXAppConnection::storePending(PendingEntry& entry, const PendingWrite& write) {
    if (!write.final && !write.before && !write.fit && !write.waitsForFrame) {
        entry.full = -1;
        entry.hasPosition = write.position.has_value();
        if (write.position) entry.position = *write.position;
        entry.hasSize = write.size.has_value();
        if (write.size) entry.size = *write.size;
        entry.animating = write.animating;
        entry.frameTime = write.frameTime;
        entry.frameInterval = write.frameInterval;
        return;
    }
    if (entry.full >= 0) {
        fullWrites_[static_cast<std::size_t>(entry.full)] = write;
        return;
    }
    entry.full = static_cast<std::int32_t>(fullWrites_.size());
    fullWrites_.push_back(write);
}

PendingWrite AXAppConnection::expand(const PendingEntry& entry,
                                     const std::vector<PendingWrite>& full) {
    if (entry.full >= 0) return full[static_cast<std::size_t>(entry.full)];
    PendingWrite w;
    if (entry.hasPosition) w.position = entry.position;
    if (entry.hasSize) w.size = entry.size;
    w.animating = entry.animating;
    w.frameTime = entry.frameTime;
    w.frameInterval = entry.frameInterval;
    return w;
}

void AXAppConnection::clearPending() {
    if (pendingIDs_.size() > kSearchedEntries) pendingIndex_.clear();
    pending_.clear();
    fullWrites_.clear();
    pendingIDs_.clear();
}

bool AXAppConnection::mergeWrite(std::uint32_t windowID, const PendingWrite& w) {
    // What decides the drain, of the write as it now waits.
    bool drainsAtOnce;
    double interval;
    if (PendingEntry* waiting = pendingFor(windowID)) {
        PendingWrite merged = expand(*waiting, fullWrites_);
        mergeInto(merged, w);
        drainsAtOnce = merged.final && !merged.waitsForFrame;
        interval = merged.frameInterval;
        storePending(*waiting, merged);
    } else {
        drainsAtOnce = w.final && !w.waitsForFrame;
        interval = w.frameInterval;
        addPending(windowID, w);
    }
    if (drainQueued_) return false;
    // A frame write (or a glide's own final one) waits for the frame timer; anything else is
    // drained at once.
    if (framesPaced_ && !drainsAtOnce && interval > 0) return false;
    drainQueued_ = true;
    return true;
}

void AXAppConnection::mergeInto(PendingWrite& o, const PendingWrite& w) {
    if (w.final) {
        o = w;
        return;
    }
    if (o.position && w.position) stats_.dropped += 1;
    std::optional<platform::Size> size = o.size;
    if (o.final) {
        // An intermediate write abandons the waiting final one, keeping its size.
        if (!size) size = o.final->size;
        o.final.reset();
        o.fit.reset();
        o.waitsForFrame = false;
    }
    if (w.position) o.position = w.position;
    o.size = w.size ? w.size : size;
    o.animating = w.animating;
    // The newest frame's time paces the drain that writes it.
    o.frameTime = w.frameTime;
    o.frameInterval = w.frameInterval;
}

void AXAppConnection::putBack(std::uint32_t windowID, PendingWrite held) {
    PendingEntry* waiting = pendingFor(windowID);
    if (!waiting) {
        addPending(windowID, held);
        return;
    }
    // What came meanwhile is newer than what was held.
    PendingWrite newer = expand(*waiting, fullWrites_);
    mergeInto(held, newer);
    storePending(*waiting, held);
}

void AXAppConnection::paceFrames(double frameTime, double frameInterval) {
    // An eighth of an interval after the next frame is made, whenever this drain ran: the
    // phase follows the display, not this thread.
    const double fireDate =
        frameInterval > 0 ? frameTime + frameInterval * kDrainPhase : kFrameTimerIdle;
    if (frameTimer_) {
        frameTimer_->setFireDate(fireDate);
        return;
    }
    if (frameInterval <= 0) return;
    std::weak_ptr<AXAppConnection> weak = weak_from_this();
    frameTimer_ = platform::RunLoop::current().addTimer(
        fireDate, kFrameTimerIdle,
        [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->drainWrites(DrainCause::frameTimer);
        },
        0, platform::RunLoopMode::defaultMode);
}

void AXAppConnection::drainWrites(DrainCause cause) {
    PendingWrites batch;
    std::vector<PendingWrite> fullWrites;
    double frameTime = 0, frameInterval = 0;
    {
        std::lock_guard<platform::Lock> g(lock_);
        // A drain that finds nothing leaves the buffers where they are, for the next writes.
        if (!pending_.empty()) {
            batch.swap(pending_);
            notePendingEntries();
        }
        if (!fullWrites_.empty()) fullWrites.swap(fullWrites_);
        clearPending();
        drainQueued_ = false;
        // Another drain took what this one was posted for: the pacing stays as it is.
        if (batch.empty() && cause == DrainCause::posted) return;
        // Decided with the swap, so a frame write arriving after it knows whether the frame
        // timer will come for it.
        for (const PendingEntry& entry : batch) {
            const PendingWrite* full =
                entry.full >= 0 ? &fullWrites[static_cast<std::size_t>(entry.full)] : nullptr;
            const double interval = full ? full->frameInterval : entry.frameInterval;
            if ((full && full->final) || interval <= 0) continue;
            frameTime = std::max(frameTime, full ? full->frameTime : entry.frameTime);
            frameInterval = std::max(frameInterval, interval);
        }
        if (frameInterval > 0) {
            pacedFrame_ = {frameTime, frameInterval};
            idleFrameDrains_ = 0;
        } else if (batch.empty() && framesPaced_ && idleFrameDrains_ < kIdleFrameDrains) {
            // A glide whose windows round to the same points for a frame (a slow end) keeps
            // its pace, so its next frame needs no wake-up from the writer.
            ++idleFrameDrains_;
            pacedFrame_.time += pacedFrame_.interval;
            frameTime = pacedFrame_.time;
            frameInterval = pacedFrame_.interval;
        }
        framesPaced_ = frameInterval > 0;
    }
    paceFrames(frameTime, frameInterval);
    const double batchStart = platform::mediaTime();
    if (batch.empty()) return;
    if (!isOtherAppProcess(pid_)) return;

    std::vector<std::pair<std::uint32_t, PendingWrite>> writes;
    writes.reserve(batch.size());
    for (const PendingEntry& entry : batch) writes.emplace_back(entry.windowID, expand(entry, fullWrites));
    std::sort(writes.begin(), writes.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    switchOffEnhancedUI();
    WriteStats counted;
    std::vector<std::size_t> held;  // indices into writes
    double heldInterval = 0;
    for (std::size_t index = 0; index < writes.size(); ++index) {
        const std::uint32_t windowID = writes[index].first;
        const PendingWrite& write = writes[index].second;
        // A window that already took a frame in this display frame (this thread ran late)
        // takes the next one in the next display frame.
        if (const double interval = gateInterval(write);
            interval > 0 && !frameIsDue(windowID, interval, write.frameTime)) {
            held.push_back(index);
            heldInterval = std::max(heldInterval, interval);
            continue;
        }
        std::optional<AXElement> element;
        if (auto it = elements_.find(windowID); it != elements_.end()) {
            element = it->second;
        } else {
            element = findWindowElement(windowID);
        }
        if (!element) continue;

        if (!write.final) {
            if (write.size) {
                writeSize(*element, *write.size);
                counted.sizeWrites += 1;
            }
            if (write.position) {
                (void)writePosition(*element, *write.position);
                lastFrameWrite_.insert_or_assign(windowID, platform::mediaTime());
                counted.positionWrites += 1;
            }
            continue;
        }

        const double entryStart = platform::mediaTime();
        const Rect& final = *write.final;
        WriteReport report{pid_, windowID, final, std::nullopt, std::nullopt, 0, false, 0};
        report.error = writeFrame(*element, final);
        report.got = readElementFrame(*element);

        // A cached element that outlived a change of the window takes writes without
        // effect: the window reads back where it was although it was sent elsewhere.
        if (report.error == 0 && write.before && report.got &&
            FrameMatch::sameRect(*report.got, *write.before, kStaleTolerance) &&
            !FrameMatch::sameRect(final, *write.before, FrameMatch::tolerance)) {
            if (auto fresh = findWindowElement(windowID)) {
                element = fresh;
                report.error = writeFrame(*element, final);
                report.got = readElementFrame(*element);
                report.refetched = true;
                counted.refetches += 1;
            }
        }

        // A window that would not shrink as far as asked is centred on the asked frame and
        // kept inside the screen; its size stays what it chose.
        if (write.fit && report.got &&
            (report.got->size.width > final.size.width + kFitSlack ||
             report.got->size.height > final.size.height + kFitSlack)) {
            const FinalFit& fit = *write.fit;
            const Rect asked = SnapGeometry::flipped(final, fit.mainHeight);
            const Rect got = SnapGeometry::flipped(*report.got, fit.mainHeight);
            const Rect fitted = SnapGeometry::flipped(
                SizeLimits::fit(std::nullopt, true, asked, got.size, fit.bounds, fit.gap),
                fit.mainHeight);
            if (std::fabs(fitted.origin.x - report.got->origin.x) > kFitMoveThreshold ||
                std::fabs(fitted.origin.y - report.got->origin.y) > kFitMoveThreshold) {
                (void)writePosition(*element, fitted.origin);
                report.got = readElementFrame(*element);
                report.fitted = fitted;
                counted.fits += 1;
            }
        }

        counted.finalWrites += 1;
        lastFrameWrite_.insert_or_assign(windowID, platform::mediaTime());
        report.duration = platform::mediaTime() - entryStart;
        if (onWrite_) onWrite_(report);
    }

    const double cost = platform::mediaTime() - batchStart;
    {
        std::lock_guard<platform::Lock> g(lock_);
        // Unless the connection stopped meanwhile, which dropped what waited.
        if (!stopped_.load())
            for (std::size_t index : held)
                putBack(writes[index].first, std::move(writes[index].second));
        // The emptied buffer goes back for the next frame's writes, unless writes came
        // meanwhile (they keep theirs) or it is larger than a glide needs.
        batch.clear();
        fullWrites.clear();
        if (pending_.empty() && batch.capacity() > pending_.capacity() &&
            batch.capacity() <= kReusedEntries)
            pending_.swap(batch);
        notePendingEntries();
        if (fullWrites_.empty() && fullWrites.capacity() > fullWrites_.capacity() &&
            fullWrites.capacity() <= kReusedEntries)
            fullWrites_.swap(fullWrites);
        stats_.positionWrites += counted.positionWrites;
        stats_.sizeWrites += counted.sizeWrites;
        stats_.finalWrites += counted.finalWrites;
        stats_.fits += counted.fits;
        stats_.refetches += counted.refetches;
        stats_.batches += 1;
        stats_.totalTime += cost;
        stats_.maxBatch = std::max(stats_.maxBatch, cost);
    }
    double recent = recentBatchCost_.load();
    while (recent < cost && !recentBatchCost_.compare_exchange_weak(recent, cost)) {
    }
    if (!held.empty()) holdFramesUntilNext(heldInterval);
    scheduleEnhancedUIRestore();
}

double AXAppConnection::gateInterval(const PendingWrite& write) {
    const bool gated = write.final ? write.waitsForFrame : write.position.has_value();
    return gated ? write.frameInterval : 0;
}

bool AXAppConnection::frameIsDue(std::uint32_t windowID, double frameInterval,
                                 double frameTime) const {
    auto last = lastFrameWrite_.find(windowID);
    // A frame made ahead of its display frame (a glide's first, written as the press is
    // handled) belongs to that frame, not to the one now shown.
    const double now = std::max(platform::mediaTime(), frameTime);
    return last == lastFrameWrite_.end() ||
           displayFrame(now, frameInterval) > displayFrame(last->second, frameInterval);
}

void AXAppConnection::holdFramesUntilNext(double frameInterval) {
    // Into the next display frame as far as every paced drain runs into its frame.
    const double frameStart =
        static_cast<double>(displayFrame(platform::mediaTime(), frameInterval) + 1) *
        frameInterval;
    const double next = frameStart + (kDrainPhase - 1) * frameInterval;
    if (!frameTimer_) {
        paceFrames(next - kDrainPhase * frameInterval, frameInterval);
        return;
    }
    // A timer already armed for a later frame stays.
    const double armed = frameTimer_->fireDate();
    if (armed < next || armed >= kFrameTimerIdle) frameTimer_->setFireDate(next);
}

void AXAppConnection::switchOffEnhancedUI() {
    if (enhancedUIOff_) return;
    enhancedUIOff_ = true;
    auto value = app_.copyAttributeValue(AXAttribute::enhancedUserInterface);
    if (!value.hasValue()) return;
    auto on = truthOf(*value);
    if (!on || !*on) return;
    (void)app_.setAttributeValue(AXAttribute::enhancedUserInterface, AXAttributeValue(false));
    enhancedUIWasOn_ = true;
}

void AXAppConnection::scheduleEnhancedUIRestore() {
    const double fireDate = platform::mediaTime() + kEnhancedUIRestoreDelay;
    if (restoreTimer_) {
        restoreTimer_->setFireDate(fireDate);
        return;
    }
    // A timer that never repeats by itself but stays valid for re-arming.
    constexpr double kNeverAgain = 1e9;
    std::weak_ptr<AXAppConnection> weak = weak_from_this();
    restoreTimer_ = platform::RunLoop::current().addTimer(
        fireDate, kNeverAgain,
        [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->restoreEnhancedUI();
        },
        0, platform::RunLoopMode::defaultMode);
}

void AXAppConnection::restoreEnhancedUI() {
    if (!enhancedUIOff_) return;
    enhancedUIOff_ = false;
    if (enhancedUIWasOn_ && restoresEnhancedUI_)
        (void)app_.setAttributeValue(AXAttribute::enhancedUserInterface, AXAttributeValue(true));
    enhancedUIWasOn_ = false;
}

}  // namespace kesta
