// A ring or a shape filled through its kept coverage must give the pixels of it filled
// directly, bit for bit: wherever it lands between pixels, at either scale, in any
// paint, under the clips it accepts, in a group; a ring moved or changed by the
// least step must not reuse another's mask; what it cannot match it refuses.
#include "view/render/coverage_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "view/render/cairo_handles.h"
#include "view/render/test_support.h"

namespace view {
namespace {

using testing_support::pixelsOf;

constexpr double kWidth = 240, kHeight = 160;

CairoSurface target(double scale) {
    const int w = static_cast<int>(std::ceil(kWidth * scale)),
              h = static_cast<int>(std::ceil(kHeight * scale));
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    auto* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    // Every value of every channel somewhere under the ring's edges.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = static_cast<uint32_t>(x * 7 + y * 13) % 256;
            const uint32_t r = (x * 31 + y * 3) % (a + 1), g = (x * 5 + y * 17) % (a + 1),
                           b = (x + y * 29) % (a + 1);
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = a << 24 | r << 16 | g << 8 | b;
        }
    cairo_surface_mark_dirty(s.get());
    cairo_surface_set_device_scale(s.get(), scale, scale);
    return s;
}

Path ring(Rect r, double radius, CornerStyle style, double width) {
    Path p = roundedRectPath(r, radius, style);
    p.append(roundedRectPath(r.insetBy(width, width), std::max(0.0, radius - width), style));
    return p;
}

struct Paint {
    std::string name;
    std::function<void(cairo_t*)> set;
};

struct Clip {
    std::string name;
    std::function<void(cairo_t*)> apply;
    bool accepted;
};

// Draws `path` through the mask (or directly) under `clip`, inside a group when
// `grouped`, by `rule`; the pixels and whether the mask drew it. Through the
// mask, the shape is seen once before, on a frame alike, as a list's rows and
// the frames after the first see it.
std::pair<std::vector<uint32_t>, bool> draw(const Path& path, const Paint& paint, double scale,
                                            const Clip& clip, bool throughMask,
                                            bool grouped = false,
                                            cairo_fill_rule_t rule = CAIRO_FILL_RULE_EVEN_ODD,
                                            bool seenBefore = true) {
    auto once = [&](bool masked) {
        CairoSurface s = target(scale);
        bool took = false;
        {
            CairoContext cr(cairo_create(s.get()));
            clip.apply(cr.get());
            if (grouped) {
                cairo_rectangle(cr.get(), 3, 2, kWidth - 9, kHeight - 5);
                cairo_clip(cr.get());
                cairo_push_group(cr.get());
                // A card under the ring, as views draw them.
                cairo_rectangle(cr.get(), 6, 6, 180, 110);
                cairo_set_source_rgba(cr.get(), 1, 1, 1, 0.72);
                cairo_fill(cr.get());
            }
            paint.set(cr.get());
            if (masked)
                took = rule == CAIRO_FILL_RULE_EVEN_ODD ? fillRingThroughMask(cr.get(), path)
                                                        : fillShapeThroughMask(cr.get(), path);
            if (!took) {
                cairo_new_path(cr.get());
                path.addTo(cr.get());
                cairo_set_fill_rule(cr.get(), rule);
                cairo_fill(cr.get());
            }
            if (grouped) {
                cairo_pop_group_to_source(cr.get());
                cairo_paint_with_alpha(cr.get(), 0.8);
            }
        }
        return std::pair{pixelsOf(s.get()), took};
    };
    if (throughMask && seenBefore) once(true);
    return once(throughMask);
}

void expectSamePixels(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want,
                      double scale) {
    ASSERT_EQ(got.size(), want.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i] && differ++ == 0) first = i;
    const int w = static_cast<int>(std::ceil(kWidth * scale));
    EXPECT_EQ(differ, 0u) << "first at " << first % w << "," << first / w << std::hex << ": "
                          << got[first] << " for " << want[first];
}

