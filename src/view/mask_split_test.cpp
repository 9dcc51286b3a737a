// A masked group whose mask is opaque over most of it (a scroll view's soft
// edges) is drawn straight onto the target there and through its mask only in
// the bands around; a group cut out over most of it (a window's shadow under
// the window) is drawn only around the cut-out. The pixels are those of the
// whole group, and a repaint of part of a frame still gives those of a whole one.
#include "view/render/mask_split.h"
#include "view/render/shadow_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelAt;
using testing_support::pixelsOf;

const ColorValue kSolid(Color::black()), kFaint(Color::black(0.3));
const ColorValue kPage =
    ColorValue::dynamic(Color{0.93, 0.94, 0.96, 1}, Color{0.12, 0.13, 0.16, 1});
const ColorValue kCard = ColorValue::dynamic(Color::white(0.7), Color::white(0.08));
const ColorValue kAccent = ColorValue::dynamic(Color{0.1, 0.4, 0.9, 1}, Color{0.3, 0.6, 1, 1});

Path rect(Rect r) {
    return Shape::rectangle().path(r);
}
Path rounded(Rect r, double radius) {
    return Shape::roundedRectangle(radius).path(r);
}

op::Fill fill(Path p, Paint paint, Rect paintRect = {},
              cairo_operator_t mode = CAIRO_OPERATOR_OVER) {
    return op::Fill{std::move(p), std::move(paint), paintRect, mode};
}

// A scroll view's content faded at its top and bottom edges, placed `dx` points
// to the right. The mask's middle is a plain opaque fill, or (`plainMiddle`
// false) the same opacity as a gradient, which the renderer cannot read.
DisplayList fadedScroll(double dx, bool plainMiddle,
                        cairo_operator_t contentMode = CAIRO_OPERATOR_OVER) {
    DisplayList l;
    const Rect frame{dx + 6, 4, 100, 84};
    l.add(fill(rect({0, 0, 120, 92}), kPage));
    l.add(op::BeginGroup{.bounds = frame, .masked = true});
    for (int i = 0; i < 4; ++i) {
        const Rect card{frame.minX() + 4, frame.minY() - 6 + i * 26.5, 92, 22};
        l.add(
            op::BeginGroup{.bounds = card, .shadows = {{ColorValue(Color::black(0.2)), 4, 0, 2}}});
        l.add(fill(rounded(card, 6), kCard));
        l.add(op::EndGroup{});
        l.add(op::Stroke{rounded(card, 6), kAccent, card, {.lineWidth = 1}});
        l.add(fill(rect(card.insetBy(10, 7)),
                   Gradient::linear({{kAccent, 0}, {kCard, 1}}, {0, 0.5}, {1, 0.5}),
                   card.insetBy(10, 7), contentMode));
    }
    l.add(op::BeginGroup{.bounds = frame, .opacity = 0.5});
    l.add(fill(Shape::circle().path({frame.minX() + 60, frame.minY() + 30, 30, 30}), kAccent));
    l.add(op::EndGroup{});
    l.add(op::MaskBegin{});
    const double left = frame.minX() - 24, width = frame.width() + 48;
    l.add(fill(rect({left, frame.minY(), width, 10}),
               Gradient::linear({{kFaint, 0}, {kSolid, 1}}, {0.5, 0}, {0.5, 1}),
               {left, frame.minY(), width, 10}));
    const Rect middle{left, frame.minY() + 10, width, frame.height() - 26};
    if (plainMiddle)
        l.add(fill(rect(middle), kSolid));
    else
        l.add(fill(rect(middle), Gradient::linear({{kSolid, 0}, {kSolid, 1}}, {0.5, 0}, {0.5, 1}),
                   middle));
    const Rect bottom{left, middle.maxY(), width, 16};
    l.add(fill(rect(bottom), Gradient::linear({{kSolid, 0}, {kFaint, 1}}, {0.5, 0}, {0.5, 1}),
               bottom));
    l.add(op::EndGroup{});
    return l;
}

