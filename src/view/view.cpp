#include "view/view.h"
#include "view/animation.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cmath>
#include <numeric>
#include <sstream>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "view/format.h"
#include "view/symbols.h"

namespace view {

namespace {

double alignOffset(HAlign a, double outer, double inner) {
    switch (a) {
        case HAlign::leading:
            return 0;
        case HAlign::center:
            return (outer - inner) / 2;
        case HAlign::trailing:
            return outer - inner;
    }
    return 0;
}
double alignOffset(VAlign a, double outer, double inner) {
    switch (a) {
        case VAlign::top:
            return 0;
        case VAlign::center:
        case VAlign::firstTextBaseline:
            return (outer - inner) / 2;
        case VAlign::bottom:
            return outer - inner;
    }
    return 0;
}

Rect aligned(Rect outer, Size inner, Alignment a) {
    return {outer.minX() + alignOffset(a.horizontal, outer.width(), inner.width),
            outer.minY() + alignOffset(a.vertical, outer.height(), inner.height), inner.width,
            inner.height};
}

double orTen(std::optional<double> v) {
    return v ? (std::isinf(*v) ? 10 : *v) : 10;
}

// Base of nodes with exactly one child.
class SingleChild : public Node {
  public:
    explicit SingleChild(View child) : child_(std::move(child)) {}
    std::vector<View> childViews(const Environment&) const override { return {child_}; }
    const View& child() const { return child_; }

  private:
    View child_;
};

// ---- leaves ----

class EmptyNode : public Node {
  public:
    std::string_view typeName() const override { return "EmptyView"; }
    Size sizeThatFits(Proposal, Element&) const override { return {}; }
};

const std::shared_ptr<const Node>& sharedEmptyNode();

struct TextLocal {
    std::optional<TextLayout> natural;  // unconstrained: serves every proposal it fits
    std::vector<std::pair<Proposal, TextLayout>> layouts;
    TextLayout placed;
};

bool fitsProposal(const TextLayout& natural, const TextStyle& style, Proposal p) {
    if (p.width && natural.size.width > *p.width + 0.001) return false;
    if (style.lineLimit && natural.lineCount > *style.lineLimit) return false;
    if (p.height && natural.lineCount > 1 && natural.size.height > *p.height + 0.001) return false;
    return true;
}

TextStyle styleOf(const Environment& env) {
    TextStyle s = env.text;
    s.font = env.font;
    return s;
}

class TextNode : public Node {
  public:
    explicit TextNode(std::string text) : text_(std::move(text)) {}
    std::string_view typeName() const override { return "Text"; }
    const std::string& text() const { return text_; }

    const TextLayout& layoutFor(Proposal p, Element& e) const {
        if (!e.local.has_value()) e.local = TextLocal{};
        auto& local = std::any_cast<TextLocal&>(e.local);
        TextStyle style = styleOf(e.environment);
        if (!local.natural) local.natural = layoutText(text_, style, std::nullopt, std::nullopt);
        if (fitsProposal(*local.natural, style, p)) return *local.natural;
        for (auto& [prop, layout] : local.layouts)
            if (prop == p) return layout;
        if (local.layouts.size() >= 6) local.layouts.erase(local.layouts.begin());
        local.layouts.emplace_back(p, layoutText(text_, styleOf(e.environment), p.width, p.height));
        return local.layouts.back().second;
    }
    Size sizeThatFits(Proposal p, Element& e) const override { return layoutFor(p, e).size; }
    void placeChildren(Rect frame, Element& e) const override {
        // The layout whose size matches the frame; else one laid out for it.
        if (!e.local.has_value()) e.local = TextLocal{};
        auto& local = std::any_cast<TextLocal&>(e.local);
        if (local.natural && std::fabs(local.natural->size.width - frame.width()) < 0.01 &&
            std::fabs(local.natural->size.height - frame.height()) < 0.01) {
            local.placed = *local.natural;
            return;
        }
        for (auto& [prop, layout] : local.layouts) {
            if (std::fabs(layout.size.width - frame.width()) < 0.01 &&
                std::fabs(layout.size.height - frame.height()) < 0.01) {
                local.placed = layout;
                return;
            }
        }
        local.placed = layoutFor({frame.width() + 0.01, frame.height() + 0.01}, e);
    }
    std::optional<double> firstBaseline(Element& e, Size size) const override {
        return layoutFor({size.width + 0.01, std::nullopt}, e).firstBaseline;
    }
    void drawBefore(DisplayList& list, const Element& e) const override {
        if (!e.local.has_value()) return;
        const auto& local = std::any_cast<const TextLocal&>(e.local);
        ColorValue color = e.environment.foreground;
        if (!e.environment.isEnabled) color = color.opacity(0.5);
        list.add(op::Text{local.placed, e.frame.origin, color, text_});
    }
    std::string dumpProperties(const Element& e) const override {
        std::string s =
            fmt::format("\"{}\" font={}", text_, fontDescriptionString(e.environment.font));
        if (e.local.has_value()) {
            const auto& local = std::any_cast<const TextLocal&>(e.local);
            if (local.placed.truncated) s += " truncated";
            if (local.placed.lineCount > 1) s += fmt::format(" lines={}", local.placed.lineCount);
            if (local.placed.scale < 1)
                s += fmt::format(" scale={}", formatNumber(local.placed.scale));
        }
        return s;
    }
    std::vector<AXNode> accessibility(const Element& e) const override {
        return {AXNode{"staticText", text_, "", "", {}, e.frame, {}}};
    }
    const Element* hitTest(const Element& e, Point p) const override {
        return e.frame.contains(p) ? &e : nullptr;
    }

  private:
    std::string text_;
};

class SpacerNode : public Node {
  public:
    explicit SpacerNode(std::optional<double> min) : min_(min) {}
    std::string_view typeName() const override { return "Spacer"; }
    bool isSpacer() const override { return true; }
    double minLength() const { return min_.value_or(defaultSpacing); }
    Size sizeThatFits(Proposal p, Element& e) const override {
        // Inside a stack the spacer grows along the stack's axis only.
        const Axis* axis = std::any_cast<Axis>(&e.local);
        double m = minLength();
        auto along = [&](std::optional<double> v) { return std::max(m, v.value_or(m)); };
        if (!axis) return {along(p.width), along(p.height)};
        if (*axis == Axis::horizontal) return {along(p.width), 0};
        return {0, along(p.height)};
    }
    std::string dumpProperties(const Element&) const override {
        return min_ ? "minLength=" + formatNumber(*min_) : "";
    }

  private:
    std::optional<double> min_;
};

// A leaf that takes the whole proposal (shapes, colours, materials).
class FillingLeaf : public Node {
  public:
    const Element* hitTest(const Element& e, Point p) const override {
        return e.frame.contains(p) ? &e : nullptr;
    }
    Size sizeThatFits(Proposal p, Element&) const override {
        return {orTen(p.width), orTen(p.height)};
    }
    std::vector<AXNode> accessibility(const Element&) const override { return {}; }
};

class ColorNode : public FillingLeaf {
  public:
    explicit ColorNode(ColorValue c) : color_(c) {}
    std::string_view typeName() const override { return "Color"; }
    void noteAnimatableValues(Element& e) const override {
        e.noteColor("fill", color_.resolve(e.environment.appearance));
    }
    void drawBefore(DisplayList& list, const Element& e) const override {
        Path p;
        p.addRect(e.frame);
        Color model = color_.resolve(e.environment.appearance);
        Color shown = e.shownColor("fill", model);
        list.add(op::Fill{p, shown == model ? color_ : ColorValue(shown), e.frame});
    }

