#include "view/render/damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "view/host.h"
#include "view/scale_effect.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelsOf;

const Size kFrame{240, 180};

// A small window of the kinds of drawing a frame holds: a card with a shadow, a
// row that lights on hover, a label, a badge that moves, a blurred glow, a
// masked strip, a scaled chip and a clipped list.
struct Scene {
    bool hovered = false;
    bool lowerHovered = false;
    std::string label = "Ready";
    double badgeX = 20;
    double badgeOpacity = 0.9;
    Color glow = Color::black(0.4);
    double maskWidth = 60;
    double chipScale = 1;
    double listOffset = 0;
    Color cardFill = Color::white();
};

View sceneView(const Scene& s) {
    View card = RoundedRectangle(10)
                    .fill(ColorValue(s.cardFill))
                    .frame(90, 50)
                    .shadow(ColorValue(Color::black(0.3)), 8, 0, 3);
    auto rowView = [](bool hovered, std::string label) {
        return ZStack(Alignment::leading(),
                      Rectangle().fill(ColorValue(hovered ? Color::black(0.08) : Color::clear())),
                      Text(std::move(label)).padding(Edge::leading, 6))
            .frame(110, 24);
    };
    View row = rowView(s.hovered, s.label);
    View badge =
        Circle().fill(ColorValue(Color{0.9, 0.2, 0.2, 1})).frame(14, 14).offset(s.badgeX, 0).opacity(s.badgeOpacity);
    View glow = Capsule().fill(ColorValue(s.glow)).frame(50, 12).blur(6);
    View strip = Rectangle()
                     .fill(Gradient::linear({{ColorValue(Color{0.1, 0.4, 0.9, 1}), 0},
                                             {ColorValue(Color{0.9, 0.4, 0.1, 1}), 1}},
                                            {0, 0.5}, {1, 0.5}))
                     .frame(100, 16)
                     .id("strip")
                     .mask(Rectangle()
                               .fill(Gradient::linear({{ColorValue(Color::black()), 0},
                                                       {ColorValue(Color::black(0.2)), 1}},
                                                      {0, 0.5}, {1, 0.5}))
                               .frame(s.maskWidth, 16),
                           Alignment::leading());
    View chip = scaleEffect(Capsule().fill(ColorValue(Color{0.2, 0.7, 0.3, 1})).frame(40, 16), s.chipScale);
    std::vector<View> items;
    for (int i = 0; i < 6; ++i) items.push_back(Text("Item " + std::to_string(i + 1)).frame(60, 14));
    View list = VStack({.spacing = 2}, std::move(items)).offset(0, s.listOffset).frame(70, 40).clipped();
    return VStack({.spacing = 6},
                  HStack({.spacing = 12}, card, VStack({.spacing = 4}, row, badge)),
                  HStack({.spacing = 12}, glow, strip), HStack({.spacing = 12}, chip, list),
                  rowView(s.lowerHovered, "Lower"))
        .frame(kFrame.width, kFrame.height)
        .background(ColorFill(ColorValue(Color{0.93, 0.94, 0.96, 1})));
}

// Writes a pixel of the host's kept frame, where no change reaches, so a test
// can tell a partial repaint (it survives) from a whole one.
void markPixel(cairo_surface_t* s, int x, int y, std::uint32_t value) {
    cairo_surface_flush(s);
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    row[x] = value;
    cairo_surface_mark_dirty(s);
}

struct Change {
    std::string name;
    std::function<void(Scene&)> apply;
};

const std::vector<Change> kChanges = {
    {"hover wash", [](Scene& s) { s.hovered = true; }},
    {"hover moves across the frame", [](Scene& s) { s.lowerHovered = true; }},
    {"text change", [](Scene& s) { s.label = "Needs Accessibility"; }},
    {"moving item", [](Scene& s) { s.badgeX = 70; }},
    {"fading item", [](Scene& s) { s.badgeOpacity = 0.35; }},
    {"under a blur", [](Scene& s) { s.glow = Color{0.2, 0.3, 0.9, 0.8}; }},
    {"under a shadow", [](Scene& s) { s.cardFill = Color{1, 0.95, 0.8, 1}; }},
    {"mask grows", [](Scene& s) { s.maskWidth = 95; }},
    {"scaled group", [](Scene& s) { s.chipScale = 1.3; }},
    {"clipped content scrolls", [](Scene& s) { s.listOffset = -9; }},
};

