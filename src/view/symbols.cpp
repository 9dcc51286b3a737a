#include "view/symbols.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "platform/log.h"
#include "view/render/cairo_handles.h"

namespace view {

namespace {

// ---- drawing helpers, all in the unit box ----

struct Builder {
    SymbolDrawing d;
    Builder& stroke(Path p, int level = 0, double width = 0.085) {
        d.layers.push_back({std::move(p), false, width, level, false});
        return *this;
    }
    Builder& fill(Path p, int level = 0) {
        d.layers.push_back({std::move(p), true, 0, level, false});
        return *this;
    }
    Builder& cut(Path p, bool filled = true, double width = 0.085) {
        d.layers.push_back({std::move(p), filled, width, 0, true});
        return *this;
    }
    Builder& add(const SymbolDrawing& other, double sx = 1, double sy = 1, double dx = 0,
                 double dy = 0) {
        for (auto l : other.layers) {
            l.path = l.path.transformed(sx, sy, dx, dy);
            l.lineWidth *= std::min(sx, sy) < 0.7 ? 0.8 : 1;
            d.layers.push_back(std::move(l));
        }
        return *this;
    }
    Builder& aspect(double a) {
        d.aspect = a;
        return *this;
    }
};

Path line(std::initializer_list<Point> pts, bool closed = false) {
    Path p;
    bool first = true;
    for (Point q : pts) {
        if (first)
            p.moveTo(q);
        else
            p.lineTo(q);
        first = false;
    }
    if (closed) p.close();
    return p;
}
Path circle(double cx, double cy, double r) {
    Path p;
    p.addEllipse({cx - r, cy - r, 2 * r, 2 * r});
    return p;
}
Path rect(double x, double y, double w, double h, double r = 0) {
    return roundedRectPath({x, y, w, h}, r, CornerStyle::continuous);
}
Path arc(double cx, double cy, double r, double a0, double a1) {
    Path p;
    p.arc({cx, cy}, r, a0, a1);
    return p;
}
// A closed triangle pointing along the angle (radians) with its tip at (x, y).
Path head(double x, double y, double angle, double size = 0.2) {
    double back = angle + M_PI;
    Point a{x + size * std::cos(back + 0.55), y + size * std::sin(back + 0.55)};
    Point b{x + size * std::cos(back - 0.55), y + size * std::sin(back - 0.55)};
    return line({{x, y}, a, b}, true);
}
// An open chevron head (two strokes) at the tip.
Path chevronHead(double x, double y, double angle, double size = 0.22) {
    double back = angle + M_PI;
    return line({{x + size * std::cos(back + 0.75), y + size * std::sin(back + 0.75)},
                 {x, y},
                 {x + size * std::cos(back - 0.75), y + size * std::sin(back - 0.75)}});
}
Path arrow(Point from, Point to, double size = 0.22) {
    Path p = line({from, to});
    double a = std::atan2(to.y - from.y, to.x - from.x);
    p.append(chevronHead(to.x, to.y, a, size));
    return p;
}

// Outline of a glyph string as a path, centred on (cx, cy) with the given height.
Path textPath(const std::string& s, double cx, double cy, double height) {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoContext cr(cairo_create(surface.get()));
    PangoLayoutHandle layout(pango_cairo_create_layout(cr.get()));
    PangoFontDescriptionHandle desc(pango_font_description_from_string("Inter Bold"));
    pango_font_description_set_absolute_size(desc.get(), 100 * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), desc.get());
    pango_layout_set_text(layout.get(), s.c_str(), -1);
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout.get(), &ink, nullptr);
    pango_cairo_layout_path(cr.get(), layout.get());
    CairoPath cp(cairo_copy_path(cr.get()));
    Path p;
    if (!cp || cp.get()->status != CAIRO_STATUS_SUCCESS || ink.height <= 0) return p;
    double k = height / ink.height;
    double ox = cx - (ink.x + ink.width / 2.0) * k, oy = cy - (ink.y + ink.height / 2.0) * k;
    auto map = [&](const cairo_path_data_t& d) {
        return Point{d.point.x * k + ox, d.point.y * k + oy};
    };
    for (int i = 0; i < cp.get()->num_data; i += cp.get()->data[i].header.length) {
        const cairo_path_data_t* d = &cp.get()->data[i];
        switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                p.moveTo(map(d[1]));
                break;
            case CAIRO_PATH_LINE_TO:
                p.lineTo(map(d[1]));
                break;
            case CAIRO_PATH_CURVE_TO:
                p.curveTo(map(d[1]), map(d[2]), map(d[3]));
                break;
            case CAIRO_PATH_CLOSE_PATH:
                p.close();
                break;
        }
    }
    return p;
}

SymbolDrawing of(const Builder& b) {
    return b.d;
}

// Glyphs drawn inside circles and squares.
SymbolDrawing glyph(const std::string& name) {
    Builder b;
    if (name == "checkmark")
        b.stroke(line({{0.28, 0.52}, {0.44, 0.68}, {0.72, 0.34}}), 0, 0.09);
    else if (name == "xmark")
        b.stroke(line({{0.34, 0.34}, {0.66, 0.66}})).stroke(line({{0.66, 0.34}, {0.34, 0.66}}));
    else if (name == "minus")
        b.stroke(line({{0.3, 0.5}, {0.7, 0.5}}));
    else if (name == "plus")
        b.stroke(line({{0.3, 0.5}, {0.7, 0.5}})).stroke(line({{0.5, 0.3}, {0.5, 0.7}}));
    else if (name == "info")
        b.fill(circle(0.5, 0.3, 0.055)).stroke(line({{0.5, 0.44}, {0.5, 0.72}}), 0, 0.1);
    else if (name == "exclamationmark")
        b.stroke(line({{0.5, 0.28}, {0.5, 0.58}}), 0, 0.1).fill(circle(0.5, 0.71, 0.055));
    else if (name == "arrow.down")
        b.stroke(arrow({0.5, 0.28}, {0.5, 0.72}, 0.2));
    return b.d;
}

SymbolDrawing circled(const std::string& inner, bool filled) {
    Builder b;
    if (filled) {
        b.fill(circle(0.5, 0.5, 0.46));
        for (auto l : glyph(inner).layers) {
            l.cutOut = true;
            b.d.layers.push_back(l);
        }
    } else {
        b.stroke(circle(0.5, 0.5, 0.43), 0, 0.07);
        b.add(glyph(inner));
    }
    return b.d;
}