CairoSurface draw(const DisplayList& list, double scale, Appearance appearance) {
    const int w = static_cast<int>(std::ceil(120 * scale)),
              h = static_cast<int>(std::ceil(92 * scale));
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_surface_set_device_scale(s.get(), scale, scale);
    CairoContext cr(cairo_create(s.get()));
    list.render(cr.get(), appearance);
    cairo_surface_flush(s.get());
    return s;
}

// The largest difference of any channel of any pixel.
int largestDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int most = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            most = std::max(most, std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                                           static_cast<int>((b[i] >> shift) & 0xff)));
    return most;
}

TEST(MaskSplit, DrawsThePixelsOfTheWholeMaskedGroup) {
    struct Case {
        double dx;
        double scale;
        Appearance appearance;
    };
    const std::vector<Case> cases = {
        {0, 2, Appearance::light},    {0, 2, Appearance::dark},    {0.3, 2, Appearance::light},
        {0.25, 2, Appearance::dark},  {0.5, 1, Appearance::light}, {0, 1, Appearance::dark},
        {0.75, 1, Appearance::light}, {0.3, 3, Appearance::dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " at " << c.scale << "x, "
                                        << (c.appearance == Appearance::dark ? "dark" : "light"));
        // Each case a scene of its own, not the last one moved: no kept shadow stands in.
        resetShadowCache();
        const auto split = pixelsOf(draw(fadedScroll(c.dx, true), c.scale, c.appearance).get());
        const auto whole = pixelsOf(draw(fadedScroll(c.dx, false), c.scale, c.appearance).get());
        ASSERT_EQ(split.size(), whole.size());
        // Drawn straight rather than composited from a surface of its own, a
        // translucent pixel may round apart by as much as an opacity group does.
        EXPECT_LE(largestDifference(split, whole), 2);
    }
}

// A group with nothing to composite (a view at full opacity) is drawn straight;
// `composited` adds a cut-out that draws nothing, so the group takes its own surface.
DisplayList plainGroups(double dx, bool composited) {
    DisplayList l;
    l.add(fill(rect({0, 0, 120, 92}), kPage));
    for (int i = 0; i < 3; ++i) {
        const Rect tile{dx + 8 + i * 36.5, 10.25, 30, 40};
        l.add(op::BeginGroup{.bounds = tile});
        l.add(op::BeginGroup{.bounds = tile});
        l.add(fill(rounded(tile, 6), kCard));
        l.add(op::Stroke{rounded(tile, 6), kAccent, tile, {.lineWidth = 0.5}});
        if (composited)
            l.add(
                fill(rect({tile.minX(), tile.minY(), 0, 0}), kSolid, {}, CAIRO_OPERATOR_DEST_OUT));
        l.add(op::EndGroup{});
        l.add(
            op::BeginGroup{.bounds = tile, .shadows = {{ColorValue(Color::black(0.2)), 3, 0, 1}}});
        l.add(fill(Shape::circle().path(tile.insetBy(8, 12)), kAccent));
        l.add(op::EndGroup{});
        if (composited)
            l.add(
                fill(rect({tile.minX(), tile.minY(), 0, 0}), kSolid, {}, CAIRO_OPERATOR_DEST_OUT));
        l.add(op::EndGroup{});
    }
    return l;
}

TEST(StraightGroups, AGroupWithNothingToCompositeGivesTheComposedPixels) {
    for (double dx : {0.0, 0.3, 0.5})
        for (double scale : {1.0, 2.0})
            for (Appearance appearance : {Appearance::light, Appearance::dark}) {
                SCOPED_TRACE(testing::Message() << "dx " << dx << " at " << scale << "x");
                const auto straight =
                    pixelsOf(draw(plainGroups(dx, false), scale, appearance).get());
                const auto composed =
                    pixelsOf(draw(plainGroups(dx, true), scale, appearance).get());
                EXPECT_LE(largestDifference(straight, composed), 2);
            }
}