class DamageRepaint : public ::testing::TestWithParam<double> {};

TEST_P(DamageRepaint, partialRepaintGivesThePixelsOfAWholeOne) {
    const double scale = GetParam();
    const std::uint32_t mark = 0xff00ff00;
    // Near the bottom right corner: outside every view that changes.
    const int width = static_cast<int>(std::ceil(kFrame.width * scale));
    const int markX = width - 2, markY = static_cast<int>(std::ceil(kFrame.height * scale)) - 2;
    for (const auto& change : kChanges) {
        SCOPED_TRACE(change.name);
        Scene before, after;
        change.apply(after);
        ViewHost kept;
        kept.setRoot(sceneView(before));
        markPixel(kept.render(kFrame, scale).get(), markX, markY, mark);
        kept.setRoot(sceneView(after));
        kept.update();
        std::vector<std::uint32_t> partial = pixelsOf(kept.render(kFrame, scale).get());

        ViewHost fresh;
        fresh.setRoot(sceneView(after));
        std::vector<std::uint32_t> whole = pixelsOf(fresh.render(kFrame, scale).get());
        ASSERT_EQ(partial.size(), whole.size());
        const size_t markAt = static_cast<size_t>(markY) * width + markX;
        EXPECT_EQ(partial[markAt], mark) << "the whole frame was drawn again";
        partial[markAt] = whole[markAt];
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) differing += partial[i] != whole[i];
        EXPECT_EQ(differing, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, DamageRepaint, ::testing::Values(2.0, 1.0, 1.5));

// Several changes at once, far apart, in both appearances: each damaged area is
// drawn on its own, and together they must still give the whole frame's pixels.
TEST_P(DamageRepaint, changesFarApartGiveThePixelsOfAWholeFrame) {
    const double scale = GetParam();
    const std::vector<Change> combined = {
        {"hover leaves one row for another",
         [](Scene& s) { s.hovered = false, s.lowerHovered = true; }},
        {"blur and shadow",
         [](Scene& s) {
             s.glow = Color{0.2, 0.3, 0.9, 0.8}, s.cardFill = Color::black();
         }},
        {"badge, mask and list",
         [](Scene& s) { s.badgeX = 60, s.maskWidth = 30, s.listOffset = -5.5; }},
        {"scaled chip and label", [](Scene& s) { s.chipScale = 0.85, s.label = "Off for now"; }},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const auto& change : combined) {
            SCOPED_TRACE(change.name + (appearance == Appearance::dark ? ", dark" : ", light"));
            Scene before, after;
            before.hovered = true;
            after.hovered = true;
            change.apply(after);
            ViewHost kept;
            kept.setAppearance(appearance);
            kept.setRoot(sceneView(before));
            kept.render(kFrame, scale);
            kept.setRoot(sceneView(after));
            kept.update();
            std::vector<std::uint32_t> partial = pixelsOf(kept.render(kFrame, scale).get());
            // And back again, onto the frame just drawn in parts.
            kept.setRoot(sceneView(before));
            kept.update();
            std::vector<std::uint32_t> back = pixelsOf(kept.render(kFrame, scale).get());

            ViewHost fresh;
            fresh.setAppearance(appearance);
            fresh.setRoot(sceneView(after));
            EXPECT_EQ(partial, pixelsOf(fresh.render(kFrame, scale).get()));
            ViewHost freshBefore;
            freshBefore.setAppearance(appearance);
            freshBefore.setRoot(sceneView(before));
            EXPECT_EQ(back, pixelsOf(freshBefore.render(kFrame, scale).get()));
        }
    }
}