SymbolDrawing battery(double level, bool bolt) {
    Builder b;
    b.aspect(1.6);
    // In a 1.6 × 1 box, scaled back to the unit box by the aspect when drawn.
    auto sx = [](double x) { return x / 1.6; };
    b.stroke(rect(sx(0.05), 0.25, sx(1.3), 0.5, 0.12), 0, 0.06);
    b.fill(rect(sx(1.4), 0.4, sx(0.1), 0.2, 0.03), 1);
    if (level > 0) b.fill(rect(sx(0.13), 0.33, sx(1.14 * level), 0.34, 0.06));
    if (bolt) {
        auto l = line({{sx(0.78), 0.28},
                       {sx(0.58), 0.52},
                       {sx(0.72), 0.52},
                       {sx(0.62), 0.74},
                       {sx(0.84), 0.46},
                       {sx(0.7), 0.46}},
                      true);
        b.cut(l);
    }
    return b.d;
}

SymbolDrawing skip(bool backward, int seconds) {
    Builder b;
    double s = backward ? -1 : 1;
    // An arc of about 300 degrees with a head at its start.
    double a0 = -M_PI / 2 - s * 0.3, a1 = a0 + s * (5.2);
    Path ring;
    if (backward)
        ring.arc({0.5, 0.53}, 0.38, a1, a0);
    else
        ring.arc({0.5, 0.53}, 0.38, a0, a1);
    b.stroke(ring, 0, 0.07);
    Point tip{0.5 + 0.38 * std::cos(a0), 0.53 + 0.38 * std::sin(a0)};
    b.fill(head(tip.x + s * 0.12, tip.y, backward ? M_PI : 0, 0.16));
    if (seconds > 0) b.fill(textPath(std::to_string(seconds), 0.5, 0.56, 0.24));
    return b.d;
}

SymbolDrawing bud(bool left, bool pro) {
    Builder b;
    double m = left ? 1 : -1, cx = left ? 0.42 : 0.58;
    b.stroke(circle(cx, 0.32, 0.16), 0, 0.07);
    if (pro) b.fill(circle(cx + m * 0.05, 0.33, 0.06), 1);
    b.stroke(line({{cx + m * 0.13, 0.42}, {cx + m * 0.13, pro ? 0.72 : 0.82}}), 0, 0.09);
    return b.d;
}

SymbolDrawing pairOfBuds(bool pro) {
    Builder b;
    b.add(bud(true, pro), 0.7, 0.9, -0.06, 0.05).add(bud(false, pro), 0.7, 0.9, 0.36, 0.05);
    return b.d;
}

SymbolDrawing budCase(bool wireless) {
    Builder b;
    b.stroke(rect(0.14, 0.26, 0.72, 0.5, 0.16), 0, 0.07);
    b.stroke(line({{0.14, 0.42}, {0.86, 0.42}}), 1, 0.05);
    b.fill(circle(0.5, 0.58, 0.035));
    if (wireless) b.stroke(arc(0.5, 0.58, 0.12, -2.6, -0.54), 1, 0.045);
    return b.d;
}

SymbolDrawing headphones(bool max) {
    Builder b;
    b.stroke(arc(0.5, 0.55, 0.34, M_PI, 2 * M_PI), 0, 0.08);
    if (max) {
        b.fill(rect(0.1, 0.5, 0.18, 0.3, 0.06)).fill(rect(0.72, 0.5, 0.18, 0.3, 0.06));
    } else {
        b.fill(rect(0.12, 0.52, 0.14, 0.26, 0.06)).fill(rect(0.74, 0.52, 0.14, 0.26, 0.06));
    }
    return b.d;
}

SymbolDrawing window(double x, double y, double w, double h) {
    Builder b;
    b.stroke(rect(x, y, w, h, 0.06), 0, 0.065);
    b.stroke(line({{x, y + h * 0.22}, {x + w, y + h * 0.22}}), 0, 0.05);
    return b.d;
}

SymbolDrawing computer(const std::string& kind) {
    Builder b;
    if (kind == "laptop") {
        b.stroke(rect(0.18, 0.22, 0.64, 0.44, 0.04), 0, 0.065);
        b.fill(rect(0.06, 0.7, 0.88, 0.08, 0.03));
    } else if (kind == "desktop" || kind == "display") {
        b.stroke(rect(0.1, 0.16, 0.8, 0.52, 0.05), 0, 0.065);
        b.stroke(line({{0.5, 0.68}, {0.5, 0.82}}), 0, 0.07)
            .stroke(line({{0.34, 0.84}, {0.66, 0.84}}), 0, 0.07);
    } else if (kind == "mini") {
        b.stroke(rect(0.1, 0.4, 0.8, 0.24, 0.08), 0, 0.065);
        b.fill(circle(0.76, 0.52, 0.03));
    } else if (kind == "studio") {
        b.stroke(rect(0.18, 0.3, 0.64, 0.44, 0.08), 0, 0.065);
        b.fill(rect(0.28, 0.58, 0.14, 0.04, 0.02), 1);
    } else {  // tower
        b.stroke(rect(0.26, 0.12, 0.48, 0.76, 0.06), 0, 0.065);
        for (double y = 0.24; y < 0.8; y += 0.1)
            b.fill(circle(0.42, y, 0.025), 1).fill(circle(0.58, y, 0.025), 1);
    }
    return b.d;
}

SymbolDrawing grid(int cols, int rows, bool filled) {
    Builder b;
    double gap = 0.07, x0 = 0.08, y0 = 0.18, w = 0.84, h = 0.64;
    double cw = (w - gap * (cols - 1)) / cols, ch = (h - gap * (rows - 1)) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            Path p = rect(x0 + c * (cw + gap), y0 + r * (ch + gap), cw, ch, 0.04);
            if (filled)
                b.fill(p);
            else
                b.stroke(p, 0, 0.055);
        }
    return b.d;
}

