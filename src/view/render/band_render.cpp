#include "view/render/band_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "view/render/cairo_handles.h"
#include "view/render/drawing_frame.h"

namespace view {

namespace {

// More threads than this gain little: the bands' shared edges cost more.
constexpr int kMaxAutomaticThreads = 8;
// A repaint of fewer device pixels than this is drawn on one thread; a partial
// one needs more, as the groups it crosses are drawn as far out as they reach
// in every band (a flipped switch redraws its whole card).
constexpr double kMinBandedPixels = 1024.0 * 512.0;
constexpr double kMinBandedAreaPixels = 1024.0 * 1024.0;

std::atomic<int> gThreads{0};
std::atomic<std::uint64_t> gBandedRepaints{0};

// Set while this thread draws a band: a repaint inside it draws on this thread.
thread_local bool tDrawingBand = false;

// Worker threads for the bands. A run hands every thread the same task and an
// index counter; each takes indices until none is left.
class Pool {
  public:
    static Pool& shared() {
        static Pool pool;
        return pool;
    }

    ~Pool() {
        {
            std::lock_guard<std::mutex> g(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    // Under the caller's hold of `busy`: `workers` threads besides the caller.
    void run(int workers, int count, const std::function<void(int)>& task) {
        {
            std::lock_guard<std::mutex> g(lock_);
            while (static_cast<int>(threads_.size()) < workers) threads_.emplace_back([this] { loop(); });
            task_ = &task;
            count_ = count;
            next_.store(0, std::memory_order_relaxed);
            slots_ = workers;
            ++generation_;
        }
        wake_.notify_all();
        drain(task, count);
        std::unique_lock<std::mutex> g(lock_);
        // Every index is taken; what is left is the threads still drawing theirs.
        done_.wait(g, [&] { return active_ == 0; });
        task_ = nullptr;
        slots_ = 0;
    }

    std::mutex busy;  // held by the one run at a time

  private:
    void drain(const std::function<void(int)>& task, int count) {
        tDrawingBand = true;
        for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count;) task(i);
        tDrawingBand = false;
    }

    void loop() {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> g(lock_);
        for (;;) {
            wake_.wait(g, [&] { return stopping_ || (task_ && generation_ != seen && slots_ > 0); });
            if (stopping_) return;
            seen = generation_;
            --slots_;
            ++active_;
            const std::function<void(int)>* task = task_;
            const int count = count_;
            g.unlock();
            drain(*task, count);
            g.lock();
            if (--active_ == 0) done_.notify_all();
        }
    }

    std::mutex lock_;  // guards everything below but next_
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0;
    int slots_ = 0;   // threads that may still join the run
    int active_ = 0;  // threads drawing in the run
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
    std::atomic<int> next_{0};
};

// Where the context draws on its image target: the clip as a box of whole device
// pixels, with the target's placement; none where bands would not be exact.
struct Target {
    cairo_surface_t* surface = nullptr;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the clip, device pixels
};

bool whole(double v) {
    return std::fabs(v - std::round(v)) < 1e-6;
}

std::optional<Target> targetOf(cairo_t* cr) {
    Target t;
    t.surface = cairo_get_target(cr);
    if (cairo_surface_get_type(t.surface) != CAIRO_SURFACE_TYPE_IMAGE || !cairo_image_surface_get_data(t.surface))
        return std::nullopt;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != 0 || m.y0 != 0) return std::nullopt;
    cairo_surface_get_device_scale(t.surface, &t.scaleX, &t.scaleY);
    cairo_surface_get_device_offset(t.surface, &t.offsetX, &t.offsetY);
    // At fractional scales a faded group cut short by a band composites its edge
    // rows a level apart from one drawn whole.
    if (t.scaleX != std::floor(t.scaleX) || t.scaleY != std::floor(t.scaleY)) return std::nullopt;
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    const bool box = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (box) {
        const cairo_rectangle_t& r = clip->rectangles[0];
        x0 = r.x * t.scaleX + t.offsetX, y0 = r.y * t.scaleY + t.offsetY;
        x1 = (r.x + r.width) * t.scaleX + t.offsetX, y1 = (r.y + r.height) * t.scaleY + t.offsetY;
    }
    cairo_rectangle_list_destroy(clip);
    if (!box || !whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) return std::nullopt;
    t.x0 = std::max(0, static_cast<int>(std::round(x0)));
    t.y0 = std::max(0, static_cast<int>(std::round(y0)));
    t.x1 = std::min(cairo_image_surface_get_width(t.surface), static_cast<int>(std::round(x1)));
    t.y1 = std::min(cairo_image_surface_get_height(t.surface), static_cast<int>(std::round(y1)));
    if (t.x1 <= t.x0 || t.y1 <= t.y0) return std::nullopt;
    return t;
}

// Rows of a band drawn as one: `reaches` when its clip runs one row past them.
struct Piece {
    BandRows rows;
    bool reaches = false;
};

// Device rows [begin, end) of `t` as a box in points, across the clip's width.
Rect bandRect(const Target& t, BandRows b) {
    const double x0 = (t.x0 - t.offsetX) / t.scaleX, x1 = (t.x1 - t.offsetX) / t.scaleX;
    const double y0 = (b.begin - t.offsetY) / t.scaleY, y1 = (b.end - t.offsetY) / t.scaleY;
    return {x0, y0, x1 - x0, y1 - y0};
}

// A surface and context of their own over the target's pixels, placed as it is.
CairoContext bandContext(const Target& t) {
    cairo_surface_t* s = t.surface;
    CairoSurface band(cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(s), cairo_image_surface_get_format(s), cairo_image_surface_get_width(s),
        cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)));
    if (cairo_surface_status(band.get()) != CAIRO_STATUS_SUCCESS) return {};
    cairo_surface_set_device_scale(band.get(), t.scaleX, t.scaleY);
    cairo_surface_set_device_offset(band.get(), t.offsetX, t.offsetY);
    CairoContext cr(cairo_create(band.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
    return cr;
}

// Whether the outline of `path` cuts a soft edge between user rows [top, bottom):
// a curve or a slanted line there, or an upright one off the device pixels' edges.
// (Where it only runs upright along pixel edges, a band's last row comes out as a
// whole play gives it.)
bool cutsSoftly(const Path& path, double top, double bottom, double scale) {
    Point start{}, last{};
    auto across = [&](double y0, double y1) { return std::min(y0, y1) < bottom && std::max(y0, y1) > top; };
    for (const Path::Element& e : path.elements()) {
        switch (e.op) {
            case Path::Op::move:
                start = last = e.p[0];
                break;
            case Path::Op::close:
            case Path::Op::line: {
                const Point to = e.op == Path::Op::close ? start : e.p[0];
                if (across(last.y, to.y) && (last.x != to.x || !whole(to.x * scale))) return true;
                last = to;
                break;
            }
            case Path::Op::curve: {
                const double y0 = std::min({last.y, e.p[0].y, e.p[1].y, e.p[2].y});
                const double y1 = std::max({last.y, e.p[0].y, e.p[1].y, e.p[2].y});
                if (across(y0, y1)) return true;
                last = e.p[2];
                break;
            }
        }
    }
    return false;
}

// Whether a clip that cuts soft edges may be in force on device row `row`: a clip
// outline, or a shape of a mask (which a fast path may clip with), that cuts
// softly there. Only under such a clip does a band's last row rasterize apart
// from a whole play.
bool softClipAcross(const DisplayList& list, const Target& t, int row) {
    const double top = (row - t.offsetY) / t.scaleY, bottom = (row + 1 - t.offsetY) / t.scaleY;
    // Inside a mask (between a masked group's MaskBegin and its EndGroup), its
    // shapes: a fast path may clip the group's content with them.
    int depth = 0;
    std::vector<int> masks;  // depths of the masks being read
    for (const DisplayOp& o : list.ops()) {
        if (const auto* c = std::get_if<op::PushClip>(&o)) {
            if (cutsSoftly(c->path, top, bottom, t.scaleY)) return true;
        } else if (std::holds_alternative<op::BeginGroup>(o)) {
            ++depth;
        } else if (std::holds_alternative<op::MaskBegin>(o)) {
            masks.push_back(depth);
        } else if (std::holds_alternative<op::EndGroup>(o)) {
            if (!masks.empty() && masks.back() == depth) masks.pop_back();
            --depth;
        } else if (const auto* f = std::get_if<op::Fill>(&o); f && !masks.empty() && masks.back() == depth) {
            if (cutsSoftly(f->path, top, bottom, t.scaleY)) return true;
        }
    }
    return false;
}

}  // namespace

void setRenderThreads(int threads) {
    gThreads.store(std::max(0, threads), std::memory_order_relaxed);
}

std::uint64_t repaintsInBands() {
    return gBandedRepaints.load(std::memory_order_relaxed);
}

int renderThreads() {
    if (const int n = gThreads.load(std::memory_order_relaxed); n > 0) return n;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMaxAutomaticThreads);
}

std::vector<BandRows> bandsFor(int first, int rows, int threads) {
    const int n = std::min(threads, rows / kMinBandRows);
    if (n <= 1) return {};
    std::vector<BandRows> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto edge = [&](int k) { return first + static_cast<int>(static_cast<std::int64_t>(rows) * k / n); };
        out.push_back({edge(i), edge(i + 1)});
    }
    return out;
}

