// A page fading out at rest is drawn once and its kept content composited again
// at each frame's opacity: every frame has the pixels of the content drawn anew,
// whole or repainted in part, and content that changed is drawn anew.
#include "view/render/faded_content.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/render/drawing_frame.h"
#include "view/host.h"
#include "view/render/shadow_cache.h"
#include "view/render/text_layout.h"
#include "view/text.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelsOf;

const ColorValue kPage =
    ColorValue::dynamic(Color{0.93, 0.94, 0.96, 1}, Color{0.12, 0.13, 0.16, 1});
const ColorValue kCard = ColorValue::dynamic(Color::white(0.7), Color::white(0.08));
const ColorValue kAccent = ColorValue::dynamic(Color{0.1, 0.4, 0.9, 1}, Color{0.3, 0.6, 1, 1});

Path rect(Rect r) {
    return Shape::rectangle().path(r);
}

constexpr double kWidth = 120, kHeight = 90;

// A page at `opacity`, `dx` to the right and reaching `overhang` points past the
// top edge: a picture under a clip, a shadowed card and a row whose colour is
// `row`.
DisplayList fadingPage(double dx, double opacity, double overhang = 0, ColorValue row = kAccent) {
    DisplayList l;
    l.add(op::Fill{rect({0, 0, kWidth, kHeight}), kPage, {}});
    l.add(op::BeginGroup{.bounds = {dx, -overhang, kWidth, kHeight}, .opacity = opacity});
    l.add(op::PushClip{Shape::roundedRectangle(6).path({dx + 8, 6, 60, 44})});
    l.add(op::Fill{Shape::circle().path({dx, -overhang - 10, 80, 80}), kAccent, {}});
    l.add(op::PopClip{});
    const Rect card{dx + 30.5, 20.25, 70, 40};
    l.add(op::BeginGroup{.bounds = card, .shadows = {{ColorValue(Color::black(0.3)), 5, 0, 2}}});
    l.add(op::Fill{Shape::roundedRectangle(8).path(card), kCard, {}});
    l.add(op::Fill{rect(card.insetBy(10, 10)), kAccent, {}});
    l.add(op::EndGroup{});
    l.add(op::Fill{Shape::roundedRectangle(4).path({dx + 10, 70, 100, 12}), row, {}});
    // Cuts into nothing, but keeps the group from being composited in parts.
    l.add(op::Fill{rect({dx + 1, 1, 0, 0}), kAccent, {}, CAIRO_OPERATOR_DEST_OUT});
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

// Shadows are made anew each time: none stands in for one drawn before.
void draw(cairo_surface_t* s, const DisplayList& list, Appearance appearance,
          const std::vector<Rect>* area) {
    resetShadowCache();
    CairoContext cr(cairo_create(s));
    if (area)
        list.render(cr.get(), appearance, *area);
    else
        list.render(cr.get(), appearance);
    cairo_surface_flush(s);
}

// Frames of a fade drawn with the content kept between them give the pixels of
// the same frames with nothing kept, frame after frame: the first draws it, the
// second keeps it, the rest composite what was kept. After the first, each frame
// repaints `area` when there is one.
void expectKeptFramesExact(const std::vector<DisplayList>& frames, double scale,
                           Appearance appearance, const std::vector<Rect>* area = nullptr) {
    std::vector<std::vector<std::uint32_t>> anew;
    CairoSurface s = surfaceFor(scale);
    for (size_t f = 0; f < frames.size(); ++f) {
        clearFadedContent();
        draw(s.get(), frames[f], appearance, f == 0 ? nullptr : area);
        anew.push_back(pixelsOf(s.get()));
    }
    clearFadedContent();
    CairoSurface kept = surfaceFor(scale);
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        draw(kept.get(), frames[f], appearance, f == 0 ? nullptr : area);
        EXPECT_EQ(pixelsOf(kept.get()), anew[f]);
    }
    clearFadedContent();
}

std::vector<DisplayList> fadeOut(double dx, double overhang = 0) {
    std::vector<DisplayList> frames;
    for (double opacity : {0.9, 0.7, 0.45, 0.2, 0.03})
        frames.push_back(fadingPage(dx, opacity, overhang));
    return frames;
}

TEST(FadedContent, KeptContentGivesThePixelsOfContentDrawnAnew) {
    for (double dx : {0.0, 0.3, 0.5})
        for (double scale : {1.0, 2.0})
            for (Appearance appearance : {Appearance::light, Appearance::dark}) {
                SCOPED_TRACE(testing::Message()
                             << "dx " << dx << " at " << scale << "x, "
                             << (appearance == Appearance::dark ? "dark" : "light"));
                expectKeptFramesExact(fadeOut(dx), scale, appearance);
            }
}

