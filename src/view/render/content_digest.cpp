#include "view/render/content_digest.h"

#include <cmath>
#include <type_traits>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "view/render/image.h"
#include "view/render/opaque_cover.h"

namespace view {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

class Digest {
  public:
    Digest(Point origin, double scale) : origin_(origin), scale_(scale) {
        state_ = XXH3_createState();
        XXH3_64bits_reset(state_);
    }
    ~Digest() { XXH3_freeState(state_); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    template <class T>
        requires std::is_arithmetic_v<T>
    void add(T v) {
        XXH3_64bits_update(state_, &v, sizeof v);
    }
    void add(const std::string& s) {
        add(s.size());
        XXH3_64bits_update(state_, s.data(), s.size());
    }
    // A length, to 1/256 of a device pixel.
    void length(double v) { add(static_cast<std::int64_t>(std::llround(v * scale_ * 256))); }
    void point(Point p) { length(p.x - origin_.x), length(p.y - origin_.y); }
    void rect(Rect r) { point({r.minX(), r.minY()}), length(r.width()), length(r.height()); }
    void path(const Path& p) {
        add(p.elements().size());
        for (const auto& e : p.elements()) {
            add(static_cast<int>(e.op));
            const int used = e.op == Path::Op::curve ? 3 : (e.op == Path::Op::close ? 0 : 1);
            for (int i = 0; i < used; ++i) point(e.p[i]);
        }
    }
    void alpha(const ColorValue& c, Appearance a) { add(c.resolve(a).alpha); }
    void paint(const Paint& p, Rect rect, Appearance a) {
        if (const auto* c = std::get_if<ColorValue>(&p)) {
            add(0), alpha(*c, a);
            return;
        }
        const auto& g = std::get<Gradient>(p);
        add(1), add(static_cast<int>(g.kind)), this->rect(rect);
        add(g.start.x), add(g.start.y), add(g.end.x), add(g.end.y), length(g.startRadius), length(g.endRadius);
        for (const auto& s : g.stops) add(s.location), alpha(s.color, a);
    }
    std::uint64_t digest() const { return XXH3_64bits_digest(state_); }

  private:
    XXH3_state_t* state_ = nullptr;
    Point origin_;
    double scale_;
};

}  // namespace

std::uint64_t contentDigest(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end, Point origin,
                            double scale, Appearance appearance, Rect unclipped) {
    Digest d(origin, scale);
    d.add(scale);
    std::vector<bool> hidden;
    if (!unclipped.isNull() && begin < end && begin < ops.size() && std::holds_alternative<op::BeginGroup>(ops[begin]))
        hidden = hiddenUnderOpaque(ops, begin + 1, end, appearance, unclipped, 1 / scale);
    for (std::size_t i = begin; i < end && i < ops.size(); ++i) {
        if (i > begin && i - begin - 1 < hidden.size() && hidden[i - begin - 1]) continue;
        d.add(ops[i].index());
        std::visit(Overloaded{
                       [&](const op::Fill& f) {
                           d.path(f.path), d.paint(f.paint, f.paintRect, appearance), d.add(static_cast<int>(f.mode));
                       },
                       [&](const op::Stroke& s) {
                           d.path(s.path), d.paint(s.paint, s.paintRect, appearance), d.add(static_cast<int>(s.mode));
                           d.length(s.style.lineWidth), d.add(static_cast<int>(s.style.cap));
                           d.add(static_cast<int>(s.style.join)), d.add(s.style.miterLimit);
                           for (double v : s.style.dash) d.length(v);
                           d.length(s.style.dashPhase), d.add(s.ring.has_value());
                           if (s.ring) d.path(*s.ring);
                       },
                       [&](const op::Material& m) {
                           d.path(m.path), d.alpha(m.style.fill, appearance), d.add(m.style.tint.has_value());
                           if (m.style.tint) d.alpha(*m.style.tint, appearance);
                       },
                       [&](const op::Text& t) {
                           // Not its place: texts land on whole pixels, so one that moves with
                           // the rest shifts against it by part of a pixel from frame to frame.
                           d.add(t.text), d.alpha(t.color, appearance);
                           d.add(reinterpret_cast<std::uintptr_t>(t.layout.layout.get()));
                           d.length(t.layout.size.width), d.length(t.layout.size.height), d.add(t.layout.scale);
                       },
                       [&](const op::Image& im) {
                           d.add(reinterpret_cast<std::uintptr_t>(im.bitmap.get())), d.rect(im.rect);
                           d.add(im.tint.has_value()), d.add(im.highQuality);
                           if (im.tint) d.alpha(*im.tint, appearance);
                       },
                       [&](const op::PushClip& c) { d.path(c.path); },
                       [&](const op::PopClip&) {},
                       [&](const op::BeginGroup& g) {
                           d.rect(g.bounds), d.add(g.opacity), d.length(g.blurRadius), d.add(g.blurOpaque);
                           d.add(g.saturation), d.add(g.brightness), d.add(g.masked), d.add(g.scale);
                           if (g.scale != 1) d.point(g.scaleAnchor);
                           for (const auto& s : g.shadows)
                               d.alpha(s.color, appearance), d.length(s.radius), d.length(s.x), d.length(s.y);
                       },
                       [&](const op::MaskBegin&) {},
                       [&](const op::EndGroup&) {},
                   },
                   ops[i]);
    }
    return d.digest();
}

}  // namespace view
