#pragma once
// A container view in the platform's manner: subviews at frames its owner sets,
// a backing layer that can round and clip its corners, and the platform's
// layout and resize callbacks. It is how a window's content is assembled from
// hosted views that must not re-lay themselves out while the window's frame
// animates: a hosted view is laid out only when its own frame changes.
//
// Frames are in the container's coordinates: origin at its bottom left, y up,
// like the platform's (unflipped) views. `view()` is what a window or a host
// shows; while shown, the container follows the size it is given and calls
// `resizeSubviewsWithOldSize` and `layout`. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "view/render/display_list.h"
#include "view/view.h"

namespace view {

class ContainerView;

// One subview of a container.
class Subview {
  public:
    virtual ~Subview() = default;
    Rect frame() const { return frame_; }
    // Every call counts (setFrameCount); a change lays the container out again.
    void setFrame(Rect frame);
    long setFrameCount() const { return setFrames_; }

    // What it draws, built once.
    virtual View body() const = 0;

  protected:
    // Its container draws it again on the next frame.
    void redraw();

  private:
    friend class ContainerView;
    Rect frame_;
    long setFrames_ = 0;
    ContainerView* container_ = nullptr;
};

// Hosts a view at the frame its owner sets: it never sizes itself or its window
// from its content, ignores every safe area and is never resized automatically.
class HostingView : public Subview {
  public:
    explicit HostingView(View content);
    View body() const override { return body_; }

    // The platform's settings this kind of host is made with.
    enum class SizingOptions { none, minSize, intrinsicContentSize, maxSize };
    SizingOptions sizingOptions = SizingOptions::none;
    bool ignoresSafeAreas = true;
    bool translatesAutoresizingMaskIntoConstraints = true;
    unsigned autoresizingMask = 0;  // none

    // How many times the hosted content has been laid out for a new size.
    long layoutCount() const { return *layouts_; }

    // While set, the content is drawn as a layer (display_list.h): at rest while
    // it only moves, as a page does while its window glides, it is composited from
    // kept pixels rather than drawn again. Off, it is drawn as it stands.
    void setDrawsAsLayer(bool layer);
    bool drawsAsLayer() const { return *layer_; }

  private:
    std::shared_ptr<long> layouts_;
    std::shared_ptr<bool> layer_;
    View body_;
};

// A translucent material behind the window (the platform's visual-effect view).
class MaterialView : public Subview {
  public:
    enum class BlendingMode { behindWindow, withinWindow };
    enum class State { followsWindowActiveState, active, inactive };
    explicit MaterialView(MaterialStyle material, BlendingMode blending = BlendingMode::behindWindow,
                          State state = State::active);
    const MaterialStyle& material() const { return material_; }
    BlendingMode blendingMode() const { return blending_; }
    State state() const { return state_; }
    View body() const override { return body_; }

  private:
    MaterialStyle material_;
    BlendingMode blending_;
    State state_;
    View body_;
};

class ContainerView : public std::enable_shared_from_this<ContainerView> {
  public:
    explicit ContainerView(Rect frame);
    virtual ~ContainerView();
    ContainerView(const ContainerView&) = delete;
    ContainerView& operator=(const ContainerView&) = delete;

    Rect frame() const { return frame_; }
    Rect bounds() const { return {0, 0, frame_.width(), frame_.height()}; }
    // A new size calls resizeSubviewsWithOldSize, then layout.
    void setFrameSize(Size size);

    // Back to front.
    void addSubview(std::shared_ptr<Subview> subview);
    const std::vector<std::shared_ptr<Subview>>& subviews() const { return subviews_; }

    // The backing layer.
    struct Layer {
        double cornerRadius = 0;
        bool continuousCorners = false;
        bool masksToBounds = false;
    };
    bool wantsLayer = false;
    Layer layer;

    // The platform's callbacks: layout after every layout pass of the view that
    // shows the container, resizeSubviewsWithOldSize after a change of size.
    virtual void layout() {}
    virtual void resizeSubviewsWithOldSize(Size /*oldSize*/) {}

    // The view that shows the container; it keeps the container alive.
    View view();

  private:
    friend class Subview;
    friend class ContainerNode;
    friend struct ContainerShown;
    void subviewMoved();
    Rect frame_;
    std::vector<std::shared_ptr<Subview>> subviews_;
    std::vector<View> bodies_;
    Element* element_ = nullptr;  // while shown
    bool inLayout_ = false;
};

}  // namespace view