TEST(MaskSplit, ReadsOnlyWhatIsCertainlyOpaque) {
    struct Case {
        std::string name;
        std::vector<DisplayOp> mask;
        bool found;
        Rect opaque;
    };
    const Rect r{0, 10, 100, 50};
    std::vector<Case> cases;
    cases.push_back({"plain opaque fill", {fill(rect(r), kSolid)}, true, r});
    cases.push_back({"the largest of two",
                     {fill(rect({0, 0, 10, 10}), kSolid), fill(rect(r), kSolid)},
                     true,
                     r});
    cases.push_back({"translucent", {fill(rect(r), kFaint)}, false, {}});
    cases.push_back(
        {"gradient",
         {fill(rect(r), Gradient::linear({{kSolid, 0}, {kSolid, 1}}, {0, 0}, {0, 1}), r)},
         false,
         {}});
    cases.push_back({"under a clip",
                     {op::PushClip{rect({0, 0, 10, 10})}, fill(rect(r), kSolid), op::PopClip{}},
                     false,
                     {}});
    cases.push_back(
        {"a later fill takes alpha away",
         {fill(rect(r), kSolid), fill(rect({0, 0, 10, 10}), kSolid, {}, CAIRO_OPERATOR_DEST_OUT)},
         false,
         {}});
    cases.push_back(
        {"a fill in a nested group",
         {op::BeginGroup{.bounds = r, .opacity = 0.5}, fill(rect(r), kSolid), op::EndGroup{}},
         false,
         {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DisplayOp> ops{op::BeginGroup{.masked = true}, op::MaskBegin{}};
        ops.insert(ops.end(), c.mask.begin(), c.mask.end());
        ops.push_back(op::EndGroup{});
        const auto opaque = opaqueMaskRect(ops, 1, ops.size() - 1, Appearance::light);
        ASSERT_EQ(opaque.has_value(), c.found);
        if (!opaque) continue;
        // Inside the fill, and nearly all of it.
        EXPECT_EQ(opaque->intersection(c.opaque), *opaque) << *opaque;
        EXPECT_GT(opaque->width() * opaque->height(), 0.95 * c.opaque.width() * c.opaque.height())
            << *opaque;
    }
}

// A cut-out inside a group takes away only the group's own content: what lies
// under the group shows through it, however the group is drawn.
TEST(MaskSplit, ACutOutInsideAGroupLeavesWhatIsBeneath) {
    struct Case {
        std::string name;
        std::vector<DisplayOp> mask;  // none: a group of shadows that resolve to clear
    };
    const Rect area{0, 0, 40, 40};
    const std::vector<Case> cases = {
        {"mask of one plain shape", {fill(rect({-5, -5, 50, 50}), kSolid)}},
        {"mask with soft edges",
         {fill(rect({-5, 0, 50, 4}), Gradient::linear({{kFaint, 0}, {kSolid, 1}}, {0, 0}, {0, 1}),
               {-5, 0, 50, 4}),
          fill(rect({-5, 4, 50, 36}), kSolid)}},
        {"clear shadows", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayList l;
        l.add(fill(rect(area), ColorValue(Color{1, 0, 0, 1})));
        if (c.mask.empty())
            l.add(
                op::BeginGroup{.bounds = area, .shadows = {{ColorValue(Color::clear()), 3, 0, 1}}});
        else
            l.add(op::BeginGroup{.bounds = area, .masked = true});
        l.add(fill(rect(area), ColorValue(Color{0, 0, 1, 1})));
        l.add(fill(rect({10, 10, 20, 20}), kSolid, {}, CAIRO_OPERATOR_DEST_OUT));
        if (!c.mask.empty()) {
            l.add(op::MaskBegin{});
            for (const auto& o : c.mask) l.add(o);
        }
        l.add(op::EndGroup{});
        CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 80));
        cairo_surface_set_device_scale(s.get(), 2, 2);
        CairoContext cr(cairo_create(s.get()));
        l.render(cr.get(), Appearance::light);
        const auto hole = pixelAt(s.get(), 40, 40), rest = pixelAt(s.get(), 10, 70);
        EXPECT_EQ(hole.r, 255);
        EXPECT_EQ(hole.b, 0);
        EXPECT_EQ(hole.a, 255);
        EXPECT_EQ(rest.b, 255);
    }
}

TEST(MaskSplit, AScaledGroupThatCastsTheShadowsOfOneShapeIsDrawnScaled) {
    DisplayList l;
    const Rect shape{10, 10, 40, 40};
    l.add(op::BeginGroup{.bounds = shape,
                         .shadows = {{ColorValue(Color::black(0.3)), 2, 0, 1}},
                         .scale = 0.5,
                         .scaleAnchor = {30, 30}});
    l.add(fill(rect(shape), ColorValue(Color{0, 0, 1, 1})));
    l.add(op::EndGroup{});
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 60));
    CairoContext cr(cairo_create(s.get()));
    l.render(cr.get(), Appearance::light);
    EXPECT_EQ(pixelAt(s.get(), 30, 30).b, 255);
    EXPECT_EQ(pixelAt(s.get(), 30, 30).a, 255);
    EXPECT_LT(pixelAt(s.get(), 15, 30).a,
              200);  // inside the unscaled shape, outside the scaled one
}