const std::vector<Paint>& paints() {
    static const std::vector<Paint> all{
        {"white frost (light)", [](cairo_t* cr) { cairo_set_source_rgba(cr, 1, 1, 1, 0.55); }},
        {"navy rim (dark)", [](cairo_t* cr) { cairo_set_source_rgba(cr, 0.05, 0.08, 0.2, 0.35); }},
        {"fading highlight",
         [](cairo_t* cr) {
             CairoPattern p(cairo_pattern_create_linear(0, 10, 0, 50));
             cairo_pattern_add_color_stop_rgba(p.get(), 0, 1, 1, 1, 0.7);
             cairo_pattern_add_color_stop_rgba(p.get(), 1, 1, 1, 1, 0);
             cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_PAD);
             cairo_set_source(cr, p.get());
         }},
        {"opaque fading to clear",
         [](cairo_t* cr) {
             CairoPattern p(cairo_pattern_create_linear(0, 20, 0, 90));
             cairo_pattern_add_color_stop_rgba(p.get(), 0, 0.2, 0.4, 0.9, 1);
             cairo_pattern_add_color_stop_rgba(p.get(), 1, 0.2, 0.4, 0.9, 0);
             cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_PAD);
             cairo_set_source(cr, p.get());
         }},
        {"all but opaque", [](cairo_t* cr) { cairo_set_source_rgba(cr, 0.5, 0.6, 0.7, 0.99); }},
    };
    return all;
}

struct Shape {
    std::string name;
    std::function<Path(double dx, double dy)> make;
};

// Each shape under each clip, in each paint, at 1× and 2×, moved by fractions of a
// pixel: through the mask, made and then kept, the pixels of a direct fill.
void expectMaskedAsDirect(const std::vector<Shape>& shapes, const std::vector<Clip>& clips,
                          cairo_fill_rule_t rule) {
    for (const Shape& shape : shapes)
        for (const Clip& clip : clips)
            for (const Paint& paint : paints())
                for (double scale : {1.0, 2.0})
                    for (double d : {0.0, 0.3, 0.5, 0.77}) {
                        SCOPED_TRACE(shape.name + " in " + paint.name + " under " + clip.name +
                                     " at " + std::to_string(scale) + "×, moved by " +
                                     std::to_string(d));
                        const Path path = shape.make(d, d / 3);
                        const auto direct =
                            draw(path, paint, scale, clip, false, false, rule)
                                .first;
                        for (int use = 0; use < 2; ++use) {
                            const auto [masked, took] = draw(path, paint, scale, clip, true, false,
                                                             rule);
                            EXPECT_TRUE(took);
                            expectSamePixels(masked, direct, scale);
                        }
                    }
}

TEST(CoverageMask, GivesThePixelsOfTheRingFilledDirectly) {
    resetCoverageMasks();
    const std::vector<Shape> shapes{
        {"card border",
         [](double dx, double dy) {
             return ring({8.3 + dx, 6.6 + dy, 200.4, 120.4}, 24, CornerStyle::continuous, 0.5);
         }},
        {"circular rim",
         [](double dx, double dy) {
             return ring({5 + dx, 4 + dy, 210, 130}, 18, CornerStyle::circular, 1);
         }},
        {"capsule",
         [](double dx, double dy) {
             return ring({12 + dx, 30.2 + dy, 200, 81.2}, 40.6, CornerStyle::continuous, 1.5);
         }},
        // Exactly halfway between two 1/256 steps of a pixel at either scale.
        {"card on halves of steps",
         [](double dx, double dy) {
             return ring({8 + 1.0 / 1024 + dx, 6 + 3.0 / 1024 + dy, 200 + 1.0 / 512, 120}, 16,
                         CornerStyle::continuous, 0.5);
         }},
    };
    const std::vector<Clip> clips{
        {"no clip", [](cairo_t*) {}, true},
        {"a box of whole pixels cutting it",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 20, 0, 150, 40);
             cairo_clip(cr);
         },
         true},
        {"its top band",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 0, 0, kWidth, 34);
             cairo_clip(cr);
         },
         true},
        {"a box around it",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 1, 1, kWidth - 2, kHeight - 2);
             cairo_clip(cr);
         },
         true},
    };
    expectMaskedAsDirect(shapes, clips, CAIRO_FILL_RULE_EVEN_ODD);
    EXPECT_GT(coverageMaskStats().hits, 0u);
}