  private:
    ColorValue color_;
};

enum class ShapeDraw { foreground, fill, stroke, strokeBorder };

class ShapeNode : public FillingLeaf {
  public:
    ShapeNode(Shape shape, ShapeDraw how, std::optional<Paint> paint, StrokeStyle style)
        : shape_(std::move(shape)), how_(how), paint_(std::move(paint)), style_(std::move(style)) {}
    std::string_view typeName() const override {
        switch (shape_.kind()) {
            case Shape::Kind::rectangle:
                return "Rectangle";
            case Shape::Kind::roundedRectangle:
                return "RoundedRectangle";
            case Shape::Kind::capsule:
                return "Capsule";
            case Shape::Kind::circle:
                return "Circle";
            case Shape::Kind::ellipse:
                return "Ellipse";
            case Shape::Kind::custom:
                return "Path";
        }
        return "Shape";
    }
    void noteAnimatableValues(Element& e) const override {
        Paint paint = paint_ ? *paint_ : Paint(e.environment.foreground);
        if (auto* c = std::get_if<ColorValue>(&paint)) e.noteColor("fill", c->resolve(e.environment.appearance));
    }
    void drawBefore(DisplayList& list, const Element& e) const override {
        Paint paint = paint_ ? *paint_ : Paint(e.environment.foreground);
        if (auto* c = std::get_if<ColorValue>(&paint)) {
            Color model = c->resolve(e.environment.appearance);
            if (Color shown = e.shownColor("fill", model); shown != model) paint = ColorValue(shown);
        }
        cairo_operator_t mode =
            e.environment.destinationOut ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER;
        switch (how_) {
            case ShapeDraw::foreground:
            case ShapeDraw::fill:
                list.add(op::Fill{shape_.path(e.frame), paint, e.frame, mode});
                break;
            case ShapeDraw::stroke:
                list.add(op::Stroke{shape_.path(e.frame), paint, e.frame, style_, mode});
                break;
            case ShapeDraw::strokeBorder: {
                op::Stroke stroke{shape_.inset(style_.lineWidth / 2).path(e.frame),
                                  paint,
                                  e.frame,
                                  style_,
                                  mode,
                                  {}};
                if (style_.dash.empty() && shape_.kind() != Shape::Kind::custom) {
                    Path ring = shape_.path(e.frame);
                    ring.append(shape_.inset(style_.lineWidth).path(e.frame));
                    stroke.ring = std::move(ring);
                }
                list.add(std::move(stroke));
                break;
            }
        }
    }
    const Element* hitTest(const Element& e, Point p) const override {
        if (!shape_.contains(e.frame, p)) return nullptr;
        // A stroked outline takes clicks on its line only: a rim over a card leaves the
        // card's controls reachable.
        if (how_ == ShapeDraw::strokeBorder && shape_.inset(style_.lineWidth).contains(e.frame, p))
            return nullptr;
        if (how_ == ShapeDraw::stroke && shape_.inset(style_.lineWidth / 2).contains(e.frame, p))
            return nullptr;
        return &e;
    }
    std::string dumpProperties(const Element&) const override {
        std::string s;
        if (shape_.kind() == Shape::Kind::roundedRectangle)
            s += fmt::format(
                "radius={} {}", formatNumber(shape_.radius()),
                shape_.cornerStyle() == CornerStyle::continuous ? "continuous" : "circular");
        if (shape_.insetAmount() != 0)
            s += fmt::format(" inset={}", formatNumber(shape_.insetAmount()));
        switch (how_) {
            case ShapeDraw::foreground:
                break;
            case ShapeDraw::fill:
                s += " fill";
                break;
            case ShapeDraw::stroke:
                s += fmt::format(" stroke={}", formatNumber(style_.lineWidth));
                break;
            case ShapeDraw::strokeBorder:
                s += fmt::format(" strokeBorder={}", formatNumber(style_.lineWidth));
                break;
        }
        if (!style_.dash.empty() && how_ != ShapeDraw::fill && how_ != ShapeDraw::foreground) {
            std::vector<std::string> lengths;
            for (double d : style_.dash) lengths.push_back(formatNumber(d));
            s += fmt::format(" dash={}", fmt::join(lengths, ","));
        }
        if (paint_) {
            if (const auto* c = std::get_if<ColorValue>(&*paint_)) {
                std::ostringstream os;
                os << *c;
                s += " " + os.str();
            } else {
                s += " gradient";
            }
        }
        if (!s.empty() && s[0] == ' ') s.erase(0, 1);
        return s;
    }

  private:
    Shape shape_;
    ShapeDraw how_;
    std::optional<Paint> paint_;
    StrokeStyle style_;
};

class MaterialNode : public FillingLeaf {
  public:
    MaterialNode(Shape shape, MaterialStyle style)
        : shape_(std::move(shape)), style_(std::move(style)) {}
    std::string_view typeName() const override { return "Material"; }
    void drawBefore(DisplayList& list, const Element& e) const override {
        MaterialStyle style = style_;
        if (e.environment.reduceTransparency) {
            // Reduced transparency: the material draws opaque.
            style.fill = ColorValue::dynamic(
                style.fill.light().opacity(1 / std::max(style.fill.light().alpha, 1e-3)),
                style.fill.dark().opacity(1 / std::max(style.fill.dark().alpha, 1e-3)));
        }
        list.add(op::Material{shape_.path(e.frame), style});
    }
    std::string dumpProperties(const Element&) const override {
        std::string s = fmt::format("{} material={} blending={} state={}", style_.name,
                                    style_.material, style_.blending, style_.state);
        if (!style_.clarity.empty()) s += " clarity=" + style_.clarity;
        return s;
    }

  private:
    Shape shape_;
    MaterialStyle style_;
};

class ImageNode : public Node {
  public:
    ImageNode(BitmapRef bitmap, ImageOptions options)
        : bitmap_(std::move(bitmap)), options_(options) {}
    std::string_view typeName() const override { return "Image"; }
    Size natural() const { return bitmap_ ? bitmap_->pixelSize() : Size{}; }
    Size sizeThatFits(Proposal p, Element&) const override {
        Size n = natural();
        if (!options_.resizable) return n;
        if (!options_.contentMode || n.width <= 0 || n.height <= 0)
            return {p.width && !std::isinf(*p.width) ? *p.width : n.width,
                    p.height && !std::isinf(*p.height) ? *p.height : n.height};
        return aspectSize(n.width / n.height, *options_.contentMode, p, n);
    }
    static Size aspectSize(double ratio, ContentMode mode, Proposal p, Size ideal) {
        bool hw = p.width && !std::isinf(*p.width), hh = p.height && !std::isinf(*p.height);
        if (hw && hh) {
            double w = *p.width, h = *p.height;
            bool widthLimits = w / ratio <= h;
            if ((mode == ContentMode::fit) == widthLimits) return {w, w / ratio};
            return {h * ratio, h};
        }
        if (hw) return {*p.width, *p.width / ratio};
        if (hh) return {*p.height * ratio, *p.height};
        return ideal;
    }
    void drawBefore(DisplayList& list, const Element& e) const override {
        if (!bitmap_) return;
        std::optional<ColorValue> tint;
        if (options_.isTemplate || bitmap_->isTemplate()) tint = e.environment.foreground;
        list.add(op::Image{bitmap_, e.frame, tint, options_.highQuality});
    }
    const Element* hitTest(const Element& e, Point p) const override {
        return e.frame.contains(p) ? &e : nullptr;
    }
    std::vector<AXNode> accessibility(const Element&) const override { return {}; }

  private:
    BitmapRef bitmap_;
    ImageOptions options_;
};

class SymbolNode : public Node {
  public:
    SymbolNode(std::string name, SymbolOptions options)
        : name_(std::move(name)), options_(options) {}
    std::string_view typeName() const override { return "Symbol"; }
    double side(const Environment& env) const {
        double size = options_.pointSize.value_or(env.font.size);
        switch (options_.scale) {
            case SymbolOptions::Scale::small:
                return size * 0.85;
            case SymbolOptions::Scale::medium:
                return size * 1.05;
            case SymbolOptions::Scale::large:
                return size * 1.3;
        }
        return size;
    }
    Size sizeThatFits(Proposal, Element& e) const override {
        const SymbolDrawing* d = findSymbol(name_);
        double s = side(e.environment);
        return {s * (d ? d->aspect : 1), s};
    }
    std::optional<double> firstBaseline(Element&, Size size) const override {
        return size.height * 0.85;
    }
    void drawBefore(DisplayList& list, const Element& e) const override {
        ColorValue color = e.environment.foreground;
        if (!e.environment.isEnabled) color = color.opacity(0.5);
        drawSymbol(list, name_, e.frame, color, options_.weight.value_or(e.environment.font.weight),
                   options_.hierarchical);
    }
    std::string dumpProperties(const Element&) const override { return "\"" + name_ + "\""; }
    std::vector<AXNode> accessibility(const Element&) const override { return {}; }

  private:
    std::string name_;
    SymbolOptions options_;
};

// ---- stacks ----

// A short list kept in place: a stack lays its children out several times per
// layout, and most stacks have a handful of children.
template <typename T, size_t N>
class InlineVector {
  public:
    explicit InlineVector(size_t n) : size_(n) {
        if (n > N) heap_.resize(n);
    }
    size_t size() const { return size_; }
    T* data() { return size_ > N ? heap_.data() : inline_.data(); }
    const T* data() const { return size_ > N ? heap_.data() : inline_.data(); }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }

  private:
    std::array<T, N> inline_{};
    std::vector<T> heap_;
    size_t size_;
};

// A stable sort without the scratch buffer the library's takes; short lists only.
template <typename T, typename Less>
void stableInsertionSort(T* first, T* last, Less less) {
    for (T* i = first + (first != last); i < last; ++i) {
        T value = *i;
        T* j = i;
        for (; j > first && less(value, *(j - 1)); --j) *j = *(j - 1);
        *j = value;
    }
}

class StackNode : public Node {
  public:
    StackNode(Axis axis, double spacing, HAlign h, VAlign v, std::vector<View> children)
        : axis_(axis), spacing_(spacing), h_(h), v_(v), children_(std::move(children)) {}
    std::string_view typeName() const override {
        return axis_ == Axis::horizontal ? "HStack" : "VStack";
    }
    std::vector<View> childViews(const Environment&) const override { return children_; }

    double along(Size s) const { return axis_ == Axis::horizontal ? s.width : s.height; }
    double across(Size s) const { return axis_ == Axis::horizontal ? s.height : s.width; }
    std::optional<double> along(Proposal p) const {
        return axis_ == Axis::horizontal ? p.width : p.height;
    }
    std::optional<double> across(Proposal p) const {
        return axis_ == Axis::horizontal ? p.height : p.width;
    }
    Proposal make(std::optional<double> a, std::optional<double> c) const {
        return axis_ == Axis::horizontal ? Proposal{a, c} : Proposal{c, a};
    }