TEST(FadedContent, RepaintsOfPartOfAFrameCompositeTheWholeKeptContent) {
    const std::vector<std::vector<Rect>> areas = {
        {{0, 0, 60, 45}},
        {{50, 30, 70, 60}},
        {{0, 60, 40, 30}, {80, 0, 40, 30}},
    };
    for (double scale : {1.0, 2.0})
        for (size_t a = 0; a < areas.size(); ++a) {
            SCOPED_TRACE(testing::Message() << "area " << a << " at " << scale << "x");
            expectKeptFramesExact(fadeOut(0.3), scale, Appearance::light, &areas[a]);
        }
}

TEST(FadedContent, ContentPastTheTargetsEdgeIsKeptAsDrawn) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << scale << "x");
        expectKeptFramesExact(fadeOut(0.25, 30), scale, Appearance::dark);
    }
}

TEST(FadedContent, ChangedContentIsDrawnAnew) {
    struct Case {
        const char* name;
        DisplayList next;
    };
    const ColorValue other(Color{0.9, 0.3, 0.1, 1});
    const std::vector<Case> cases = {
        {"a row's colour", fadingPage(0, 0.45, 0, other)},
        {"moved by a whole pixel", fadingPage(1, 0.45)},
        {"moved within a pixel", fadingPage(0.5, 0.45)},
    };
    for (const Case& c : cases)
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << scale << "x");
            // Kept by the second frame, then asked for with the change.
            expectKeptFramesExact(
                {fadingPage(0, 0.9), fadingPage(0, 0.7), fadingPage(0, 0.6), c.next}, scale,
                Appearance::light);
        }
    // And in the other appearance, the same ops are drawn anew.
    clearFadedContent();
    CairoSurface kept = surfaceFor(2), anew = surfaceFor(2);
    for (const DisplayList& frame : {fadingPage(0, 0.9), fadingPage(0, 0.7), fadingPage(0, 0.6)})
        draw(kept.get(), frame, Appearance::light, nullptr);
    draw(kept.get(), fadingPage(0, 0.5), Appearance::dark, nullptr);
    clearFadedContent();
    draw(anew.get(), fadingPage(0, 0.5), Appearance::dark, nullptr);
    EXPECT_EQ(pixelsOf(kept.get()), pixelsOf(anew.get()));
}

// A shadow inside a fading page that slides within a pixel is cast, while it
// moves, from a mask of an earlier frame standing in for its own; content drawn
// so is not kept, and the page at rest has its own exact pixels.
TEST(FadedContent, ContentWithAStandInIsNotKept) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << scale << "x");
        DisplayList list;
        list.add(op::BeginGroup{.bounds = {0, 0, kWidth, kHeight}, .opacity = 0.8});
        list.add(op::BeginGroup{.bounds = {20, 20, 70, 40},
                                .shadows = {{ColorValue(Color::black(0.6)), 6, 0, 4}}});
        list.add(op::Fill{Shape::roundedRectangle(9).path({20, 20, 70, 40}),
                          ColorValue(Color::rgb255(40, 90, 200, 0.7)),
                          {}});
        list.add(
            op::Fill{Shape::circle().path({30, 30, 20, 20}), ColorValue(Color::white(0.5)), {}});
        list.add(op::EndGroup{});
        list.add(op::EndGroup{});
        auto drawAt = [&](Point origin) {
            CairoSurface s = surfaceFor(scale);
            CairoContext cr(cairo_create(s.get()));
            cairo_translate(cr.get(), origin.x, origin.y);
            list.render(cr.get(), Appearance::light);
            cairo_surface_flush(s.get());
            return pixelsOf(s.get());
        };
        const Point here{0.3, 0.6}, there{0.3, 1.45}, between{0.3, 1.0};
        resetShadowCache();
        clearFadedContent();
        const auto exact = drawAt(there);
        resetShadowCache();
        clearFadedContent();
        drawAt(here);
        drawAt(there);
        drawAt(between);
        const std::uint64_t standIns = standInsDrawn;
        drawAt(there);  // seen there before, and moving: drawn with a stand-in
        EXPECT_GT(standInsDrawn, standIns);
        EXPECT_EQ(drawAt(there), exact) << "at rest";
        EXPECT_EQ(drawAt(there), exact) << "at rest, once more";
    }
    clearFadedContent();
}

// A caption fading out in a rounded card, its lower part scrolled past the edge
// of a list: the list's clip (a rectangle, on whole pixels at 2 ×) cuts across the
// text, and the content is still kept, drawn under the card's outline alone and
// composited through both.
// The page, and in it a rounded card whose list ends at `listBottom`, with
// `content` drawn under the card's and the list's clips.
template <class Content>
DisplayList inCardList(double listBottom, Content&& content) {
    DisplayList l;
    l.add(op::Fill{rect({0, 0, kWidth, kHeight}), kPage, {}});
    l.add(op::PushClip{Shape::roundedRectangle(10).path({2, 2, kWidth - 4, kHeight - 4})});
    l.add(op::PushClip{rect({2, 10, kWidth - 4, listBottom - 10})});
    content(l);
    l.add(op::PopClip{});
    l.add(op::PopClip{});
    return l;
}

