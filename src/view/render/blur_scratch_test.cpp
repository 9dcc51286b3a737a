// The blurs' working memory is kept from one blur to the next on a thread, within
// a bound, and never handed to two blurs at once.
#include "view/render/blur_scratch.h"

#include <gtest/gtest.h>

#include <thread>

namespace view {
namespace {

TEST(BlurScratch, KeptForTheNextBlurWithinItsBound) {
    const float* first = nullptr;
    {
        BlurScratch s(1000, 40);
        first = s.image(0);
        // Three images of the size asked for, apart (an earlier blur on this
        // thread may have left room for larger ones between them).
        auto apart = [](const float* a, const float* b) { return a + 1000 <= b || b + 1000 <= a; };
        EXPECT_TRUE(apart(s.image(0), s.image(1)));
        EXPECT_TRUE(apart(s.image(1), s.image(2)));
        EXPECT_TRUE(apart(s.image(0), s.image(2)));
    }
    {
        // A smaller image reuses what the larger one left.
        BlurScratch again(500, 20);
        EXPECT_EQ(again.image(0), first);
        // A blur within a blur gets buffers of its own.
        BlurScratch inner(500, 20);
        EXPECT_NE(inner.image(0), again.image(0));
    }
    {
        // Past the bound, buffers of its own: what is kept stays as it was.
        BlurScratch huge(BlurScratch::kMaxKept + 1, 10);
        EXPECT_NE(huge.image(0), first);
        huge.image(2)[BlurScratch::kMaxKept] = 1;  // all of it is there
    }
    BlurScratch after(1000, 40);
    EXPECT_EQ(after.image(0), first);
    // Another thread has its own.
    const float* other = nullptr;
    std::thread([&] { other = BlurScratch(1000, 40).image(0); }).join();
    EXPECT_NE(other, first);
}

}  // namespace
}  // namespace view
