#pragma once
// Views: cheap immutable values built by functions, changed by modifiers that
// return new views, laid out by proposal in a retained element tree (see host.h).
//
//   HStack({.spacing = 3}, Text("⌘"), Spacer())
//       .padding(Edge::horizontal, 6)
//       .frame({.minWidth = 20})
//       .background(RoundedRectangle(5).fill(color))
//
// Layout is one pass down and one up: a parent proposes a size (either axis may
// be unspecified, meaning "your ideal"), the child answers with the size it takes,
// the parent places it. Drawing is a separate walk that fills a display list.
// Views are built and laid out on the main thread.

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "view/render/display_list.h"
#include "view/environment.h"
#include "view/render/image.h"
#include "view/render/path.h"
#include "view/timing.h"

namespace view {

constexpr double infinity = std::numeric_limits<double>::infinity();
// The platform's default spacing between stacked views and default padding.
constexpr double defaultSpacing = 8;
constexpr double defaultPadding = 16;

// A proposed size; an absent axis asks for the ideal size on that axis.
struct Proposal {
    std::optional<double> width;
    std::optional<double> height;
    static Proposal unspecified() { return {}; }
    static Proposal of(Size s) { return {s.width, s.height}; }
    friend bool operator==(const Proposal&, const Proposal&) = default;
};

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom, firstTextBaseline };

struct Alignment {
    HAlign horizontal = HAlign::center;
    VAlign vertical = VAlign::center;
    friend bool operator==(const Alignment&, const Alignment&) = default;
    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HAlign::leading, VAlign::center}; }
    static constexpr Alignment trailing() { return {HAlign::trailing, VAlign::center}; }
    static constexpr Alignment top() { return {HAlign::center, VAlign::top}; }
    static constexpr Alignment bottom() { return {HAlign::center, VAlign::bottom}; }
    static constexpr Alignment topLeading() { return {HAlign::leading, VAlign::top}; }
    static constexpr Alignment topTrailing() { return {HAlign::trailing, VAlign::top}; }
    static constexpr Alignment bottomLeading() { return {HAlign::leading, VAlign::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HAlign::trailing, VAlign::bottom}; }
};

// Sets of edges for padding and safe areas.
enum class Edge : unsigned {
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = 2 | 8,
    vertical = 1 | 4,
    all = 15,
};
constexpr Edge operator|(Edge a, Edge b) {
    return static_cast<Edge>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(Edge set, Edge e) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(e)) != 0;
}

enum class ContentMode { fit, fill };
enum class Axis { horizontal, vertical };

class Element;
class Node;
struct InputHandlers;

// A view: a shared, immutable node. Copying a view is cheap.
class View {
  public:
    View();  // an empty view: takes no space, draws nothing
    explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

    const Node* node() const { return node_.get(); }
    const std::shared_ptr<const Node>& shared() const { return node_; }

    // Layout modifiers.
    View padding(double all = defaultPadding) const;
    View padding(Edge edges, double amount = defaultPadding) const;
    View padding(EdgeInsets insets) const;
    struct FrameOptions {
        std::optional<double> width;
        std::optional<double> height;
        std::optional<double> minWidth;
        std::optional<double> idealWidth;
        std::optional<double> maxWidth;
        std::optional<double> minHeight;
        std::optional<double> idealHeight;
        std::optional<double> maxHeight;
        Alignment alignment;
    };
    View frame(FrameOptions options) const;
    View frame(double width, double height, Alignment alignment = {}) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View aspectRatio(std::optional<double> ratio, ContentMode mode) const;
    View offset(double x, double y) const;
    View layoutPriority(double priority) const;
    View ignoresSafeArea(Edge edges = Edge::all) const;
    View background(View content, Alignment alignment = {}) const;
    View overlay(View content, Alignment alignment = {}) const;

    // Drawing modifiers.
    View foregroundStyle(ColorValue color) const;
    View tint(ColorValue color) const;
    View font(Font font) const;
    View lineLimit(std::optional<int> lines) const;
    View lineSpacing(double points) const;
    View tracking(double points) const;
    View minimumScaleFactor(double factor) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View opacity(double opacity) const;
    View compositingGroup() const;
    View shadow(ColorValue color, double radius, double x = 0, double y = 0) const;
    View blur(double radius, bool opaque = false) const;
    View saturation(double amount) const;
    View brightness(double amount) const;
    View clipShape(Shape shape) const;
    // The shapes of this view clear what lies under them, within the nearest
    // compositing group or mask (a cut-out).
    View destinationOut() const;
    View clipped() const { return clipShape(Shape::rectangle()); }
    // Draws only where `mask` is opaque; the mask is laid out in this view's frame.
    View mask(View mask, Alignment alignment = {}) const;