SymbolDrawing hand(bool filled) {
    Builder b;
    Path palm = rect(0.28, 0.42, 0.46, 0.44, 0.18);
    Path fingers;
    for (int i = 0; i < 4; ++i)
        fingers.append(rect(0.28 + i * 0.12, 0.14 + (i == 0 || i == 3 ? 0.06 : 0), 0.1, 0.4, 0.05));
    Path thumb = rect(0.14, 0.48, 0.2, 0.1, 0.05);
    if (filled)
        b.fill(palm).fill(fingers).fill(thumb);
    else
        b.stroke(palm, 0, 0.06).stroke(fingers, 0, 0.06).stroke(thumb, 0, 0.06);
    return b.d;
}

SymbolDrawing radiowaves(bool dot) {
    Builder b;
    if (dot)
        b.fill(circle(0.5, 0.5, 0.08));
    else
        b.stroke(line({{0.5, 0.4}, {0.5, 0.86}}), 0, 0.07).fill(circle(0.5, 0.4, 0.06));
    for (int i = 1; i <= 2; ++i) {
        double r = 0.16 * i + 0.02;
        b.stroke(arc(0.5, dot ? 0.5 : 0.4, r, -0.8, 0.8), i - 1, 0.06);
        b.stroke(arc(0.5, dot ? 0.5 : 0.4, r, M_PI - 0.8, M_PI + 0.8), i - 1, 0.06);
    }
    return b.d;
}

using Maker = std::function<SymbolDrawing()>;

