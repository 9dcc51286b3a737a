// A faded group whose content lies in separate places (a page fading in: a card,
// a title, buttons far apart) is composited part by part, each from a surface
// the size of its part: the pixels are those of the whole group composited from
// one surface, in a whole frame and in a repaint of part of one.
#include "view/render/group_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/render/faded_content.h"
#include "view/render/group_extents.h"
#include "view/host.h"
#include "view/render/shadow_cache.h"
#include "view/test_support.h"

namespace view {

void PrintTo(const GroupPart& p, std::ostream* os) {
    *os << "box " << p.box << " ops";
    for (const auto& [from, to] : p.ranges) *os << " [" << from << ", " << to << ")";
}

namespace {

using testing_support::pixelsOf;

const ColorValue kPage =
    ColorValue::dynamic(Color{0.93, 0.94, 0.96, 1}, Color{0.12, 0.13, 0.16, 1});
const ColorValue kCard = ColorValue::dynamic(Color::white(0.7), Color::white(0.08));
const ColorValue kAccent = ColorValue::dynamic(Color{0.1, 0.4, 0.9, 1}, Color{0.3, 0.6, 1, 1});
const ColorValue kInk = ColorValue::dynamic(Color::black(0.85), Color::white(0.85));

Path rect(Rect r) {
    return Shape::rectangle().path(r);
}
Path rounded(Rect r, double radius) {
    return Shape::roundedRectangle(radius).path(r);
}
op::Fill fill(Path p, Paint paint, cairo_operator_t mode = CAIRO_OPERATOR_OVER) {
    return op::Fill{std::move(p), std::move(paint), {}, mode};
}

constexpr double kWidth = 160, kHeight = 120;

// A page at `opacity`, `dx` to the right: a shadowed card, a clipped picture
// reaching past its clip, a faded badge, a stroke and a gradient button, far
// apart. `whole` adds an op that cuts into the group (drawing nothing), which
// makes the renderer composite it from one surface.
DisplayList fadedPage(double dx, double opacity, bool whole, double nestedOpacity = 1) {
    DisplayList l;
    l.add(fill(rect({0, 0, kWidth, kHeight}), kPage));
    l.add(op::BeginGroup{.bounds = {dx, 0, kWidth, kHeight}, .opacity = opacity});
    const Rect card{dx + 10.25, 8, 60, 40};
    l.add(op::BeginGroup{.bounds = card, .shadows = {{ColorValue(Color::black(0.25)), 4, 0, 2}}});
    l.add(fill(rounded(card, 6), kCard));
    l.add(fill(rect(card.insetBy(8, 8)), kAccent));
    l.add(op::EndGroup{});
    l.add(op::PushClip{rounded({dx + 100, 10, 50, 30}, 5)});
    l.add(fill(Shape::circle().path({dx + 90, 0, 70, 70}), kAccent));
    l.add(fill(rect({dx + 80, 20, 90, 6}), kInk));
    l.add(op::PopClip{});
    l.add(op::BeginGroup{.bounds = {dx + 20, 70, 20, 20}, .opacity = nestedOpacity});
    l.add(fill(Shape::circle().path({dx + 20.5, 70.5, 19, 19}), kInk));
    l.add(op::EndGroup{});
    l.add(op::Stroke{rounded({dx + 60.3, 72, 30, 14}, 4), kAccent, {}, {.lineWidth = 1.5}});
    const Rect button{dx + 110.5, 90.25, 40, 18};
    l.add(op::Fill{rounded(button, 5), Gradient::linear({{kAccent, 0}, {kCard, 1}}, {0, 0}, {0, 1}),
                   button});
    if (whole) l.add(fill(rect({dx + 1, 1, 0, 0}), kAccent, CAIRO_OPERATOR_DEST_OUT));
    l.add(op::EndGroup{});
    return l;
}

CairoSurface surfaceFor(double scale) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                              static_cast<int>(std::ceil(kWidth * scale)),
                                              static_cast<int>(std::ceil(kHeight * scale))));
    cairo_surface_set_device_scale(s.get(), scale, scale);
    return s;
}