    using Sizes = InlineVector<Size, 16>;
    // The size each child takes for a proposal.
    Sizes allocate(Proposal p, Element& e) const {
        size_t n = e.children.size();
        Sizes sizes(n);
        for (auto& c : e.children)
            if (c->node().isSpacer()) c->local = axis_;
        double spacing = n > 1 ? spacing_ * static_cast<double>(n - 1) : 0;
        auto a = along(p);
        if (!a) {
            for (size_t i = 0; i < n; ++i)
                sizes[i] = e.children[i]->measure(make(std::nullopt, across(p)));
            return sizes;
        }
        double remaining = *a - spacing;
        struct Item {
            size_t index;
            double priority;
            double flexibility;
            double minimum;
        };
        InlineVector<Item, 16> items(n);
        for (size_t i = 0; i < n; ++i) {
            Element& c = *e.children[i];
            double lo = along(c.measure(make(0.0, across(p))));
            double hi = along(c.measure(make(infinity, across(p))));
            items[i] = {i, c.node().layoutPriority(c), hi - lo, lo};
        }
        auto before = [](const Item& x, const Item& y) {
            if (x.priority != y.priority) return x.priority > y.priority;
            return x.flexibility < y.flexibility;
        };
        // A NaN (an infinite child) orders nothing; the library's sort then decides,
        // as it always did.
        const bool ordered = std::none_of(items.begin(), items.end(), [](const Item& it) {
            return std::isnan(it.flexibility) || std::isnan(it.priority);
        });
        if (n <= 32 && ordered) stableInsertionSort(items.begin(), items.end(), before);
        else std::stable_sort(items.begin(), items.end(), before);
        size_t start = 0;
        while (start < items.size()) {
            size_t end = start;
            while (end < items.size() && items[end].priority == items[start].priority) ++end;
            double reserved = 0;
            for (size_t j = end; j < items.size(); ++j) reserved += items[j].minimum;
            double left = remaining - reserved;
            for (size_t j = start; j < end; ++j) {
                double share = std::max(0.0, left) / static_cast<double>(end - j);
                Size s = e.children[items[j].index]->measure(make(share, across(p)));
                sizes[items[j].index] = s;
                left -= along(s);
                remaining -= along(s);
            }
            start = end;
        }
        return sizes;
    }

    // Cross offsets of each child within a cross extent (baselines aligned where asked).
    InlineVector<double, 16> crossOffsets(const Sizes& sizes, double extent, Element& e,
                                          double* baselineExtent = nullptr) const {
        InlineVector<double, 16> out(sizes.size());
        if (axis_ == Axis::horizontal && v_ == VAlign::firstTextBaseline) {
            InlineVector<double, 16> bl(sizes.size());
            double above = 0, below = 0;
            for (size_t i = 0; i < sizes.size(); ++i) {
                bl[i] = e.children[i]->baseline(sizes[i]).value_or(sizes[i].height);
                above = std::max(above, bl[i]);
                below = std::max(below, sizes[i].height - bl[i]);
            }
            if (baselineExtent) *baselineExtent = above + below;
            double top = (extent - (above + below)) / 2;
            for (size_t i = 0; i < sizes.size(); ++i) out[i] = std::max(0.0, top) + above - bl[i];
            return out;
        }
        for (size_t i = 0; i < sizes.size(); ++i)
            out[i] = axis_ == Axis::horizontal ? alignOffset(v_, extent, sizes[i].height)
                                               : alignOffset(h_, extent, sizes[i].width);
        return out;
    }

    Size sizeThatFits(Proposal p, Element& e) const override {
        auto sizes = allocate(p, e);
        double total = sizes.size() > 1 ? spacing_ * static_cast<double>(sizes.size() - 1) : 0;
        double cross = 0;
        for (const auto& s : sizes) total += along(s), cross = std::max(cross, across(s));
        if (axis_ == Axis::horizontal && v_ == VAlign::firstTextBaseline) {
            double ext = cross;
            crossOffsets(sizes, cross, e, &ext);
            cross = std::max(cross, ext);
        }
        return axis_ == Axis::horizontal ? Size{total, cross} : Size{cross, total};
    }
    void placeChildren(Rect frame, Element& e) const override {
        auto sizes = allocate(Proposal::of(frame.size), e);
        auto offsets = crossOffsets(sizes, across(frame.size), e);
        double pos = axis_ == Axis::horizontal ? frame.minX() : frame.minY();
        for (size_t i = 0; i < sizes.size(); ++i) {
            Rect r = axis_ == Axis::horizontal
                         ? Rect{pos, frame.minY() + offsets[i], sizes[i].width, sizes[i].height}
                         : Rect{frame.minX() + offsets[i], pos, sizes[i].width, sizes[i].height};
            e.children[i]->place(r);
            pos += along(sizes[i]) + spacing_;
        }
    }
    std::optional<double> firstBaseline(Element& e, Size size) const override {
        if (e.children.empty()) return std::nullopt;
        auto sizes = allocate(Proposal::of(size), e);
        if (axis_ == Axis::vertical) return e.children[0]->baseline(sizes[0]);
        auto offsets = crossOffsets(sizes, size.height, e);
        for (size_t i = 0; i < sizes.size(); ++i)
            if (auto b = e.children[i]->baseline(sizes[i])) return offsets[i] + *b;
        return std::nullopt;
    }
    std::string dumpProperties(const Element&) const override {
        return "spacing=" + formatNumber(spacing_);
    }

  private:
    Axis axis_;
    double spacing_;
    HAlign h_;
    VAlign v_;
    std::vector<View> children_;
};

class ZStackNode : public Node {
  public:
    ZStackNode(Alignment a, std::vector<View> children) : a_(a), children_(std::move(children)) {}
    std::string_view typeName() const override { return "ZStack"; }
    std::vector<View> childViews(const Environment&) const override { return children_; }
    Size sizeThatFits(Proposal p, Element& e) const override {
        Size out;
        for (auto& c : e.children) {
            Size s = c->measure(p);
            out.width = std::max(out.width, s.width), out.height = std::max(out.height, s.height);
        }
        return out;
    }
    void placeChildren(Rect frame, Element& e) const override {
        for (auto& c : e.children)
            c->place(aligned(frame, c->measure(Proposal::of(frame.size)), a_));
    }

  private:
    Alignment a_;
    std::vector<View> children_;
};

// ---- layout modifiers ----

class PaddingNode : public SingleChild {
  public:
    PaddingNode(View child, EdgeInsets in) : SingleChild(std::move(child)), in_(in) {}
    std::string_view typeName() const override { return "Padding"; }
    Proposal inner(Proposal p) const {
        auto shrink = [](std::optional<double> v, double by) -> std::optional<double> {
            if (!v) return v;
            return std::max(0.0, *v - by);
        };
        return {shrink(p.width, in_.leading + in_.trailing),
                shrink(p.height, in_.top + in_.bottom)};
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        Size s = e.child(0)->measure(inner(p));
        return {std::max(0.0, s.width + in_.leading + in_.trailing),
                std::max(0.0, s.height + in_.top + in_.bottom)};
    }
    void placeChildren(Rect f, Element& e) const override {
        Size s = e.child(0)->measure(inner(Proposal::of(f.size)));
        e.child(0)->place({f.minX() + in_.leading, f.minY() + in_.top, s.width, s.height});
    }
    std::optional<double> firstBaseline(Element& e, Size size) const override {
        Size s = e.child(0)->measure(inner(Proposal::of(size)));
        auto b = e.child(0)->baseline(s);
        return b ? std::optional<double>(*b + in_.top) : std::nullopt;
    }
    std::string dumpProperties(const Element&) const override {
        return fmt::format("top={} leading={} bottom={} trailing={}", formatNumber(in_.top),
                           formatNumber(in_.leading), formatNumber(in_.bottom),
                           formatNumber(in_.trailing));
    }

  private:
    EdgeInsets in_;
};

class FrameNode : public SingleChild {
  public:
    FrameNode(View child, View::FrameOptions o) : SingleChild(std::move(child)), o_(o) {}
    bool flexible() const {
        return o_.minWidth || o_.maxWidth || o_.minHeight || o_.maxHeight || o_.idealWidth ||
               o_.idealHeight;
    }
    std::string_view typeName() const override { return flexible() ? "FlexFrame" : "Frame"; }