// A change over most of the frame (a page switched beside a sidebar that stays)
// still leaves the rest of the kept frame alone, and gives the whole frame's pixels.
TEST_P(DamageRepaint, aChangeOverMostOfTheFrameKeepsTheRest) {
    const double scale = GetParam();
    auto page = [](int n) {
        std::vector<View> rows;
        for (int i = 0; i < 7; ++i)
            rows.push_back(
                Text("Page " + std::to_string(n) + " row " + std::to_string(i)).frame(150, 18));
        return HStack({.spacing = 0},
                      VStack({.spacing = 4}, Text("Sidebar"),
                             Circle().fill(ColorValue(Color{0.9, 0.2, 0.2, 1})).frame(14, 14))
                          .frame(40, kFrame.height),
                      VStack({.spacing = 2}, std::move(rows))
                          .frame(kFrame.width - 40, kFrame.height)
                          .background(ColorFill(ColorValue(n == 1 ? Color{0.95, 0.95, 0.97, 1}
                                                                  : Color{0.9, 0.93, 0.99, 1})))
                          .shadow(ColorValue(Color::black(0.2)), 4, 0, 1))
            .frame(kFrame.width, kFrame.height);
    };
    const std::uint32_t mark = 0xff00ff00;
    const int markX = 1, markY = static_cast<int>(std::ceil(kFrame.height * scale)) - 2;
    const int width = static_cast<int>(std::ceil(kFrame.width * scale));
    ViewHost kept;
    kept.setRoot(page(1));
    markPixel(kept.render(kFrame, scale).get(), markX, markY, mark);
    kept.setRoot(page(2));
    kept.update();
    std::vector<std::uint32_t> partial = pixelsOf(kept.render(kFrame, scale).get());
    ViewHost fresh;
    fresh.setRoot(page(2));
    std::vector<std::uint32_t> whole = pixelsOf(fresh.render(kFrame, scale).get());
    ASSERT_EQ(partial.size(), whole.size());
    const size_t markAt = static_cast<size_t>(markY) * width + markX;
    EXPECT_EQ(partial[markAt], mark) << "the whole frame was drawn again";
    partial[markAt] = whole[markAt];
    EXPECT_EQ(partial, whole);
}

TEST(DamageRepaint, aFrameHeldByTheCallerIsCopiedNotDrawnOver) {
    Scene before, after;
    after.hovered = true;
    ViewHost host;
    host.setRoot(sceneView(before));
    CairoSurface first = host.render(kFrame, 2);
    const std::vector<std::uint32_t> firstPixels = pixelsOf(first.get());
    host.setRoot(sceneView(after));
    host.update();
    CairoSurface second = host.render(kFrame, 2);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(pixelsOf(first.get()), firstPixels);

    ViewHost fresh;
    fresh.setRoot(sceneView(after));
    EXPECT_EQ(pixelsOf(second.get()), pixelsOf(fresh.render(kFrame, 2).get()));
}