// A window's shadows, shown only outside its shape: the shadows masked by a
// rectangle with the shape cut out. `readable` false: the cut-out is the same
// opacity as a gradient, which the renderer cannot read, so it draws the group whole.
DisplayList cutOutShadow(double dx, bool readable) {
    DisplayList l;
    const Rect window{dx + 20, 12, 80, 60};
    l.add(fill(rect({0, 0, 120, 92}), kPage));
    l.add(op::BeginGroup{.bounds = window, .masked = true});
    l.add(op::BeginGroup{.bounds = window, .shadows = {{kAccent.opacity(0.5), 10, 0, 8}}});
    l.add(fill(rounded(window, 12), kSolid));
    l.add(op::EndGroup{});
    l.add(op::BeginGroup{.bounds = window, .shadows = {{ColorValue(Color::black(0.3)), 3, 0, 2}}});
    l.add(fill(rounded(window, 12), kSolid));
    l.add(op::EndGroup{});
    l.add(op::MaskBegin{});
    l.add(op::BeginGroup{.bounds = window});
    l.add(fill(rect(window.insetBy(-60, -60)), kSolid));
    const Rect cut = window.insetBy(-0.5, -0.5);
    if (readable)
        l.add(fill(rounded(cut, 12.5), kSolid, {}, CAIRO_OPERATOR_DEST_OUT));
    else
        l.add(fill(rounded(cut, 12.5), Gradient::linear({{kSolid, 0}, {kSolid, 1}}, {0, 0}, {0, 1}),
                   cut, CAIRO_OPERATOR_DEST_OUT));
    l.add(op::EndGroup{});
    l.add(op::EndGroup{});
    // The window over it, translucent.
    l.add(fill(rounded(window, 12), kCard));
    return l;
}

TEST(CutOutGroups, AreDrawnOnlyAroundTheCutOutWithThePixelsOfTheWholeGroup) {
    for (double dx : {0.0, 0.3, 0.5})
        for (double scale : {1.0, 2.0})
            for (Appearance appearance : {Appearance::light, Appearance::dark}) {
                SCOPED_TRACE(testing::Message() << "dx " << dx << " at " << scale << "x");
                // Each drawn afresh: a shadow a fraction of a pixel from the last
                // case's would be drawn from that one's kept mask, as when moving.
                resetShadowCache();
                const auto parts = pixelsOf(draw(cutOutShadow(dx, true), scale, appearance).get());
                resetShadowCache();
                const auto whole = pixelsOf(draw(cutOutShadow(dx, false), scale, appearance).get());
                EXPECT_TRUE(parts == whole)
                    << "largest difference " << largestDifference(parts, whole);
            }
}

