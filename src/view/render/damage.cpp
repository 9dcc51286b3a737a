#include "view/render/damage.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "view/render/band_render.h"
#include "view/render/drawing_frame.h"
#include "view/render/group_extents.h"
#include "view/render/value_hash.h"

namespace view {

namespace {

// Antialiasing and image filters spread an op a little past its geometry.
constexpr double kSpread = 1;

bool samePath(const Path& a, const Path& b) {
    const auto& x = a.elements();
    const auto& y = b.elements();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].op != y[i].op) return false;
        for (int k = 0; k < 3; ++k)
            if (x[i].p[k] != y[i].p[k]) return false;
    }
    return true;
}

bool sameRing(const std::optional<Path>& a, const std::optional<Path>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || samePath(*a, *b);
}

// All but the opacity: a group only fading in or out is the same group.
bool alikeGroup(const op::BeginGroup& a, const op::BeginGroup& b) {
    return a.bounds == b.bounds && a.shadows == b.shadows && a.blurRadius == b.blurRadius &&
           a.blurOpaque == b.blurOpaque && a.saturation == b.saturation && a.brightness == b.brightness &&
           a.masked == b.masked && a.scale == b.scale && a.scaleAnchor == b.scaleAnchor && a.layer == b.layer;
}

bool sameGroup(const op::BeginGroup& a, const op::BeginGroup& b) {
    return a.opacity == b.opacity && alikeGroup(a, b);
}

// A 64-bit mix of the values that make a clip or a group, so that two ops can be
// told to stand under the same ones.
struct Hasher : ValueHash {
    explicit Hasher(std::uint64_t seed) : ValueHash{seed} {}
    using ValueHash::add;
    void add(Color c) {
        add(c.red);
        add(c.green);
        add(c.blue);
        add(c.alpha);
    }
    void add(const ColorValue& c) {
        add(c.light());
        add(c.dark());
    }
    // Not the opacity: the ops inside a group that only fades stand where they
    // stood, and the group's own change stands for theirs.
    void add(const op::BeginGroup& g) {
        add(g.bounds);
        for (const auto& s : g.shadows) {
            add(s.color);
            add(s.radius);
            add(s.x);
            add(s.y);
        }
        add(g.blurRadius);
        add(static_cast<std::uint64_t>(g.blurOpaque) | static_cast<std::uint64_t>(g.masked) << 1);
        add(g.saturation);
        add(g.brightness);
        add(g.scale);
        add(g.scaleAnchor);
    }
};

// The operators that change the destination outside what they draw.
bool unbounded(cairo_operator_t mode) {
    return mode == CAIRO_OPERATOR_IN || mode == CAIRO_OPERATOR_OUT ||
           mode == CAIRO_OPERATOR_DEST_IN || mode == CAIRO_OPERATOR_DEST_ATOP;
}

Rect nonEmpty(Rect r) {
    return r.isNull() || r.width() <= 0 || r.height() <= 0 ? Rect::null() : r;
}

Rect pathBounds(const Path& p) {
    return p.empty() ? Rect::null() : p.boundingBox();
}

Rect textBounds(const op::Text& t) {
    // The box groups are bounded by, and the ink where glyphs overhang it.
    const double grow = t.layout.size.height / 2;
    Rect r = Rect{t.origin, t.layout.size}.insetBy(-grow, -grow);
    if (PangoRectangle ink, logical; t.layout.extents(&ink, &logical)) {
        if (ink.width > 0 && ink.height > 0) {
            const double s = PANGO_SCALE;
            r = r.unionWith(Rect{t.origin.x + (ink.x - logical.x) / s, t.origin.y + ink.y / s,
                                 ink.width / s, ink.height / s});
        }
    }
    return r;
}

// Where an op draws in its own group's space, before clips. Unbounded: the whole
// clip of its group.
struct Reach {
    Rect rect = Rect::null();
    bool unbounded = false;
};