void runOnRenderThreads(int count, const std::function<void(int)>& task) {
    if (count <= 0) return;
    const int threads = std::min(renderThreads(), count);
    auto here = [&] {
        for (int i = 0; i < count; ++i) task(i);
    };
    if (threads <= 1 || tDrawingBand) return here();
    Pool& pool = Pool::shared();
    std::unique_lock<std::mutex> hold(pool.busy, std::try_to_lock);
    if (!hold.owns_lock()) return here();
    // The workers draw in the caller's frame, and what they stand in counts here.
    const std::uint64_t frame = drawingFrame();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<std::uint64_t> standIns{0};
    const bool exact = exactDrawingHeld > 0;
    pool.run(threads - 1, count, [&](int i) {
        if (std::this_thread::get_id() == caller) return task(i);
        JoinedDrawingFrame joined(frame);
        std::optional<ExactDrawing> own;  // as the caller draws
        if (exact) own.emplace();
        const std::uint64_t before = standInsDrawn;
        task(i);
        standIns.fetch_add(standInsDrawn - before, std::memory_order_relaxed);
    });
    standInsDrawn += standIns.load(std::memory_order_relaxed);
}

bool renderInBands(cairo_t* cr, const DisplayList& list, Appearance appearance,
                   const std::optional<std::vector<Rect>>& area, bool clear) {
    // Chosen from the machine, as many bands on every machine with more than one
    // core (the threads share them out), so that a frame's pixels do not depend on
    // how many; one core draws the whole of it, as bands would only cost it more.
    const int asked = gThreads.load(std::memory_order_relaxed);
    const int threads = asked > 0 ? asked : renderThreads() > 1 ? kMaxAutomaticThreads : 1;
    if (threads <= 1 || tDrawingBand || !fastPaths()) return false;
    const std::optional<Target> target = targetOf(cr);
    if (!target) return false;
    const Rect clip = bandRect(*target, {target->y0, target->y1});
    // The rectangles to draw, within the clip, and the rows they span.
    std::vector<Rect> rects;
    if (area) {
        for (const Rect& r : *area)
            if (Rect c = r.intersection(clip); !c.isNull() && c.width() > 0 && c.height() > 0) rects.push_back(c);
    } else {
        rects.push_back(clip);
    }
    if (rects.empty()) return false;
    double pixels = 0, top = INFINITY, bottom = -INFINITY;
    for (const Rect& r : rects) {
        pixels += r.width() * r.height() * target->scaleX * target->scaleY;
        top = std::min(top, r.minY() * target->scaleY + target->offsetY);
        bottom = std::max(bottom, r.maxY() * target->scaleY + target->offsetY);
    }
    if (pixels < (area ? kMinBandedAreaPixels : kMinBandedPixels)) return false;
    const int first = std::max(target->y0, static_cast<int>(std::floor(top + 1e-6)));
    const int last = std::min(target->y1, static_cast<int>(std::ceil(bottom - 1e-6)));
    const std::vector<BandRows> bands = bandsFor(first, last - first, threads);
    if (bands.empty()) return false;

    // A band's last row, where its clip ends, rasterizes a clipped soft edge a level
    // or two apart from a whole play, which runs on past it. So each piece is drawn
    // with its clip one row further than its own rows, over the row below, which is
    // kept and put back: the bands less their last rows first, then those last rows
    // (the seams), so that no two pieces drawn at once touch the same row. Where
    // no clip that cuts soft edges crosses a band's last row, the band is drawn whole.
    std::vector<Piece> pieces, seams;
    for (size_t i = 0; i < bands.size(); ++i) {
        const bool lastBand = i + 1 == bands.size();
        if (lastBand) {
            pieces.push_back({bands[i], false});
        } else {
            if (softClipAcross(list, *target, bands[i].end - 1)) {
                pieces.push_back({{bands[i].begin, bands[i].end - 1}, true});
                seams.push_back({{bands[i].end - 1, bands[i].end}, true});
            } else {
                pieces.push_back({bands[i], false});
            }
        }
    }

    cairo_surface_flush(target->surface);
    OneDrawingFrame frame;  // the caller's, when it holds one
    // A whole repaint over cleared pixels clears each band whole, then draws over
    // it: as a clear and a whole play give them.
    const bool whole = !area;
    auto drawPiece = [&](cairo_t* on, const Piece& piece) {
        const Rect rows = bandRect(*target, piece.rows);
        const Rect reach = bandRect(*target, {piece.rows.begin, piece.rows.end + (piece.reaches ? 1 : 0)});
        if (whole && clear) {
            cairo_save(on);
            cairo_rectangle(on, rows.minX(), rows.minY(), rows.width(), rows.height());
            cairo_clip(on);
            cairo_set_operator(on, CAIRO_OPERATOR_CLEAR);
            cairo_paint(on);
            cairo_restore(on);
        }
        // The row past the piece belongs to the next one: kept, and put back after.
        std::vector<unsigned char> below;
        unsigned char* belowRow = nullptr;
        const size_t belowBytes = static_cast<size_t>(target->x1 - target->x0) * 4;
        if (piece.reaches) {
            belowRow = cairo_image_surface_get_data(target->surface) +
                       static_cast<size_t>(piece.rows.end) * cairo_image_surface_get_stride(target->surface) +
                       static_cast<size_t>(target->x0) * 4;
            below.assign(belowRow, belowRow + belowBytes);
        }
        // Each rectangle in a pass of its own, as a repaint on one thread draws them.
        for (const Rect& r : rects)
            if (Rect c = r.intersection(reach); !c.isNull() && c.width() > 0 && c.height() > 0) {
                if (whole)
                    list.renderOver(on, appearance, std::vector<Rect>{c});
                else
                    list.render(on, appearance, std::vector<Rect>{c});
            }
        if (belowRow) {
            cairo_surface_flush(cairo_get_target(on));
            std::copy(below.begin(), below.end(), belowRow);
            cairo_surface_mark_dirty(cairo_get_target(on));
        }
    };
    std::vector<const Piece*> undrawn;  // no context could be made for it
    std::mutex undrawnLock;
    auto drawAll = [&](const std::vector<Piece>& all) {
        runOnRenderThreads(static_cast<int>(all.size()), [&](int i) {
            const Piece& piece = all[static_cast<size_t>(i)];
            if (CairoContext band = bandContext(*target)) {
                drawPiece(band.get(), piece);
                cairo_surface_flush(cairo_get_target(band.get()));
            } else {
                std::lock_guard<std::mutex> g(undrawnLock);
                undrawn.push_back(&piece);
            }
        });
    };
    drawAll(pieces);
    drawAll(seams);
    cairo_surface_mark_dirty(target->surface);
    // In the same order: a band before its seam.
    for (const Piece* piece : undrawn) {
        drawPiece(cr, *piece);
        cairo_surface_flush(target->surface);
    }
    if (!undrawn.empty()) cairo_surface_mark_dirty(target->surface);
    gBandedRepaints.fetch_add(1, std::memory_order_relaxed);
    return true;
}

}  // namespace view
