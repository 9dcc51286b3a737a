#include "view/selectable_text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>

#include "view/controls.h"
#include "view/input.h"
#include "view/state.h"

namespace view {
namespace {

TextStyle styleOf(const Environment& env) {
    TextStyle s = env.text;
    s.font = env.font;
    return s;
}

struct Selection {
    size_t anchor = 0;
    size_t caret = 0;
    bool focused = false;
    size_t start() const { return std::min(anchor, caret); }
    size_t end() const { return std::max(anchor, caret); }
    friend bool operator==(const Selection&, const Selection&) = default;
};

// The selected runs as rectangles, one per line they touch.
std::vector<Rect> selectionRects(const std::string& text, const TextStyle& style, double width, size_t start,
                                 size_t end) {
    std::vector<Rect> rects;
    if (start >= end) return rects;
    TextLayout laid = layoutText(text, style, width, std::nullopt);
    if (!laid.layout || !laid.layout->get()) return rects;
    PangoLayout* layout = laid.layout->get();
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        int lineStart = line->start_index, lineEnd = line->start_index + line->length;
        int from = std::max<int>(lineStart, int(start)), to = std::min<int>(lineEnd, int(end));
        if (from >= to) continue;
        int* ranges = nullptr;
        int count = 0;
        pango_layout_line_get_x_ranges(line, from, to, &ranges, &count);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        for (int i = 0; i < count; ++i) {
            double x0 = double(ranges[2 * i]) / PANGO_SCALE, x1 = double(ranges[2 * i + 1]) / PANGO_SCALE;
            rects.push_back({x0 * laid.scale, double(logical.y) / PANGO_SCALE * laid.scale, (x1 - x0) * laid.scale,
                             double(logical.height) / PANGO_SCALE * laid.scale});
        }
        g_free(ranges);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return rects;
}

}  // namespace

size_t textIndexAt(const std::string& text, const TextStyle& style, double width, Point point) {
    if (text.empty()) return 0;
    TextLayout laid = layoutText(text, style, width, std::nullopt);
    if (!laid.layout || !laid.layout->get()) return 0;
    const double s = laid.scale > 0 ? laid.scale : 1;
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(laid.layout->get(), int(point.x / s * PANGO_SCALE), int(point.y / s * PANGO_SCALE),
                             &index, &trailing);
    const char* p = text.c_str() + std::clamp<size_t>(size_t(std::max(0, index)), 0, text.size());
    for (int i = 0; i < trailing && *p; ++i) p = g_utf8_next_char(p);
    return std::min(text.size(), size_t(p - text.c_str()));
}

View SelectableText(std::string name, std::string text) {
    auto width = std::make_shared<double>(0);
    return StatefulView<Selection>(
        "SelectableText." + name, Selection{}, [text, width](State<Selection> sel, const Environment& env) {
            const TextStyle style = styleOf(env);
            std::vector<View> wash;
            for (Rect r : selectionRects(text, style, *width, sel().start(), sel().end()))
                wash.push_back(Rectangle()
                                   .fill(ColorValue::dynamic(Color::rgb255(179, 215, 255), Color::rgb255(63, 99, 139)))
                                   .frame(r.width(), r.height())
                                   .offset(r.minX(), r.minY()));
            View shown = Text(text).background(ZStack(Alignment::topLeading(), std::move(wash)),
                                               Alignment::topLeading());
            shown = onSizeChange(shown, [width, sel](Size s) {
                if (s.width == *width) return;
                *width = s.width;
                sel.set(sel());  // the same selection, laid out anew
            });
            auto indexAt = [text, style, width](Point p) { return textIndexAt(text, style, *width, p); };
            return withInput(
                shown,
                {.drag = DragGesture{.minimumDistance = 0,
                                     .onChanged =
                                         [sel, indexAt](const DragValue& d) {
                                             Selection s = sel();
                                             s.anchor = indexAt(d.startLocation);
                                             s.caret = indexAt(d.location);
                                             s.focused = true;
                                             sel.set(s);
                                         }},
                 .action =
                     [sel, text](std::string_view action) {
                         if (action == "copy") {
                             if (sel().start() == sel().end()) return false;
                             Pasteboard::general().string = text.substr(sel().start(), sel().end() - sel().start());
                             return true;
                         }
                         if (action == "selectAll") {
                             sel.set({0, text.size(), true});
                             return true;
                         }
                         return false;
                     },
                 .focus = Binding<bool>{[sel] { return sel().focused; },
                                        [sel](bool f) {
                                            Selection s = sel();
                                            s.focused = f;
                                            sel.set(s);
                                        }}})
                .accessibilityAddTraits("selectable");
        });
}

}  // namespace view