TEST(CoverageMask, ShapesGiveThePixelsOfTheShapeFilledDirectly) {
    resetCoverageMasks();
    const std::vector<Shape> shapes{
        {"card",
         [](double dx, double dy) {
             return roundedRectPath({8.3 + dx, 6.6 + dy, 200.4, 120.4}, 24,
                                    CornerStyle::continuous);
         }},
        {"circular card",
         [](double dx, double dy) {
             return roundedRectPath({5 + dx, 4 + dy, 210, 130}, 18, CornerStyle::circular);
         }},
        {"capsule",
         [](double dx, double dy) {
             return roundedRectPath({12 + dx, 30.2 + dy, 200, 81.2}, 40.6, CornerStyle::continuous);
         }},
        {"ellipse",
         [](double dx, double dy) {
             Path p;
             p.addEllipse({10.1 + dx, 1.7 + dy, 160, 133.2});
             return p;
         }},
    };
    const std::vector<Clip> clips{
        {"no clip", [](cairo_t*) {}, true},
        {"a box of whole pixels cutting it",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 20, 0, 150, 40);
             cairo_clip(cr);
         },
         true},
    };
    expectMaskedAsDirect(shapes, clips, CAIRO_FILL_RULE_WINDING);
    // A shape and the ring of the same outline are kept apart.
    const Path outline = roundedRectPath({8, 6, 200, 120}, 24, CornerStyle::continuous);
    Path twice = outline;
    twice.append(outline);
    const Clip none{"none", [](cairo_t*) {}, true};
    for (cairo_fill_rule_t rule : {CAIRO_FILL_RULE_WINDING, CAIRO_FILL_RULE_EVEN_ODD}) {
        const auto [masked, took] = draw(twice, paints().front(), 2, none, true, false, rule);
        EXPECT_TRUE(took);
        expectSamePixels(masked, draw(twice, paints().front(), 2, none, false, false, rule).first,
                         2);
    }
}

TEST(CoverageMask, InAGroupLandsWhereTheGroupDoes) {
    const Clip none{"none", [](cairo_t*) {}, true};
    const Path path = ring({8.3, 6.6, 200.4, 120.4}, 24, CornerStyle::continuous, 0.5);
    for (const Paint& paint : paints())
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(paint.name + " at " + std::to_string(scale) + "×");
            const auto [masked, took] = draw(path, paint, scale, none, true, true);
            EXPECT_TRUE(took);
            expectSamePixels(masked, draw(path, paint, scale, none, false, true).first, scale);
        }
}