    // Hit testing.
    View contentShape(Shape shape) const;
    View allowsHitTesting(bool enabled) const;

    // Environment.
    View disabled(bool disabled = true) const;
    View environment(std::function<void(Environment&)> change,
                     std::string name = "environment") const;
    template <typename T>
    View environment(const EnvironmentKey<T>& key, T value) const {
        return environment([key, value](Environment& e) { e.set(key, value); }, key.name);
    }

    // Identity: a subtree whose id changes starts afresh.
    View id(std::string identity) const;

    // Accessibility.
    enum class AXChildren { combine, ignore, contain };
    View accessibilityElement(AXChildren children) const;
    View accessibilityLabel(std::string label) const;
    View accessibilityValue(std::string value) const;
    View accessibilityHint(std::string hint) const;
    View accessibilityAddTraits(std::string trait) const;
    View accessibilityHidden(bool hidden = true) const;

  private:
    std::shared_ptr<const Node> node_;
};

// Kinds of accessibility element the dump shows.
struct AXNode {
    std::string role;
    std::string label;
    std::string value;
    std::string hint;
    std::vector<std::string> traits;
    Rect frame;
    std::vector<AXNode> children;
};

// A node of a view. Subclasses implement one kind of view or modifier.
class Node {
  public:
    virtual ~Node() = default;
    virtual std::string_view typeName() const = 0;

    // The views this node contains, built for its environment.
    virtual std::vector<View> childViews(const Environment&) const { return {}; }
    // The same for nodes that keep state in their element (see ElementState).
    virtual std::vector<View> childViews(const Environment& env, Element&) const {
        return childViews(env);
    }
    // The environment the children see.
    virtual void adjustEnvironment(Environment&) const {}
    // Components build their children in a body and may be skipped when their
    // inputs are unchanged; other nodes rebuild whenever their value is replaced.
    virtual bool isComponent() const { return false; }
    virtual bool sameInputs(const Node&) const { return false; }
    // An explicit identity; none: structural position.
    virtual const std::string* explicitID() const { return nullptr; }

    virtual Size sizeThatFits(Proposal proposal, Element& e) const;
    // Places the children inside `frame` (host coordinates).
    virtual void placeChildren(Rect frame, Element& e) const;
    // Distance from the top to the first text baseline, none when there is no text.
    virtual std::optional<double> firstBaseline(Element& e, Size size) const;
    virtual double layoutPriority(const Element& e) const;
    virtual bool isSpacer() const { return false; }
    // An animation for the changes of the children (implicit animation); `consume`
    // when the layout that uses it runs.
    virtual std::optional<Animation> animationForChildren(Element&, bool /*consume*/) const {
        return std::nullopt;
    }
    // How this view comes and goes (see transition() in animation.h).
    virtual const Transition* transition() const { return nullptr; }
    // Records the animatable values of this node in its element (noteScalar,
    // noteColor), after the element is rebuilt.
    virtual void noteAnimatableValues(Element&) const {}

    virtual void drawBefore(DisplayList&, const Element&) const {}
    virtual void drawAfter(DisplayList&, const Element&) const {}
    // Draws this node and its children (by default: before, children, after).
    virtual void draw(DisplayList& list, const Element& e) const;
    // Key properties for the layout dump.
    virtual std::string dumpProperties(const Element&) const { return {}; }
    // Accessibility elements from this node and its children.
    virtual std::vector<AXNode> accessibility(const Element& e) const;
    // The deepest element under `p` that takes hits, or null. By default the
    // children decide, the last drawn (topmost) first; shapes, colours, texts and
    // images take hits in their own outline or frame.
    virtual const Element* hitTest(const Element& e, Point p) const;
    // The handlers of an input view (see input.h); none for every other kind.
    // Hosts ask each element on their walks, so this is a plain call, not a cast.
    virtual const InputHandlers* ownInputHandlers() const { return nullptr; }

  protected:
    // Tells `e` that its answer to every proposal is its child's answer to the
    // same proposal, so measuring it asks the child directly (see Element::measure).
    static void answersAsChild(Element& e, size_t child);
};

// What a node keeps in its element across rebuilds, for as long as the element's
// identity lasts (view-local state, observers, lifecycle hooks). `detach` runs
// when the element goes away; the state itself may live on in closures.
struct ElementState {
    virtual ~ElementState() = default;
    virtual void detach() {}
};

// An element of the retained tree: one laid-out node.
class Element {
  public:
    Element();
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    View view;
    Environment environment;
    std::vector<std::unique_ptr<Element>> children;
    Rect frame;
    bool placed = false;
    std::any local;  // the node's own layout results