std::map<std::string, Maker, std::less<>> makers() {
    std::map<std::string, Maker, std::less<>> m;
    auto put = [&](std::string name, Maker f) { m.emplace(std::move(name), std::move(f)); };

    // Marks and circled marks.
    put("checkmark", [] {
        return of(Builder().stroke(line({{0.14, 0.54}, {0.38, 0.78}, {0.86, 0.22}}), 0, 0.1));
    });
    put("plus", [] {
        return of(Builder()
                      .stroke(line({{0.16, 0.5}, {0.84, 0.5}}), 0, 0.1)
                      .stroke(line({{0.5, 0.16}, {0.5, 0.84}}), 0, 0.1));
    });
    put("minus", [] { return of(Builder().stroke(line({{0.16, 0.5}, {0.84, 0.5}}), 0, 0.1)); });
    put("info", [] {
        return of(Builder()
                      .fill(circle(0.5, 0.18, 0.08))
                      .stroke(line({{0.38, 0.4}, {0.52, 0.4}, {0.52, 0.84}}), 0, 0.11)
                      .stroke(line({{0.36, 0.84}, {0.66, 0.84}}), 0, 0.09));
    });
    put("option", [] {
        return of(Builder()
                      .stroke(line({{0.1, 0.3}, {0.36, 0.3}, {0.64, 0.72}, {0.9, 0.72}}), 0, 0.08)
                      .stroke(line({{0.58, 0.3}, {0.9, 0.3}}), 0, 0.08));
    });
    put("circle", [] { return circled("", false); });
    put("checkmark.circle.fill", [] { return circled("checkmark", true); });
    put("xmark.circle", [] { return circled("xmark", false); });
    put("xmark.circle.fill", [] { return circled("xmark", true); });
    put("minus.circle.fill", [] { return circled("minus", true); });
    put("info.circle", [] { return circled("info", false); });
    put("info.circle.fill", [] { return circled("info", true); });
    put("exclamationmark.circle", [] { return circled("exclamationmark", false); });
    put("arrow.down.circle.fill", [] { return circled("arrow.down", true); });

    // Chevrons and arrows.
    put("chevron.left", [] {
        return of(
            Builder().stroke(line({{0.64, 0.14}, {0.32, 0.5}, {0.64, 0.86}}), 0, 0.1).aspect(0.7));
    });
    put("chevron.right", [] {
        return of(
            Builder().stroke(line({{0.36, 0.14}, {0.68, 0.5}, {0.36, 0.86}}), 0, 0.1).aspect(0.7));
    });
    put("chevron.up", [] {
        return of(
            Builder().stroke(line({{0.14, 0.64}, {0.5, 0.32}, {0.86, 0.64}}), 0, 0.1).aspect(1 / 0.7));
    });
    put("chevron.down", [] {
        return of(
            Builder().stroke(line({{0.14, 0.36}, {0.5, 0.68}, {0.86, 0.36}}), 0, 0.1).aspect(1 / 0.7));
    });
    put("chevron.up.chevron.down", [] {
        return of(Builder()
                      .stroke(line({{0.3, 0.38}, {0.5, 0.18}, {0.7, 0.38}}), 0, 0.09)
                      .stroke(line({{0.3, 0.62}, {0.5, 0.82}, {0.7, 0.62}}), 0, 0.09)
                      .aspect(0.7));
    });
    put("arrow.up", [] {
        return of(Builder().stroke(arrow({0.5, 0.86}, {0.5, 0.14}, 0.34), 0, 0.09));
    });
    put("arrow.down", [] {
        return of(Builder().stroke(arrow({0.5, 0.14}, {0.5, 0.86}, 0.34), 0, 0.09));
    });
    put("arrow.left", [] {
        return of(Builder().stroke(arrow({0.86, 0.5}, {0.14, 0.5}, 0.34), 0, 0.09));
    });
    put("arrow.right", [] {
        return of(Builder().stroke(arrow({0.14, 0.5}, {0.86, 0.5}, 0.34), 0, 0.09));
    });
    put("arrow.left.to.line", [] {
        return of(Builder()
                      .stroke(arrow({0.86, 0.5}, {0.26, 0.5}, 0.3), 0, 0.09)
                      .stroke(line({{0.1, 0.18}, {0.1, 0.82}}), 0, 0.09));
    });
    put("arrow.right.to.line", [] {
        return of(Builder()
                      .stroke(arrow({0.14, 0.5}, {0.74, 0.5}, 0.3), 0, 0.09)
                      .stroke(line({{0.9, 0.18}, {0.9, 0.82}}), 0, 0.09));
    });
    put("arrow.up.left.and.arrow.down.right", [] {
        return of(Builder()
                      .stroke(arrow({0.42, 0.42}, {0.14, 0.14}, 0.26), 0, 0.085)
                      .stroke(arrow({0.58, 0.58}, {0.86, 0.86}, 0.26), 0, 0.085));
    });
    put("arrow.down.right.and.arrow.up.left", [] {
        return of(Builder()
                      .stroke(arrow({0.1, 0.1}, {0.42, 0.42}, 0.26), 0, 0.085)
                      .stroke(arrow({0.9, 0.9}, {0.58, 0.58}, 0.26), 0, 0.085));
    });
    put("arrow.uturn.backward", [] {
        Path p = line({{0.3, 0.34}, {0.62, 0.34}});
        p.arc({0.62, 0.56}, 0.22, -M_PI / 2, M_PI / 2);
        p.lineTo({0.4, 0.78});
        return of(
            Builder().stroke(p, 0, 0.085).stroke(chevronHead(0.16, 0.34, M_PI, 0.22), 0, 0.085));
    });
    put("arrow.clockwise", [] {
        return of(Builder()
                      .stroke(arc(0.5, 0.52, 0.34, -M_PI / 2 + 0.3, 1.5 * M_PI - 0.2), 0, 0.08)
                      .fill(head(0.66, 0.18, 0.1, 0.2)));
    });
    put("arrow.triangle.2.circlepath", [] {
        return of(Builder()
                      .stroke(arc(0.5, 0.5, 0.34, M_PI + 0.35, 2 * M_PI - 0.2), 0, 0.08)
                      .fill(head(0.86, 0.44, M_PI / 2, 0.2))
                      .stroke(arc(0.5, 0.5, 0.34, 0.35, M_PI - 0.2), 0, 0.08)
                      .fill(head(0.14, 0.56, -M_PI / 2, 0.2)));
    });
    put("clock.arrow.circlepath", [] {
        return of(Builder()
                      .stroke(arc(0.54, 0.5, 0.36, -M_PI * 0.85, M_PI * 0.85), 0, 0.075)
                      .fill(head(0.2, 0.5, M_PI / 2, 0.18))
                      .stroke(line({{0.54, 0.3}, {0.54, 0.52}, {0.68, 0.6}}), 0, 0.07));
    });
    put("arrow.left.and.right", [] {
        return of(Builder()
                      .stroke(line({{0.14, 0.5}, {0.86, 0.5}}), 0, 0.085)
                      .stroke(chevronHead(0.1, 0.5, M_PI, 0.22), 0, 0.085)
                      .stroke(chevronHead(0.9, 0.5, 0, 0.22), 0, 0.085));
    });
    put("arrow.left.and.right.square", [] {
        return of(Builder()
                      .stroke(rect(0.08, 0.08, 0.84, 0.84, 0.2), 0, 0.07)
                      .stroke(line({{0.26, 0.5}, {0.74, 0.5}}), 0, 0.07)
                      .stroke(chevronHead(0.24, 0.5, M_PI, 0.16), 0, 0.07)
                      .stroke(chevronHead(0.76, 0.5, 0, 0.16), 0, 0.07));
    });
    put("arrow.up.and.down.and.arrow.left.and.right", [] {
        Builder b;
        b.stroke(line({{0.5, 0.1}, {0.5, 0.9}}), 0, 0.075)
            .stroke(line({{0.1, 0.5}, {0.9, 0.5}}), 0, 0.075);
        b.stroke(chevronHead(0.5, 0.08, -M_PI / 2, 0.18), 0, 0.075)
            .stroke(chevronHead(0.5, 0.92, M_PI / 2, 0.18), 0, 0.075);
        b.stroke(chevronHead(0.08, 0.5, M_PI, 0.18), 0, 0.075)
            .stroke(chevronHead(0.92, 0.5, 0, 0.18), 0, 0.075);
        return b.d;
    });

    // Rectangles, windows and grids.
    put("rectangle.dashed", [] {
        Builder b;
        b.aspect(1.3);
        double xs[] = {0.06, 0.3, 0.54, 0.78};
        for (double x : xs)
            b.stroke(line({{x, 0.2}, {x + 0.14, 0.2}}), 0, 0.07)
                .stroke(line({{x, 0.8}, {x + 0.14, 0.8}}), 0, 0.07);
        b.stroke(line({{0.06, 0.34}, {0.06, 0.44}}), 0, 0.07)
            .stroke(line({{0.06, 0.56}, {0.06, 0.66}}), 0, 0.07);
        b.stroke(line({{0.94, 0.34}, {0.94, 0.44}}), 0, 0.07)
            .stroke(line({{0.94, 0.56}, {0.94, 0.66}}), 0, 0.07);
        return b.d;
    });
    put("rectangle.split.2x2", [] {
        return of(Builder()
                      .stroke(rect(0.06, 0.18, 0.88, 0.64, 0.1), 0, 0.065)
                      .stroke(line({{0.5, 0.18}, {0.5, 0.82}}), 0, 0.06)
                      .stroke(line({{0.06, 0.5}, {0.94, 0.5}}), 0, 0.06)
                      .aspect(1.3));
    });
    put("square.split.2x1", [] {
        return of(Builder()
                      .stroke(rect(0.1, 0.1, 0.8, 0.8, 0.14), 0, 0.065)
                      .stroke(line({{0.5, 0.1}, {0.5, 0.9}}), 0, 0.06));
    });
    put("rectangle.split.2x1.slash", [] {
        return of(Builder()
                      .stroke(rect(0.06, 0.18, 0.88, 0.64, 0.1), 0, 0.065)
                      .stroke(line({{0.5, 0.18}, {0.5, 0.82}}), 1, 0.06)
                      .stroke(line({{0.12, 0.06}, {0.88, 0.94}}), 0, 0.07)
                      .aspect(1.3));
    });
    put("rectangle.lefthalf.inset.filled", [] {
        return of(Builder()
                      .stroke(rect(0.06, 0.18, 0.88, 0.64, 0.1), 0, 0.065)
                      .fill(rect(0.14, 0.26, 0.34, 0.48, 0.05))
                      .aspect(1.3));
    });
    put("rectangle.tophalf.inset.filled", [] {
        return of(Builder()
                      .stroke(rect(0.06, 0.18, 0.88, 0.64, 0.1), 0, 0.065)
                      .fill(rect(0.14, 0.26, 0.72, 0.22, 0.05))
                      .aspect(1.3));
    });
    put("rectangle.3.group", [] {
        return of(Builder()
                      .stroke(rect(0.06, 0.2, 0.5, 0.6, 0.07), 0, 0.06)
                      .stroke(rect(0.62, 0.2, 0.32, 0.27, 0.06), 0, 0.06)
                      .stroke(rect(0.62, 0.53, 0.32, 0.27, 0.06), 0, 0.06)
                      .aspect(1.3));
    });
    put("rectangle.3.offgrid", [] {
        return of(Builder()
                      .stroke(rect(0.06, 0.14, 0.44, 0.4, 0.07), 0, 0.06)
                      .stroke(rect(0.58, 0.22, 0.36, 0.3, 0.06), 0, 0.06)
                      .stroke(rect(0.3, 0.6, 0.4, 0.28, 0.06), 0, 0.06)
                      .aspect(1.3));
    });
    put("square.grid.3x2", [] { return grid(3, 2, false); });
    put("square.grid.3x2.fill", [] { return grid(3, 2, true); });
    put("square.grid.2x2.fill", [] {
        Builder b;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                b.fill(rect(0.1 + c * 0.42, 0.1 + r * 0.42, 0.38, 0.38, 0.08));
        return b.d;
    });
    put("square.stack.3d.up.fill", [] {
        return of(Builder()
                      .fill(line({{0.5, 0.1}, {0.9, 0.3}, {0.5, 0.5}, {0.1, 0.3}}, true))
                      .stroke(line({{0.1, 0.48}, {0.5, 0.68}, {0.9, 0.48}}), 1, 0.07)
                      .stroke(line({{0.1, 0.66}, {0.5, 0.86}, {0.9, 0.66}}), 2, 0.07));
    });
    put("plus.rectangle.on.rectangle", [] {
        return of(Builder()
                      .stroke(rect(0.06, 0.3, 0.62, 0.56, 0.08), 1, 0.06)
                      .stroke(rect(0.3, 0.12, 0.62, 0.56, 0.08), 0, 0.06)
                      .stroke(line({{0.5, 0.4}, {0.72, 0.4}}), 0, 0.065)
                      .stroke(line({{0.61, 0.29}, {0.61, 0.51}}), 0, 0.065)
                      .aspect(1.2));
    });
    put("macwindow.on.rectangle", [] {
        Builder b;
        b.aspect(1.2)
            .stroke(rect(0.06, 0.32, 0.6, 0.54, 0.07), 1, 0.06)
            .add(window(0.32, 0.12, 0.62, 0.54));
        return b.d;
    });
    put("menubar.rectangle", [] {
        return of(Builder()
                      .stroke(rect(0.06, 0.18, 0.88, 0.64, 0.1), 0, 0.065)
                      .fill(rect(0.06, 0.18, 0.88, 0.16, 0.08))
                      .aspect(1.3));
    });
    put("sidebar.right", [] {
        return of(Builder()
                      .stroke(rect(0.06, 0.18, 0.88, 0.64, 0.1), 0, 0.065)
                      .stroke(line({{0.64, 0.18}, {0.64, 0.82}}), 0, 0.06)
                      .stroke(line({{0.72, 0.32}, {0.86, 0.32}}), 1, 0.05)
                      .stroke(line({{0.72, 0.44}, {0.86, 0.44}}), 1, 0.05)
                      .aspect(1.3));
    });
    put("rectangle.and.hand.point.up.left", [] {
        Builder b;
        b.aspect(1.3).stroke(rect(0.06, 0.14, 0.76, 0.56, 0.08), 0, 0.06);
        b.fill(rect(0.56, 0.42, 0.1, 0.36, 0.05), 1).fill(rect(0.54, 0.62, 0.34, 0.3, 0.12), 1);
        return b.d;
    });
    put("app", [] { return of(Builder().stroke(rect(0.1, 0.1, 0.8, 0.8, 0.22), 0, 0.07)); });
    put("app.dashed", [] {
        Builder b;
        for (int i = 0; i < 4; ++i) {
            double a = i * M_PI / 2;
            Path p = arc(0.5, 0.5, 0.4, a + 0.2, a + M_PI / 2 - 0.2);
            b.stroke(p, 0, 0.07);
        }
        return b.d;
    });
    put("display", [] { return computer("display"); });
    put("laptopcomputer", [] { return computer("laptop"); });
    put("desktopcomputer", [] { return computer("desktop"); });
    put("macmini", [] { return computer("mini"); });
    put("macstudio", [] { return computer("studio"); });
    put("macpro.gen3", [] { return computer("tower"); });

    // Objects.
    put("gearshape.fill", [] {
        Builder b;
        Path teeth;
        for (int i = 0; i < 8; ++i) {
            double a = i * M_PI / 4;
            double c = std::cos(a), s = std::sin(a);
            teeth.append(line({{0.5 + 0.3 * c - 0.08 * s, 0.5 + 0.3 * s + 0.08 * c},
                               {0.5 + 0.45 * c - 0.06 * s, 0.5 + 0.45 * s + 0.06 * c},
                               {0.5 + 0.45 * c + 0.06 * s, 0.5 + 0.45 * s - 0.06 * c},
                               {0.5 + 0.3 * c + 0.08 * s, 0.5 + 0.3 * s - 0.08 * c}},
                              true));
        }
        b.fill(teeth).fill(circle(0.5, 0.5, 0.33)).cut(circle(0.5, 0.5, 0.13));
        return b.d;
    });
    put("keyboard", [] {
        Builder b;
        b.aspect(1.4).stroke(rect(0.04, 0.2, 0.92, 0.6, 0.1), 0, 0.06);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 5; ++c)
                b.fill(rect(0.14 + c * 0.15, 0.3 + r * 0.14, 0.1, 0.09, 0.02));
        b.fill(rect(0.26, 0.6, 0.48, 0.09, 0.02));
        return b.d;
    });
    put("paintbrush.pointed.fill", [] {
        return of(
            Builder()
                .fill(line({{0.86, 0.08}, {0.94, 0.16}, {0.52, 0.62}, {0.4, 0.5}}, true))
                .fill(line({{0.36, 0.54}, {0.48, 0.66}, {0.34, 0.84}, {0.08, 0.92}, {0.18, 0.7}},
                           true)));
    });
    put("hand.raised", [] { return hand(false); });
    put("hand.raised.fill", [] { return hand(true); });
    put("hand.wave", [] {
        Builder b;
        b.add(hand(false), 0.85, 0.85, 0.12, 0.12);
        b.stroke(arc(0.3, 0.3, 0.22, M_PI, 1.4 * M_PI), 1, 0.05)
            .stroke(arc(0.3, 0.3, 0.3, M_PI, 1.4 * M_PI), 1, 0.05);
        return b.d;
    });
    put("hand.draw", [] {
        Builder b;
        b.add(hand(false), 0.7, 0.7, 0.3, 0.05);
        Path squiggle;
        squiggle.moveTo({0.06, 0.9});
        squiggle.curveTo({0.2, 0.7}, {0.3, 1.0}, {0.44, 0.84});
        squiggle.curveTo({0.56, 0.7}, {0.66, 0.96}, {0.8, 0.86});
        b.stroke(squiggle, 1, 0.06);
        return b.d;
    });
    put("power", [] {
        return of(Builder()
                      .stroke(arc(0.5, 0.54, 0.34, -M_PI / 2 + 0.6, 1.5 * M_PI - 0.6), 0, 0.09)
                      .stroke(line({{0.5, 0.1}, {0.5, 0.5}}), 0, 0.09));
    });
    auto shield = [] {
        Path p;
        p.moveTo({0.5, 0.06});
        p.curveTo({0.64, 0.14}, {0.78, 0.18}, {0.88, 0.18});
        p.curveTo({0.88, 0.56}, {0.74, 0.8}, {0.5, 0.94});
        p.curveTo({0.26, 0.8}, {0.12, 0.56}, {0.12, 0.18});
        p.curveTo({0.22, 0.18}, {0.36, 0.14}, {0.5, 0.06});
        p.close();
        return p;
    };
    auto lock = [](Builder& b, bool cut) {
        Path body = rect(0.36, 0.44, 0.28, 0.22, 0.04);
        Path shackle = arc(0.5, 0.44, 0.09, M_PI, 2 * M_PI);
        if (cut)
            b.cut(body).cut(shackle, false, 0.05);
        else
            b.fill(body).stroke(shackle, 0, 0.05);
    };
    put("lock.shield", [shield, lock] {
        Builder b;
        b.stroke(shield(), 0, 0.07);
        lock(b, false);
        return b.d;
    });
    put("lock.shield.fill", [shield, lock] {
        Builder b;
        b.fill(shield());
        lock(b, true);
        return b.d;
    });
    put("heart.text.square.fill", [] {
        Builder b;
        b.fill(rect(0.08, 0.08, 0.84, 0.84, 0.2));
        Path heart;
        heart.moveTo({0.5, 0.5});
        heart.curveTo({0.3, 0.32}, {0.38, 0.16}, {0.5, 0.28});
        heart.curveTo({0.62, 0.16}, {0.7, 0.32}, {0.5, 0.5});
        heart.close();
        b.cut(heart)
            .cut(line({{0.26, 0.64}, {0.74, 0.64}}), false, 0.06)
            .cut(line({{0.26, 0.76}, {0.6, 0.76}}), false, 0.06);
        return b.d;
    });
    put("safari", [] {
        return of(Builder()
                      .stroke(circle(0.5, 0.5, 0.42), 0, 0.07)
                      .fill(line({{0.68, 0.32}, {0.56, 0.56}, {0.32, 0.68}, {0.44, 0.44}}, true)));
    });
    put("accessibility", [] {
        Builder b;
        b.fill(circle(0.5, 0.16, 0.08));
        b.stroke(line({{0.16, 0.34}, {0.5, 0.4}, {0.84, 0.34}}), 0, 0.08);
        b.stroke(line({{0.5, 0.4}, {0.5, 0.6}}), 0, 0.1);
        b.stroke(line({{0.36, 0.9}, {0.5, 0.6}, {0.64, 0.9}}), 0, 0.08);
        return b.d;
    });
    put("wind", [] {
        Builder b;
        Path a = line({{0.08, 0.36}, {0.64, 0.36}});
        a.arc({0.64, 0.26}, 0.1, M_PI / 2, -M_PI);
        Path c = line({{0.08, 0.52}, {0.8, 0.52}});
        c.arc({0.8, 0.42}, 0.1, M_PI / 2, -M_PI);
        Path d = line({{0.08, 0.68}, {0.56, 0.68}});
        d.arc({0.56, 0.78}, 0.1, -M_PI / 2, M_PI / 2);
        b.stroke(a, 0, 0.065).stroke(c, 0, 0.065).stroke(d, 1, 0.065);
        return b.d;
    });
    put("magnifyingglass", [] {
        return of(Builder()
                      .stroke(circle(0.42, 0.42, 0.28), 0, 0.085)
                      .stroke(line({{0.62, 0.62}, {0.88, 0.88}}), 0, 0.11));
    });
    put("doc.text", [] {
        return of(
            Builder()
                .stroke(
                    line({{0.2, 0.08}, {0.6, 0.08}, {0.8, 0.28}, {0.8, 0.92}, {0.2, 0.92}}, true),
                    0, 0.065)
                .stroke(line({{0.6, 0.08}, {0.6, 0.28}, {0.8, 0.28}}), 0, 0.05)
                .stroke(line({{0.32, 0.46}, {0.68, 0.46}}), 1, 0.05)
                .stroke(line({{0.32, 0.6}, {0.68, 0.6}}), 1, 0.05)
                .stroke(line({{0.32, 0.74}, {0.56, 0.74}}), 1, 0.05)
                .aspect(0.8));
    });
    put("list.bullet", [] {
        Builder b;
        for (int i = 0; i < 3; ++i) {
            double y = 0.24 + i * 0.26;
            b.fill(circle(0.14, y, 0.06)).stroke(line({{0.32, y}, {0.9, y}}), 0, 0.07);
        }
        return b.d;
    });
    put("checklist", [] {
        Builder b;
        for (int i = 0; i < 3; ++i) {
            double y = 0.22 + i * 0.28;
            b.stroke(line({{0.06, y}, {0.14, y + 0.08}, {0.28, y - 0.08}}), 0, 0.06)
                .stroke(line({{0.42, y}, {0.94, y}}), 1, 0.07);
        }
        return b.d;
    });
    put("text.below.photo", [] {
        return of(
            Builder()
                .stroke(rect(0.16, 0.08, 0.68, 0.5, 0.06), 0, 0.06)
                .fill(
                    line({{0.24, 0.5}, {0.42, 0.3}, {0.56, 0.44}, {0.64, 0.36}, {0.76, 0.5}}, true),
                    1)
                .stroke(line({{0.16, 0.74}, {0.84, 0.74}}), 0, 0.06)
                .stroke(line({{0.28, 0.88}, {0.72, 0.88}}), 1, 0.06));
    });
    put("character.cursor.ibeam", [] {
        Builder b;
        b.aspect(1.2).fill(textPath("A", 0.34, 0.52, 0.56));
        b.stroke(line({{0.8, 0.14}, {0.8, 0.86}}), 0, 0.06)
            .stroke(line({{0.7, 0.14}, {0.9, 0.14}}), 0, 0.05)
            .stroke(line({{0.7, 0.86}, {0.9, 0.86}}), 0, 0.05);
        return b.d;
    });
    put("terminal.fill", [] {
        return of(Builder()
                      .fill(rect(0.06, 0.14, 0.88, 0.72, 0.14))
                      .cut(line({{0.22, 0.34}, {0.38, 0.48}, {0.22, 0.62}}), false, 0.07)
                      .cut(line({{0.46, 0.64}, {0.7, 0.64}}), false, 0.07)
                      .aspect(1.2));
    });

    // Networks and power.
    put("wifi", [] {
        Builder b;
        b.fill(circle(0.5, 0.78, 0.07));
        for (int i = 1; i <= 3; ++i)
            b.stroke(arc(0.5, 0.8, 0.2 * i, -M_PI * 0.75, -M_PI * 0.25), 0, 0.075);
        return b.d;
    });
    put("wifi.slash", [] {
        Builder b;
        b.fill(circle(0.5, 0.78, 0.07), 1);
        for (int i = 1; i <= 3; ++i)
            b.stroke(arc(0.5, 0.8, 0.2 * i, -M_PI * 0.75, -M_PI * 0.25), 1, 0.075);
        b.stroke(line({{0.14, 0.1}, {0.86, 0.9}}), 0, 0.08);
        return b.d;
    });
    put("personalhotspot", [] {
        Builder b;
        Path link1 = rect(0.12, 0.38, 0.42, 0.24, 0.12), link2 = rect(0.46, 0.38, 0.42, 0.24, 0.12);
        b.stroke(link1, 0, 0.075).stroke(link2, 0, 0.075);
        return b.d;
    });
    put("cable.connector.horizontal", [] {
        return of(Builder()
                      .fill(rect(0.3, 0.34, 0.4, 0.32, 0.06))
                      .stroke(line({{0.04, 0.5}, {0.3, 0.5}}), 0, 0.08)
                      .fill(rect(0.7, 0.4, 0.14, 0.06, 0.01))
                      .fill(rect(0.7, 0.54, 0.14, 0.06, 0.01)));
    });
    put("antenna.radiowaves.left.and.right", [] { return radiowaves(false); });
    put("dot.radiowaves.left.and.right", [] { return radiowaves(true); });
    put("network", [] {
        Builder b;
        b.stroke(circle(0.5, 0.5, 0.4), 0, 0.065).stroke(line({{0.1, 0.5}, {0.9, 0.5}}), 0, 0.05);
        Path meridian;
        meridian.addEllipse({0.32, 0.1, 0.36, 0.8});
        b.stroke(meridian, 0, 0.05);
        return b.d;
    });
    put("powerplug.fill", [] {
        return of(Builder()
                      .fill(rect(0.24, 0.3, 0.52, 0.34, 0.1))
                      .fill(rect(0.34, 0.08, 0.08, 0.24, 0.03))
                      .fill(rect(0.58, 0.08, 0.08, 0.24, 0.03))
                      .stroke(line({{0.5, 0.64}, {0.5, 0.92}}), 0, 0.08));
    });
    put("battery.0percent", [] { return battery(0, false); });
    put("battery.25percent", [] { return battery(0.25, false); });
    put("battery.50percent", [] { return battery(0.5, false); });
    put("battery.75percent", [] { return battery(0.75, false); });
    put("battery.100percent", [] { return battery(1, false); });
    put("battery.100percent.bolt", [] { return battery(1, true); });

    // Media.
    put("backward.fill", [] {
        return of(Builder()
                      .fill(line({{0.48, 0.24}, {0.48, 0.76}, {0.08, 0.5}}, true))
                      .fill(line({{0.9, 0.24}, {0.9, 0.76}, {0.5, 0.5}}, true))
                      .aspect(1.2));
    });
    put("forward.fill", [] {
        return of(Builder()
                      .fill(line({{0.1, 0.24}, {0.1, 0.76}, {0.5, 0.5}}, true))
                      .fill(line({{0.52, 0.24}, {0.52, 0.76}, {0.92, 0.5}}, true))
                      .aspect(1.2));
    });
    put("gobackward", [] { return skip(true, 0); });
    put("goforward", [] { return skip(false, 0); });
    for (int s : {5, 10, 15, 30, 45, 60, 75, 90}) {
        put("gobackward." + std::to_string(s), [s] { return skip(true, s); });
        put("goforward." + std::to_string(s), [s] { return skip(false, s); });
    }

    // Audio devices and accessories.
    put("airpods", [] { return pairOfBuds(false); });
    put("airpods.gen3", [] { return pairOfBuds(false); });
    put("airpods.gen4", [] { return pairOfBuds(false); });
    put("airpodspro", [] { return pairOfBuds(true); });
    put("airpodsmax", [] { return headphones(true); });
    put("airpod.left", [] { return bud(true, false); });
    put("airpod.right", [] { return bud(false, false); });
    put("airpod.gen3.left", [] { return bud(true, false); });
    put("airpod.gen3.right", [] { return bud(false, false); });
    put("airpodpro.left", [] { return bud(true, true); });
    put("airpodpro.right", [] { return bud(false, true); });
    put("airpods.chargingcase", [] { return budCase(false); });
    put("airpods.gen3.chargingcase.wireless", [] { return budCase(true); });
    put("airpodspro.chargingcase.wireless", [] { return budCase(true); });
    put("earbuds", [] {
        Builder b;
        b.fill(circle(0.3, 0.4, 0.16)).fill(circle(0.7, 0.4, 0.16)).fill(circle(0.3, 0.4, 0.08), 1);
        return b.d;
    });
    put("earbuds.case", [] { return budCase(false); });
    put("headphones", [] { return headphones(false); });
    put("beats.headphones", [] { return headphones(true); });
    put("beats.powerbeats", [] {
        Builder b;
        b.add(bud(true, true)).stroke(arc(0.3, 0.44, 0.26, -M_PI * 0.9, -M_PI * 0.1), 1, 0.06);
        return b.d;
    });
    put("beats.powerbeats.pro", [] {
        Builder b;
        b.add(bud(true, true), 0.7, 0.9, -0.06, 0.05).add(bud(false, true), 0.7, 0.9, 0.36, 0.05);
        b.stroke(arc(0.5, 0.5, 0.42, -M_PI * 0.85, -M_PI * 0.15), 1, 0.05);
        return b.d;
    });
    put("beats.studiobuds", [] {
        Builder b;
        b.fill(circle(0.3, 0.5, 0.18))
            .fill(circle(0.7, 0.5, 0.18))
            .cut(circle(0.3, 0.5, 0.06))
            .cut(circle(0.7, 0.5, 0.06));
        return b.d;
    });
    put("beats.fitpro", [] {
        Builder b;
        b.stroke(circle(0.3, 0.52, 0.16), 0, 0.07).stroke(circle(0.7, 0.52, 0.16), 0, 0.07);
        b.stroke(arc(0.3, 0.52, 0.24, -M_PI * 0.9, -M_PI * 0.4), 1, 0.05)
            .stroke(arc(0.7, 0.52, 0.24, -M_PI * 0.6, -M_PI * 0.1), 1, 0.05);
        return b.d;
    });
    put("hifispeaker", [] {
        return of(Builder()
                      .stroke(rect(0.22, 0.06, 0.56, 0.88, 0.1), 0, 0.065)
                      .stroke(circle(0.5, 0.62, 0.16), 0, 0.06)
                      .fill(circle(0.5, 0.26, 0.07))
                      .aspect(0.8));
    });
    put("magicmouse", [] {
        return of(Builder().stroke(rect(0.28, 0.08, 0.44, 0.84, 0.22), 0, 0.065).aspect(0.75));
    });
    put("computermouse", [] {
        return of(Builder()
                      .stroke(rect(0.26, 0.08, 0.48, 0.84, 0.24), 0, 0.065)
                      .stroke(line({{0.5, 0.08}, {0.5, 0.38}}), 0, 0.05)
                      .aspect(0.75));
    });
    put("gamecontroller", [] {
        Builder b;
        b.aspect(1.4).stroke(rect(0.06, 0.28, 0.88, 0.48, 0.24), 0, 0.06);
        b.stroke(line({{0.2, 0.52}, {0.36, 0.52}}), 0, 0.055)
            .stroke(line({{0.28, 0.44}, {0.28, 0.6}}), 0, 0.055);
        b.fill(circle(0.68, 0.46, 0.04)).fill(circle(0.78, 0.56, 0.04));
        return b.d;
    });
    return m;
}