// A surface the drawing library knows to be clear takes another way; one seen
// drawn on before takes the usual one, clear pixels and all; one that only may be
// clear is left to the library.
TEST(CoverageMask, OnClearPixels) {
    const Path path = ring({8.3, 6.6, 200.4, 120.4}, 24, CornerStyle::continuous, 0.5);
    struct Case {
        std::string name;
        std::function<void(cairo_surface_t*)> prepare;
        bool takes;
    };
    for (const Case& c : std::vector<Case>{
             {"a new surface", [](cairo_surface_t*) {}, false},
             {"a new group's",
              [](cairo_surface_t* s) { cairo_surface_set_device_offset(s, -6, -4); }, false},
             {"a surface with one dot on its box's top row",
              [](cairo_surface_t* s) {
                  CairoContext cr(cairo_create(s));
                  cairo_rectangle(cr.get(), 9, 6, 0.5, 0.5);
                  cairo_set_source_rgba(cr.get(), 0.2, 0.3, 0.4, 0.5);
                  cairo_fill(cr.get());
              },
              true},
             {"a surface with one dot off the rows looked at",
              [](cairo_surface_t* s) {
                  CairoContext cr(cairo_create(s));
                  cairo_rectangle(cr.get(), 9, 7, 0.5, 0.5);
                  cairo_set_source_rgba(cr.get(), 0.2, 0.3, 0.4, 0.5);
                  cairo_fill(cr.get());
              },
              false},
         })
        for (const Paint& paint : paints()) {
            SCOPED_TRACE(c.name + " in " + paint.name);
            std::vector<uint32_t> out[2];
            resetCoverageMasks();
            // Seen once before, then drawn directly and through the mask.
            for (int pass = 0; pass < 3; ++pass) {
                const bool masked = pass != 1, seen = pass > 0;
                CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 480, 320));
                cairo_surface_set_device_scale(s.get(), 2, 2);
                c.prepare(s.get());
                CairoContext cr(cairo_create(s.get()));
                paint.set(cr.get());
                const bool took = masked && fillRingThroughMask(cr.get(), path);
                EXPECT_EQ(took, masked && seen && c.takes);
                if (!took) {
                    path.addTo(cr.get());
                    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
                    cairo_fill(cr.get());
                }
                if (pass > 0) out[masked] = pixelsOf(s.get());
            }
            expectSamePixels(out[1], out[0], 2);
        }
}

// A shape is made a mask when seen again; one moving within a pixel every frame
// is never seen again and makes none.
TEST(CoverageMask, AShapeSeenOnceIsLeftToTheLibrary) {
    resetCoverageMasks();
    const Clip none{"none", [](cairo_t*) {}, true};
    const Paint& frost = paints().front();
    for (int frame = 0; frame < 12; ++frame) {
        const Path moving =
            ring({8.25 + frame * 0.03, 6.5, 200, 120}, 24, CornerStyle::continuous, 0.5);
        const auto [pixels, took] =
            draw(moving, frost, 2, none, true, false, CAIRO_FILL_RULE_EVEN_ODD, false);
        EXPECT_FALSE(took);
        EXPECT_TRUE(pixels == draw(moving, frost, 2, none, false).first);
    }
    EXPECT_EQ(coverageMaskStats().misses, 0u);
    const Path still = ring({8.25, 6.5, 190, 120}, 24, CornerStyle::continuous, 0.5);
    for (bool expected : {false, true, true})
        EXPECT_EQ(draw(still, frost, 2, none, true, false, CAIRO_FILL_RULE_EVEN_ODD, false).second,
                  expected);
    EXPECT_EQ(coverageMaskStats().misses, 1u);
}

TEST(CoverageMask, TheLeastChangeIsDrawnAnew) {
    resetCoverageMasks();
    const Clip none{"none", [](cairo_t*) {}, true};
    const Paint& frost = paints().front();
    struct Case {
        std::string name;
        Path path;
    };
    const Rect card{8.25, 6.5, 200, 120};
    // Each after the first differs from the one before by the least the drawing
    // library tells apart, or by what the rows of a list differ by.
    for (const Case& c : std::vector<Case>{
             {"a card", ring(card, 24, CornerStyle::continuous, 0.5)},
             {"moved by 1/256 pixel",
              ring(card.offsetBy(1.0 / 256, 0), 24, CornerStyle::continuous, 0.5)},
             {"moved down by a pixel",
              ring(card.offsetBy(1.0 / 256, 1), 24, CornerStyle::continuous, 0.5)},
             {"a line thicker", ring(card.offsetBy(1.0 / 256, 1), 24, CornerStyle::continuous, 1)},
             {"other corners", ring(card.offsetBy(1.0 / 256, 1), 20, CornerStyle::continuous, 1)},
             {"taller", ring({8.25 + 1.0 / 256, 7.5, 200, 121}, 20, CornerStyle::continuous, 1)},
         }) {
        SCOPED_TRACE(c.name);
        const auto [masked, took] = draw(c.path, frost, 2, none, true);
        EXPECT_TRUE(took);
        expectSamePixels(masked, draw(c.path, frost, 2, none, false).first, 2);
    }
    // A card moved by whole pixels shares the first one's mask.
    const std::size_t misses = coverageMaskStats().misses;
    const auto [moved, took] =
        draw(ring(card.offsetBy(3, 5), 24, CornerStyle::continuous, 0.5), frost, 2, none, true);
    EXPECT_TRUE(took);
    EXPECT_EQ(coverageMaskStats().misses, misses);
    expectSamePixels(
        moved,
        draw(ring(card.offsetBy(3, 5), 24, CornerStyle::continuous, 0.5), frost, 2, none, false)
            .first,
        2);
}

