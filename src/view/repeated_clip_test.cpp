// A clip whose outline is the clip just inside again (a window's content clipped
// as the window is) is not applied twice: the pixels are those of both applied.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "view/render/display_list.h"
#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelsOf;

// A window's content: an opaque card, a translucent band, a faded row, a
// shadowed panel, a gradient and a label, clipped twice by one outline.
View clippedTwice(Size size, Shape outline) {
    View panel = RoundedRectangle(8)
                     .fill(ColorValue(Color::white()))
                     .frame(size.width * 0.5, 30)
                     .shadow(ColorValue(Color::black(0.3)), 6, 0, 3);
    View faded = Rectangle().fill(ColorValue(Color{0.9, 0.2, 0.3, 1})).frame(size.width - 10, 14).opacity(0.45);
    View ramp = Rectangle()
                    .fill(Gradient::linear({{ColorValue(Color{0.1, 0.5, 0.9, 1}), 0}, {ColorValue(Color{0.9, 0.3, 0.2, 1}), 1}},
                                           {0, 0.5}, {1, 0.5}))
                    .frame(size.width, 10);
    View content = VStack(VStackOptions{.spacing = 6}, ramp, Text("Outline"), panel,
                          Rectangle().fill(ColorValue(Color{0.2, 0.4, 0.9, 0.3})).frame(size.width, 12), faded)
                       .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
    return ZStack(Alignment::center(),
                  RoundedRectangle(18).fill(ColorValue::dynamic(Color::rgb255(251, 251, 253), Color::rgb255(31, 31, 34))),
                  content)
        .frame(size.width, size.height)
        .clipShape(outline)
        .clipShape(outline);
}

// The list with each repeated clip's outline given a piece begun and left empty:
// the same outline, which the renderer cannot tell is the same, so it clips twice.
DisplayList clippingTwice(const DisplayList& list) {
    DisplayList out;
    const op::PushClip* last = nullptr;
    for (const DisplayOp& o : list.ops()) {
        if (const auto* c = std::get_if<op::PushClip>(&o)) {
            op::PushClip again = *c;
            if (last && last->path.elements().size() == c->path.elements().size()) again.path.moveTo({0, 0});
            out.add(again);
            last = c;
            continue;
        }
        if (std::holds_alternative<op::PopClip>(o)) last = nullptr;
        out.add(o);
    }
    return out;
}

CairoSurface surfaceOf(Size size, double scale) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(size.width * scale)),
                                              static_cast<int>(std::ceil(size.height * scale))));
    cairo_surface_set_device_scale(s.get(), scale, scale);
    return s;
}

// Whole and partial plays (a partial one over a corner and an edge of the outline).
std::vector<std::uint32_t> played(const DisplayList& list, Size size, double scale, Appearance appearance,
                                  bool partly) {
    CairoSurface s = surfaceOf(size, scale);
    CairoContext cr(cairo_create(s.get()));
    list.render(cr.get(), appearance);
    if (partly) {
        const double x = std::floor(size.width * scale * 0.8) / scale, y = std::floor(size.height * scale * 0.7) / scale;
        list.render(cr.get(), appearance, {Rect{x, y, std::ceil(size.width * scale) / scale - x,
                                                std::ceil(size.height * scale) / scale - y}});
    }
    return pixelsOf(s.get());
}

TEST(RepeatedClip, givesThePixelsOfTheOutlineAppliedTwice) {
    struct Case {
        const char* name;
        Shape outline;
        Size size;
    };
    const Case cases[] = {
        {"continuous corners, fractional size", Shape::roundedRectangle(22), {240.6, 181.35}},
        {"circular corners", Shape::roundedRectangle(14, CornerStyle::circular), {200.25, 150.5}},
        {"capsule", Shape::capsule(), {220, 90.75}},
        {"ellipse", Shape::ellipse(), {180.5, 120}},
    };
    for (const Case& c : cases)
        for (const double scale : {1.0, 2.0})
            for (const Appearance appearance : {Appearance::light, Appearance::dark})
                for (const bool partly : {false, true}) {
                    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale) +
                                 (appearance == Appearance::dark ? ", dark" : ", light") + (partly ? ", partly" : ""));
                    ViewHost host;
                    host.setRoot(clippedTwice(c.size, c.outline));
                    host.layout(c.size);
                    const DisplayList list = host.displayList();
                    const DisplayList twice = clippingTwice(list);
                    size_t changed = 0;
                    for (size_t i = 0; i < list.ops().size(); ++i)
                        if (const auto* p = std::get_if<op::PushClip>(&twice.ops()[i]))
                            changed += p->path.elements().size() != std::get<op::PushClip>(list.ops()[i]).path.elements().size();
                    ASSERT_EQ(changed, 1u) << "one repeated clip";
                    EXPECT_EQ(played(list, c.size, scale, appearance, partly),
                              played(twice, c.size, scale, appearance, partly));
                }
}

}  // namespace
}  // namespace view