// Renders `list` whole into `s`, or only `area` of it; nothing is kept from
// one drawing to the next (no shadow stands in for one drawn before).
void draw(cairo_surface_t* s, const DisplayList& list, Appearance appearance,
          const std::vector<Rect>* area = nullptr) {
    clearFadedContent();
    resetShadowCache();
    CairoContext cr(cairo_create(s));
    if (area)
        list.render(cr.get(), appearance, *area);
    else
        list.render(cr.get(), appearance);
    cairo_surface_flush(s);
}

TEST(FadedGroupParts, GiveThePixelsOfTheWholeGroup) {
    struct Case {
        double dx;
        double scale;
        Appearance appearance;
        double nestedOpacity;
    };
    const std::vector<Case> cases = {
        {0, 2, Appearance::light, 1},      {0, 2, Appearance::dark, 0.6},
        {0.3, 2, Appearance::light, 0.6},  {0.25, 2, Appearance::dark, 1},
        {0.5, 1, Appearance::light, 1},    {0, 1, Appearance::dark, 0.6},
        {0.75, 1, Appearance::light, 0.6},
    };
    for (const Case& c : cases)
        for (double opacity : {0.02, 0.5, 0.93}) {
            SCOPED_TRACE(testing::Message()
                         << "dx " << c.dx << " at " << c.scale << "x, "
                         << (c.appearance == Appearance::dark ? "dark" : "light") << ", opacity "
                         << opacity << ", nested " << c.nestedOpacity);
            CairoSurface parts = surfaceFor(c.scale), whole = surfaceFor(c.scale);
            draw(parts.get(), fadedPage(c.dx, opacity, false, c.nestedOpacity), c.appearance);
            draw(whole.get(), fadedPage(c.dx, opacity, true, c.nestedOpacity), c.appearance);
            EXPECT_EQ(pixelsOf(parts.get()), pixelsOf(whole.get()));
        }
}

TEST(FadedGroupParts, RepaintPartOfAFrameAsTheWholeGroupDoes) {
    // The page fades from one frame to the next; each repaint covers part of it,
    // across parts and between them.
    const std::vector<std::vector<Rect>> areas = {
        {{0, 0, 80, 60}},
        {{60, 40, 100, 80}},
        {{0, 60, 50, 60}, {100, 0, 60, 50}},
        {{0, 0, kWidth, kHeight}},
    };
    for (double scale : {1.0, 2.0})
        for (Appearance appearance : {Appearance::light, Appearance::dark})
            for (size_t a = 0; a < areas.size(); ++a) {
                SCOPED_TRACE(testing::Message() << "area " << a << " at " << scale << "x");
                CairoSurface parts = surfaceFor(scale), whole = surfaceFor(scale);
                draw(parts.get(), fadedPage(0.3, 0.4, false), appearance);
                draw(whole.get(), fadedPage(0.3, 0.4, true), appearance);
                draw(parts.get(), fadedPage(0.3, 0.7, false, 0.5), appearance, &areas[a]);
                draw(whole.get(), fadedPage(0.3, 0.7, true, 0.5), appearance, &areas[a]);
                EXPECT_EQ(pixelsOf(parts.get()), pixelsOf(whole.get()));
            }
}

TEST(FadedGroupParts, InsideAnotherFadedGroup) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << scale << "x");
        auto nested = [](bool whole) {
            DisplayList l;
            l.add(fill(rect({0, 0, kWidth, kHeight}), kPage));
            l.add(op::BeginGroup{.bounds = {0, 0, kWidth, kHeight}, .opacity = 0.8});
            const DisplayList page = fadedPage(0.5, 0.6, whole);
            for (const DisplayOp& o : page.ops()) l.add(o);
            l.add(fill(Shape::circle().path({130, 60, 20, 20}), kAccent));
            if (whole) l.add(fill(rect({1, 1, 0, 0}), kAccent, CAIRO_OPERATOR_DEST_OUT));
            l.add(op::EndGroup{});
            return l;
        };
        CairoSurface parts = surfaceFor(scale), whole = surfaceFor(scale);
        draw(parts.get(), nested(false), Appearance::light);
        draw(whole.get(), nested(true), Appearance::light);
        EXPECT_EQ(pixelsOf(parts.get()), pixelsOf(whole.get()));
    }
}