TEST(DamageRepaint, sizeScaleAndAppearanceChangesDrawEverything) {
    struct Case {
        std::string name;
        Size size;
        double scale;
        Appearance appearance;
    };
    const std::vector<Case> cases = {
        {"size", {250, 180}, 2, Appearance::light},
        {"scale", kFrame, 1, Appearance::light},
        {"appearance", kFrame, 2, Appearance::dark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(sceneView({}));
        host.render(kFrame, 2);
        host.setAppearance(c.appearance);
        std::vector<std::uint32_t> again = pixelsOf(host.render(c.size, c.scale).get());
        ViewHost fresh;
        fresh.setRoot(sceneView({}));
        fresh.setAppearance(c.appearance);
        EXPECT_EQ(again, pixelsOf(fresh.render(c.size, c.scale).get()));
    }
}

// The damage itself: what a change may touch, in points.
Damage damageOf(const Scene& before, const Scene& after) {
    ViewHost a, b;
    a.setRoot(sceneView(before));
    b.setRoot(sceneView(after));
    a.layout(kFrame);
    b.layout(kFrame);
    return damageBetween(a.displayList(), b.displayList());
}

Rect bounding(const Damage& d) {
    Rect r = Rect::null();
    for (const Rect& x : d.rects) r = r.unionWith(x);
    return r;
}

TEST(DamageBetween, anUnchangedFrameHasNone) {
    Damage d = damageOf({}, {});
    EXPECT_FALSE(d.everything);
    EXPECT_TRUE(d.rects.empty());
}

TEST(DamageBetween, aChangeReachesAsFarAsItsEffectsAndNoFurther) {
    ViewHost host;
    host.setRoot(sceneView({}));
    host.layout(kFrame);
    const double frameArea = kFrame.width * kFrame.height;
    for (const auto& change : kChanges) {
        SCOPED_TRACE(change.name);
        Scene after;
        change.apply(after);
        Damage d = damageOf({}, after);
        ASSERT_FALSE(d.everything);
        ASSERT_FALSE(d.rects.empty());
        Rect box = bounding(d);
        EXPECT_LT(box.width() * box.height(), frameArea / 2) << box;
    }
    // The blur and the shadow spread their change past the shape that changed.
    Scene glow;
    glow.glow = Color::white();
    EXPECT_GT(bounding(damageOf({}, glow)).width(), 50 + 2 * 6);
    Scene card;
    card.cardFill = Color::black();
    EXPECT_GT(bounding(damageOf({}, card)).height(), 50 + 8);
}

TEST(DamageBetween, whatLiesBetweenTwoChangesIsNotDamaged) {
    Scene before, after;
    before.hovered = true;
    after.lowerHovered = true;
    ViewHost host;
    host.setRoot(sceneView(after));
    host.layout(kFrame);
    const Element* strip = host.find("strip");
    ASSERT_NE(strip, nullptr);
    Damage d = damageOf(before, after);
    ASSERT_FALSE(d.everything);
    ASSERT_FALSE(d.rects.empty());
    for (const Rect& r : d.rects) EXPECT_FALSE(r.intersects(strip->frame)) << r << " reaches " << strip->frame;
}

// Over a run of frames each list is walked once: the footprints left by one
// comparison serve as the next one's, through unchanged frames and changes of
// every kind, and footprints of another list are not taken for the last one's.
TEST(DamageBetween, footprintsCarriedFromFrameToFrameGiveTheDamageOfEachPair) {
    std::vector<DisplayList> frames;
    auto add = [&](const Scene& s) {
        ViewHost h;
        h.setRoot(sceneView(s));
        h.layout(kFrame);
        frames.push_back(h.displayList());
    };
    add({});
    for (const auto& change : kChanges) {
        Scene s;
        change.apply(s);
        add(s);
        add(s);  // unchanged
        add({});
    }
    std::optional<std::vector<Footprint>> carried;
    for (size_t i = 1; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const Damage fresh = damageBetween(frames[i - 1], frames[i]);
        const Damage d = damageBetween(frames[i - 1], frames[i], carried);
        EXPECT_EQ(d.everything, fresh.everything);
        EXPECT_EQ(d.rects, fresh.rects);
    }
    // Carried from a list of another length: walked again.
    std::optional<std::vector<Footprint>> stale{std::vector<Footprint>(3)};
    Scene hovered;
    hovered.hovered = true;
    add(hovered);
    const Damage fresh = damageBetween(frames.front(), frames.back());
    const Damage d = damageBetween(frames.front(), frames.back(), stale);
    EXPECT_EQ(d.rects, fresh.rects);
    ASSERT_TRUE(stale.has_value());
    EXPECT_EQ(stale->size(), frames.back().ops().size());
}

// Copies of a caption fading out, one more each frame: every copy's opacity
// changed, and each damages all it covers, but nothing elsewhere.
TEST(DamageBetween, groupsThatOnlyFadeDamageAllTheyCoverAndNoMore) {
    const Rect caption{20, 150, 60, 14}, far{150, 10, 40, 20};
    auto frame = [&](std::vector<double> opacities) {
        DisplayList l;
        l.add(op::Fill{Shape::rectangle().path(far), ColorValue(Color::black()), far});
        for (double o : opacities) {
            l.add(op::BeginGroup{.bounds = caption, .opacity = o});
            l.add(op::Fill{Shape::roundedRectangle(3).path(caption), ColorValue(Color{0.2, 0.3, 0.9, 1}), caption});
            l.add(op::EndGroup{});
        }
        l.add(op::Fill{Shape::rectangle().path(far.offsetBy(0, 40)), ColorValue(Color::white()), far});
        return l;
    };
    struct Case {
        const char* name;
        std::vector<double> before, after;
    };
    const Case cases[] = {
        {"each copy fainter", {0.6, 0.3}, {0.5, 0.2}},
        {"one more copy", {0.6, 0.3}, {0.5, 0.2, 0.9}},
        {"the faintest gone", {0.6, 0.3, 0.05}, {0.5, 0.2}},
        {"one copy, only fainter", {0.6}, {0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Damage d = damageBetween(frame(c.before), frame(c.after));
        ASSERT_FALSE(d.everything);
        ASSERT_FALSE(d.rects.empty());
        Rect all = Rect::null();
        for (const Rect& r : d.rects) {
            all = all.isNull() ? r : all.unionWith(r);
            EXPECT_FALSE(r.intersects(far)) << r;
        }
        EXPECT_TRUE(all.contains(caption)) << all;
    }
}

TEST(DamageBetween, anUnboundedOperatorOutsideAnyClipDamagesEverything) {
    DisplayList before, after;
    Path p;
    p.addRect({10, 10, 5, 5});
    before.add(op::Fill{p, ColorValue(Color::black()), {}, CAIRO_OPERATOR_OVER});
    after.add(op::Fill{p, ColorValue(Color::black()), {}, CAIRO_OPERATOR_IN});
    EXPECT_TRUE(damageBetween(before, after).everything);

    // Under a clip it reaches the clip.
    Path clip;
    clip.addRect({0, 0, 40, 30});
    DisplayList clippedBefore, clippedAfter;
    clippedBefore.add(op::PushClip{clip});
    clippedAfter.add(op::PushClip{clip});
    clippedBefore.add(std::get<op::Fill>(before.ops()[0]));
    clippedAfter.add(std::get<op::Fill>(after.ops()[0]));
    clippedBefore.add(op::PopClip{});
    clippedAfter.add(op::PopClip{});
    Damage d = damageBetween(clippedBefore, clippedAfter);
    EXPECT_FALSE(d.everything);
    EXPECT_EQ(bounding(d), (Rect{0, 0, 40, 30}));
}

TEST(DamageBetween, unbalancedListsDoNotCrash) {
    DisplayList a, b;
    a.add(op::EndGroup{});
    a.add(op::PopClip{});
    a.add(op::MaskBegin{});
    b.add(op::BeginGroup{.bounds = {0, 0, 10, 10}, .blurRadius = 2});
    Path p;
    p.addRect({1, 1, 2, 2});
    b.add(op::PushClip{p});
    Damage d = damageBetween(a, b);
    EXPECT_FALSE(d.everything);
}

TEST(CoalesceDamage, snapsToPixelsAndMergesNeighbours) {
    struct Case {
        std::string name;
        std::vector<Rect> in;
        double scale;
        int limit;
        std::vector<Rect> out;
    };
    const std::vector<Case> cases = {
        {"one pixel more on whole pixels", {{10.2, 10.2, 5.5, 5.5}}, 2, 12, {{9.5, 9.5, 7, 7}}},
        {"overlapping join", {{0, 0, 10, 10}, {5, 5, 10, 10}}, 1, 12, {{-1, -1, 17, 17}}},
        {"far apart stay apart", {{0, 0, 4, 4}, {100, 100, 4, 4}}, 1, 12, {{-1, -1, 6, 6}, {99, 99, 6, 6}}},
        {"beyond the limit the cheapest join", {{0, 0, 4, 4}, {10, 0, 4, 4}, {100, 100, 4, 4}}, 1, 2,
         {{99, 99, 6, 6}, {-1, -1, 16, 6}}},
        {"empty and null dropped", {Rect::null(), {5, 5, 0, 3}}, 1, 12, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coalesceDamage(c.in, c.scale, c.limit), c.out);
    }
}

}  // namespace
}  // namespace view