    Element* child(size_t i) const { return i < children.size() ? children[i].get() : nullptr; }
    const Node& node() const { return *view.node(); }

    // The cached answer of this element to a proposal.
    Size measure(Proposal proposal);
    void place(Rect frame);
    std::optional<double> baseline(Size size) { return node().firstBaseline(*this, size); }
    void clearLayout();

    // Rebuilds this element from `v` in `env`; true when anything changed.
    bool update(const View& v, const Environment& env);
    // Marks this element for rebuilding at the tree's next update and its
    // ancestors for a new layout; the tree is told once until it updates.
    void invalidate();
    bool isDirty() const { return dirty_; }

    // What the whole tree shares: counters, hooks to run after an update and how
    // it asks to be updated.
    struct Counters {
        long rebuilds = 0;
        std::vector<std::function<void()>> pending;  // run after the update, in order
        std::function<void()> requestUpdate;
        bool updateRequested = false;
        // The transaction a change was made in: the update animates with it.
        std::optional<Animation> animation;
        // Set when an element of the tree starts a track or keeps a ghost; cleared
        // once a walk finds nothing moving. Spares the walk while nothing moves.
        bool mayAnimate = false;
        // Set once an element of the tree is built with a focus binding.
        bool hasFocusBindings = false;
        // Set once an element of the tree is built with a reveal token.
        bool hasRevealTargets = false;
    };
    Counters* counters = nullptr;
    Element* parent = nullptr;
    std::shared_ptr<ElementState> state;

    // Animation: `frame` is what the element shows; the frame layout gave it is
    // targetFrame(). Tracks move the shown values to the model's.
    struct Presentation {
        std::optional<Track<Rect>> frame;
        std::map<std::string, Track<double>, std::less<>> scalars;
        std::map<std::string, Track<Color>, std::less<>> colors;
        std::map<std::string, double, std::less<>> lastScalar;
        std::map<std::string, Color, std::less<>> lastColor;
    };
    std::unique_ptr<Presentation> presentation;
    // Removed children still leaving under their removal transition; drawn after
    // the children, never hit.
    std::vector<std::unique_ptr<Element>> ghosts;
    Rect targetFrame() const { return target_; }
    // Moves this subtree's animations to `now`; true while any still runs.
    bool advanceAnimations(double now);
    bool isAnimating() const;
    // Records a model value; under an active animation a change starts a track
    // from what is shown now. The shown value, for drawing.
    void noteScalar(std::string_view name, double value);
    void noteColor(std::string_view name, Color value);
    double shownScalar(std::string_view name, double model) const;
    Color shownColor(std::string_view name, Color model) const;
    // Unique for the life of the program: tells elements apart across rebuilds.
    const std::uint64_t serial;

  private:
    struct CacheEntry {
        // The proposal's sides as bits, an absent side as a NaN of its own, so the
        // cache stays small enough to live in the element.
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        Size size;
    };
    // Kept in the element: stacks ask every child several sizes.
    std::array<CacheEntry, 8> cache_{};
    std::uint8_t cacheCount_ = 0;
    std::uint8_t cacheNext_ = 0;
    bool layoutValid_ = false;
    Rect target_;
    std::optional<std::pair<Transition::Effect, Animation>> inserting_;
    void startTransition(const Transition::Effect& effect, const Animation& a, bool insertion);
    bool dirty_ = false;
    bool childDirty_ = false;
    // The child whose answers are this element's own (a modifier that changes no
    // proposal); none: -1. Found by the first measurement after each rebuild.
    std::int8_t answersAs_ = -1;
    friend class Node;
};

// Views built from inputs: the body runs only when the inputs (compared with ==)
// or the environment change. `name` is the type shown in dumps.
template <typename Props>
class ComponentNode : public Node {
  public:
    using Body = std::function<View(const Props&, const Environment&)>;
    ComponentNode(std::string name, Props props, Body body)
        : name_(std::move(name)), props_(std::move(props)), body_(std::move(body)) {}
    std::string_view typeName() const override { return name_; }
    bool isComponent() const override { return true; }
    bool sameInputs(const Node& other) const override {
        auto* o = dynamic_cast<const ComponentNode<Props>*>(&other);
        return o && o->name_ == name_ && o->props_ == props_;
    }
    std::vector<View> childViews(const Environment& env) const override {
        return {body_(props_, env)};
    }
    const Props& props() const { return props_; }

  private:
    std::string name_;
    Props props_;
    Body body_;
};

template <typename Props, typename Fn>
View Component(std::string name, Props props, Fn body) {
    return View(std::make_shared<ComponentNode<Props>>(
        std::move(name), std::move(props), typename ComponentNode<Props>::Body(std::move(body))));
}

