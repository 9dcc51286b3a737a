#include "kit/media/photo_slideshow.h"

#include <gtest/gtest.h>

#include "kit/media/photo_test_support.h"
#include "platform/clock.h"
#include "platform/sim/sim_desktop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using namespace media_testing;

class PhotoSlideshowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::sim::SimDesktop::reset();
        activity = OrrinvelActivity::make();
        slideshow = PhotoSlideshow::make(
            {.activity = activity, .random = [this](std::size_t n) { return draws++ % n; }});
    }

    void addPictures(int count) {
        for (int i = 0; i < count; ++i)
            writeFile(dir.path() / ("p" + std::to_string(i) + ".png"), pngBytes(8, 6));
    }
    PhotoSlideshow::Folder folder() const { return {dir.path().string(), std::nullopt}; }

    // Runs the background jobs and their results until nothing is left.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            slideshow->waitForBackground();
            RunLoop::main().runUntilIdle();
        }
    }
    const PhotoSlideshow::Frame* frame(const std::string& id) const {
        const auto it = slideshow->frames->find(id);
        return it == slideshow->frames->end() ? nullptr : &it->second;
    }
    PhotoSlideshow::SessionState state(const std::string& id) const {
        return *slideshow->sessionState(id);
    }

    platform::testing_support::TemporaryFolder dir;
    std::shared_ptr<OrrinvelActivity> activity;
    std::shared_ptr<PhotoSlideshow> slideshow;
    std::size_t draws = 0;
};

TEST_F(PhotoSlideshowTest, FramesForNoFolderAnEmptyFolderAndPictures) {
    slideshow->start("w", std::nullopt, 10, 100);
    ASSERT_TRUE(frame("w"));
    EXPECT_EQ(*frame("w"), PhotoSlideshow::Frame::blank());
    EXPECT_FALSE(state("w").timerDelay);

    slideshow->start("w", folder(), 10, 100);
    EXPECT_EQ(frame("w"), nullptr);  // nothing until the first picture is ready
    settle();
    EXPECT_EQ(*frame("w"), PhotoSlideshow::Frame::empty());

    addPictures(2);
    slideshow->next("w");  // no files listed yet: nothing
    RunLoop::main().advance(600);
    settle();
    ASSERT_TRUE(frame("w") && frame("w")->current);
    const auto first = *frame("w")->current;
    EXPECT_EQ(first.url, dir.path() / "p0.png");
    slideshow->next("w");
    settle();
    EXPECT_EQ(frame("w")->previous, first);
    EXPECT_EQ(frame("w")->current->url, dir.path() / "p1.png");
    EXPECT_TRUE(slideshow->hasPrevious("w"));
    slideshow->end("w");
    EXPECT_EQ(frame("w"), nullptr);
}

TEST_F(PhotoSlideshowTest, TheTimerCountsFromTheLastChange) {
    addPictures(3);
    slideshow->start("w", folder(), 10, 100);
    settle();
    ASSERT_TRUE(frame("w")->current);
    EXPECT_EQ(state("w").timerDelay, 600);
    struct Case {
        double away;
        double delay;
    };
    for (const Case& c : {Case{20 * 60, 4}, Case{3 * 60, 420}}) {
        SCOPED_TRACE(c.away);
        slideshow->stop("w");
        RunLoop::main().advance(c.away);
        slideshow->start("w", folder(), 10, 100);
        EXPECT_EQ(state("w").timerDelay, c.delay);
        slideshow->next("w");  // a change now: the next comes a full interval later
        settle();
        EXPECT_EQ(state("w").timerDelay, 600);
    }
    slideshow->start("w", folder(), 0, 50);
    EXPECT_EQ(state("w").timerDelay, 60);
}

TEST_F(PhotoSlideshowTest, ATickDuringAPauseShowsNothing) {
    addPictures(3);
    slideshow->start("w", folder(), 1, 100);
    settle();
    const auto shown = frame("w")->current;
    activity->pause(OrrinvelActivity::Pause::locked);
    RunLoop::main().advance(60);
    settle();
    EXPECT_EQ(frame("w")->current, shown);
    EXPECT_EQ(state("w").timerDelay, 60);
    activity->resume(OrrinvelActivity::Pause::locked);
    RunLoop::main().advance(60);
    settle();
    EXPECT_NE(frame("w")->current, shown);
}

