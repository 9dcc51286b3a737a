// Modifiers that pass the proposal on answer with what they wrap: a change inside,
// a change of the environment or another proposal reaches them at once, and their
// frames are those of the same content laid out bare.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "view/animation.h"
#include "view/host.h"
#include "view/input.h"
#include "view/state.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::frameOf;

struct Wrapper {
    const char* name;
    std::function<View(View)> wrap;
};

// Each wraps its content in links that answer as the content does; the outermost
// link carries the id "outer".
std::vector<Wrapper> wrappers() {
    return {
        {"id", [](View v) { return v.id("inner-id").id("outer"); }},
        {"accessibility",
         [](View v) {
             return v.accessibilityLabel("label").accessibilityHint("hint").id("outer");
         }},
        {"environment",
         [](View v) { return v.foregroundStyle(ColorValue(Color::black())).id("outer"); }},
        {"background", [](View v) { return v.background(Rectangle().frame(5, 5)).id("outer"); }},
        {"overlay", [](View v) { return v.overlay(Circle()).id("outer"); }},
        {"mask", [](View v) { return v.mask(Rectangle()).id("outer"); }},
        {"hit testing",
         [](View v) {
             return v.allowsHitTesting(false).contentShape(Shape::capsule()).id("outer");
         }},
        {"input", [](View v) { return onHover(std::move(v), [](bool) {}).id("outer"); }},
        {"animation",
         [](View v) { return animation(std::move(v), Animation::linear(0.2), 1.0).id("outer"); }},
        {"component",
         [](View v) {
             // Its input is the wrapped view itself, so that a new content rebuilds it.
             const auto input = reinterpret_cast<std::uintptr_t>(v.node());
             return Component("Wrapping", input,
                              [v](std::uintptr_t, const Environment&) { return v.id("x"); })
                 .id("outer");
         }},
    };
}

TEST(MeasureThroughModifiers, TextChangedInPlaceResizesTheWholeChain) {
    for (const auto& w : wrappers()) {
        SCOPED_TRACE(w.name);
        State<std::string> text;
        ViewHost host;
        host.setRoot(
            HStack({.spacing = 0},
                   StatefulView<std::string>("Label", std::string("Hi"),
                                             [&](State<std::string> s, const Environment&) {
                                                 text = s;
                                                 return w.wrap(Text(s()).id("text"));
                                             }),
                   Spacer()));
        host.layout({400, 100});
        const Rect before = frameOf(host, "outer");
        EXPECT_EQ(before, frameOf(host, "text"));
        text.set("A much longer label than before");
        host.update();
        const Rect after = frameOf(host, "outer");
        EXPECT_EQ(after, frameOf(host, "text"));
        EXPECT_GT(after.width(), before.width() + 50);
    }
}

TEST(MeasureThroughModifiers, AnEnvironmentChangeReachesTheWrappedText) {
    for (const auto& w : wrappers()) {
        SCOPED_TRACE(w.name);
        State<double> size;
        ViewHost host;
        host.setRoot(StatefulView<double>("Sized", 12.0, [&](State<double> s, const Environment&) {
            size = s;
            return w.wrap(Text("Settings").id("text")).font(Font::system(s()));
        }));
        host.layout({400, 100});
        const Rect small = frameOf(host, "outer");
        size.set(24);
        host.update();
        const Rect large = frameOf(host, "outer");
        EXPECT_EQ(large, frameOf(host, "text"));
        EXPECT_GT(large.width(), small.width() * 1.5);
        EXPECT_GT(large.height(), small.height() * 1.5);
    }
}

// The same text laid out bare and behind each wrapper, in stacks that ask it many
// sizes (wrapping narrow, flexible neighbours), lands in the same frame.
TEST(MeasureThroughModifiers, EveryProposalIsAnsweredAsTheBareContentAnswersIt) {
    auto page = [](const std::function<View(View)>& wrap) {
        View text = Text("Words that wrap when the column is narrow").id("text");
        return VStack({.spacing = 4, .alignment = HAlign::leading},
                      HStack({.spacing = 6}, wrap(text), Spacer(), Text("end").id("end")),
                      Text("A second line").frame({.maxWidth = infinity}).id("second"));
    };
    for (const double width : {30.0, 80.0, 150.0, 500.0}) {
        SCOPED_TRACE(width);
        ViewHost bare;
        bare.setRoot(page([](View v) { return v; }));
        bare.layout({width, 300});
        for (const auto& w : wrappers()) {
            SCOPED_TRACE(w.name);
            ViewHost host;
            host.setRoot(page(w.wrap));
            host.layout({width, 300});
            for (const char* id : {"text", "end", "second"}) {
                SCOPED_TRACE(id);
                EXPECT_EQ(frameOf(host, id), frameOf(bare, id));
            }
            EXPECT_EQ(frameOf(host, "outer"), frameOf(host, "text"));
            // Laid out again for another size and back, it answers afresh each time.
            host.layout({width + 37, 300});
            host.layout({width, 300});
            EXPECT_EQ(frameOf(host, "text"), frameOf(bare, "text"));
        }
    }
}

// A link that passes the proposal on, replaced in place by one that changes it,
// stops answering as its content.
TEST(MeasureThroughModifiers, AChainThatStartsChangingTheProposalIsMeasuredAgain) {
    State<bool> padded;
    ViewHost host;
    host.setRoot(StatefulView<bool>("Switching", false, [&](State<bool> s, const Environment&) {
        padded = s;
        View text = Text("Label").id("text");
        View inner = s() ? text.padding(10) : text.accessibilityLabel("plain");
        return Component("Holder", s(), [inner](bool, const Environment&) { return inner; })
            .id("outer");
    }));
    host.layout({400, 100});
    const Rect plain = frameOf(host, "text");
    EXPECT_EQ(frameOf(host, "outer"), plain);
    padded.set(true);
    host.update();
    EXPECT_EQ(frameOf(host, "outer").width(), plain.width() + 20);
    EXPECT_EQ(frameOf(host, "outer").height(), plain.height() + 20);
    padded.set(false);
    host.update();
    EXPECT_EQ(frameOf(host, "outer"), frameOf(host, "text"));
    EXPECT_EQ(frameOf(host, "outer").size, plain.size);
}

}  // namespace
}  // namespace view
