#include "kit/shared/pasteboard_privacy.h"

#include <gtest/gtest.h>

namespace orrinvel {
namespace {

TEST(PasteboardPrivacy, MarkersAreMatchedExactly) {
    struct Case {
        std::vector<std::string> types;
        bool isPrivate;
    };
    const std::vector<Case> cases = {
        {{"public.utf8-plain-text", "org.nspasteboard.ConcealedType"}, true},
        {{"public.utf8-plain-text"}, false},
        {{}, false},
        {{"org.nspasteboard.concealedtype"}, false},
        {{"org.nspasteboard.ConcealedType.extra"}, false},
        {{std::string(PasteboardPrivacy::sourceType)}, false},
        {{"public.png", "Pasteboard generator type"}, true},
        {{"net.antelle.keeweb"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.types));
        EXPECT_EQ(PasteboardPrivacy::isPrivate(c.types), c.isPrivate);
    }
    EXPECT_EQ(PasteboardPrivacy::markers().size(), 8u);
    for (const auto& marker : PasteboardPrivacy::markers())
        EXPECT_TRUE(PasteboardPrivacy::isPrivate({marker})) << marker;
}

}  // namespace
}  // namespace orrinvel