DisplayList fadingCaption(double opacity, double listBottom, double x) {
    return inCardList(listBottom, [&](DisplayList& l) {
        static const TextLayout caption = layoutText("Left half", TextStyle{.font = Font::system(12)}, std::nullopt, std::nullopt);
        l.add(op::BeginGroup{.bounds = {x, 52, caption.size.width, caption.size.height}, .opacity = opacity});
        l.add(op::Text{caption, {x, 52}, kAccent, "Left half"});
        l.add(op::Fill{rect({x, 66.3, 30.4, 1.2}), kAccent, {}});
        l.add(op::EndGroup{});
    });
}

TEST(FadedContent, ContentCutByAClipOfWholePixelsIsKept) {
    struct Case {
        const char* name;
        double listBottom;
        double scale;
        double x = 8.25;  // near the card's rounded edge; further in, clear of it
    };
    const Case cases[] = {
        {"cut on whole pixels", 60.5, 2},
        {"cut on whole pixels at 1 ×", 60, 1},
        {"cut within a pixel: kept under that clip too", 60.25, 2},
        {"cut on whole pixels, clear of the card's edge", 60.5, 2, 30.5},
        {"clear of the card's edge at 1 ×", 60, 1, 30.5},
    };
    const std::vector<Rect> repaint{{0, 40, 60, 40}};
    for (const Case& c : cases)
        for (const std::vector<Rect>* area : {static_cast<const std::vector<Rect>*>(nullptr), &repaint}) {
            SCOPED_TRACE(testing::Message() << c.name << (area ? ", repainted in part" : ""));
            std::vector<DisplayList> frames;
            for (double opacity : {0.9, 0.7, 0.45, 0.2, 0.03}) frames.push_back(fadingCaption(opacity, c.listBottom, c.x));
            const std::uint64_t before = fadedContentComposited();
            expectKeptFramesExact(frames, c.scale, Appearance::light, area);
            // Of the second pass: the third frame on composites what the second kept.
            EXPECT_EQ(fadedContentComposited() - before, frames.size() - 2);
        }
}

// A shortcut's keycaps fading in the card, cut by the list's clip as above. Each
// casts a shadow, which the plain play blurs from what the clips leave of it, so
// the content is kept only under the clips it was drawn under.
DisplayList fadingKeycaps(double opacity, double listBottom) {
    return inCardList(listBottom, [&](DisplayList& l) {
        l.add(op::BeginGroup{.bounds = {60, 48, 48, 20}, .opacity = opacity});
        for (double x : {60.0, 86.0}) {
            const Rect cap{x, 48, 22, 20};
            l.add(op::BeginGroup{.bounds = cap, .shadows = {{ColorValue(Color::black(0.4)), 2, 0, 1}}});
            l.add(op::Fill{Shape::roundedRectangle(4).path(cap), ColorValue(Color::white(0.75)), {}});
            l.add(op::EndGroup{});
        }
        l.add(op::EndGroup{});
    });
}

TEST(FadedContent, ContentCastingShadowsIsKeptUnderTheClipsItWasDrawnUnder) {
    struct Case {
        const char* name;
        std::vector<double> listBottoms;  // per frame
        bool repainted;                   // all frames but the first repaint part of it
        size_t composited;                // frames composited from kept content
    };
    const Case cases[] = {
        // The first frame is a whole play, the second notes it in the repaint, the
        // third keeps it.
        {"cut by the same clip", {60.5, 60.5, 60.5, 60.5, 60.5, 60.5}, true, 3},
        {"clear of the clip", {85, 85, 85, 85, 85, 85}, true, 3},
        {"cut within a pixel", {60.25, 60.25, 60.25, 60.25, 60.25, 60.25}, true, 3},
        {"the clip moves", {60.5, 60.5, 60.5, 58.5, 58.5, 58.5}, true, 1},
        // Cut in a whole play, the drawing library's clip stands in for the clips: not kept.
        {"cut, drawn whole", {60.5, 60.5, 60.5, 60.5}, false, 0},
    };
    const std::vector<Rect> repaint{{50, 40, 70, 40}};
    for (const Case& c : cases)
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << scale << "x");
            std::vector<DisplayList> frames;
            double opacity = 0.95;
            for (double bottom : c.listBottoms) frames.push_back(fadingKeycaps(opacity -= 0.15, bottom));
            const std::uint64_t before = fadedContentComposited();
            expectKeptFramesExact(frames, scale, Appearance::light, c.repainted ? &repaint : nullptr);
            EXPECT_EQ(fadedContentComposited() - before, c.composited);
        }
}

}  // namespace
}  // namespace view