    static std::optional<double> clampProposal(std::optional<double> p, std::optional<double> lo,
                                               std::optional<double> ideal,
                                               std::optional<double> hi) {
        if (!p) {
            if (ideal) return ideal;
            return std::nullopt;
        }
        double v = *p;
        if (hi) v = std::min(v, *hi);
        if (lo) v = std::max(v, *lo);
        return v;
    }
    static double result(double child, std::optional<double> p, std::optional<double> lo,
                         std::optional<double> ideal, std::optional<double> hi) {
        // Asked for its ideal, a frame with an ideal size answers with it.
        if (!p && ideal)
            return std::max(lo.value_or(-infinity), std::min(*ideal, hi.value_or(infinity)));
        double pw = p ? *p : child;
        double v = child;
        if (lo) v = std::max(*lo, std::min(v, pw));
        if (hi) v = std::min(*hi, std::max(v, pw));
        if (lo) v = std::max(v, *lo);  // a minimum above the maximum wins
        return v;
    }
    Proposal childProposal(Proposal p) const {
        if (!flexible()) return {o_.width ? o_.width : p.width, o_.height ? o_.height : p.height};
        return {
            o_.width ? o_.width : clampProposal(p.width, o_.minWidth, o_.idealWidth, o_.maxWidth),
            o_.height ? o_.height
                      : clampProposal(p.height, o_.minHeight, o_.idealHeight, o_.maxHeight)};
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        Size c = e.child(0)->measure(childProposal(p));
        Size out;
        out.width =
            o_.width
                ? *o_.width
                : (flexible() ? result(c.width, p.width, o_.minWidth, o_.idealWidth, o_.maxWidth)
                              : c.width);
        out.height = o_.height ? *o_.height
                               : (flexible() ? result(c.height, p.height, o_.minHeight,
                                                      o_.idealHeight, o_.maxHeight)
                                             : c.height);
        return out;
    }
    void placeChildren(Rect f, Element& e) const override {
        Size c = e.child(0)->measure(childProposal(Proposal::of(f.size)));
        e.child(0)->place(aligned(f, c, o_.alignment));
    }
    std::optional<double> firstBaseline(Element& e, Size size) const override {
        Size c = e.child(0)->measure(childProposal(Proposal::of(size)));
        auto b = e.child(0)->baseline(c);
        if (!b) return b;
        return *b + alignOffset(o_.alignment.vertical, size.height, c.height);
    }
    std::string dumpProperties(const Element&) const override {
        std::string s;
        auto add = [&](const char* name, const std::optional<double>& v) {
            if (v) s += fmt::format("{}{}={}", s.empty() ? "" : " ", name, formatNumber(*v));
        };
        add("width", o_.width);
        add("height", o_.height);
        add("minWidth", o_.minWidth);
        add("idealWidth", o_.idealWidth);
        add("maxWidth", o_.maxWidth);
        add("minHeight", o_.minHeight);
        add("idealHeight", o_.idealHeight);
        add("maxHeight", o_.maxHeight);
        return s;
    }

  private:
    View::FrameOptions o_;
};

class FixedSizeNode : public SingleChild {
  public:
    FixedSizeNode(View child, bool h, bool v) : SingleChild(std::move(child)), h_(h), v_(v) {}
    std::string_view typeName() const override { return "FixedSize"; }
    Proposal inner(Proposal p) const {
        return {h_ ? std::nullopt : p.width, v_ ? std::nullopt : p.height};
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        return e.child(0)->measure(inner(p));
    }
    void placeChildren(Rect f, Element& e) const override {
        e.child(0)->place(aligned(f, e.child(0)->measure(inner(Proposal::of(f.size))), {}));
    }

  private:
    bool h_, v_;
};

class AspectNode : public SingleChild {
  public:
    AspectNode(View child, std::optional<double> ratio, ContentMode mode)
        : SingleChild(std::move(child)), ratio_(ratio), mode_(mode) {}
    std::string_view typeName() const override { return "AspectRatio"; }
    Proposal target(Proposal p, Element& e) const {
        Size ideal = e.child(0)->measure({});
        double ratio = ratio_.value_or(ideal.height > 0 ? ideal.width / ideal.height : 1);
        if (ratio <= 0 || !std::isfinite(ratio)) ratio = 1;
        Size s = ImageNode::aspectSize(ratio, mode_, p, ideal);
        if (!p.width && !p.height) s = {ideal.height * ratio, ideal.height};
        return Proposal::of(s);
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        return e.child(0)->measure(target(p, e));
    }
    void placeChildren(Rect f, Element& e) const override {
        e.child(0)->place(aligned(f, e.child(0)->measure(target(Proposal::of(f.size), e)), {}));
    }
    std::string dumpProperties(const Element&) const override {
        return fmt::format("ratio={} {}", ratio_ ? formatNumber(*ratio_) : "ideal",
                           mode_ == ContentMode::fit ? "fit" : "fill");
    }

  private:
    std::optional<double> ratio_;
    ContentMode mode_;
};

class OffsetNode : public SingleChild {
  public:
    OffsetNode(View child, double x, double y) : SingleChild(std::move(child)), x_(x), y_(y) {}
    std::string_view typeName() const override { return "Offset"; }
    void placeChildren(Rect f, Element& e) const override { e.child(0)->place(f.offsetBy(x_, y_)); }
    std::string dumpProperties(const Element&) const override {
        return fmt::format("x={} y={}", formatNumber(x_), formatNumber(y_));
    }

  private:
    double x_, y_;
};

class PriorityNode : public SingleChild {
  public:
    PriorityNode(View child, double p) : SingleChild(std::move(child)), p_(p) {}
    std::string_view typeName() const override { return "LayoutPriority"; }
    double layoutPriority(const Element&) const override { return p_; }

  private:
    double p_;
};

class SafeAreaNode : public SingleChild {
  public:
    SafeAreaNode(View child, Edge edges) : SingleChild(std::move(child)), edges_(edges) {}
    std::string_view typeName() const override { return "IgnoresSafeArea"; }
    void placeChildren(Rect f, Element& e) const override {
        const EdgeInsets& s = e.environment.safeArea;
        double t = has(edges_, Edge::top) ? s.top : 0,
               l = has(edges_, Edge::leading) ? s.leading : 0;
        double b = has(edges_, Edge::bottom) ? s.bottom : 0,
               r = has(edges_, Edge::trailing) ? s.trailing : 0;
        Rect grown{f.minX() - l, f.minY() - t, f.width() + l + r, f.height() + t + b};
        e.child(0)->measure(Proposal::of(grown.size));
        e.child(0)->place(grown);
    }

  private:
    Edge edges_;
};

// Background (secondary first) or overlay (primary first) of a view.
class LayerNode : public Node {
  public:
    LayerNode(View primary, View secondary, Alignment a, bool overlay)
        : primary_(std::move(primary)),
          secondary_(std::move(secondary)),
          a_(a),
          overlay_(overlay) {}
    std::string_view typeName() const override { return overlay_ ? "Overlay" : "Background"; }
    size_t primaryIndex() const { return overlay_ ? 0 : 1; }
    std::vector<View> childViews(const Environment&) const override {
        return overlay_ ? std::vector<View>{primary_, secondary_}
                        : std::vector<View>{secondary_, primary_};
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        answersAsChild(e, primaryIndex());
        return e.child(primaryIndex())->measure(p);
    }
    void placeChildren(Rect f, Element& e) const override {
        Element* primary = e.child(primaryIndex());
        Element* secondary = e.child(1 - primaryIndex());
        primary->place(f);
        secondary->place(aligned(f, secondary->measure(Proposal::of(f.size)), a_));
    }
    std::optional<double> firstBaseline(Element& e, Size size) const override {
        return e.child(primaryIndex())->baseline(size);
    }
    double layoutPriority(const Element& e) const override {
        return e.child(primaryIndex())->node().layoutPriority(*e.child(primaryIndex()));
    }
    std::vector<AXNode> accessibility(const Element& e) const override {
        // The secondary layer is decoration unless it says otherwise.
        auto out = e.child(primaryIndex())->node().accessibility(*e.child(primaryIndex()));
        auto extra =
            e.child(1 - primaryIndex())->node().accessibility(*e.child(1 - primaryIndex()));
        out.insert(overlay_ ? out.end() : out.begin(), extra.begin(), extra.end());
        return out;
    }

  private:
    View primary_, secondary_;
    Alignment a_;
    bool overlay_;
};

class EnvironmentNode : public SingleChild {
  public:
    EnvironmentNode(View child, std::function<void(Environment&)> fn, std::string name)
        : SingleChild(std::move(child)), fn_(std::move(fn)), name_(std::move(name)) {}
    std::string_view typeName() const override { return "Environment"; }
    void adjustEnvironment(Environment& env) const override { fn_(env); }
    std::string dumpProperties(const Element&) const override { return name_; }

  private:
    std::function<void(Environment&)> fn_;
    std::string name_;
};

class GroupNode : public SingleChild {
  public:
    GroupNode(View child, op::BeginGroup g, std::string name)
        : SingleChild(std::move(child)), g_(std::move(g)), name_(std::move(name)) {}
    std::string_view typeName() const override { return name_; }
    void noteAnimatableValues(Element& e) const override {
        if (name_ == "Opacity") e.noteScalar("opacity", g_.opacity);
        for (size_t i = 0; i < g_.shadows.size(); ++i)
            e.noteColor("shadow" + std::to_string(i), g_.shadows[i].color.resolve(e.environment.appearance));
    }
    void drawBefore(DisplayList& list, const Element& e) const override {
        op::BeginGroup g = g_;
        g.bounds = e.frame;
        g.opacity = e.shownScalar("opacity", g_.opacity);
        for (size_t i = 0; i < g.shadows.size(); ++i) {
            Color model = g.shadows[i].color.resolve(e.environment.appearance);
            if (Color shown = e.shownColor("shadow" + std::to_string(i), model); shown != model)
                g.shadows[i].color = ColorValue(shown);
        }
        list.add(g);
    }
    void drawAfter(DisplayList& list, const Element&) const override { list.add(op::EndGroup{}); }
    std::string dumpProperties(const Element&) const override {
        std::string s;
        if (g_.opacity != 1) s += " opacity=" + formatNumber(g_.opacity);
        for (const auto& sh : g_.shadows)
            s += fmt::format(" shadow(radius={} x={} y={})", formatNumber(sh.radius),
                             formatNumber(sh.x), formatNumber(sh.y));
        if (g_.blurRadius > 0)
            s += " blur=" + formatNumber(g_.blurRadius) + (g_.blurOpaque ? " opaque" : "");
        if (g_.saturation != 1) s += " saturation=" + formatNumber(g_.saturation);
        if (g_.brightness != 0) s += " brightness=" + formatNumber(g_.brightness);
        if (!s.empty()) s.erase(0, 1);
        return s;
    }

