// A large opaque shape filled as its interior box and the ring around it must
// give the pixels of the shape filled whole, bit for bit, wherever it lands
// between pixels, and refuse what it cannot split exactly.
#include "view/render/interior_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "view/render/cairo_handles.h"
#include "view/render/test_support.h"

namespace view {
namespace {

using testing_support::pixelsOf;

CairoSurface target(double scale) {
    const int w = static_cast<int>(std::ceil(200 * scale)), h = static_cast<int>(std::ceil(140 * scale));
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    auto* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = 0x80000000u | static_cast<uint32_t>(x * 131 + y * 977) % 0x808080;
    cairo_surface_mark_dirty(s.get());
    cairo_surface_set_device_scale(s.get(), scale, scale);
    return s;
}

struct Clip {
    std::string name;
    std::function<void(cairo_t*)> apply;
    bool splits;  // whether the fill may be split under it
};

// Draws `path` through the split (true) or whole, under `clip`; whether it split.
std::pair<std::vector<uint32_t>, bool> draw(const Path& path, Color c, cairo_operator_t mode, double scale,
                                            const Clip& clip, bool split) {
    CairoSurface s = target(scale);
    bool took = false;
    {
        CairoContext cr(cairo_create(s.get()));
        clip.apply(cr.get());
        if (split) took = fillThroughInterior(cr.get(), path, c, mode);
        if (!took) {
            cairo_new_path(cr.get());
            path.addTo(cr.get());
            cairo_set_source_rgba(cr.get(), c.red, c.green, c.blue, c.alpha);
            cairo_set_operator(cr.get(), mode);
            cairo_fill(cr.get());
        }
    }
    return {pixelsOf(s.get()), took};
}

TEST(InteriorFill, GivesThePixelsOfTheWholeShape) {
    struct Shape {
        std::string name;
        std::function<Path(double dx, double dy)> make;
    };
    const std::vector<Shape> shapes{
        {"continuous card", [](double dx, double dy) { return roundedRectPath({4.3 + dx, 3.6 + dy, 177.4, 120.4}, 24, CornerStyle::continuous); }},
        {"circular card", [](double dx, double dy) { return roundedRectPath({2 + dx, 2 + dy, 180, 122}, 19, CornerStyle::circular); }},
        {"capsule", [](double dx, double dy) { return roundedRectPath({5 + dx, 10.2 + dy, 180, 81.2}, 40.6, CornerStyle::continuous); }},
        {"ellipse",
         [](double dx, double dy) {
             Path p;
             p.addEllipse({10.1 + dx, 1.7 + dy, 160, 133.2});
             return p;
         }},
    };
    const std::vector<Clip> clips{
        {"no clip", [](cairo_t*) {}, true},
        {"a clip on whole pixels",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 20, 10, 120, 100);
             cairo_clip(cr);
         },
         true},
        {"a clip of two boxes",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 20, 10, 120, 100);
             cairo_rectangle(cr, 140, 60, 40, 40);
             cairo_clip(cr);
         },
         false},
        {"a clip between pixels",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 20.25, 10.3, 120, 100);
             cairo_clip(cr);
         },
         false},
        {"a round clip",
         [](cairo_t* cr) {
             cairo_arc(cr, 100, 70, 60, 0, 2 * M_PI);
             cairo_clip(cr);
         },
         false},
    };
    const Color opaque{0.9, 0.35, 0.1, 1};
    for (const Shape& shape : shapes)
        for (const Clip& clip : clips)
            for (double scale : {1.0, 2.0})
                for (cairo_operator_t mode : {CAIRO_OPERATOR_OVER, CAIRO_OPERATOR_SOURCE})
                    for (double d : {0.0, 0.3, 0.5, 0.77}) {
                        SCOPED_TRACE(shape.name + " under " + clip.name + " at " + std::to_string(scale) + "×, moved by " +
                                     std::to_string(d) + (mode == CAIRO_OPERATOR_SOURCE ? ", as source" : ""));
                        const Path path = shape.make(d, d / 2);
                        const auto [split, took] = draw(path, opaque, mode, scale, clip, true);
                        EXPECT_EQ(took, clip.splits);
                        const auto whole = draw(path, opaque, mode, scale, clip, false).first;
                        size_t differ = 0, first = 0;
                        for (size_t i = 0; i < whole.size(); ++i)
                            if (split[i] != whole[i] && differ++ == 0) first = i;
                        const int w = static_cast<int>(std::ceil(200 * scale));
                        EXPECT_EQ(differ, 0u) << "first at " << first % w << "," << first / w << std::hex << ": "
                                              << split[first] << " for " << whole[first];
                    }
}

TEST(InteriorFill, RefusesWhatItCannotSplitExactly) {
    const Path card = roundedRectPath({4, 4, 90, 60}, 12, CornerStyle::continuous);
    Path concave;
    concave.moveTo({0, 0});
    concave.lineTo({90, 0});
    concave.lineTo({40, 30});
    concave.lineTo({90, 60});
    concave.lineTo({0, 60});
    concave.close();
    struct Case {
        std::string name;
        Path path;
        Color colour;
        cairo_operator_t mode;
        double scale;
    };
    for (const Case& c : std::vector<Case>{
             {"translucent", card, {0, 0, 1, 0.99}, CAIRO_OPERATOR_OVER, 2},
             {"another mode", card, {0, 0, 1, 1}, CAIRO_OPERATOR_DEST_OUT, 2},
             {"concave", concave, {0, 0, 1, 1}, CAIRO_OPERATOR_OVER, 2},
             {"small", roundedRectPath({4, 4, 30, 20}, 6, CornerStyle::continuous), {0, 0, 1, 1}, CAIRO_OPERATOR_OVER, 1},
         }) {
        SCOPED_TRACE(c.name);
        const Clip none{"none", [](cairo_t*) {}, true};
        const auto [pixels, took] = draw(c.path, c.colour, c.mode, c.scale, none, true);
        EXPECT_FALSE(took);
        EXPECT_TRUE(pixels == draw(c.path, c.colour, c.mode, c.scale, none, false).first);
    }
    // A rotated context is refused too.
    CairoSurface s = target(2);
    CairoContext cr(cairo_create(s.get()));
    cairo_rotate(cr.get(), 0.1);
    EXPECT_FALSE(fillThroughInterior(cr.get(), card, {0, 0, 1, 1}, CAIRO_OPERATOR_OVER));
}

}  // namespace
}  // namespace view