Reach ownReach(const DisplayOp& o) {
    if (const auto* f = std::get_if<op::Fill>(&o))
        return {pathBounds(f->path), unbounded(f->mode)};
    if (const auto* s = std::get_if<op::Stroke>(&o)) {
        const double grow = s->style.lineWidth * std::max(1.0, s->style.miterLimit) / 2;
        Rect r = pathBounds(s->path);
        if (!r.isNull()) r = r.insetBy(-grow, -grow);
        if (s->ring) r = r.unionWith(pathBounds(*s->ring));
        return {r, unbounded(s->mode)};
    }
    if (const auto* m = std::get_if<op::Material>(&o)) return {pathBounds(m->path)};
    if (const auto* t = std::get_if<op::Text>(&o)) return {textBounds(*t)};
    if (const auto* im = std::get_if<op::Image>(&o)) return {nonEmpty(im->rect)};
    return {};
}

// One open group (or the frame itself, at the bottom) while a list is walked.
struct Level {
    const op::BeginGroup* group = nullptr;
    Rect extent = Rect::null();     // the group's content area
    std::vector<Rect> clips;        // nested clips at this level, each within the last
    std::vector<std::uint64_t> ctx; // the context hash under each of them
};

// A rectangle of a group's content as it lands in the group's parent.
Rect spreadOut(Rect r, const op::BeginGroup& g) {
    const double reach = groupReach(g) + kSpread;
    r = r.insetBy(-reach, -reach);
    if (g.scale != 1 && g.scale > 0) {
        const Point a = g.scaleAnchor;
        auto map = [&](Point p) { return Point{a.x + (p.x - a.x) * g.scale, a.y + (p.y - a.y) * g.scale}; };
        const Point p0 = map(r.origin), p1 = map({r.maxX(), r.maxY()});
        r = Rect{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)}
                .insetBy(-kSpread, -kSpread);
    }
    return r;
}

// Per op: the area of the finished frame it can change and the clips and groups
// it stands under.
class FootprintWalk {
  public:
    explicit FootprintWalk(const std::vector<DisplayOp>& ops) : ops_(ops), extents_(groupExtents(ops)) {
        levels_.push_back({});
        levels_.back().ctx.push_back(0);
    }

    std::vector<Footprint> run() {
        std::vector<Footprint> out;
        out.reserve(ops_.size());
        for (size_t i = 0; i < ops_.size(); ++i) out.push_back(step(i));
        return out;
    }

  private:
    std::uint64_t context() const { return levels_.back().ctx.back(); }

    // `r` in the current level's space, clipped and carried out to the frame.
    Footprint carry(Rect r, bool unboundedOp, size_t from) const {
        Footprint f{Rect::null(), false, context()};
        for (size_t i = from + 1; i-- > 0;) {
            const Level& l = levels_[i];
            if (unboundedOp) {
                // It reaches as far as its clip, else as far as its group's surface.
                if (!l.clips.empty()) r = l.clips.back();
                else if (l.group) r = l.extent;
                else {
                    f.unbounded = true;
                    return f;
                }
                unboundedOp = false;
            } else if (!l.clips.empty()) {
                r = r.intersection(l.clips.back());
            }
            if (l.group && !r.isNull()) r = r.intersection(l.extent);
            if (r.isNull()) return f;
            if (l.group) r = spreadOut(r, *l.group);
        }
        f.rect = r;
        return f;
    }

    Footprint step(size_t i) {
        const DisplayOp& o = ops_[i];
        const size_t top = levels_.size() - 1;
        if (const auto* c = std::get_if<op::PushClip>(&o)) {
            Rect r = pathBounds(c->path);
            Footprint f = carry(r, false, top);
            Level& l = levels_.back();
            Hasher h{context()};
            h.add(std::uint64_t{1});
            h.add(c->path);
            l.clips.push_back(l.clips.empty() || r.isNull() ? r : r.intersection(l.clips.back()));
            l.ctx.push_back(h.h);
            return f;
        }
        if (std::holds_alternative<op::PopClip>(o)) {
            Level& l = levels_.back();
            if (l.clips.empty()) return {Rect::null(), false, context()};
            Rect r = l.clips.back();
            l.clips.pop_back();
            l.ctx.pop_back();
            return carry(r, false, top);
        }
        if (const auto* g = std::get_if<op::BeginGroup>(&o)) {
            Footprint f = carry(extents_[i].isNull() ? Rect::null() : spreadOut(extents_[i], *g), false, top);
            Hasher h{context()};
            h.add(std::uint64_t{2});
            h.add(*g);
            Level l{g, extents_[i], {}, {h.h}};
            levels_.push_back(std::move(l));
            return f;
        }
        if (std::holds_alternative<op::MaskBegin>(o)) {
            if (levels_.size() < 2) return {Rect::null(), false, context()};
            Level& l = levels_.back();
            Hasher h{l.ctx.front()};
            h.add(std::uint64_t{3});
            l.ctx = {h.h};
            l.clips.clear();
            return groupFootprint();
        }
        if (std::holds_alternative<op::EndGroup>(o)) {
            if (levels_.size() < 2) return {Rect::null(), false, context()};
            Footprint f = groupFootprint();
            levels_.pop_back();
            return f;
        }
        Reach reach = ownReach(o);
        return carry(reach.rect, reach.unbounded, top);
    }