  private:
    op::BeginGroup g_;
    std::string name_;
};

class ClipNode : public SingleChild {
  public:
    ClipNode(View child, Shape shape) : SingleChild(std::move(child)), shape_(std::move(shape)) {}
    std::string_view typeName() const override { return "Clip"; }
    void drawBefore(DisplayList& list, const Element& e) const override {
        list.add(op::PushClip{shape_.path(e.frame)});
    }
    void drawAfter(DisplayList& list, const Element&) const override { list.add(op::PopClip{}); }
    const Element* hitTest(const Element& e, Point p) const override {
        return shape_.contains(e.frame, p) ? Node::hitTest(e, p) : nullptr;
    }

  private:
    Shape shape_;
};

class MaskNode : public Node {
  public:
    MaskNode(View content, View mask, Alignment a)
        : content_(std::move(content)), mask_(std::move(mask)), a_(a) {}
    std::string_view typeName() const override { return "Mask"; }
    std::vector<View> childViews(const Environment&) const override { return {content_, mask_}; }
    Size sizeThatFits(Proposal p, Element& e) const override {
        answersAsChild(e, 0);
        return e.child(0)->measure(p);
    }
    void placeChildren(Rect f, Element& e) const override {
        e.child(0)->place(f);
        e.child(1)->place(aligned(f, e.child(1)->measure(Proposal::of(f.size)), a_));
    }
    std::vector<AXNode> accessibility(const Element& e) const override {
        return e.child(0)->node().accessibility(*e.child(0));
    }
    void draw(DisplayList& list, const Element& e) const override {
        op::BeginGroup g;
        g.bounds = e.frame;
        g.masked = true;
        list.add(g);
        e.child(0)->node().draw(list, *e.child(0));
        list.add(op::MaskBegin{});
        e.child(1)->node().draw(list, *e.child(1));
        list.add(op::EndGroup{});
    }

  private:
    View content_, mask_;
    Alignment a_;
};

class HitShapeNode : public SingleChild {
  public:
    HitShapeNode(View child, std::optional<Shape> shape, bool enabled)
        : SingleChild(std::move(child)), shape_(std::move(shape)), enabled_(enabled) {}
    std::string_view typeName() const override {
        return shape_ ? "ContentShape" : "AllowsHitTesting";
    }
    const Element* hitTest(const Element& e, Point p) const override {
        if (!enabled_) return nullptr;
        if (!shape_) return Node::hitTest(e, p);
        // The shape decides; the deepest child under the point, else this view.
        if (!shape_->contains(e.frame, p)) return nullptr;
        const Element* inner = Node::hitTest(e, p);
        return inner ? inner : &e;
    }

  private:
    std::optional<Shape> shape_;
    bool enabled_;
};

class IDNode : public SingleChild {
  public:
    IDNode(View child, std::string id) : SingleChild(std::move(child)), id_(std::move(id)) {}
    std::string_view typeName() const override { return "ID"; }
    const std::string* explicitID() const override { return &id_; }
    std::string dumpProperties(const Element&) const override { return "id=" + id_; }

  private:
    std::string id_;
};

struct AXChange {
    std::optional<View::AXChildren> children;
    std::optional<std::string> label, value, hint, trait;
    bool hidden = false;
};

class AccessibilityNode : public SingleChild {
  public:
    AccessibilityNode(View child, AXChange c) : SingleChild(std::move(child)), c_(std::move(c)) {}
    std::string_view typeName() const override { return "Accessibility"; }
    void apply(AXNode& n) const {
        if (c_.label) n.label = *c_.label;
        if (c_.value) n.value = *c_.value;
        if (c_.hint) n.hint = *c_.hint;
        if (c_.trait) n.traits.push_back(*c_.trait);
    }
    std::vector<AXNode> accessibility(const Element& e) const override {
        if (c_.hidden) return {};
        auto inner = e.child(0)->node().accessibility(*e.child(0));
        if (c_.children) {
            AXNode n{"group", "", "", "", {}, e.frame, {}};
            if (*c_.children == View::AXChildren::contain) {
                n.children = std::move(inner);
            } else if (*c_.children == View::AXChildren::combine) {
                std::vector<std::string> labels;
                for (const auto& i : inner)
                    if (!i.label.empty()) labels.push_back(i.label);
                n.label = fmt::format("{}", fmt::join(labels, ", "));
            }
            apply(n);
            return {n};
        }
        if (inner.size() == 1) {
            apply(inner[0]);
            return inner;
        }
        if (!c_.label && !c_.value && !c_.hint && !c_.trait) return inner;
        AXNode n{"group", "", "", "", {}, e.frame, std::move(inner)};
        apply(n);
        return {n};
    }

  private:
    AXChange c_;
};

// ---- containers ----

class GeometryNode : public Node {
  public:
    explicit GeometryNode(std::function<View(Size)> fn) : fn_(std::move(fn)) {}
    std::string_view typeName() const override { return "GeometryReader"; }
    Size sizeThatFits(Proposal p, Element&) const override {
        return {orTen(p.width), orTen(p.height)};
    }
    void placeChildren(Rect f, Element& e) const override {
        if (e.children.empty()) {
            e.children.push_back(std::make_unique<Element>());
            e.children[0]->counters = e.counters;
        }
        Environment env = e.environment;
        e.children[0]->parent = &e;
        e.children[0]->update(fn_(f.size), env);
        Size s = e.children[0]->measure(Proposal::of(f.size));
        e.children[0]->place({f.minX(), f.minY(), s.width, s.height});
    }

  private:
    std::function<View(Size)> fn_;
};

class GridNode : public Node {
  public:
    GridNode(GridOptions o, std::vector<View> children)
        : o_(std::move(o)), children_(std::move(children)) {}
    std::string_view typeName() const override { return "Grid"; }
    std::vector<View> childViews(const Environment&) const override { return children_; }
    size_t columns() const { return std::max<size_t>(1, o_.columns.size()); }
    std::vector<double> columnWidths(double width) const {
        size_t n = columns();
        double available = width - o_.spacing * static_cast<double>(n - 1);
        std::vector<double> w(n);
        // Evenly, within each column's bounds; what a bounded column cannot take goes to the rest.
        std::vector<bool> fixed(n, false);
        double left = available;
        size_t open = n;
        for (int round = 0; round < 3 && open > 0; ++round) {
            double share = left / static_cast<double>(open);
            bool changed = false;
            for (size_t i = 0; i < n; ++i) {
                if (fixed[i]) continue;
                GridColumn c = i < o_.columns.size() ? o_.columns[i] : GridColumn{};
                double v = std::clamp(share, c.minimum, std::max(c.minimum, c.maximum));
                if (v != share) {
                    w[i] = v, fixed[i] = true, left -= v, --open, changed = true;
                }
            }
            if (!changed) break;
        }
        double share = open ? left / static_cast<double>(open) : 0;
        for (size_t i = 0; i < n; ++i)
            if (!fixed[i]) w[i] = share;
        return w;
    }
    struct Plan {
        std::vector<double> widths;
        std::vector<double> rowHeights;
        std::vector<Size> sizes;
    };
    Plan plan(Proposal p, Element& e) const {
        Plan plan;
        size_t n = columns();
        double width = 0;
        if (p.width && !std::isinf(*p.width)) {
            width = *p.width;
        } else {
            double widest = 0;
            for (auto& c : e.children) widest = std::max(widest, c->measure({}).width);
            width = widest * static_cast<double>(n) + o_.spacing * static_cast<double>(n - 1);
        }
        plan.widths = columnWidths(width);
        plan.sizes.resize(e.children.size());
        for (size_t i = 0; i < e.children.size(); ++i) {
            plan.sizes[i] = e.children[i]->measure({plan.widths[i % n], std::nullopt});
            size_t row = i / n;
            if (plan.rowHeights.size() <= row) plan.rowHeights.push_back(0);
            plan.rowHeights[row] = std::max(plan.rowHeights[row], plan.sizes[i].height);
        }
        return plan;
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        Plan pl = plan(p, e);
        double w = std::accumulate(pl.widths.begin(), pl.widths.end(), 0.0) +
                   o_.spacing * static_cast<double>(pl.widths.size() - 1);
        double h = std::accumulate(pl.rowHeights.begin(), pl.rowHeights.end(), 0.0);
        if (!pl.rowHeights.empty())
            h += o_.rowSpacing * static_cast<double>(pl.rowHeights.size() - 1);
        return {w, h};
    }
    void placeChildren(Rect f, Element& e) const override {
        Plan pl = plan(Proposal::of(f.size), e);
        size_t n = columns();
        double y = f.minY();
        for (size_t row = 0; row < pl.rowHeights.size(); ++row) {
            double x = f.minX();
            for (size_t col = 0; col < n; ++col) {
                size_t i = row * n + col;
                if (i >= e.children.size()) break;
                Rect cell{x, y, pl.widths[col], pl.rowHeights[row]};
                e.children[i]->place(aligned(cell, pl.sizes[i], {o_.alignment, VAlign::center}));
                x += pl.widths[col] + o_.spacing;
            }
            y += pl.rowHeights[row] + o_.rowSpacing;
        }
    }
    std::string dumpProperties(const Element&) const override {
        return fmt::format("columns={} spacing={}", columns(), formatNumber(o_.spacing));
    }

