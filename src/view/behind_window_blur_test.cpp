// Behind-window materials blur what lies under their window, inside their shape only.
#include "view/behind_window_blur.h"

#include <gtest/gtest.h>

#include <cmath>

#include "view/host.h"
#include "view/material.h"

namespace view {
namespace {

// Black and white stripes two pixels wide, like a window's title text seen close up.
cairo_surface_t* stripes(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int x = 0; x < w; x += 4) cairo_rectangle(cr, x, 0, 2, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    return s;
}

int grey(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const auto* row = cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    return row[x * 4 + 1];
}

// How much neighbouring pixels of a row differ, on average.
double contrast(cairo_surface_t* s, int x0, int x1, int y) {
    double sum = 0;
    for (int x = x0; x < x1; ++x) sum += std::abs(grey(s, x + 1, y) - grey(s, x, y));
    return sum / (x1 - x0);
}

DisplayList listWith(MaterialStyle style, Rect r) {
    DisplayList list;
    Path p;
    p.addRect(r);
    list.add(op::Material{p, style});
    return list;
}

TEST(BehindWindowBlur, OnlyBehindWindowMaterialsBlurAndOnlyInsideTheirShape) {
    struct Case {
        const char* name;
        MaterialStyle style;
        double scale;
        bool blurs;
        bool ownScale = false;  // the scale set on the surface rather than the drawing
    };
    MaterialStyle within = Materials::popover();
    within.blending = 1;
    const std::vector<Case> cases = {
        {"glass at 1x", Materials::glass("regular"), 1, true},
        {"the HUD material at 2x", Materials::hudWindow(), 2, true},
        {"the popover material at a picture's 0.35x", Materials::popover(), 0.35, true},
        {"a material blending within its window", within, 1, false},
        {"a surface whose own scale is 2, as a window's back buffer", Materials::glass("regular"), 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 400, h = 100;
        cairo_surface_t* s = stripes(w, h);
        if (c.ownScale) cairo_surface_set_device_scale(s, c.scale, c.scale);
        cairo_t* cr = cairo_create(s);
        if (!c.ownScale) cairo_scale(cr, c.scale, c.scale);
        // A window at (100, 0) points whose material covers its left 100 points.
        const Point origin{100 / c.scale, 0};
        blurBehindMaterials(cr, listWith(c.style, {0, 0, 100 / c.scale, 100 / c.scale}), origin);
        cairo_destroy(cr);
        const double inside = contrast(s, 130, 170, 50), outside = contrast(s, 250, 290, 50);
        EXPECT_GT(outside, 100);  // untouched: sharp stripes
        if (c.blurs) {
            EXPECT_LT(inside, 10) << "the stripes still show under the material";
            EXPECT_NEAR(grey(s, 150, 50), 128, 24);  // black and white spread to grey
        } else {
            EXPECT_GT(inside, 100);
        }
        // Left of the window nothing changed either.
        EXPECT_GT(contrast(s, 10, 50, 50), 100);
        cairo_surface_destroy(s);
    }
}

TEST(BehindWindowBlur, AListWithoutMaterialsOrASurfaceOtherThanAnImageIsLeftAlone) {
    cairo_surface_t* s = stripes(64, 16);
    cairo_t* cr = cairo_create(s);
    blurBehindMaterials(cr, DisplayList{}, {0, 0});
    cairo_destroy(cr);
    EXPECT_GT(contrast(s, 0, 60, 8), 100);
    cairo_surface_destroy(s);
    // A recording surface has no pixels to read: nothing happens, nothing breaks.
    cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* rc = cairo_create(rec);
    blurBehindMaterials(rc, listWith(Materials::glass("regular"), {0, 0, 10, 10}), {0, 0});
    EXPECT_EQ(cairo_status(rc), CAIRO_STATUS_SUCCESS);
    cairo_destroy(rc);
    cairo_surface_destroy(rec);
}

}  // namespace
}  // namespace view