// The parts found at 1 × (a pixel per point), where a box is the rectangle grown
// to whole points.
std::vector<GroupPart> partsOf(const std::vector<DisplayOp>& ops) {
    const std::vector<Rect> extents = groupExtents(ops);
    auto toPixels = [](Rect r) {
        if (r.isNull()) return r;
        const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
        return Rect{x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0};
    };
    auto area = [](Rect r) { return r.isNull() ? 0.0 : r.width() * r.height(); };
    return disjointParts(ops, 0, ops.size() - 1, extents, toPixels, area);
}

TEST(FadedGroupParts, CutTheContentWhereItsPiecesShareNoPixel) {
    const op::BeginGroup group{.bounds = {0, 0, 1000, 1000}, .opacity = 0.5};
    auto square = [](double x, double y, double size = 10) {
        return fill(rect({x, y, size, size}), kAccent);
    };
    struct Case {
        std::string name;
        std::vector<DisplayOp> content;
        std::vector<GroupPart> parts;
    };
    // A fill is taken to reach a point past its shape, a clip not past its own.
    const std::vector<Case> cases = {
        {"far apart",
         {square(0, 0), square(500, 500)},
         {{{-1, -1, 12, 12}, {{1, 2}}}, {{499, 499, 12, 12}, {{2, 3}}}}},
        {"overlapping, joined in list order",
         {square(0, 0), square(500, 500), square(505, 505)},
         {{{-1, -1, 12, 12}, {{1, 2}}}, {{499, 499, 17, 17}, {{2, 3}, {3, 4}}}}},
        {"a third piece joins two parts into one",
         {square(0, 0, 100), square(400, 0, 100), fill(rect({50, 50, 400, 20}), kInk)},
         {{{-1, -1, 502, 102}, {{1, 2}, {2, 3}, {3, 4}}}}},
        {"close enough to share a surface",
         {square(0, 0, 100), square(105, 0, 100)},
         {{{-1, -1, 207, 102}, {{1, 2}, {2, 3}}}}},
        {"a clip bounds what it holds",
         {op::PushClip{rect({600, 600, 20, 20})}, square(0, 0, 1000), op::PopClip{}, square(0, 0)},
         {{{600, 600, 20, 20}, {{1, 4}}}, {{-1, -1, 12, 12}, {{4, 5}}}}},
        {"a nested group by its extent, shadows and all",
         {op::BeginGroup{.bounds = {100, 100, 10, 10},
                         .shadows = {{ColorValue(Color::black(0.3)), 4, 0, 0}}},
          square(100, 100), op::EndGroup{}, square(300, 300)},
         {{{86, 86, 38, 38}, {{1, 4}}}, {{299, 299, 12, 12}, {{4, 5}}}}},
        {"a fill of no size counts where it lies",
         {fill(rect({5, 5, 0, 0}), kAccent)},
         {{{4, 4, 2, 2}, {{1, 2}}}}},
        {"an operator that reaches past its shape",
         {square(0, 0), fill(rect({5, 5, 1, 1}), kInk, CAIRO_OPERATOR_IN)},
         {}},
        {"a clip left open", {op::PushClip{rect({0, 0, 5, 5})}, square(0, 0)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DisplayOp> ops{group};
        ops.insert(ops.end(), c.content.begin(), c.content.end());
        ops.push_back(op::EndGroup{});
        EXPECT_EQ(partsOf(ops), c.parts);
    }
}

}  // namespace
}  // namespace view