  private:
    GridOptions o_;
    std::vector<View> children_;
};

struct ScrollLocal {
    double contentHeight = 0;
};

class ScrollNode : public SingleChild {
  public:
    ScrollNode(View content, ScrollOptions o) : SingleChild(std::move(content)), o_(o) {}
    std::string_view typeName() const override { return "ScrollView"; }
    double marginsX() const { return o_.contentMargins.leading + o_.contentMargins.trailing; }
    double marginsY() const { return o_.contentMargins.top + o_.contentMargins.bottom; }
    Size sizeThatFits(Proposal p, Element& e) const override {
        std::optional<double> w = p.width;
        if (w) w = std::max(0.0, *w - marginsX());
        Size c = e.child(0)->measure({w, std::nullopt});
        return {p.width ? *p.width : c.width + marginsX(),
                p.height ? *p.height : c.height + marginsY()};
    }
    void placeChildren(Rect f, Element& e) const override {
        Size c = e.child(0)->measure({std::max(0.0, f.width() - marginsX()), std::nullopt});
        e.local = ScrollLocal{c.height + marginsY()};
        e.child(0)->place({f.minX() + o_.contentMargins.leading,
                           f.minY() + o_.contentMargins.top - o_.offset, c.width, c.height});
    }
    bool scrolls(const Element& e, double height) const {
        const auto* l = std::any_cast<ScrollLocal>(&e.local);
        return l && l->contentHeight > height + 0.5;
    }
    void drawBefore(DisplayList& list, const Element& e) const override {
        if (!o_.clipsContent) return;
        Path p;
        p.addRect(e.frame);
        list.add(op::PushClip{p});
    }
    void drawAfter(DisplayList& list, const Element& e) const override {
        if (o_.clipsContent) list.add(op::PopClip{});
        if (!o_.showsIndicators || !scrolls(e, e.frame.height())) return;
        const auto& l = std::any_cast<const ScrollLocal&>(e.local);
        double h = e.frame.height();
        double thumb = std::max(20.0, h * h / l.contentHeight);
        double travel = h - thumb - 4;
        double maxOffset = l.contentHeight - h;
        double y = e.frame.minY() + 2 + travel * std::clamp(o_.offset / maxOffset, 0.0, 1.0);
        Rect r{e.frame.maxX() - 7, y, 5, thumb};
        list.add(op::Fill{roundedRectPath(r, 2.5, CornerStyle::circular),
                          ColorValue::dynamic(Color::black(0.35), Color::white(0.35)), r});
    }
    std::string dumpProperties(const Element& e) const override {
        const auto* l = std::any_cast<ScrollLocal>(&e.local);
        return fmt::format("content={} bounces={}", l ? formatNumber(l->contentHeight) : "0",
                           scrolls(e, e.frame.height()) ? "yes" : "no");
    }

  private:
    ScrollOptions o_;
};

class SplitNode : public Node {
  public:
    SplitNode(double w, View sidebar, View detail)
        : w_(w), sidebar_(std::move(sidebar)), detail_(std::move(detail)) {}
    std::string_view typeName() const override { return "SplitView"; }
    std::vector<View> childViews(const Environment&) const override { return {sidebar_, detail_}; }
    Size sizeThatFits(Proposal p, Element& e) const override {
        Size d = e.child(1)->measure(
            {p.width ? std::optional<double>(std::max(0.0, *p.width - w_)) : std::nullopt,
             p.height});
        return {p.width ? *p.width : w_ + d.width, p.height ? *p.height : d.height};
    }
    void placeChildren(Rect f, Element& e) const override {
        e.child(0)->measure({w_, f.height()});
        e.child(0)->place({f.minX(), f.minY(), w_, f.height()});
        double dw = std::max(0.0, f.width() - w_);
        e.child(1)->measure({dw, f.height()});
        e.child(1)->place({f.minX() + w_, f.minY(), dw, f.height()});
    }
    void drawAfter(DisplayList& list, const Element& e) const override {
        Rect line{e.frame.minX() + w_ - 0.5, e.frame.minY(), 0.5, e.frame.height()};
        Path p;
        p.addRect(line);
        list.add(op::Fill{p, ColorValue::dynamic(Color::black(0.1), Color::white(0.1)), line});
    }
    std::string dumpProperties(const Element&) const override {
        return "sidebar=" + formatNumber(w_);
    }

  private:
    double w_;
    View sidebar_, detail_;
};

View wrap(std::shared_ptr<const Node> n) {
    return View(std::move(n));
}

}  // namespace

// ---- Node defaults ----

Size Node::sizeThatFits(Proposal p, Element& e) const {
    if (e.children.empty()) return {};
    answersAsChild(e, 0);
    return e.child(0)->measure(p);
}

void Node::answersAsChild(Element& e, size_t child) {
    if (child < e.children.size() && child < 128) e.answersAs_ = static_cast<std::int8_t>(child);
}

void Node::placeChildren(Rect f, Element& e) const {
    for (auto& c : e.children) {
        c->measure(Proposal::of(f.size));
        c->place(f);
    }
}

std::optional<double> Node::firstBaseline(Element& e, Size size) const {
    if (e.children.empty()) return std::nullopt;
    return e.child(0)->baseline(size);
}

double Node::layoutPriority(const Element& e) const {
    if (e.children.size() != 1) return 0;
    return e.child(0)->node().layoutPriority(*e.child(0));
}

std::vector<AXNode> Node::accessibility(const Element& e) const {
    std::vector<AXNode> out;
    for (const auto& c : e.children) {
        auto sub = c->node().accessibility(*c);
        out.insert(out.end(), std::make_move_iterator(sub.begin()),
                   std::make_move_iterator(sub.end()));
    }
    return out;
}

void Node::draw(DisplayList& list, const Element& e) const {
    drawBefore(list, e);
    for (const auto& c : e.children) c->node().draw(list, *c);
    for (const auto& g : e.ghosts) g->node().draw(list, *g);
    drawAfter(list, e);
}

const Element* Node::hitTest(const Element& e, Point p) const {
    for (auto it = e.children.rbegin(); it != e.children.rend(); ++it)
        if (const Element* hit = (*it)->node().hitTest(**it, p)) return hit;
    return nullptr;
}

// ---- Element ----

namespace {
std::uint64_t proposalSide(std::optional<double> side) {
    constexpr std::uint64_t absent = 0x7ff8'0000'a6b5'e417;
    return side ? std::bit_cast<std::uint64_t>(*side) : absent;
}
}  // namespace

Size Element::measure(Proposal p) {
    // Chains of modifiers that pass the proposal on (identity, accessibility,
    // environment, input, …) answer as the element they wrap: asking it directly
    // spares each link a cache of the same answers.
    Element* e = this;
    while (e->answersAs_ >= 0 && static_cast<size_t>(e->answersAs_) < e->children.size())
        e = e->children[static_cast<size_t>(e->answersAs_)].get();
    const std::uint64_t w = proposalSide(p.width), h = proposalSide(p.height);
    for (size_t i = 0; i < e->cacheCount_; ++i)
        if (e->cache_[i].width == w && e->cache_[i].height == h) return e->cache_[i].size;
    Size s = e->node().sizeThatFits(p, *e);
    if (e->answersAs_ >= 0) return s;  // learnt just now: the child keeps the answer
    // When full, the oldest answer makes way.
    e->cache_[e->cacheNext_] = {w, h, s};
    e->cacheNext_ = static_cast<std::uint8_t>((e->cacheNext_ + 1) % e->cache_.size());
    e->cacheCount_ =
        static_cast<std::uint8_t>(std::min<size_t>(e->cacheCount_ + 1, e->cache_.size()));
    return s;
}

void Element::place(Rect r) {
    if (layoutValid_ && placed && target_ == r) return;
    const Animation* a = activeAnimation();
    if (a && placed && target_ != r && !environment.reduceMotion) {
        if (!presentation) presentation = std::make_unique<Presentation>();
        presentation->frame = Track<Rect>{frame, r, animationTime(), *a};
        if (counters) counters->mayAnimate = true;
    } else if (placed && target_ == r && presentation && presentation->frame && presentation->frame->to == r) {
        // Laid out again where it is going (its inside changed): its move goes on.
    } else {
        frame = r;
        if (presentation) presentation->frame.reset();
    }
    target_ = r;
    const bool first = !placed;
    placed = true;
    if (auto own = node().animationForChildren(*this, true)) {
        ActiveAnimationScope scope(own);
        node().placeChildren(r, *this);
    } else {
        node().placeChildren(r, *this);
    }
    layoutValid_ = true;
    if (first && inserting_) {
        auto [effect, curve] = *inserting_;
        inserting_.reset();
        startTransition(effect, curve, true);
    }
}

namespace {
// The element of the transition node in a chain of single children, or null.
Element* transitionElement(Element* e) {
    for (; e; e = e->children.size() == 1 ? e->child(0) : nullptr)
        if (e->node().transition()) return e;
    return nullptr;
}
void moveSubtree(Element& e, double dx, double dy, double now, const Animation& a, bool in) {
    if (!e.presentation) e.presentation = std::make_unique<Element::Presentation>();
    if (e.counters) e.counters->mayAnimate = true;
    Rect at = e.frame;
    Rect away = at.offsetBy(dx, dy);
    e.presentation->frame = Track<Rect>{in ? away : at, in ? at : away, now, a};
    e.frame = in ? away : at;
    for (auto& c : e.children) moveSubtree(*c, dx, dy, now, a, in);
}
}  // namespace