TEST(CoverageMask, RefusesWhatItCannotMatch) {
    const Path card = ring({8, 6, 200, 120}, 24, CornerStyle::continuous, 0.5);
    Path boxes;
    boxes.addRect({8, 6, 200, 120});
    boxes.addRect({8.5, 6.5, 199, 119});
    // Mapped by a scale that rounds, to within a hair of halfway between two of the
    // library's steps.
    const double inexact = (20 + 1.0 / 512) / 2.2;
    const Path halfway = ring({inexact, 6, 200 / 1.1, 120 / 1.1}, 24, CornerStyle::continuous, 0.5);
    const Clip none{"none", [](cairo_t*) {}, true};
    const Paint& frost = paints().front();
    struct Case {
        std::string name;
        Path path;
        Clip clip;
        std::function<void(cairo_t*)> setUp;
    };
    const std::vector<Case> cases{
        {"boxes", boxes, none, {}},
        {"small", ring({4, 4, 30, 20}, 6, CornerStyle::continuous, 0.5), none, {}},
        {"on the edge of rounding", halfway, none, [](cairo_t* cr) { cairo_scale(cr, 1.1, 1.1); }},
        {"two clip boxes",
         card,
         {"two boxes",
          [](cairo_t* cr) {
              cairo_rectangle(cr, 20, 0, 100, 40);
              cairo_rectangle(cr, 150, 60, 40, 40);
              cairo_clip(cr);
          },
          false},
         {}},
        {"a clip between pixels",
         card,
         {"between",
          [](cairo_t* cr) {
              cairo_rectangle(cr, 20.25, 0, 100, 40);
              cairo_clip(cr);
          },
          false},
         {}},
        {"a round clip",
         card,
         {"round",
          [](cairo_t* cr) {
              cairo_arc(cr, 100, 70, 60, 0, 2 * M_PI);
              cairo_clip(cr);
          },
          false},
         {}},
        {"another operator", card, none,
         [](cairo_t* cr) { cairo_set_operator(cr, CAIRO_OPERATOR_ADD); }},
        {"an opaque colour", card, none,
         [](cairo_t* cr) { cairo_set_source_rgb(cr, 0.9, 0.35, 0.1); }},
        {"another rasteriser", card, none,
         [](cairo_t* cr) { cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE); }},
        // The library takes this for opaque too.
        {"a colour a hair short of opaque", card, none,
         [](cairo_t* cr) { cairo_set_source_rgba(cr, 0.9, 0.35, 0.1, 1 - 1e-9); }},
        {"an opaque gradient", card, none,
         [](cairo_t* cr) {
             CairoPattern p(cairo_pattern_create_linear(0, 10, 0, 50));
             cairo_pattern_add_color_stop_rgb(p.get(), 0, 1, 1, 1);
             cairo_pattern_add_color_stop_rgb(p.get(), 1, 0, 0, 1);
             cairo_set_source(cr, p.get());
         }},
        {"a rotated matrix", card, none, [](cairo_t* cr) { cairo_rotate(cr, 0.05); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CairoSurface s = target(2);
        CairoContext cr(cairo_create(s.get()));
        c.clip.apply(cr.get());
        frost.set(cr.get());
        if (c.setUp) c.setUp(cr.get());
        const auto before = pixelsOf(s.get());
        EXPECT_FALSE(fillRingThroughMask(cr.get(), c.path));
        EXPECT_TRUE(pixelsOf(s.get()) == before);
    }
    // The same scale off the edge of rounding is taken, and gives the same pixels.
    {
        const Path scaled =
            ring({inexact + 0.1, 6, 200 / 1.1, 120 / 1.1}, 24, CornerStyle::continuous, 0.5);
        const Clip none{"none", [](cairo_t*) {}, true};
        const Paint scaledFrost{"frost, scaled", [](cairo_t* cr) {
                                    cairo_scale(cr, 1.1, 1.1);
                                    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
                                }};
        const auto [masked, took] = draw(scaled, scaledFrost, 2, none, true);
        EXPECT_TRUE(took);
        expectSamePixels(masked, draw(scaled, scaledFrost, 2, none, false).first, 2);
    }
    // Not an image: a recording keeps what it is asked to draw.
    CairoSurface recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    CairoContext cr(cairo_create(recording.get()));
    EXPECT_FALSE(fillRingThroughMask(cr.get(), card));
}

TEST(CoverageMask, KeepsItsMasksWithinBounds) {
    resetCoverageMasks();
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1400, 1400));
    CairoContext cr(cairo_create(s.get()));
    cairo_set_source_rgba(cr.get(), 0.1, 0.2, 0.3, 0.5);
    cairo_paint(cr.get());
    cairo_set_source_rgba(cr.get(), 1, 1, 1, 0.5);
    // Rings of about a megabyte each, all different.
    // Each seen twice: drawn directly, then made and drawn through.
    for (int i = 0; i < 24; ++i) {
        const Path each = ring({10, 10, 1000 + 7.0 * i, 1000}, 30, CornerStyle::continuous, 1);
        EXPECT_FALSE(fillRingThroughMask(cr.get(), each));
        EXPECT_TRUE(fillRingThroughMask(cr.get(), each));
    }
    const CoverageMaskStats stats = coverageMaskStats();
    EXPECT_EQ(stats.misses, 24u);
    EXPECT_LE(stats.bytes, std::size_t{16} << 20);
    EXPECT_LT(stats.entries, 24u);
    resetCoverageMasks();
}