TEST_F(PhotoSlideshowTest, HistoryKeepsThirtyAndANewPickDropsWhatWasAhead) {
    addPictures(40);
    slideshow->start("w", folder(), 10, 50);
    settle();
    for (int i = 1; i < 35; ++i) {
        slideshow->next("w");
        settle();
    }
    EXPECT_EQ(state("w").history.size(), 30u);
    EXPECT_EQ(state("w").position, 29);
    slideshow->previous("w");
    settle();
    slideshow->previous("w");
    settle();
    EXPECT_EQ(state("w").position, 27);
    RunLoop::main().advance(600);
    settle();
    EXPECT_EQ(state("w").history.size(), 29u);
    EXPECT_EQ(state("w").position, 28);
}

TEST_F(PhotoSlideshowTest, AStaleListingIsDroppedAndItsAccessStopped) {
    addPictures(2);
    const long before = FolderAccess::active();
    platform::testing_support::TemporaryFolder other;
    PhotoSlideshow::Folder scoped{dir.path().string(), PhotoFolder::bookmark(dir.path())};
    slideshow->start("w", scoped, 10, 50);
    slideshow->start("w", PhotoSlideshow::Folder{other.path().string(), std::nullopt}, 10, 50);
    settle();
    EXPECT_EQ(FolderAccess::active(), before);
    EXPECT_TRUE(state("w").files.empty());
    EXPECT_EQ(*frame("w"), PhotoSlideshow::Frame::empty());

    // A listing that keeps its access hands it to the session until the session ends.
    slideshow->start("v", scoped, 10, 50);
    settle();
    EXPECT_TRUE(state("v").scoped);
    EXPECT_EQ(FolderAccess::active(), before + 1);
    slideshow->end("v");
    EXPECT_EQ(FolderAccess::active(), before);

    // Two listings in flight for a session without access: the first keeps its access,
    // the second's is stopped.
    slideshow->start("u", scoped, 10, 50);
    slideshow->start("u", scoped, 10, 50);
    settle();
    EXPECT_EQ(FolderAccess::active(), before + 1);
    slideshow->end("u");

    // A listing that comes back in demo mode hands its access over and shows nothing.
    slideshow->start("t", scoped, 10, 50);
    slideshow->setDemo(std::vector<Image>{*Image::filled(2, 2, 0, 0, 0, 255)});
    settle();
    EXPECT_TRUE(state("t").scoped);
    EXPECT_TRUE(state("t").files.empty());
    EXPECT_EQ(slideshow->currentURL("t"), std::nullopt);
    slideshow->end("t");
    EXPECT_EQ(FolderAccess::active(), before);
}

TEST_F(PhotoSlideshowTest, UndecodableFilesAreDroppedAfterFourAttempts) {
    for (int i = 0; i < 5; ++i)
        writeFile(dir.path() / ("bad" + std::to_string(i) + ".png"), "broken");
    slideshow->start("w", folder(), 10, 50);
    settle();
    EXPECT_EQ(*frame("w"), PhotoSlideshow::Frame::empty());
    EXPECT_EQ(state("w").files.size(), 1u);
}

TEST_F(PhotoSlideshowTest, DemoImagesGoRoundPerSession) {
    std::vector<Image> images;
    for (int i = 0; i < 3; ++i) images.push_back(*Image::filled(2, 2, 0, 0, 0, 255));
    slideshow->start("a", std::nullopt, 10, 50);
    slideshow->start("b", std::nullopt, 10, 50);
    slideshow->setDemo(images);
    const auto imageOf = [&](const std::string& id) {
        const auto& img = frame(id)->current->image;
        for (std::size_t i = 0; i < images.size(); ++i)
            if (images[i] == img) return static_cast<int>(i);
        return -1;
    };
    EXPECT_EQ(imageOf("a"), 0);
    EXPECT_EQ(imageOf("b"), 1);
    EXPECT_EQ(slideshow->currentURL("a"), std::nullopt);
    slideshow->previous("a");
    EXPECT_EQ(imageOf("a"), 2);
    slideshow->next("a");
    EXPECT_EQ(imageOf("a"), 0);
    EXPECT_FALSE(slideshow->hasPrevious("a"));
    EXPECT_TRUE(slideshow->hasNext("nobody"));
    slideshow->setDemo(std::vector<Image>{});
    EXPECT_EQ(*frame("a"), PhotoSlideshow::Frame::blank());
}

}  // namespace
}  // namespace orrinvel