TEST(CutOutGroups, ClearAreaIsWhatIsCertainlyLeftAlone) {
    struct Case {
        std::string name;
        std::vector<DisplayOp> content;
        Rect clear;  // null: none
    };
    const Rect within{0, 0, 100, 100};
    const Rect shape{20, 20, 60, 60};
    const op::Fill everything = fill(rect(within), kSolid);
    const op::Fill cut = fill(rect(shape), kSolid, {}, CAIRO_OPERATOR_DEST_OUT);
    const std::vector<Case> cases = {
        {"nothing drawn", {}, within},
        {"drawn over everything", {everything}, Rect::null()},
        {"a shape cut out of everything", {everything, cut}, shape},
        {"drawn again over the cut-out",
         {everything, cut, fill(rect({0, 0, 100, 30}), kSolid)},
         {20, 30, 60, 50}},
        {"a translucent cut-out",
         {everything, fill(rect(shape), kFaint, {}, CAIRO_OPERATOR_DEST_OUT)},
         Rect::null()},
        {"a cut-out under a clip",
         {everything, op::PushClip{rect({0, 0, 30, 30})}, cut, op::PopClip{}},
         Rect::null()},
        {"drawn on one side", {fill(rect({0, 0, 100, 30}), kSolid)}, {0, 30, 100, 70}},
        {"another operator",
         {fill(rect({0, 0, 10, 10}), kSolid, {}, CAIRO_OPERATOR_SOURCE)},
         Rect::null()},
        {"a blurred group", {op::BeginGroup{.blurRadius = 2}, op::EndGroup{}}, Rect::null()},
        {"a group cut out", {op::BeginGroup{}, everything, cut, op::EndGroup{}}, shape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DisplayOp> ops{op::BeginGroup{}};
        ops.insert(ops.end(), c.content.begin(), c.content.end());
        ops.push_back(op::EndGroup{});
        const Rect clear = clearArea(ops, 0, Appearance::light, within);
        if (c.clear.isNull()) {
            EXPECT_TRUE(clear.isNull()) << clear;
            continue;
        }
        // Inside what is left alone, and nearly all of it (the shape's corners aside).
        EXPECT_EQ(clear.intersection(c.clear), clear) << clear;
        EXPECT_GT(clear.width() * clear.height(), 0.95 * c.clear.width() * c.clear.height())
            << clear;
    }
}

// A rounded card cut out is clear from edge to edge between its corners: asked
// along its straight sides (a repaint beside its edge), all of it is left alone;
// past the outline, or in a corner, not all.
TEST(CutOutGroups, ARoundedCutOutIsClearAlongItsStraightSides) {
    struct Case {
        std::string name;
        Rect within;
        bool allClear;
    };
    const Rect card{20, 20, 60, 60};
    const std::vector<Case> cases = {
        {"beside the left edge", {21, 40, 30, 20}, true},
        {"beside the top edge", {40, 20.5, 20, 30}, true},
        {"across the right edge", {70, 40, 12, 20}, false},
        {"in a corner", {20.5, 20.5, 10, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DisplayOp> ops{op::BeginGroup{}, fill(rect({0, 0, 100, 100}), kSolid),
                                         fill(rounded(card, 12), kSolid, {}, CAIRO_OPERATOR_DEST_OUT),
                                         op::EndGroup{}};
        const Rect clear = clearArea(ops, 0, Appearance::light, c.within);
        EXPECT_EQ(clear.intersection(c.within), clear) << clear;
        EXPECT_EQ(clear == c.within, c.allClear) << clear;
    }
}

// A scroll view's soft edges in a frame that changes: a repaint of what changed
// gives the pixels of a whole frame, bit for bit.
struct Scroll {
    double offset = 0;
    int lit = -1;
    double top = 12;
};

View scrollView(const Scroll& s) {
    std::vector<View> rows;
    for (int i = 0; i < 8; ++i)
        rows.push_back(ZStack(Alignment::leading(),
                              RoundedRectangle(6)
                                  .fill(i == s.lit ? kAccent : kCard)
                                  .shadow(ColorValue(Color::black(0.2)), 4, 0, 2),
                              Text("Row " + std::to_string(i + 1)).padding(Edge::leading, 8))
                           .frame(110, 24));
    View content = VStack({.spacing = 6}, std::move(rows))
                       .offset(0, s.offset)
                       .frame(130, 150, Alignment::top());
    View mask = VStack({.spacing = 0},
                       Rectangle()
                           .fill(Gradient::linear({{kFaint, 0}, {kSolid, 1}}, {0.5, 0}, {0.5, 1}))
                           .frame({.height = s.top}),
                       ColorFill(kSolid),
                       Rectangle()
                           .fill(Gradient::linear({{kSolid, 0}, {kFaint, 1}}, {0.5, 0}, {0.5, 1}))
                           .frame({.height = 16}))
                    .padding(EdgeInsets{0, -24, 0, -24});
    return content.mask(mask).frame(160, 150).background(ColorFill(kPage));
}

TEST(MaskSplit, ARepaintOfPartOfAFrameGivesTheWholeFramesPixels) {
    struct Change {
        std::string name;
        Scroll after;
    };
    const std::vector<Change> changes = {
        {"a row lit in the middle", {.lit = 2}},
        {"a row lit under the bottom edge", {.lit = 5}},
        {"scrolled under both edges", {.offset = -7.5}},
        {"the top edge grows", {.top = 30}},
    };
    for (double scale : {1.0, 2.0}) {
        for (Appearance appearance : {Appearance::light, Appearance::dark}) {
            for (const Change& c : changes) {
                SCOPED_TRACE(testing::Message() << c.name << " at " << scale << "x");
                ViewHost kept;
                kept.setAppearance(appearance);
                kept.setRoot(scrollView({}));
                kept.render({160, 150}, scale);
                kept.setRoot(scrollView(c.after));
                kept.update();
                const auto partial = pixelsOf(kept.render({160, 150}, scale).get());
                ViewHost fresh;
                fresh.setAppearance(appearance);
                fresh.setRoot(scrollView(c.after));
                const auto whole = pixelsOf(fresh.render({160, 150}, scale).get());
                ASSERT_EQ(partial.size(), whole.size());
                EXPECT_TRUE(partial == whole);
            }
        }
    }
}

// A glass card whose shadows show only outside it (masked, and cut out of a
// blurred cast), with rows inside that light: repaints inside the card leave
// the shadows alone, and every repaint gives the pixels of a whole frame.
View glassCard(int lit, double inset = 10) {
    const Shape card = Shape::roundedRectangle(14);
    View shadows = ZStack(
        Alignment::center(), ShapeView(card).fill(kSolid).shadow(kAccent.opacity(0.5), 12, 0, 9),
        ShapeView(card).fill(kSolid).shadow(ColorValue(Color::black(0.3)), 3, 0, 2));
    View cutOut = ZStack(Alignment::center(), Rectangle().fill(kSolid).padding(-40),
                         ShapeView(card.inset(-0.5)).fill(kSolid).destinationOut())
                      .compositingGroup();
    View cast = ZStack(Alignment::center(), ShapeView(card).fill(kAccent).blur(8).offset(0, 6),
                       ShapeView(card).fill(kSolid).destinationOut())
                    .compositingGroup();
    std::vector<View> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back(Rectangle().fill(i == lit ? kAccent : kCard).frame(110 - 2 * inset, 18));
    View content = VStack({.spacing = 4}, std::move(rows)).padding(EdgeInsets{10, inset, 10, inset});
    return ZStack(Alignment::center(), shadows.mask(cutOut), cast, ShapeView(card).fill(kCard),
                  content)
        .frame(110, 100)
        .padding(25)
        .background(ColorFill(kPage));
}

TEST(CutOutGroups, ARepaintOfPartOfAFrameGivesTheWholeFramesPixels) {
    for (double scale : {1.0, 2.0}) {
        for (Appearance appearance : {Appearance::light, Appearance::dark}) {
            // Rows well inside the card, and rows reaching near its straight sides.
            for (auto [lit, inset] : {std::pair{1, 10.0}, {3, 10.0}, {1, 1.5}, {2, 0.5}}) {
                SCOPED_TRACE(testing::Message() << "row " << lit << " lit, " << inset << " from the sides, at "
                                                << scale << "x");
                ViewHost kept;
                kept.setAppearance(appearance);
                kept.setRoot(glassCard(-1, inset));
                kept.render({160, 150}, scale);
                kept.setRoot(glassCard(lit, inset));
                kept.update();
                const auto partial = pixelsOf(kept.render({160, 150}, scale).get());
                ViewHost fresh;
                fresh.setAppearance(appearance);
                fresh.setRoot(glassCard(lit, inset));
                const auto whole = pixelsOf(fresh.render({160, 150}, scale).get());
                ASSERT_EQ(partial.size(), whole.size());
                EXPECT_TRUE(partial == whole);
            }
        }
    }
}

}  // namespace
}  // namespace view
