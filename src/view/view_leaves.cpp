// Leaves of the view tree: text, spacers, fills, shapes, materials, images and symbols.
#include "view/view.h"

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
#include "view/view_nodes.h"

namespace view {

using namespace nodes;

namespace {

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

}  // namespace

View Text(std::string text) {
    return wrap(std::make_shared<TextNode>(std::move(text)));
}
View Spacer(std::optional<double> minLength) {
    return wrap(std::make_shared<SpacerNode>(minLength));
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
                   Size cover = aspectSize(ratio, ContentMode::fill, Proposal::of(s), s);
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

}  // namespace view