const std::map<std::string, SymbolDrawing, std::less<>>& drawings() {
    static const auto all = [] {
        std::map<std::string, SymbolDrawing, std::less<>> out;
        for (auto& [name, make] : makers()) out.emplace(name, make());
        return out;
    }();
    return all;
}

double weightFactor(FontWeight w) {
    switch (w) {
        case FontWeight::ultraLight:
            return 0.45;
        case FontWeight::thin:
            return 0.6;
        case FontWeight::light:
            return 0.8;
        case FontWeight::regular:
            return 1.0;
        case FontWeight::medium:
            return 1.15;
        case FontWeight::semibold:
            return 1.3;
        case FontWeight::bold:
            return 1.45;
        case FontWeight::heavy:
            return 1.65;
        case FontWeight::black:
            return 1.85;
    }
    return 1;
}

void logUnknownOnce(std::string_view name) {
    static std::mutex m;
    static std::set<std::string, std::less<>> seen;
    std::lock_guard lock(m);
    if (seen.count(name)) return;
    seen.emplace(name);
    static const platform::Logger log("app.quennorbask.kesta", "view");
    log.error("no drawing for symbol \"" + std::string(name) + "\"");
}

}  // namespace

const SymbolDrawing* findSymbol(std::string_view name) {
    const auto& all = drawings();
    auto it = all.find(name);
    return it == all.end() ? nullptr : &it->second;
}

