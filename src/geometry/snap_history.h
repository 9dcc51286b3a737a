#pragma once
// The engine's memory of what it last did to each window, for the life of the engine and
// never stored: whether it put a window where it now is (so a repeated press goes on to
// the next size or display), where the window was before (for restore and for unsnapping
// by a drag), and how many times in a row the same action was applied.
//
// Keyed by the window-server window number. Not thread-safe: the engine uses it on the
// main thread only. Rectangles are in bottom-left screen coordinates.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "geometry/snap_request.h"
#include "geometry/sub_action.h"
#include "geometry/window_action.h"
#include "platform/geometry.h"

namespace kesta {

struct SnapHistory {
    using WindowNumber = std::uint32_t;

    // Where each window was before the program moved it.
    std::unordered_map<WindowNumber, platform::Rect> restoreRects;
    // The last snap the program applied to each window.
    std::unordered_map<WindowNumber, SnapRecord> lastActions;

    // A frame still sits at a remembered rectangle when its minimum x and y, width and
    // height each differ by at most one point.
    static bool stillSits(const platform::Rect& frame, const platform::Rect& remembered);

    // The window's last record while it still sits there; otherwise the record is dropped.
    // With `remember`, the current frame becomes the place to restore to, unless a record
    // was found and a restore rectangle already exists.
    std::optional<SnapRecord> recall(WindowNumber number, const platform::Rect& frame,
                                     bool remember);
    // Stores the new record; the count goes on while the action stays the same.
    SnapRecord record(WindowNumber number, WindowAction action, std::optional<SubAction> subAction,
                      const platform::Rect& rect);
    // Puts the frame the window really took into its last record, if it has one.
    void updateLastRect(WindowNumber number, const platform::Rect& rect);
    std::optional<platform::Rect> restoreRect(WindowNumber number) const;
    // Drops the last record; the restore rectangle stays.
    void forgetLastAction(WindowNumber number);
    void forget(WindowNumber number) { forgetLastAction(number); }
    // Drops both the last record and the restore rectangle.
    void forgetWindow(WindowNumber number);

    // The rectangle a snapped window takes when the user drags it away: its restore size,
    // its top edge kept where the current frame's is, and under the pointer. None when the
    // window was not sitting at its last snap when the drag started; the start frame then
    // becomes its restore rectangle.
    std::optional<platform::Rect> unsnapRect(WindowNumber number,
                                             std::optional<platform::Point> pointer,
                                             const platform::Rect& start,
                                             const platform::Rect& current);

    friend bool operator==(const SnapHistory&, const SnapHistory&) = default;
};

}  // namespace kesta
