// What a group's content draws over its own opaque pixels is left out of what
// names its coverage, and only that: drawn with it or without it, the content's
// alpha is the same, pixel for pixel, wherever it lies.
#include "view/render/opaque_cover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/render/content_digest.h"
#include "view/render/drawing_frame.h"
#include "view/render/shadow_cache.h"
#include "view/test_support.h"
#include "view/text.h"

namespace view {
namespace {

const Rect kCard{20, 20, 160, 80};
constexpr double kFar = 1 << 20;
const Rect kEverywhere{-kFar, -kFar, 2 * kFar, 2 * kFar};

op::Fill fill(Rect r, Color c, double corner = 12, cairo_operator_t mode = CAIRO_OPERATOR_OVER) {
    return op::Fill{Shape::roundedRectangle(corner).path(r), ColorValue(c), r, mode};
}

// A card casting a shadow, as a settings card draws it: its opaque fill in a
// shadowed group of its own under the card's clip, then what lies on it.
struct Content {
    std::vector<DisplayOp> ops;
    std::vector<std::string> labels;  // per op: a name for the ops a case expects left out
    void add(DisplayOp o, std::string label = {}) {
        ops.push_back(std::move(o));
        labels.push_back(std::move(label));
    }
};

Content cardWith(const std::function<void(Content&)>& inside, double cardAlpha = 1,
                 bool clipped = true) {
    Content c;
    const ShadowStyle shadow{ColorValue(Color::black(0.3)), 10, 0, 6};
    c.add(op::BeginGroup{.bounds = kCard, .shadows = {shadow}});
    if (clipped) c.add(op::PushClip{Shape::roundedRectangle(12).path(kCard)});
    c.add(op::BeginGroup{.bounds = kCard, .shadows = {shadow}});
    c.add(fill(kCard, Color::white(cardAlpha)));
    c.add(op::EndGroup{});
    inside(c);
    if (clipped) c.add(op::PopClip{});
    c.add(op::EndGroup{});
    return c;
}

void knob(Content& c, double opacity, double scale, Rect at, std::string label) {
    c.add(op::BeginGroup{.bounds = at, .opacity = opacity}, label);
    c.add(op::BeginGroup{.bounds = at, .scale = scale, .scaleAnchor = {at.midX(), at.midY()}},
          label);
    c.add(fill(at, Color::rgb255(52, 199, 89), at.height() / 2), label);
    c.add(op::EndGroup{}, label);
    c.add(op::EndGroup{}, label);
}

// The alpha of the content's composite, drawn at `at` (points) and `scale`, each
// shadow made afresh for it.
std::vector<std::uint8_t> alphaOf(const std::vector<DisplayOp>& ops, Point at, double scale) {
    resetShadowCache();
    DisplayList list;
    for (const auto& o : ops) list.add(o);
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(220 * scale),
                                              static_cast<int>(140 * scale)));
    cairo_surface_set_device_scale(s.get(), scale, scale);
    {
        CairoContext cr(cairo_create(s.get()));
        cairo_translate(cr.get(), at.x, at.y);
        list.render(cr.get(), Appearance::light);
    }
    cairo_surface_flush(s.get());
    const int w = cairo_image_surface_get_width(s.get()),
              h = cairo_image_surface_get_height(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    std::vector<std::uint8_t> alpha;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha.push_back(reinterpret_cast<const std::uint32_t*>(
                                cairo_image_surface_get_data(s.get()) + y * stride)[x] >>
                            24);
    return alpha;
}

std::vector<std::uint32_t> pixelsOf(cairo_surface_t* s) {
    return testing_support::pixelsOf(s);
}

// The largest difference of any channel of two frames' pixels.
int largestDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                                                 static_cast<int>((b[i] >> shift) & 0xff)));
    return largest;
}