void Element::startTransition(const Transition::Effect& effect, const Animation& a, bool insertion) {
    Element* t = transitionElement(this);
    if (!t) return;
    const double now = animationTime();
    if (effect.opacity) {
        if (!t->presentation) t->presentation = std::make_unique<Presentation>();
        if (counters) counters->mayAnimate = true;
        t->presentation->scalars.insert_or_assign("transition",
                                                  Track<double>{insertion ? 0.0 : 1.0, insertion ? 1.0 : 0.0, now, a});
    }
    if (effect.dx != 0 || effect.dy != 0) moveSubtree(*this, effect.dx, effect.dy, now, a, insertion);
}

bool Element::isAnimating() const {
    if (!ghosts.empty()) return true;
    if (presentation &&
        (presentation->frame || !presentation->scalars.empty() || !presentation->colors.empty()))
        return true;
    for (const auto& c : children)
        if (c->isAnimating()) return true;
    return false;
}

bool Element::advanceAnimations(double now) {
    bool running = false;
    if (presentation) {
        Presentation& p = *presentation;
        if (p.frame) {
            frame = p.frame->at(now);
            if (p.frame->curve.isFinished(now - p.frame->start)) {
                frame = p.frame->to;
                p.frame.reset();
            } else {
                running = true;
            }
        }
        std::erase_if(p.scalars, [&](const auto& kv) { return kv.second.curve.isFinished(now - kv.second.start); });
        std::erase_if(p.colors, [&](const auto& kv) { return kv.second.curve.isFinished(now - kv.second.start); });
        running = running || !p.scalars.empty() || !p.colors.empty();
    }
    for (auto& c : children) running = c->advanceAnimations(now) || running;
    std::erase_if(ghosts, [now](const std::unique_ptr<Element>& g) { return !g->advanceAnimations(now); });
    return running || !ghosts.empty();
}

void Element::noteScalar(std::string_view name, double value) {
    if (!presentation) presentation = std::make_unique<Presentation>();
    Presentation& p = *presentation;
    auto last = p.lastScalar.find(name);
    const Animation* a = activeAnimation();
    if (last != p.lastScalar.end() && last->second != value && a && !environment.reduceMotion) {
        double shown = shownScalar(name, last->second);
        p.scalars.insert_or_assign(std::string(name), Track<double>{shown, value, animationTime(), *a});
        if (counters) counters->mayAnimate = true;
    } else if (last != p.lastScalar.end() && last->second != value) {
        if (auto it = p.scalars.find(name); it != p.scalars.end()) p.scalars.erase(it);
    }
    p.lastScalar.insert_or_assign(std::string(name), value);
}

void Element::noteColor(std::string_view name, Color value) {
    if (!presentation) presentation = std::make_unique<Presentation>();
    Presentation& p = *presentation;
    auto last = p.lastColor.find(name);
    const Animation* a = activeAnimation();
    if (last != p.lastColor.end() && last->second != value && a && !environment.reduceMotion) {
        Color shown = shownColor(name, last->second);
        p.colors.insert_or_assign(std::string(name), Track<Color>{shown, value, animationTime(), *a});
        if (counters) counters->mayAnimate = true;
    } else if (last != p.lastColor.end() && last->second != value) {
        if (auto it = p.colors.find(name); it != p.colors.end()) p.colors.erase(it);
    }
    p.lastColor.insert_or_assign(std::string(name), value);
}

double Element::shownScalar(std::string_view name, double model) const {
    if (!presentation) return model;
    auto it = presentation->scalars.find(name);
    return it == presentation->scalars.end() ? model : it->second.at(animationTime());
}

Color Element::shownColor(std::string_view name, Color model) const {
    if (!presentation) return model;
    auto it = presentation->colors.find(name);
    return it == presentation->colors.end() ? model : it->second.at(animationTime());
}

void Element::clearLayout() {
    cacheCount_ = 0;
    cacheNext_ = 0;
    layoutValid_ = false;
    answersAs_ = -1;
}

namespace {
std::uint64_t nextSerial() {
    static std::uint64_t next = 1;  // elements are made on the main thread only
    return next++;
}
}  // namespace

Element::Element() : serial(nextSerial()) {}

Element::~Element() {
    if (state) state->detach();
}

void Element::invalidate() {
    if (counters && inTransaction()) counters->animation = currentTransaction();
    dirty_ = true;
    clearLayout();
    for (Element* p = parent; p; p = p->parent) {
        p->childDirty_ = true;
        p->clearLayout();
    }
    if (counters && !counters->updateRequested) {
        counters->updateRequested = true;
        if (counters->requestUpdate) counters->requestUpdate();
    }
}

bool Element::update(const View& v, const Environment& env) {
    const Node* old = view.node();
    bool envSame = environment.sameForBuilding(env);
    environment.appearance = env.appearance;
    if (old && envSame && !dirty_) {
        // The same value, or a component with the same inputs: nothing to rebuild
        // but the children that asked for it. The appearance is not compared:
        // drawing resolves it.
        // The shared empty node stands for a fresh element too: it is built anew.
        bool same = old == v.node() && old != sharedEmptyNode().get();
        if (!same && old->isComponent() && old->sameInputs(*v.node())) {
            view = v;
            same = true;
        }
        if (same) {
            bool changed = false;
            if (childDirty_) {
                childDirty_ = false;
                for (auto& c : children)
                    if (c->dirty_ || c->childDirty_) {
                        View cv = c->view;
                        Environment ce = c->environment;
                        changed = c->update(cv, ce) || changed;
                    }
            }
            // A child rebuilt after the last layout has lost its placement (a geometry
            // reader its content): the next layout must reach it through us.
            if (changed) clearLayout();
            return changed;
        }
    }
    dirty_ = false;
    childDirty_ = false;
    if (state && old && old->typeName() != v.node()->typeName()) {
        // Another kind of view in the same place starts without the old one's state.
        state->detach();
        state.reset();
    }
    view = v;
    environment = env;
    local.reset();
    clearLayout();
    if (node().isComponent() && counters) ++counters->rebuilds;
    auto views = node().childViews(env, *this);
    node().noteAnimatableValues(*this);
    std::optional<ActiveAnimationScope> scope;
    if (auto own = node().animationForChildren(*this, false)) scope.emplace(own);
    Environment inner = env;
    node().adjustEnvironment(inner);
    std::vector<std::unique_ptr<Element>> next;
    next.reserve(views.size());
    // Children with an explicit identity keep their element wherever they move
    // among their siblings; the others are matched by position.
    std::unordered_map<std::string, size_t> byID;
    for (size_t i = 0; i < children.size(); ++i)
        if (const std::string* id = children[i]->node().explicitID()) byID.emplace(*id, i);
    for (size_t i = 0; i < views.size(); ++i) {
        std::unique_ptr<Element> el;
        if (const std::string* id = views[i].node()->explicitID()) {
            auto it = byID.find(*id);
            if (it != byID.end() && children[it->second]) el = std::move(children[it->second]);
        } else if (i < children.size() && children[i]) {
            const Node& prev = children[i]->node();
            const Node& now = *views[i].node();
            const std::string* a = prev.explicitID();
            const std::string* b = now.explicitID();
            bool sameKind =
                prev.typeName() == now.typeName() && ((!a && !b) || (a && b && *a == *b));
            if (sameKind) el = std::move(children[i]);
        }
        const bool fresh = !el;
        if (!el) {
            el = std::make_unique<Element>();
            el->counters = counters;
        }
        el->parent = this;
        el->update(views[i], inner);
        if (fresh && activeAnimation() && !inner.reduceMotion)
            if (Element* t = transitionElement(el.get())) {
                const Transition::Effect& in = t->node().transition()->insertion;
                // The outermost new element runs the insertion for the whole chain.
                for (Element* c = el.get(); c; c = c->children.size() == 1 ? c->child(0) : nullptr)
                    c->inserting_.reset();
                el->inserting_ = std::pair{in, in.animation.value_or(*activeAnimation())};
            }
        next.push_back(std::move(el));
    }
    // Children that leave under an animation stay as ghosts while their removal runs.
    for (auto& old : children) {
        if (!old || !old->placed || !activeAnimation() || inner.reduceMotion) continue;
        Element* t = transitionElement(old.get());
        if (!t) continue;
        const Transition::Effect& out = t->node().transition()->removal;
        old->startTransition(out, out.animation.value_or(*activeAnimation()), false);
        ghosts.push_back(std::move(old));
        if (counters) counters->mayAnimate = true;
    }
    children = std::move(next);
    return true;
}

// ---- View ----

namespace {
// Every empty view shares one node: elements and placeholders make many.
const std::shared_ptr<const Node>& sharedEmptyNode() {
    static const std::shared_ptr<const Node> node = std::make_shared<EmptyNode>();
    return node;
}
}  // namespace

View::View() : node_(sharedEmptyNode()) {}

