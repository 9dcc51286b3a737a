// The connection's write side: coalescing per window, the drain with its final writes
// (read back, stale-element repair, fit), and the enhanced user interface switch.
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

void AXAppConnection::enqueueWrite(std::uint32_t windowID, PendingWrite write) {
    bool postDrain;
    {
        std::lock_guard<platform::Lock> g(lock_);
        postDrain = mergeWrite(windowID, std::move(write));
    }
    if (postDrain) post([self = shared_from_this()] { self->drainWrites(); });
}

bool AXAppConnection::mergeWrite(std::uint32_t windowID, PendingWrite w) {
    auto it = pending_.find(windowID);
    if (it == pending_.end()) {
        pending_.emplace(windowID, std::move(w));
    } else if (w.final) {
        it->second = std::move(w);
    } else {
        PendingWrite& o = it->second;
        if (o.position && w.position) stats_.dropped += 1;
        std::optional<platform::Size> size = o.size;
        if (o.final) {
            // An intermediate write abandons the waiting final one, keeping its size.
            if (!size) size = o.final->size;
            o.final.reset();
            o.fit.reset();
        }
        if (w.position) o.position = w.position;
        o.size = w.size ? w.size : size;
        o.animating = w.animating;
        o.frameInterval = w.frameInterval;
    }
    if (drainQueued_) return false;
    // A frame write waits for the frame timer; anything else is drained at once.
    const PendingWrite& merged = pending_.at(windowID);
    if (framesPaced_ && !merged.final && merged.frameInterval > 0) return false;
    drainQueued_ = true;
    return true;
}

void AXAppConnection::paceFrames(double frameTime, double frameInterval) {
    // A timer that never repeats by itself but stays valid for re-arming.
    constexpr double kNever = 1e18;
    // An eighth of an interval after the next frame is made, whenever this drain ran: the
    // phase follows the display, not this thread.
    const double fireDate = frameInterval > 0 ? frameTime + frameInterval * 1.125 : kNever;
    if (frameTimer_) {
        frameTimer_->setFireDate(fireDate);
        return;
    }
    if (frameInterval <= 0) return;
    std::weak_ptr<AXAppConnection> weak = weak_from_this();
    frameTimer_ = platform::RunLoop::current().addTimer(
        fireDate, kNever,
        [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->drainWrites();
        },
        0, platform::RunLoopMode::defaultMode);
}

void AXAppConnection::drainWrites() {
    std::map<std::uint32_t, PendingWrite> batch;
    double frameTime = 0, frameInterval = 0;
    {
        std::lock_guard<platform::Lock> g(lock_);
        batch.swap(pending_);
        drainQueued_ = false;
        // Decided with the swap, so a frame write arriving after it knows whether the frame
        // timer will come for it.
        for (const auto& [windowID, write] : batch) {
            if (write.final || write.frameInterval <= 0) continue;
            frameTime = std::max(frameTime, write.frameTime);
            frameInterval = std::max(frameInterval, write.frameInterval);
        }
        framesPaced_ = frameInterval > 0;
    }
    paceFrames(frameTime, frameInterval);
    const double batchStart = platform::mediaTime();
    if (batch.empty()) return;
    if (!isOtherAppProcess(pid_)) return;

    switchOffEnhancedUI();
    WriteStats counted;
    for (auto& [windowID, write] : batch) {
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
        report.duration = platform::mediaTime() - entryStart;
        if (onWrite_) onWrite_(report);
    }

    const double cost = platform::mediaTime() - batchStart;
    {
        std::lock_guard<platform::Lock> g(lock_);
        stats_.positionWrites += counted.positionWrites;
        stats_.sizeWrites += counted.sizeWrites;
        stats_.finalWrites += counted.finalWrites;
        stats_.fits += counted.fits;
        stats_.refetches += counted.refetches;
        stats_.batches += 1;
        stats_.totalTime += cost;
        stats_.maxBatch = std::max(stats_.maxBatch, cost);
        recentBatchCost_ = std::max(recentBatchCost_, cost);
    }
    scheduleEnhancedUIRestore();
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