    // The whole of the open group, as it lands in the frame.
    Footprint groupFootprint() const {
        const Level& l = levels_.back();
        Rect r = l.extent.isNull() ? Rect::null() : spreadOut(l.extent, *l.group);
        Footprint f = carry(r, false, levels_.size() - 2);
        f.context = context();
        return f;
    }

    const std::vector<DisplayOp>& ops_;
    std::vector<Rect> extents_;
    std::vector<Level> levels_;
};

double area(Rect r) {
    return r.isNull() ? 0 : r.width() * r.height();
}

}  // namespace

std::optional<Rect> drawnBounds(const DisplayOp& o) {
    if (o.index() > 4 /* the drawing ops come first, images last of them */) return std::nullopt;
    Reach r = ownReach(o);
    if (r.unbounded) return std::nullopt;
    return r.rect.isNull() ? r.rect : r.rect.insetBy(-kSpread, -kSpread);
}

bool sameOp(const DisplayOp& a, const DisplayOp& b) {
    if (a.index() != b.index()) return false;
    if (const auto* x = std::get_if<op::Fill>(&a)) {
        const auto& y = std::get<op::Fill>(b);
        return x->mode == y.mode && x->paint == y.paint && x->paintRect == y.paintRect && samePath(x->path, y.path);
    }
    if (const auto* x = std::get_if<op::Stroke>(&a)) {
        const auto& y = std::get<op::Stroke>(b);
        return x->mode == y.mode && x->paint == y.paint && x->paintRect == y.paintRect && x->style == y.style &&
               samePath(x->path, y.path) && sameRing(x->ring, y.ring);
    }
    if (const auto* x = std::get_if<op::Material>(&a)) {
        const auto& y = std::get<op::Material>(b);
        return x->style == y.style && samePath(x->path, y.path);
    }
    if (const auto* x = std::get_if<op::Text>(&a)) {
        const auto& y = std::get<op::Text>(b);
        return x->layout.layout == y.layout.layout && x->layout.size == y.layout.size &&
               x->layout.scale == y.layout.scale && x->origin == y.origin && x->color == y.color && x->text == y.text;
    }
    if (const auto* x = std::get_if<op::Image>(&a)) {
        const auto& y = std::get<op::Image>(b);
        return x->bitmap == y.bitmap && x->rect == y.rect && x->tint == y.tint && x->highQuality == y.highQuality;
    }
    if (const auto* x = std::get_if<op::PushClip>(&a)) return samePath(x->path, std::get<op::PushClip>(b).path);
    if (const auto* x = std::get_if<op::BeginGroup>(&a)) return sameGroup(*x, std::get<op::BeginGroup>(b));
    return true;  // PopClip, MaskBegin, EndGroup
}