View View::padding(double all) const {
    return padding(Edge::all, all);
}
View View::padding(Edge edges, double a) const {
    return padding(EdgeInsets{has(edges, Edge::top) ? a : 0, has(edges, Edge::leading) ? a : 0,
                              has(edges, Edge::bottom) ? a : 0,
                              has(edges, Edge::trailing) ? a : 0});
}
View View::padding(EdgeInsets insets) const {
    return wrap(std::make_shared<PaddingNode>(*this, insets));
}
View View::frame(FrameOptions o) const {
    return wrap(std::make_shared<FrameNode>(*this, o));
}
View View::frame(double w, double h, Alignment a) const {
    return frame(FrameOptions{.width = w, .height = h, .alignment = a});
}
View View::fixedSize(bool h, bool v) const {
    return wrap(std::make_shared<FixedSizeNode>(*this, h, v));
}
View View::aspectRatio(std::optional<double> r, ContentMode m) const {
    return wrap(std::make_shared<AspectNode>(*this, r, m));
}
View View::offset(double x, double y) const {
    return wrap(std::make_shared<OffsetNode>(*this, x, y));
}
View View::layoutPriority(double p) const {
    return wrap(std::make_shared<PriorityNode>(*this, p));
}
View View::ignoresSafeArea(Edge edges) const {
    return wrap(std::make_shared<SafeAreaNode>(*this, edges));
}
View View::background(View content, Alignment a) const {
    return wrap(std::make_shared<LayerNode>(*this, std::move(content), a, false));
}
View View::overlay(View content, Alignment a) const {
    return wrap(std::make_shared<LayerNode>(*this, std::move(content), a, true));
}

View View::environment(std::function<void(Environment&)> change, std::string name) const {
    return wrap(std::make_shared<EnvironmentNode>(*this, std::move(change), std::move(name)));
}
View View::foregroundStyle(ColorValue c) const {
    return environment([c](Environment& e) { e.foreground = c; }, "foregroundStyle");
}
View View::tint(ColorValue c) const {
    return environment([c](Environment& e) { e.tint = c; }, "tint");
}
View View::font(Font f) const {
    return environment([f](Environment& e) { e.font = f; }, "font");
}
View View::lineLimit(std::optional<int> n) const {
    return environment([n](Environment& e) { e.text.lineLimit = n; }, "lineLimit");
}
View View::lineSpacing(double s) const {
    return environment([s](Environment& e) { e.text.lineSpacing = s; }, "lineSpacing");
}
View View::tracking(double t) const {
    return environment([t](Environment& e) { e.text.tracking = t; }, "tracking");
}
View View::minimumScaleFactor(double f) const {
    return environment([f](Environment& e) { e.text.minimumScaleFactor = f; },
                       "minimumScaleFactor");
}
View View::multilineTextAlignment(TextAlignment a) const {
    return environment([a](Environment& e) { e.text.alignment = a; }, "multilineTextAlignment");
}
View View::disabled(bool d) const {
    return environment([d](Environment& e) { e.isEnabled = e.isEnabled && !d; },
                       d ? "disabled" : "enabled");
}

View View::opacity(double o) const {
    op::BeginGroup g;
    g.opacity = std::clamp(o, 0.0, 1.0);
    return wrap(std::make_shared<GroupNode>(*this, g, "Opacity"));
}
View View::compositingGroup() const {
    return wrap(std::make_shared<GroupNode>(*this, op::BeginGroup{}, "CompositingGroup"));
}
View View::shadow(ColorValue color, double radius, double x, double y) const {
    op::BeginGroup g;
    g.shadows.push_back({color, radius, x, y});
    return wrap(std::make_shared<GroupNode>(*this, g, "Shadow"));
}
View View::blur(double radius, bool opaque) const {
    op::BeginGroup g;
    g.blurRadius = radius;
    g.blurOpaque = opaque;
    return wrap(std::make_shared<GroupNode>(*this, g, "Blur"));
}
View View::saturation(double amount) const {
    op::BeginGroup g;
    g.saturation = amount;
    return wrap(std::make_shared<GroupNode>(*this, g, "Saturation"));
}
View View::brightness(double amount) const {
    op::BeginGroup g;
    g.brightness = amount;
    return wrap(std::make_shared<GroupNode>(*this, g, "Brightness"));
}
View View::destinationOut() const {
    return environment([](Environment& e) { e.destinationOut = true; }, "destinationOut");
}
View View::clipShape(Shape s) const {
    return wrap(std::make_shared<ClipNode>(*this, std::move(s)));
}

View View::mask(View m, Alignment a) const {
    return wrap(std::make_shared<MaskNode>(*this, std::move(m), a));
}

View View::contentShape(Shape s) const {
    return wrap(std::make_shared<HitShapeNode>(*this, std::move(s), true));
}
View View::allowsHitTesting(bool enabled) const {
    return wrap(std::make_shared<HitShapeNode>(*this, std::nullopt, enabled));
}
View View::id(std::string identity) const {
    return wrap(std::make_shared<IDNode>(*this, std::move(identity)));
}

View View::accessibilityElement(AXChildren c) const {
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.children = c}));
}
View View::accessibilityLabel(std::string l) const {
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.label = std::move(l)}));
}
View View::accessibilityValue(std::string v) const {
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.value = std::move(v)}));
}
View View::accessibilityHint(std::string h) const {
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.hint = std::move(h)}));
}
View View::accessibilityAddTraits(std::string t) const {
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.trait = std::move(t)}));
}
View View::accessibilityHidden(bool hidden) const {
    if (!hidden) return *this;
    return wrap(std::make_shared<AccessibilityNode>(*this, AXChange{.hidden = true}));
}

// ---- constructors ----

View Text(std::string text) {
    return wrap(std::make_shared<TextNode>(std::move(text)));
}
View Spacer(std::optional<double> minLength) {
    return wrap(std::make_shared<SpacerNode>(minLength));
}
View EmptyView() {
    return View();
}
View ColorFill(ColorValue c) {
    return wrap(std::make_shared<ColorNode>(c));
}

ShapeView::ShapeView(Shape shape)
    : View(std::make_shared<ShapeNode>(shape, ShapeDraw::foreground, std::nullopt, StrokeStyle{})),
      shape_(std::move(shape)) {}
View ShapeView::fill(Paint paint) const {
    return wrap(
        std::make_shared<ShapeNode>(shape_, ShapeDraw::fill, std::move(paint), StrokeStyle{}));
}
View ShapeView::stroke(Paint paint, StrokeStyle style) const {
    return wrap(
        std::make_shared<ShapeNode>(shape_, ShapeDraw::stroke, std::move(paint), std::move(style)));
}
View ShapeView::strokeBorder(Paint paint, StrokeStyle style) const {
    return wrap(std::make_shared<ShapeNode>(shape_, ShapeDraw::strokeBorder, std::move(paint),
                                            std::move(style)));
}

ShapeView Rectangle() {
    return ShapeView(Shape::rectangle());
}
ShapeView RoundedRectangle(double r, CornerStyle s) {
    return ShapeView(Shape::roundedRectangle(r, s));
}
ShapeView Capsule(CornerStyle s) {
    return ShapeView(Shape::capsule(s));
}
ShapeView Circle() {
    return ShapeView(Shape::circle());
}
ShapeView Ellipse() {
    return ShapeView(Shape::ellipse());
}
ShapeView PathShape(std::function<Path(Rect)> make) {
    return ShapeView(Shape::custom(std::move(make)));
}

View MaterialFill(Shape shape, MaterialStyle style) {
    return wrap(std::make_shared<MaterialNode>(std::move(shape), std::move(style)));
}

View Image(BitmapRef bitmap, ImageOptions options) {
    View image = wrap(std::make_shared<ImageNode>(bitmap, options));
    // A filled image is clipped to its frame, anchored where asked.
    if (options.resizable && options.contentMode == ContentMode::fill) {
        Size n = bitmap ? bitmap->pixelSize() : Size{};
        double ratio = n.height > 0 ? n.width / n.height : 1;
        Alignment anchor = options.anchor;
        return GeometryReader([image, ratio, anchor](Size s) {
                   Size cover = ImageNode::aspectSize(ratio, ContentMode::fill, Proposal::of(s), s);
                   return image.frame(cover.width, cover.height)
                       .frame(View::FrameOptions{
                           .width = s.width, .height = s.height, .alignment = anchor});
               })
            .clipped();
    }
    return image;
}

View AppIcon(const std::string& bundleID, const IconRoots& roots) {
    return Image(applicationIcon(bundleID, roots), {.resizable = true, .highQuality = true});
}

View Symbol(std::string name, SymbolOptions options) {
    return wrap(std::make_shared<SymbolNode>(std::move(name), options));
}

View HStack(HStackOptions o, std::vector<View> children) {
    return wrap(std::make_shared<StackNode>(Axis::horizontal, o.spacing.value_or(defaultSpacing),
                                            HAlign::center, o.alignment, std::move(children)));
}
View VStack(VStackOptions o, std::vector<View> children) {
    return wrap(std::make_shared<StackNode>(Axis::vertical, o.spacing.value_or(defaultSpacing),
                                            o.alignment, VAlign::center, std::move(children)));
}
View ZStack(Alignment a, std::vector<View> children) {
    return wrap(std::make_shared<ZStackNode>(a, std::move(children)));
}
View GeometryReader(std::function<View(Size)> content) {
    return wrap(std::make_shared<GeometryNode>(std::move(content)));
}
View Grid(GridOptions o, std::vector<View> children) {
    return wrap(std::make_shared<GridNode>(std::move(o), std::move(children)));
}
View ScrollView(ScrollOptions o, View content) {
    return wrap(std::make_shared<ScrollNode>(std::move(content), o));
}
View SplitView(double w, View sidebar, View detail) {
    return wrap(std::make_shared<SplitNode>(w, std::move(sidebar), std::move(detail)));
}

}  // namespace view
