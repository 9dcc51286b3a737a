#pragma once
// ViewHost: the root of a retained view tree. It keeps the elements (identity,
// cached layout) across updates, lays the tree out for a size, makes the display
// list, renders offscreen to a Cairo image or a PNG file, and dumps the laid-out
// tree and the accessibility tree as text. Main thread only.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "view/view.h"

namespace view {

class ViewHost {
  public:
    ViewHost();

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

    DisplayList displayList() const;
    // Lays out for `size` and renders at `scale` pixels per point. The host keeps
    // the surface and draws the next frame of the same size into it again, unless
    // the caller still holds the one it was given.
    CairoSurface render(Size size, double scale = 2);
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
    Element root_;
    Element::Counters counters_;
    Environment env_;
    View view_;
    Appearance appearance_ = Appearance::light;
    CairoSurface backBuffer_;
};

std::string formatAXTree(const std::vector<AXNode>& nodes);

}  // namespace view
