// Container views: subviews at the frames their owner sets, the clipping layer,
// the layout and resize callbacks, and hosted views laid out only for new sizes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "view/container_view.h"
#include "view/host.h"
#include "view/material.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelAt;

// Keeps its one hosted view in the top half and records the callbacks.
class TopHalf : public ContainerView {
  public:
    explicit TopHalf(View content) : ContainerView({0, 0, 200, 100}) {
        hosted = std::make_shared<HostingView>(content.id("content"));
        addSubview(hosted);
    }
    void layout() override {
        ++layouts;
        Rect b = bounds();
        hosted->setFrame({0, b.height() / 2, b.width(), b.height() / 2});
    }
    void resizeSubviewsWithOldSize(Size old) override { oldSizes.push_back(old); }
    std::shared_ptr<HostingView> hosted;
    int layouts = 0;
    std::vector<Size> oldSizes;
};

TEST(ContainerViewTest, SubviewsSitAtTheirFramesCountedFromTheBottomLeft) {
    auto c = std::make_shared<TopHalf>(ColorFill(ColorValue(Color::white())));
    ViewHost host;
    host.setRoot(c->view());
    host.layout({200, 100});
    // y up: the top half of the container is the first 50 points from the top.
    EXPECT_EQ(testing_support::frameOf(host, "content"), (Rect{0, 0, 200, 50}));
    host.layout({300, 160});
    EXPECT_EQ(testing_support::frameOf(host, "content"), (Rect{0, 0, 300, 80}));
    EXPECT_EQ(c->oldSizes, (std::vector<Size>{{200, 100}}));
    EXPECT_GE(c->layouts, 2);
}

TEST(ContainerViewTest, AHostedViewIsLaidOutOnlyWhenItsSizeChanges) {
    // Keeps its hosted view at a size of its own, pinned to the top.
    struct Pinned : ContainerView {
        Pinned() : ContainerView({0, 0, 200, 100}) {
            hosted = std::make_shared<HostingView>(ColorFill(ColorValue(Color::white())).id("content"));
            addSubview(hosted);
        }
        void layout() override { hosted->setFrame({0, bounds().height() - held.height, held.width, held.height}); }
        std::shared_ptr<HostingView> hosted;
        Size held{200, 150};
    };
    auto c = std::make_shared<Pinned>();
    ViewHost host;
    host.setRoot(c->view());
    host.layout({200, 100});
    EXPECT_EQ(c->hosted->layoutCount(), 1);
    // The container grows under it: the hosted view moves with the top, keeps its
    // size and is not laid out again.
    for (double h : {110.0, 120.0, 150.0}) {
        host.layout({200, h});
        EXPECT_EQ(testing_support::frameOf(host, "content"), (Rect{0, 0, 200, 150}));
    }
    EXPECT_EQ(c->hosted->layoutCount(), 1);
    c->held = {200, 160};
    host.layout({200, 160});
    EXPECT_EQ(c->hosted->layoutCount(), 2);
}

TEST(ContainerViewTest, TheLayerClipsToItsContinuousCornersForDrawingAndHits) {
    struct Open : ContainerView {
        Open() : ContainerView({0, 0, 100, 100}) {}
    };
    auto c = std::make_shared<Open>();
    auto hosted = std::make_shared<HostingView>(ColorFill(ColorValue(Color::rgb255(255, 0, 0))));
    c->addSubview(hosted);
    hosted->setFrame(c->bounds());
    c->wantsLayer = true;
    c->layer = {.cornerRadius = 20, .continuousCorners = true, .masksToBounds = true};
    ViewHost host;
    host.setRoot(c->view());
    CairoSurface s = host.render({100, 100}, 1);
    EXPECT_EQ(pixelAt(s.get(), 1, 1).a, 0);
    EXPECT_EQ(pixelAt(s.get(), 50, 50).a, 255);
    EXPECT_EQ(host.hitTest({1, 1}), nullptr);
    EXPECT_NE(host.hitTest({50, 50}), nullptr);
}

TEST(ContainerViewTest, MaterialViewsKeepThePlatformSettings) {
    MaterialView glass(Materials::popover());
    EXPECT_EQ(glass.material().material, 6);
    EXPECT_EQ(glass.blendingMode(), MaterialView::BlendingMode::behindWindow);
    EXPECT_EQ(glass.state(), MaterialView::State::active);
    EXPECT_EQ(glass.material().blending, 0);
    EXPECT_EQ(glass.material().state, 1);
}

}  // namespace
}  // namespace view