std::vector<std::string> symbolNames() {
    std::vector<std::string> out;
    for (const auto& [name, d] : drawings()) out.push_back(name);
    return out;
}

bool drawSymbol(DisplayList& list, std::string_view name, Rect rect, ColorValue color,
                FontWeight weight, bool hierarchical) {
    const SymbolDrawing* d = findSymbol(name);
    if (!d) {
        logUnknownOnce(name);
        return false;
    }
    double side = rect.height();
    double w = side * d->aspect;
    double x = rect.minX() + (rect.width() - w) / 2;
    // Unit x runs across the whole width of the box; y across its height.
    auto place = [&](const Path& p) { return p.transformed(w, side, x, rect.minY()); };
    double k = weightFactor(weight);
    bool cuts = std::any_of(d->layers.begin(), d->layers.end(),
                            [](const SymbolLayer& l) { return l.cutOut; });
    if (cuts) list.add(op::BeginGroup{rect, 1, {}, 0, false, 1, 0, false});
    for (const auto& l : d->layers) {
        ColorValue c = color;
        if (hierarchical && l.level == 1) c = color.opacity(0.5);
        if (hierarchical && l.level >= 2) c = color.opacity(0.3);
        Path p = place(l.path);
        cairo_operator_t mode = l.cutOut ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER;
        if (l.cutOut) c = Color::black();
        if (l.filled) {
            list.add(op::Fill{p, c, rect, mode});
        } else if (l.cutOut) {
            // A cut-out line: drawn as a stroke that clears.
            StrokeStyle s{
                l.lineWidth * side * k, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND, 10, {}, 0};
            list.add(op::Stroke{p, c, rect, s, mode});
        } else {
            StrokeStyle s{
                l.lineWidth * side * k, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND, 10, {}, 0};
            list.add(op::Stroke{p, c, rect, s});
        }
    }
    if (cuts) list.add(op::EndGroup{});
    return true;
}

}  // namespace view