// Threads drawing the same shapes at once, at both scales, share the kept masks
// and each gets the pixels drawn directly.
TEST(CoverageMask, ThreadsShareTheKeptMasks) {
    resetCoverageMasks();
    const Clip none{"none", [](cairo_t*) {}, true};
    std::vector<Path> shapes;
    for (int i = 0; i < 6; ++i)
        shapes.push_back(ring({8.25 + 0.125 * i, 6.5, 200, 120}, 24, CornerStyle::continuous, 0.5));
    std::vector<std::vector<uint32_t>> want[2];
    for (int k = 0; k < 2; ++k)
        for (const Path& p : shapes)
            want[k].push_back(draw(p, paints().front(), k + 1, none, false).first);
    bool same[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            bool all = true;
            for (int round = 0; round < 3; ++round)
                for (size_t i = 0; i < shapes.size(); ++i) {
                    const double scale = (t + round) % 2 + 1;
                    const auto got = draw(shapes[i], paints().front(), scale, none, true).first;
                    // Whether this very drawing took the mask depends on what the
                    // others saw first; its pixels do not.
                    all = all && got == want[static_cast<int>(scale) - 1][i];
                }
            same[t] = all;
        });
    for (auto& t : threads) t.join();
    for (bool s : same) EXPECT_TRUE(s);
    const CoverageMaskStats stats = coverageMaskStats();
    EXPECT_LE(stats.entries, 2 * shapes.size());
    EXPECT_GT(stats.hits, 0u);
}

}  // namespace
}  // namespace view
