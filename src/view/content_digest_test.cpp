// The digest of a group's content names what it covers wherever it lies: moved,
// it is the same; anything that changes its coverage changes it.
#include "view/render/content_digest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "view/text.h"

namespace view {
namespace {

struct Content {
    Point at{20, 30};
    double alpha = 0.7;
    Color colour = Color::rgb255(40, 90, 200);
    double corner = 9;
    std::string text = "Left half";
    double innerOpacity = 1;
    ColorValue shadow = ColorValue::dynamic(Color::black(0.3), Color::white(0.2));
};

std::vector<DisplayOp> opsOf(const Content& c) {
    static const TextLayout layout = layoutText("Left half", {}, std::nullopt, std::nullopt);
    const Rect card{c.at.x, c.at.y, 70, 40};
    std::vector<DisplayOp> ops;
    ops.push_back(op::BeginGroup{.bounds = card, .shadows = {{c.shadow, 6, 0, 4}}});
    ops.push_back(op::Fill{Shape::roundedRectangle(c.corner).path(card), ColorValue(c.colour.opacity(c.alpha)), card});
    ops.push_back(op::BeginGroup{.bounds = card.insetBy(10, 10), .opacity = c.innerOpacity});
    ops.push_back(op::Text{layout, {c.at.x + 10, c.at.y + 12}, ColorValue(Color::black()), c.text});
    ops.push_back(op::EndGroup{});
    ops.push_back(op::EndGroup{});
    return ops;
}

std::uint64_t digestOf(const Content& c, double scale = 2, Appearance a = Appearance::light) {
    const auto ops = opsOf(c);
    return contentDigest(ops, 0, ops.size(), c.at, scale, a);
}

TEST(ContentDigest, NamesCoverageWhereverItLies) {
    const Content base;
    struct Case {
        std::string name;
        std::function<void(Content&)> change;
        bool same;
    };
    const std::vector<Case> cases = {
        {"moved within a pixel", [](Content& c) { c.at = {20.37, 30.81}; }, true},
        {"moved far", [](Content& c) { c.at = {320, 5}; }, true},
        {"another colour of the same alpha", [](Content& c) { c.colour = Color::rgb255(200, 30, 30); }, true},
        {"another alpha", [](Content& c) { c.alpha = 0.5; }, false},
        {"another shape", [](Content& c) { c.corner = 4; }, false},
        {"another text", [](Content& c) { c.text = "Right half"; }, false},
        {"an inner group fading", [](Content& c) { c.innerOpacity = 0.9; }, false},
        {"a shadow of another alpha", [](Content& c) { c.shadow = ColorValue(Color::black(0.5)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Content other = base;
        c.change(other);
        EXPECT_EQ(digestOf(other) == digestOf(base), c.same);
    }
    EXPECT_NE(digestOf(base, 1), digestOf(base, 2)) << "scale";
    EXPECT_NE(digestOf(base, 2, Appearance::dark), digestOf(base, 2, Appearance::light)) << "appearance";
}

}  // namespace
}  // namespace view
