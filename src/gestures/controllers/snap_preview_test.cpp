// The preview pane's fades and moves on the virtual clock, and the content it draws.
#include "gestures/controllers/snap_preview.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/run_loop.h"
#include "platform/test_support.h"
#include "view/host.h"
#include "view/test_support.h"

namespace kesta {
namespace {

using platform::Rect;

constexpr Rect kLeftHalf{0, 0, 720, 875};
constexpr Rect kTopLeft{0, 437, 720, 438};

class SnapPreviewTest : public testing::Test {
  public:
    void SetUp() override { preview = KestaSnapPreview::create(recordingPanelMaker()); }
    void TearDown() override { platform::RunLoop::main().runUntilIdle(); }

    RecordingPreviewPanel& panel() {
        auto* p = dynamic_cast<RecordingPreviewPanel*>(preview->panel.get());
        EXPECT_NE(p, nullptr);
        return *p;
    }
    static void wait(double seconds) { platform::RunLoop::main().advance(seconds); }

    std::shared_ptr<KestaSnapPreview> preview;
};

const PanelAnimation kFadeIn{KestaSnapPreview::fadeInDuration, std::nullopt, std::nullopt, 1};
const PanelAnimation kFadeOut{KestaSnapPreview::fadeOutDuration, std::nullopt, std::nullopt, 0};

TEST_F(SnapPreviewTest, TheFirstShowFadesInAndASecondOnlyMoves) {
    preview->showPreview("Left half", true, kLeftHalf);
    EXPECT_EQ(panel().frame, kLeftHalf);
    EXPECT_EQ(panel().alphaSets, std::vector<double>{0});
    EXPECT_EQ(panel().orderFronts, 1);
    EXPECT_EQ(panel().animations, std::vector<PanelAnimation>{kFadeIn});

    preview->showPreview("Top left", true, kTopLeft);
    EXPECT_EQ(panel().alphaSets, std::vector<double>{0});
    EXPECT_EQ(panel().orderFronts, 1);
    ASSERT_EQ(panel().animations.size(), 2u);
    EXPECT_EQ(panel().animations[1],
              (PanelAnimation{0.2, std::array<double, 4>{0.2, 0.9, 0.3, 1.0}, kTopLeft, 1}));
    EXPECT_EQ(preview->shows, 2);
    EXPECT_EQ(preview->shownTitle, "Top left");
    EXPECT_EQ(preview->model->title, "Top left");
}

// Every change of the label's text or presence comes with the quick spring; a show
// that changes neither changes nothing for the view.
TEST_F(SnapPreviewTest, TheLabelChangesWithTheQuickSpring) {
    struct Step {
        const char* title;
        bool showsLabel;
        bool changes;
    };
    const std::vector<Step> steps = {
        {"2 × 2", true, true},  {"2 × 2", true, false}, {"3 × 2", true, true},
        {"3 × 2", false, true}, {"3 × 2", true, true},
    };
    EXPECT_EQ(preview->model->spring, std::nullopt);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.title) + (s.showsLabel ? " with its label" : " without"));
        const long before = preview->model->revision;
        preview->showPreview(s.title, s.showsLabel, kLeftHalf);
        EXPECT_EQ(preview->model->revision > before, s.changes);
        EXPECT_EQ(preview->model->spring, house::OrrinvelMotion::quick());
        EXPECT_EQ(preview->model->title, s.title);
    }
    EXPECT_EQ(house::OrrinvelMotion::quick(), (house::Spring{0.2, 1.0, 0}));
}

TEST_F(SnapPreviewTest, AShowDuringTheFadeOutKeepsThePaneAndFadesItInFromZero) {
    preview->showPreview("Left half", true, kLeftHalf);
    preview->hidePreview();
    EXPECT_FALSE(preview->isShowing());
    EXPECT_EQ(panel().animations.back(), kFadeOut);
    wait(0.1);
    preview->showPreview("Top left", true, kTopLeft);
    wait(0.1);  // the fade-out's end has passed
    EXPECT_EQ(panel().orderOuts, 0);
    EXPECT_TRUE(panel().visible);
    EXPECT_EQ(panel().frame, kTopLeft);
    EXPECT_EQ(panel().alphaSets, (std::vector<double>{0, 0}));
    EXPECT_EQ(panel().animations.back(), kFadeIn);
}

TEST_F(SnapPreviewTest, AFinishedFadeOutOrdersThePaneOutAndTheNextShowFadesIn) {
    preview->hidePreview();  // nothing shown, no panel yet: nothing
    EXPECT_EQ(preview->panel, nullptr);
    preview->showPreview("Left half", false, kLeftHalf);
    preview->hidePreview();
    preview->hidePreview();  // the second does nothing
    EXPECT_EQ(panel().animations.size(), 2u);
    wait(0.159);
    EXPECT_EQ(panel().orderOuts, 0);
    wait(0.002);
    EXPECT_EQ(panel().orderOuts, 1);
    EXPECT_FALSE(panel().visible);
    EXPECT_EQ(preview->lastRect, kLeftHalf);
    EXPECT_EQ(preview->lastTitle, "Left half");

    preview->showPreview("Top left", true, kTopLeft);
    EXPECT_EQ(panel().orderFronts, 2);
    EXPECT_EQ(panel().animations.back(), kFadeIn);
}

TEST_F(SnapPreviewTest, AFadeOutThatEndsAfterThePreviewIsGoneDoesNothing) {
    preview->showPreview("Left half", true, kLeftHalf);
    preview->hidePreview();
    preview.reset();
    wait(0.2);
}

TEST_F(SnapPreviewTest, ThePanelIsMadeOnceWithTheChosenAppearance) {
    int made = 0;
    std::optional<view::Appearance> given;
    preview = KestaSnapPreview::create(
        [&](const PreviewPanelStyle& style, std::shared_ptr<const SnapPreviewModel>) {
            ++made;
            given = style.appearance;
            return std::make_unique<RecordingPreviewPanel>(style);
        });
    preview->debugAppearance = view::Appearance::dark;
    preview->showPreview("Left half", true, kLeftHalf);
    preview->hidePreview();
    preview->showPreview("Left half", true, kLeftHalf);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(given, view::Appearance::dark);
    EXPECT_TRUE(panel().style.ignoresMouseEvents);
}

TEST(SnapPreviewView, TheGlassSitsTwoPointsInsideAndTheLabelInItsMiddle) {
    struct Case {
        bool showsLabel;
        view::Appearance appearance;
    };
    for (const Case c : {Case{true, view::Appearance::light}, Case{false, view::Appearance::dark}}) {
        SCOPED_TRACE(c.showsLabel);
        view::ViewHost host;
        host.setAppearance(c.appearance);
        host.setRoot(snapPreviewView({"Left half", c.showsLabel, 0}));
        host.layout({720, 875});
        view::testing_support::expectRectNear(view::testing_support::frameOf(host, "pane"),
                                              {2, 2, 716, 871});
        if (c.showsLabel) {
            const view::Rect label = view::testing_support::frameOf(host, "label");
            EXPECT_NEAR(label.midX(), 360, 0.01);
            EXPECT_NEAR(label.midY(), 437.5, 0.01);
            EXPECT_NEAR(label.height(), 34, 0.01);
            EXPECT_GT(label.width(), 32);
        } else {
            EXPECT_EQ(host.find("label"), nullptr);
        }
        const platform::testing_support::TemporaryFolder folder;
        EXPECT_TRUE(host.writePNG(folder.path() / "preview.png", {720, 875}, 1));
    }
}

}  // namespace
}  // namespace kesta
