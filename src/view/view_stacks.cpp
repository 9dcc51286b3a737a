// Stacks and containers of the view tree: stacks, geometry readers, grids,
// scroll and split views.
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
#include "view/view_nodes.h"

namespace view {

using namespace nodes;

namespace {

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
            // Spacers take only what the others leave: the others are offered the
            // space less the spacers' minimum lengths, the least flexible first.
            size_t spacers = 0;
            double spacerMinimum = 0;
            for (size_t j = start; j < end; ++j)
                if (e.children[items[j].index]->node().isSpacer()) ++spacers, spacerMinimum += items[j].minimum;
            for (int pass = 0; pass < 2; ++pass) {
                const bool spacerPass = pass == 1;
                size_t open = spacerPass ? spacers : end - start - spacers;
                if (!spacerPass) left -= spacerMinimum;
                else left += spacerMinimum;
                for (size_t j = start; j < end; ++j) {
                    Element& c = *e.children[items[j].index];
                    if (c.node().isSpacer() != spacerPass) continue;
                    double share = std::max(0.0, left) / static_cast<double>(open--);
                    Size s = c.measure(make(share, across(p)));
                    sizes[items[j].index] = s;
                    left -= along(s);
                    remaining -= along(s);
                }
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
    double offset = 0;
};

// The position a scroll view keeps across rebuilds, and what its last layout
// allowed.
struct ScrollState : ElementState {
    double offset = 0;
    double maxOffset = 0;
    double viewport = 0;
    Element* owner = nullptr;
    void detach() override { owner = nullptr; }
};

constexpr double kPageOverlap = kLineScroll;  // a page keeps this much of the last in sight

class ScrollNode : public SingleChild {
  public:
    ScrollNode(View content, ScrollOptions o) : SingleChild(std::move(content)), o_(o) {}
    std::string_view typeName() const override { return "ScrollView"; }
    double marginsX() const { return o_.contentMargins.leading + o_.contentMargins.trailing; }
    double marginsY() const { return o_.contentMargins.top + o_.contentMargins.bottom; }
    const ScrollOptions& options() const { return o_; }
    static ScrollState* stateOf(const Element& e) { return dynamic_cast<ScrollState*>(e.state.get()); }
    std::vector<View> childViews(const Environment& env, Element& e) const override {
        ScrollState* st = stateOf(e);
        if (!st) {
            auto fresh = std::make_shared<ScrollState>();
            st = fresh.get();
            e.state = std::move(fresh);
        }
        st->owner = &e;
        return SingleChild::childViews(env);
    }
    Size sizeThatFits(Proposal p, Element& e) const override {
        std::optional<double> w = p.width;
        if (w) w = std::max(0.0, *w - marginsX());
        Size c = e.child(0)->measure({w, std::nullopt});
        return {p.width ? *p.width : c.width + marginsX(),
                p.height ? *p.height : c.height + marginsY()};
    }
    void placeChildren(Rect f, Element& e) const override {
        Size c = e.child(0)->measure({std::max(0.0, f.width() - marginsX()), std::nullopt});
        const double content = c.height + marginsY();
        double offset = o_.offset.value_or(0);
        if (ScrollState* st = stateOf(e)) {
            // Content that shrank, or a view that grew, pulls the position back in.
            st->viewport = f.height();
            st->maxOffset = std::max(0.0, content - f.height());
            st->offset = std::clamp(st->offset, 0.0, st->maxOffset);
            if (!o_.offset) offset = st->offset;
        }
        e.local = ScrollLocal{content, offset};
        e.child(0)->place({f.minX() + o_.contentMargins.leading,
                           f.minY() + o_.contentMargins.top - offset, c.width, c.height});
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
        double y = e.frame.minY() + 2 + travel * std::clamp(l.offset / maxOffset, 0.0, 1.0);
        Rect r{e.frame.maxX() - 7, y, 5, thumb};
        list.add(op::Fill{roundedRectPath(r, 2.5, CornerStyle::circular),
                          ColorValue::dynamic(Color::black(0.35), Color::white(0.35)), r});
    }
    std::string dumpProperties(const Element& e) const override {
        const auto* l = std::any_cast<ScrollLocal>(&e.local);
        return fmt::format("content={} bounces={} offset={}", l ? formatNumber(l->contentHeight) : "0",
                           scrolls(e, e.frame.height()) ? "yes" : "no", l ? formatNumber(l->offset) : "0");
    }

  private:
    ScrollOptions o_;
};

// The state of a scroll view that keeps its own position, or null.
ScrollState* ownPosition(const Element& e) {
    const auto* node = dynamic_cast<const ScrollNode*>(e.view.node());
    if (!node || node->options().offset) return nullptr;
    return ScrollNode::stateOf(e);
}

bool moveTo(ScrollState& st, double offset) {
    offset = std::clamp(offset, 0.0, st.maxOffset);
    if (offset == st.offset) return false;
    st.offset = offset;
    if (st.owner) st.owner->invalidate();
    return true;
}

}  // namespace

bool nodes::isScrollView(const Element& e) {
    return dynamic_cast<const ScrollNode*>(e.view.node()) != nullptr;
}

bool nodes::scrollBy(const Element& e, const ScrollDelta& delta) {
    ScrollState* st = ownPosition(e);
    if (!st) return false;
    const double points = delta.precise ? delta.y : delta.y * kLineScroll;
    return moveTo(*st, st->offset - points);
}

bool nodes::scrollByKey(const Element& e, std::uint16_t keyCode) {
    ScrollState* st = ownPosition(e);
    if (!st || st->maxOffset <= 0) return false;
    const double page = std::max(kLineScroll, st->viewport - kPageOverlap);
    switch (keyCode) {
        case KeyCode::pageUp:
            moveTo(*st, st->offset - page);
            return true;
        case KeyCode::pageDown:
            moveTo(*st, st->offset + page);
            return true;
        case KeyCode::home:
            moveTo(*st, 0);
            return true;
        case KeyCode::end:
            moveTo(*st, st->maxOffset);
            return true;
        default:
            return false;
    }
}

Rect nodes::scrollToShow(const Element& e, Rect target) {
    ScrollState* st = ownPosition(e);
    if (!st) return target;
    const auto& margins = static_cast<const ScrollNode&>(e.node()).options().contentMargins;
    const Rect f = e.targetFrame();
    const double top = f.minY() + margins.top, bottom = f.maxY() - margins.bottom;
    double delta = 0;
    // Its top in sight first: a view taller than the scroll view shows its start.
    if (target.minY() < top || target.height() > bottom - top) delta = target.minY() - top;
    else if (target.maxY() > bottom) delta = target.maxY() - bottom;
    const double before = st->offset;
    moveTo(*st, st->offset + delta);
    return target.offsetBy(0, before - st->offset);
}

namespace {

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

}  // namespace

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
