#pragma once
// A large repaint drawn in horizontal bands on several threads at once. Each band
// is a partial repaint of its rows (DisplayList::render over an area) through a
// cairo surface and context of its own over the target's pixel memory, so the
// pixels are those of one play, bit for bit. All bands are one drawing frame, and
// stand-ins drawn on the workers count for the calling thread.
//
// The workers form a small pool made on first use and joined at exit. One repaint
// uses the pool at a time; another that asks meanwhile (or a band repainting
// inside a band) draws on its own thread.

#include <cairo.h>

#include <functional>
#include <optional>
#include <vector>

#include "view/render/display_list.h"

namespace view {

// Threads a repaint may draw on, the caller's included: 1 draws every repaint on
// the calling thread; 0 (the default) chooses from the machine's cores, and cuts
// a large repaint into as many bands on any machine with more than one.
void setRenderThreads(int threads);
// What a repaint may use now (at least 1).
int renderThreads();

// Repaints drawn in bands so far (tests and benchmarks).
std::uint64_t repaintsInBands();

// Device rows of one band at least: thinner ones redraw too much of what the
// groups crossing their edges gather from.
inline constexpr int kMinBandRows = 128;

// The device rows [begin, end) of each band of `rows` rows starting at `first`,
// for `threads` threads: none when one thread should draw them all.
struct BandRows {
    int begin = 0, end = 0;
    friend bool operator==(const BandRows&, const BandRows&) = default;
};
std::vector<BandRows> bandsFor(int first, int rows, int threads);

// Plays `list` on `cr` in bands, as one thread plays it: over `area` (points),
// cleared first as DisplayList::render over an area clears it, or, when none,
// over the whole target, cleared first when `clear` (renderOverCleared) and
// played over what it holds otherwise (render). One drawing frame: the caller's
// when it holds one. False when it drew nothing because one thread should draw
// it: the target is not an image or is drawn at a fractional scale, the context
// has a matrix or a clip that is not a box of whole pixels, or the area is too
// small to be worth splitting.
bool renderInBands(cairo_t* cr, const DisplayList& list, Appearance appearance,
                   const std::optional<std::vector<Rect>>& area, bool clear = true);

// Runs task(0) … task(count - 1) on the pool's threads and the caller's, each
// index once; returns when all have run. On the workers, the tasks draw in the
// caller's drawing frame and the stand-ins they draw count for the caller. On the
// caller's thread alone when the pool is busy or one thread is asked for.
void runOnRenderThreads(int count, const std::function<void(int)>& task);

}  // namespace view