// Leaf views.
View Text(std::string text);
View Spacer(std::optional<double> minLength = std::nullopt);
View EmptyView();
// A colour fills whatever it is offered.
View ColorFill(ColorValue color);

// A shape as a view, filled with the foreground style unless filled or stroked.
class ShapeView : public View {
  public:
    explicit ShapeView(Shape shape);
    const Shape& shape() const { return shape_; }
    View fill(Paint paint) const;
    // A line centred on the outline.
    View stroke(Paint paint, StrokeStyle style) const;
    View stroke(Paint paint, double lineWidth = 1) const {
        return stroke(std::move(paint), {.lineWidth = lineWidth});
    }
    // A line inside the outline: the outline shrunk by half the line width, stroked.
    View strokeBorder(Paint paint, StrokeStyle style) const;
    View strokeBorder(Paint paint, double lineWidth = 1) const {
        return strokeBorder(std::move(paint), {.lineWidth = lineWidth});
    }
    // Grown (negative) or shrunk outline.
    ShapeView inset(double amount) const { return ShapeView(shape_.inset(amount)); }

  private:
    Shape shape_;
};

ShapeView Rectangle();
ShapeView RoundedRectangle(double radius, CornerStyle style = CornerStyle::continuous);
ShapeView Capsule(CornerStyle style = CornerStyle::continuous);
ShapeView Circle();
ShapeView Ellipse();
ShapeView PathShape(std::function<Path(Rect)> make);

// A translucent material surface in a shape (see MaterialStyle).
View MaterialFill(Shape shape, MaterialStyle style);

// Images.
struct ImageOptions {
    bool resizable = false;
    bool highQuality = true;
    std::optional<ContentMode> contentMode;  // with a resizable image
    Alignment anchor;                        // where a filled image is anchored
    bool isTemplate = false;                 // draw in the foreground style
};
View Image(BitmapRef bitmap, ImageOptions options = {});
// The icon of an application, by bundle identifier.
View AppIcon(const std::string& bundleID, const IconRoots& roots = IconRoots::fromEnvironment());

// A named symbol in the current font size and weight (see symbols.h).
struct SymbolOptions {
    std::optional<double> pointSize;  // default: the environment's font size
    std::optional<FontWeight> weight;
    enum class Scale { small, medium, large } scale = Scale::medium;
    bool hierarchical = false;  // secondary layers at reduced opacity
};
View Symbol(std::string name, SymbolOptions options = {});

// Containers.
struct HStackOptions {
    std::optional<double> spacing;  // none: the platform's default spacing
    VAlign alignment = VAlign::center;
};
struct VStackOptions {
    std::optional<double> spacing;
    HAlign alignment = HAlign::center;
};
View HStack(HStackOptions options, std::vector<View> children);
View VStack(VStackOptions options, std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);
template <typename... V>
View HStack(HStackOptions options, V... children) {
    return HStack(options, std::vector<View>{View(children)...});
}
template <typename... V>
View VStack(VStackOptions options, V... children) {
    return VStack(options, std::vector<View>{View(children)...});
}
template <typename... V>
View ZStack(Alignment alignment, V... children) {
    return ZStack(alignment, std::vector<View>{View(children)...});
}

// Sees the proposed size; the content is built for it during layout.
View GeometryReader(std::function<View(Size)> content);

// A vertical grid of flexible columns, filled row by row.
struct GridColumn {
    double minimum = 10;
    double maximum = infinity;
};
struct GridOptions {
    std::vector<GridColumn> columns;
    double spacing = defaultSpacing;     // between columns
    double rowSpacing = defaultSpacing;  // between rows
    HAlign alignment = HAlign::center;
};
View Grid(GridOptions options, std::vector<View> children);

// A vertical scroll view. It keeps its own position, which scroll-wheel and
// trackpad input under the pointer moves (see ScrollDelta in input.h), within
// 0 and the content's height less the view's; it scrolls to show the view that
// takes the focus, and takes Page Up, Page Down, Home and End while the focus is
// inside it or it was the last clicked.
struct ScrollOptions {
    bool showsIndicators = true;
    EdgeInsets contentMargins;
    // A position the caller fixes, in points from the top (not clamped, so it
    // may pull the content past an edge); none: the view's own.
    std::optional<double> offset;
    bool clipsContent = true;  // false: the content draws past the view's edges
};
View ScrollView(ScrollOptions options, View content);

// Two columns: a sidebar of fixed width and the detail filling the rest.
View SplitView(double sidebarWidth, View sidebar, View detail);

// Rounds to the nearest whole number, halves away from zero.
inline double rounded(double v) {
    return platform::roundHalfAwayFromZero(v);
}

}  // namespace view
