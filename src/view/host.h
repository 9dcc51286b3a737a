#pragma once
// ViewHost: the root of a retained view tree. It keeps the elements (identity,
// cached layout) across updates, lays the tree out for a size, makes the display
// list, renders offscreen to a Cairo image or a PNG file, and dumps the laid-out
// tree and the accessibility tree as text. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "view/render/back_buffer.h"
#include "view/render/damage.h"
#include "view/render/drawing_frame.h"
#include "view/input.h"
#include "view/render/scaled_frame.h"
#include "view/view.h"

namespace view {

class ViewHost {
  public:
    ViewHost();
    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    // Replaces the root view; only subtrees whose inputs changed are rebuilt.
    void setRoot(View root);
    // Environment values for the whole tree (a change rebuilds what depends on it).
    void setEnvironment(Environment env);
    const Environment& environment() const { return env_; }
    // The drawing appearance: a change repaints, it rebuilds and re-lays-out nothing.
    void setAppearance(Appearance a) { appearance_ = a; }
    Appearance appearance() const { return appearance_; }

    // The root's answer to a proposal (unspecified: its ideal, the fitting size).
    Size fittingSize(Proposal proposal = {});
    // Lays the root out in a window of `size`: it is proposed the size less the
    // safe areas and centred in it.
    void layout(Size size);

    // Rebuilds the views whose state or observed objects changed, lays out again
    // at the last size and then runs the lifecycle hooks that came due. A change
    // asks for this on the main run loop; events delivered here do it at once.
    void update();
    // Told after every update that changed something (a window redraws).
    void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }

    // Animation (see animation.h): moves every running animation to `now` (media
    // time) and tells the change callback; the display link of the main screen
    // does this once per frame while anything animates.
    void advanceAnimations(double now);
    bool isAnimating() const { return root_.isAnimating(); }

    // Input (see input.h); true when a handler took the event.
    bool handlePointer(const PointerEvent& event);
    bool handleKey(const KeyPress& key);
    bool handleText(const std::string& text);
    // Sends an action from the focused view up its ancestors; true when one did it.
    bool sendAction(std::string_view action);
    // The focused element, or null; focus moves by clicks and focus bindings.
    const Element* focusedElement() const;
    void clearFocus();
    // Scrolls the scroll views around the view with this explicit id until it is in
    // sight (a row a search found); false when there is no such view.
    bool scrollToReveal(std::string_view id);

    DisplayList displayList() const;
    // Lays out for `size` and renders at `scale` pixels per point. The host keeps
    // the surface and draws the next frame of the same size into it again, unless
    // the caller still holds the one it was given.
    CairoSurface render(Size size, double scale = 2);
    // Where the last render drew again (points, whole pixels at its scale, within
    // its surface): none when it drew all of it. The rest of its surface kept the
    // frame before.
    const std::optional<std::vector<Rect>>& lastRepaint() const { return lastRepaint_; }
    // The display list the last render played (empty before the first).
    const DisplayList& lastDisplayList() const;
    bool writePNG(const std::filesystem::path& file, Size size, double scale = 2);

    // One line per element: type, frame (x, y, width, height) and key properties.
    std::string layoutDump() const;
    std::vector<AXNode> accessibilityTree() const;
    // One line per accessibility element: role, "label", value, hint, traits.
    std::string accessibilityDump() const;

    // Component bodies evaluated so far.
    long rebuildCount() const { return counters_.rebuilds; }
    // The element of the view with this explicit id, or null.
    const Element* find(std::string_view id) const;
    std::vector<const Element*> findAll(std::string_view typeName) const;
    // The deepest element under `p` that takes hits, or null.
    const Element* hitTest(Point p) const;
    const Element& root() const { return root_; }

  private:
    struct Tracked {
        std::uint64_t serial = 0;
        InputHandlers handlers;
    };
    struct Press {
        Tracked target;
        Point start;  // host coordinates
        bool inside = true;
        bool dragging = false;
    };
    const Element* findSerial(std::uint64_t serial) const;
    std::vector<const Element*> chainAt(Point p) const;
    Point localPoint(std::uint64_t serial, Point p) const;
    void updateHover(const std::vector<const Element*>& chain, Point p);
    void setFocus(const Element* e);
    // Tab: the next (1) or previous (-1) focusable view, in drawing order, round.
    bool moveFocus(int step);
    void reveal(const Element* e);
    // Shows the first view built with a reveal token above the last one shown.
    void revealTarget();
    void syncFocusFromBindings();
    void flush();
    void startAnimating();

    Element::Counters counters_;  // outlives the elements, whose last hooks it takes
    Element root_;
    std::function<void()> onChange_;
    std::shared_ptr<ViewHost*> self_;  // reset when the host goes: queued updates find it gone
    std::optional<Size> layoutSize_;
    std::vector<Tracked> hovered_;
    std::optional<Press> press_;
    std::optional<Tracked> focus_;
    std::uint64_t revealed_ = 0;                 // the focused view last scrolled into sight
    std::uint64_t revealedToken_ = 0;            // the reveal token last shown
    std::optional<std::uint64_t> keyScroller_;  // the scroll view last clicked in
    Environment env_;
    View view_;
    Appearance appearance_ = Appearance::light;
    CairoSurface backBuffer_;
    // What the back buffer holds: the next frame of the same size, scale and
    // appearance repaints only where its display list differs from this one.
    struct Frame {
        DisplayList list;
        double scale = 0;
        Appearance appearance = Appearance::light;
        std::optional<std::vector<Footprint>> footprints;  // of `list`, once a damage walk made them
    };
    std::optional<Frame> lastFrame_;
    std::optional<std::vector<Rect>> lastRepaint_;
    // A frame that is one scaled group keeps its unscaled content here.
    ScaledFrame scaledFrame_;
    // The memory frames are drawn into, kept across sizes.
    BackBuffers buffers_;
    // This host's frames: its content at rest is told by them alone.
    DrawingFrames frames_;
};

std::string formatAXTree(const std::vector<AXNode>& nodes);

}  // namespace view