TEST(OpaqueCover, LeavesOutOnlyWhatCannotChangeTheCoverage) {
    static const TextLayout caption = layoutText("Switched on", {}, std::nullopt, std::nullopt);
    struct Case {
        std::string name;
        Content content;
        std::vector<std::string> leftOut;  // labels of the ops left out; every other op stays
        Rect unclipped = kEverywhere;
    };
    const Rect knobAt{140, 45, 24, 24};
    const std::vector<Case> cases = {
        {"a caption and a switch growing on an opaque card",
         cardWith([&](Content& c) {
             c.add(fill({20, 20, 160, 30}, Color::rgb255(230, 230, 235), 0), "band");
             c.add(op::Text{caption, {40, 60}, ColorValue(Color::black(0.5)), "Switched on"},
                   "caption");
             knob(c, 0.3, 0.7, knobAt, "knob");
         }),
         {"caption", "knob"}},
        {"a band across the card's rounded edge stays: it shapes the corners",
         cardWith([&](Content& c) {
             c.add(fill({20, 20, 160, 30}, Color::rgb255(230, 230, 235), 0), "band");
         }),
         {}},
        {"a switch a pixel from the card's straight edge stays",
         cardWith([&](Content& c) {
             knob(c, 0.3, 1, {155.6, 45, 24, 24}, "knob");
         }),
         {}},
        {"a switch casting a shadow past the card stays",
         cardWith([&](Content& c) {
             c.add(op::BeginGroup{.bounds = knobAt,
                                  .shadows = {{ColorValue(Color::black(0.5)), 12, 0, 8}}});
             c.add(fill(knobAt, Color::white(), 12));
             c.add(op::EndGroup{});
         }),
         {}},
        {"on a translucent card nothing is left out",
         cardWith([&](Content& c) { knob(c, 0.3, 0.7, knobAt, "knob"); }, 0.9),
         {}},
        {"unclipped, the card's box is not opaque at its corners but inside",
         cardWith([&](Content& c) { knob(c, 0.3, 0.7, knobAt, "knob"); }, 1, false),
         {"knob"}},
        {"past an op that clears, nothing more is left out",
         cardWith([&](Content& c) {
             c.add(fill({135, 40, 20, 20}, Color::black(), 0, CAIRO_OPERATOR_CLEAR));
             knob(c, 0.3, 0.7, knobAt, "knob");
         }),
         {}},
        {"where a clip outside cuts the card, nothing is left out",
         cardWith([&](Content& c) { knob(c, 0.3, 0.7, knobAt, "knob"); }),
         {},
         Rect{0, 0, 150, 200}},
        {"nothing, where nothing outside is known to be uncut",
         cardWith([&](Content& c) { knob(c, 0.3, 0.7, knobAt, "knob"); }),
         {},
         Rect::null()},
        {"a clip inside the content narrows where the card is opaque",
         [&] {
             Content c;
             c.add(op::BeginGroup{.bounds = kCard,
                                  .shadows = {{ColorValue(Color::black(0.3)), 10, 0, 6}}});
             c.add(op::PushClip{Shape::rectangle().path({20, 20, 100, 80})});
             c.add(op::BeginGroup{.bounds = kCard});
             c.add(fill(kCard, Color::white()));
             c.add(op::EndGroup{});
             knob(c, 0.3, 0.7, {60, 45, 24, 24}, "knob on the left");
             c.add(op::PopClip{});
             knob(c, 0.3, 0.7, knobAt, "knob on the right");
             c.add(op::EndGroup{});
             return c;
         }(),
         {"knob on the left"}},
        {"a card faded inside a group of its own makes nothing opaque",
         [&] {
             Content c;
             c.add(op::BeginGroup{.bounds = kCard,
                                  .shadows = {{ColorValue(Color::black(0.3)), 10, 0, 6}}});
             c.add(op::BeginGroup{.bounds = kCard, .opacity = 0.99});
             c.add(fill(kCard, Color::white()));
             c.add(op::EndGroup{});
             knob(c, 0.3, 0.7, knobAt, "knob");
             c.add(op::EndGroup{});
             return c;
         }(),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& ops = c.content.ops;
        const std::size_t end = ops.size() - 1;  // the card's EndGroup
        for (double scale : {1.0, 2.0}) {
            const std::vector<bool> hidden =
                hiddenUnderOpaque(ops, 1, end, Appearance::light, c.unclipped, 1 / scale);
            ASSERT_EQ(hidden.size(), end - 1);
            std::vector<std::string> leftOut;
            std::vector<DisplayOp> without;
            for (std::size_t i = 0; i < ops.size(); ++i) {
                const bool out = i >= 1 && i < end && hidden[i - 1];
                if (!out) without.push_back(ops[i]);
                if (out && (leftOut.empty() || leftOut.back() != c.content.labels[i]))
                    leftOut.push_back(c.content.labels[i]);
            }
            EXPECT_EQ(leftOut, c.leftOut) << scale << " ×";
            // What is left out leaves the coverage alone, on and off the pixel grid.
            for (Point at : {Point{0, 0}, Point{0.3, 0.55}, Point{7.81, 2.26}}) {
                SCOPED_TRACE(testing::Message() << scale << " × at " << at.x << ", " << at.y);
                EXPECT_EQ(alphaOf(without, at, scale), alphaOf(ops, at, scale));
            }
        }
    }
}

// The card names the same coverage while its switch animates, and its own
// digest changes when its coverage does.
TEST(OpaqueCover, ACardsCoverageIsNamedAloneOfWhatAnimatesOnIt) {
    auto digestOf = [](double knobOpacity, double cardWidth, Point at) {
        Content c = cardWith([&](Content& k) {
            knob(k, knobOpacity, knobOpacity, {140, 45, 24, 24}, "knob");
        });
        if (cardWidth != kCard.width())
            c.ops[3] =
                fill({kCard.minX(), kCard.minY(), cardWidth, kCard.height()}, Color::white());
        for (auto& o : c.ops) {
            if (auto* g = std::get_if<op::BeginGroup>(&o))
                g->bounds = g->bounds.offsetBy(at.x, at.y);
            if (auto* f = std::get_if<op::Fill>(&o))
                f->path = f->path.transformed(1, 1, at.x, at.y);
            if (auto* p = std::get_if<op::PushClip>(&o))
                p->path = p->path.transformed(1, 1, at.x, at.y);
        }
        for (auto& o : c.ops)
            if (auto* g = std::get_if<op::BeginGroup>(&o))
                g->scaleAnchor = {g->scaleAnchor.x + at.x, g->scaleAnchor.y + at.y};
        return contentDigest(c.ops, 0, c.ops.size() - 1, {kCard.minX() + at.x, kCard.minY() + at.y},
                             2, Appearance::light, kEverywhere);
    };
    const std::uint64_t resting = digestOf(0.3, 160, {0, 0});
    EXPECT_EQ(digestOf(0.6, 160, {0, 3.3}), resting) << "the switch moved on as the card slid";
    EXPECT_NE(digestOf(0.3, 150, {0, 0}), resting) << "a narrower card";
}

// Sliding in while its switch animates, the card casts the mask of an earlier
// frame, moved with it, as a card at rest would: no mask is blurred while it
// moves, the shadow within the moving tolerance of one made in place, and exact
// once it is at rest.
TEST(OpaqueCover, ACardSlidingWhileItsSwitchAnimatesCastsAnEarlierMask) {
    struct Case {
        double scale;
        Appearance appearance;
        Point from, to;  // points
    };
    const Case cases[] = {
        {2, Appearance::light, {3, 8}, {3, 7.217}},
        {2, Appearance::dark, {0, 2.87}, {0, 2.444}},
        {1, Appearance::light, {0.25, 5.3}, {0.25, 4.64}},
    };
    auto listOf = [](double knobOpacity) {
        const Content c = cardWith([&](Content& k) {
            knob(k, knobOpacity, 0.6 + knobOpacity / 3, {140, 45, 24, 24}, "knob");
        });
        DisplayList list;
        for (const auto& o : c.ops) list.add(o);
        return list;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " × from " << c.from.y << " to " << c.to.y);
        auto draw = [&](const DisplayList& list, Point at) {
            CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                                      static_cast<int>(220 * c.scale),
                                                      static_cast<int>(140 * c.scale)));
            cairo_surface_set_device_scale(s.get(), c.scale, c.scale);
            CairoContext cr(cairo_create(s.get()));
            cairo_translate(cr.get(), at.x, at.y);
            list.render(cr.get(), c.appearance);
            cairo_surface_flush(s.get());
            return s;
        };
        const DisplayList before = listOf(0.3), after = listOf(0.45);
        resetShadowCache();
        const auto inPlace = pixelsOf(draw(after, c.to).get());
        resetShadowCache();
        draw(before, c.from);
        const std::size_t made = shadowCacheStats().misses;
        const auto moving = pixelsOf(draw(after, c.to).get());
        EXPECT_EQ(shadowCacheStats().misses, made) << "no mask blurred while it moves";
        EXPECT_NE(moving, inPlace) << "an earlier mask stood in";
        // Within two levels; at 1 × the card (cut by its own rounded clip, so its
        // shadow is blurred from its pixels) three.
        EXPECT_LE(largestDifference(moving, inPlace), c.scale < 2 ? 3 : 2);
        // At rest, drawn again while a kept mask stood in, as the host draws it.
        std::vector<std::uint32_t> rest;
        for (int again = 0; again < 3; ++again) {
            const std::uint64_t standIns = standInsDrawn;
            rest = pixelsOf(draw(after, c.to).get());
            if (standInsDrawn == standIns) break;
        }
        EXPECT_EQ(rest, inPlace) << "at rest";
    }
}

}  // namespace
}  // namespace view