namespace {

// Beyond this many inserted and removed ops two frames are told apart by their
// common start and end only.
constexpr int kMaxEdits = 512;

// Marks the ops of a[a0, a1) and b[b0, b1) that a shortest edit script keeps
// (Myers' greedy algorithm). False when the script is longer than `maxEdits`.
template <typename Same>
bool commonOps(size_t a0, size_t a1, size_t b0, size_t b1, Same same, int maxEdits, std::vector<char>& keptA,
               std::vector<char>& keptB) {
    const int n = static_cast<int>(a1 - a0), m = static_cast<int>(b1 - b0);
    const int limit = std::min(n + m, maxEdits);
    const int offset = limit + 1;
    std::vector<int> v(static_cast<size_t>(2 * limit + 3), 0);
    std::vector<std::vector<int>> trace;
    for (int d = 0; d <= limit; ++d) {
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                    : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && same(a0 + x, b0 + y)) ++x, ++y;
            v[offset + k] = x;
            if (x >= n && y >= m) {
                // Walk back through the rounds, keeping the diagonal runs.
                for (int e = d; e > 0; --e) {
                    const std::vector<int>& prev = trace[static_cast<size_t>(e)];
                    const bool down = k == -e || (k != e && prev[offset + k - 1] < prev[offset + k + 1]);
                    const int pk = down ? k + 1 : k - 1;
                    const int px = prev[offset + pk], py = px - pk;
                    const int sx = down ? px : px + 1, sy = sx - k;
                    for (int i = 0; sx + i < x && sy + i < y; ++i) keptA[a0 + sx + i] = keptB[b0 + sy + i] = 1;
                    x = px, y = py, k = pk;
                }
                for (int i = 0; i < x && i < y; ++i) keptA[a0 + i] = keptB[b0 + i] = 1;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

namespace {

// Two ops alike but for a group's opacity.
bool alikeOp(const DisplayOp& a, const DisplayOp& b) {
    if (const auto* x = std::get_if<op::BeginGroup>(&a)) {
        const auto* y = std::get_if<op::BeginGroup>(&b);
        return y && alikeGroup(*x, *y);
    }
    return sameOp(a, b);
}

bool fadedApart(const DisplayOp& a, const DisplayOp& b) {
    const auto* x = std::get_if<op::BeginGroup>(&a);
    return x && x->opacity != std::get<op::BeginGroup>(b).opacity;
}

}  // namespace

Damage damageBetween(const DisplayList& before, const DisplayList& after) {
    std::optional<std::vector<Footprint>> none;
    return damageBetween(before, after, none);
}

Damage damageBetween(const DisplayList& before, const DisplayList& after,
                     std::optional<std::vector<Footprint>>& carried) {
    const auto& a = before.ops();
    const auto& b = after.ops();
    // A frame like the last one, op for op (nothing dirty): each op's footprint is
    // made from the ops around it, all alike, so nothing changed and neither list
    // need be walked for footprints (those carried stand for both).
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameOp)) return {};
    if (!carried || carried->size() != a.size()) carried = FootprintWalk(a).run();
    const std::vector<Footprint> fa = std::move(*carried);
    carried = FootprintWalk(b).run();
    const std::vector<Footprint>& fb = *carried;
    // Ops are matched alike but for the opacity of groups (a fading copy is the same
    // copy from frame to frame); a matched group that faded damages all it covers,
    // in both frames.
    auto same = [&](size_t i, size_t j) { return fa[i] == fb[j] && alikeOp(a[i], b[j]); };
    size_t head = 0;
    while (head < a.size() && head < b.size() && same(head, head)) ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && same(a.size() - 1 - tail, b.size() - 1 - tail))
        ++tail;
    // Between the common start and end, ops both frames draw alike (a row that
    // lost its hover between two that did not change) are unchanged too.
    std::vector<char> keptA(a.size(), 0), keptB(b.size(), 0);
    commonOps(head, a.size() - tail, head, b.size() - tail, same, kMaxEdits, keptA, keptB);
    Damage d;
    // The matched ops pair off in order: the common start, those kept between, the
    // common end.
    auto faded = [&](size_t i, size_t j) {
        if (!fadedApart(a[i], b[j])) return;
        for (const Footprint* f : {&fa[i], &fb[j]}) {
            if (f->unbounded) d.everything = true;
            else if (!f->rect.isNull() && f->rect.width() > 0 && f->rect.height() > 0) d.rects.push_back(f->rect);
        }
    };
    for (size_t i = 0; i < head; ++i) faded(i, i);
    for (size_t i = head, j = head; i < a.size() - tail && j < b.size() - tail; ++i, ++j) {
        while (i < a.size() - tail && !keptA[i]) ++i;
        while (j < b.size() - tail && !keptB[j]) ++j;
        if (i < a.size() - tail && j < b.size() - tail) faded(i, j);
    }
    for (size_t t = 0; t < tail; ++t) faded(a.size() - 1 - t, b.size() - 1 - t);
    auto collect = [&](const std::vector<Footprint>& f, const std::vector<char>& kept, size_t end) {
        for (size_t i = head; i < end && !d.everything; ++i) {
            if (kept[i]) continue;
            if (f[i].unbounded) d.everything = true;
            else if (!f[i].rect.isNull() && f[i].rect.width() > 0 && f[i].rect.height() > 0)
                d.rects.push_back(f[i].rect);
        }
    };
    collect(fa, keptA, a.size() - tail);
    collect(fb, keptB, b.size() - tail);
    if (d.everything) d.rects.clear();
    return d;
}

std::vector<Rect> coalesceDamage(std::vector<Rect> rects, double scale, int limit) {
    if (scale <= 0) scale = 1;
    std::vector<Rect> out;
    auto snap = [scale](Rect r) {
        const double x0 = std::floor(r.minX() * scale) - 1, y0 = std::floor(r.minY() * scale) - 1;
        const double x1 = std::ceil(r.maxX() * scale) + 1, y1 = std::ceil(r.maxY() * scale) + 1;
        return Rect{x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale};
    };
    // Joining two costs the area their union adds; the cheapest join goes first.
    auto cost = [](Rect p, Rect q) { return area(p.unionWith(q)) - area(p) - area(q) + area(p.intersection(q)); };
    auto absorb = [&](Rect r) {
        for (;;) {
            bool merged = false;
            for (size_t i = 0; i < out.size(); ++i) {
                if (cost(out[i], r) <= 0 || out[i].intersects(r)) {
                    r = r.unionWith(out[i]);
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                    merged = true;
                    break;
                }
            }
            if (!merged) break;
        }
        out.push_back(r);
    };
    for (Rect r : rects) {
        if (r.isNull() || r.width() <= 0 || r.height() <= 0) continue;
        absorb(snap(r));
        while (static_cast<int>(out.size()) > std::max(1, limit)) {
            size_t bi = 0, bj = 1;
            double best = INFINITY;
            for (size_t i = 0; i < out.size(); ++i)
                for (size_t j = i + 1; j < out.size(); ++j)
                    if (double c = cost(out[i], out[j]); c < best) best = c, bi = i, bj = j;
            Rect joined = out[bi].unionWith(out[bj]);
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(bj));
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(bi));
            absorb(joined);
        }
    }
    return out;
}

std::optional<std::vector<Rect>> repaintAreas(const DisplayList& before, const DisplayList& after,
                                              Rect box, double scale,
                                              std::optional<std::vector<Footprint>>* carried) {
    std::optional<std::vector<Footprint>> none;
    if (!carried) carried = &none;
    if (!fastPaths()) {  // the plain reference repaints whole
        carried->reset();
        return std::nullopt;
    }
    Damage damage = damageBetween(before, after, *carried);
    if (damage.everything) return std::nullopt;
    std::vector<Rect> inside;
    for (const Rect& r : damage.rects)
        if (Rect c = r.intersection(box); !c.isNull() && c.width() > 0 && c.height() > 0)
            inside.push_back(c);
    std::vector<Rect> area = coalesceDamage(std::move(inside), scale);
    double covered = 0;
    for (Rect& r : area) {
        r = r.intersection(box);
        covered += r.isNull() ? 0 : r.width() * r.height();
    }
    if (covered > kWholeRepaintShare * box.width() * box.height()) return std::nullopt;
    std::erase_if(area,
                  [](const Rect& r) { return r.isNull() || r.width() <= 0 || r.height() <= 0; });
    return area;
}

void repaint(cairo_t* cr, const DisplayList& list, Appearance appearance,
             const std::optional<std::vector<Rect>>& area, bool clear) {
    OneDrawingFrame frame;
    // A large repaint in bands on several threads.
    if (renderInBands(cr, list, appearance, area, clear)) return;
    if (area) {
        for (const Rect& r : *area) list.render(cr, appearance, std::vector<Rect>{r});
        return;
    }
    if (clear) {
        list.renderOverCleared(cr, appearance);
        return;
    }
    list.render(cr, appearance);
}

}  // namespace view
