// View-local state, observed objects, lifecycle hooks and the routing of pointer
// and key input through a host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/published.h"
#include "platform/run_loop.h"
#include "view/host.h"
#include "view/state.h"
#include "view/test_support.h"

namespace view {
namespace {

using Kind = PointerEvent::Kind;

void send(ViewHost& host, Kind kind, Point p) {
    host.handlePointer({.kind = kind, .location = p});
}
void click(ViewHost& host, Point p) {
    send(host, Kind::down, p);
    send(host, Kind::up, p);
}

std::string textOf(const ViewHost& host) {
    auto texts = host.findAll("Text");
    std::string out;
    for (const Element* t : texts) out += t->node().dumpProperties(*t) + ";";
    return out;
}

View counter(const std::string& name) {
    return StatefulView<int>(name, 0, [](State<int> n, const Environment&) {
        return onTapGesture(Text("n=" + std::to_string(n())).frame(40, 20), [n] { n.set(n() + 1); });
    });
}

TEST(State, TapChangesStateAndRebuildsOnlyItsView) {
    ViewHost host;
    host.setRoot(HStack({.spacing = 0}, counter("A").id("a"), counter("B").id("b")));
    host.layout({80, 20});
    long before = host.rebuildCount();
    click(host, {10, 10});
    click(host, {10, 10});
    EXPECT_NE(textOf(host).find("n=2"), std::string::npos) << textOf(host);
    EXPECT_NE(textOf(host).find("n=0"), std::string::npos) << textOf(host);
    EXPECT_EQ(host.rebuildCount() - before, 2);  // two taps: the first counter's body twice
}

TEST(State, StateFollowsIdentity) {
    ViewHost host;
    auto root = [](bool swapped, std::string second) {
        std::vector<View> v{counter("C").id("x"), counter("C").id(second)};
        if (swapped) std::swap(v[0], v[1]);
        return HStack({.spacing = 0}, v);
    };
    host.setRoot(root(false, "y"));
    host.layout({80, 20});
    click(host, {10, 10});  // x: 1
    // Moving x to the second place keeps its count; it is now at the right.
    host.setRoot(root(true, "y"));
    host.layout({80, 20});
    click(host, {50, 10});  // x: 2
    EXPECT_NE(textOf(host).find("n=2"), std::string::npos) << textOf(host);
    // A new identity starts from the initial value.
    host.setRoot(root(true, "z"));
    host.layout({80, 20});
    EXPECT_EQ(textOf(host).find("n=1"), std::string::npos) << textOf(host);
    EXPECT_NE(textOf(host).find("n=2"), std::string::npos) << textOf(host);
}

struct Model : platform::ObservableObject {
    platform::Published<int> value{*this, 1};
};

TEST(State, ObservedObjectRebuildsOnTheMainLoopAndStopsWithTheView) {
    Model model;
    ViewHost host;
    int changes = 0;
    host.setRoot(Observing("Readout", {&model}, [&model](const Environment&) {
        return Text("v=" + std::to_string(model.value.get()));
    }));
    host.setOnChange([&] { ++changes; });
    EXPECT_EQ(model.observerCount(), 1u);
    model.value.set(5);
    // Observers are told before the change: the view rebuilds later, on the loop.
    EXPECT_NE(textOf(host).find("v=1"), std::string::npos);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_NE(textOf(host).find("v=5"), std::string::npos) << textOf(host);
    EXPECT_EQ(changes, 1);
    host.setRoot(Text("gone"));
    EXPECT_EQ(model.observerCount(), 0u);
    model.value.set(6);  // nothing left to tell
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 2);  // the new root only
}

TEST(State, AnObservingViewShowsWhatItsParentCapturedAfresh) {
    // The parent rebuilds with a new captured value and the same observed object:
    // the body must run again, or it keeps showing the old value.
    Model model;
    ViewHost host;
    auto root = [&model](int shown) {
        return StatefulView<int>("Parent", 0, [&model, shown](State<int>, const Environment&) {
            return Observing("Readout", {&model}, [&model, shown](const Environment&) {
                return Text("v=" + std::to_string(model.value.get()) + " shown=" + std::to_string(shown));
            });
        });
    };
    host.setRoot(root(1));
    host.layout({200, 20});
    host.setRoot(root(2));
    host.layout({200, 20});
    EXPECT_NE(textOf(host).find("shown=2"), std::string::npos) << textOf(host);
    EXPECT_EQ(model.observerCount(), 1u);  // one watch, kept across the rebuild
}

TEST(State, NotificationSubscriptionEndsWithTheView) {
    platform::NotificationCenter center;
    std::vector<std::string> heard;
    ViewHost host;
    host.setRoot(onReceive(Text("x"), center, "Tick", [&](const platform::Notification& n) {
        heard.push_back(n.object.value_or("-"));
    }));
    center.post("Tick", std::string("one"));
    center.post("Other", std::string("no"));
    platform::RunLoop::main().runUntilIdle();
    host.setRoot(Text("y"));
    center.post("Tick", std::string("two"));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"one"}));
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(State, BindingsWriteThroughAndComputeViews) {
    int stored = 3;
    Binding<int> base = Binding<int>::of(stored);
    Binding<bool> odd = mapBinding<int, bool>(
        base, [](const int& v) { return v % 2 != 0; },
        [](const int& v, bool o) { return o == (v % 2 != 0) ? v : v + 1; });
    EXPECT_TRUE(odd());
    odd = false;
    EXPECT_EQ(stored, 4);
    odd = false;
    EXPECT_EQ(stored, 4);
}

TEST(State, AppearDisappearAndSizeHooks) {
    std::vector<std::string> log;
    auto item = [&](const std::string& name) {
        return withLifecycle(ColorFill(ColorValue(Color::black())).frame({.maxWidth = infinity}).id(name),
                             {.onAppear = [&log, name] { log.push_back("appear " + name); },
                              .onDisappear = [&log, name] { log.push_back("disappear " + name); },
                              .onSizeChange =
                                  [&log, name](Size s) {
                                      log.push_back("size " + name + " " +
                                                    std::to_string(static_cast<int>(s.width)));
                                  }})
            .id(name);
    };
    ViewHost host;
    host.setRoot(HStack({.spacing = 0}, item("a")));
    EXPECT_EQ(log, (std::vector<std::string>{"appear a"}));
    host.layout({100, 10});
    host.update();
    host.setRoot(HStack({.spacing = 0}, item("a"), item("b")));
    host.setRoot(HStack({.spacing = 0}, item("b")));
    EXPECT_EQ(log, (std::vector<std::string>{"appear a", "size a 100", "appear b", "size a 50",
                                             "size b 50", "disappear a", "size b 100"}));
}

TEST(Input, HoverEnterLeaveAndContinuousLocation) {
    std::vector<std::string> log;
    View left = onContinuousHover(
        onHover(ColorFill(ColorValue(Color::black())).frame(50, 20), [&](bool in) { log.push_back(in ? "L+" : "L-"); }),
        [&](std::optional<Point> p) {
            log.push_back(p ? "L@" + std::to_string(static_cast<int>(p->x)) : "L@none");
        });
    View right = onHover(ColorFill(ColorValue(Color::black())).frame(50, 20), [&](bool in) { log.push_back(in ? "R+" : "R-"); });
    ViewHost host;
    host.setRoot(HStack({.spacing = 0}, left, right));
    host.layout({100, 20});
    send(host, Kind::move, {10, 5});
    send(host, Kind::move, {20, 5});
    send(host, Kind::move, {70, 5});
    send(host, Kind::exit, {70, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"L+", "L@10", "L@20", "L-", "L@none", "R+", "R-"}));
}

TEST(Input, PressTapAndDragFollowThePointer) {
    struct Case {
        std::vector<std::pair<Kind, Point>> events;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{{Kind::down, {10, 10}}, {Kind::up, {12, 10}}}, "p+ p- tap"},
        // Released outside: no tap; leaving and coming back shows in the pressed state.
        {{{Kind::down, {10, 10}}, {Kind::drag, {70, 10}}, {Kind::up, {70, 10}}}, "p+ p- drag(60) end(60)"},
        {{{Kind::down, {10, 10}}, {Kind::drag, {70, 10}}, {Kind::drag, {30, 10}}, {Kind::up, {30, 10}}},
         "p+ p- drag(60) p+ drag(20) p- end(20)"},
        // Under the minimum distance it is still a tap.
        {{{Kind::down, {10, 10}}, {Kind::drag, {14, 13}}, {Kind::up, {14, 13}}}, "p+ p- tap"},
        {{{Kind::down, {10, 10}}, {Kind::drag, {14, 18}}, {Kind::up, {14, 18}}}, "p+ drag(4) p- end(4)"},
        // A press that starts outside reaches nobody.
        {{{Kind::down, {80, 10}}, {Kind::drag, {10, 10}}, {Kind::up, {10, 10}}}, ""},
    };
    for (const auto& c : cases) {
        std::string log;
        auto put = [&log](const std::string& s) { log += (log.empty() ? "" : " ") + s; };
        View target = withInput(
            ColorFill(ColorValue(Color::black())).frame(50, 40),
            {.press = [&](bool p) { put(p ? "p+" : "p-"); },
             .tap = [&] { put("tap"); },
             .drag = DragGesture{.minimumDistance = 8,
                                 .onChanged = [&](const DragValue& v) {
                                     put("drag(" + std::to_string(static_cast<int>(v.translation().width)) + ")");
                                 },
                                 .onEnded = [&](const DragValue& v) {
                                     put("end(" + std::to_string(static_cast<int>(v.translation().width)) + ")");
                                 }}});
        ViewHost host;
        host.setRoot(HStack({.spacing = 0}, target, ColorFill(ColorValue(Color::white())).frame(50, 40)));
        host.layout({100, 40});
        for (const auto& [k, p] : c.events) send(host, k, p);
        EXPECT_EQ(log, c.expected);
    }
}

TEST(Input, DisabledViewsTakeNoPress) {
    int taps = 0;
    ViewHost host;
    host.setRoot(onTapGesture(ColorFill(ColorValue(Color::black())).frame(20, 20), [&] { ++taps; }).disabled());
    host.layout({20, 20});
    click(host, {10, 10});
    EXPECT_EQ(taps, 0);
}

TEST(Input, KeysGoToTheFocusedViewThenItsAncestors) {
    std::vector<std::string> log;
    bool aFocused = false, bFocused = false;
    auto field = [&](const std::string& name, bool& flag) {
        return withInput(ColorFill(ColorValue(Color::black())).frame(50, 20),
                         {.keyDown = [&log, name](const KeyPress& k) {
                              if (k.keyCode != KeyCode::returnKey) return false;
                              log.push_back(name + " return");
                              return true;
                          },
                          .textInput = [&log, name](const std::string& t) {
                              log.push_back(name + " types " + t);
                              return true;
                          },
                          .focus = Binding<bool>::of(flag)});
    };
    View root = onKeyDown(HStack({.spacing = 0}, field("a", aFocused), field("b", bFocused)),
                          [&](const KeyPress& k) {
                              log.push_back("window " + std::to_string(k.keyCode));
                              return true;
                          });
    ViewHost host;
    host.setRoot(root);
    host.layout({100, 20});
    host.handleKey({.keyCode = KeyCode::escape});  // nothing focused: the window's handler
    click(host, {60, 10});
    EXPECT_TRUE(bFocused);
    host.handleKey({.keyCode = 4, .characters = "h"});
    host.handleKey({.keyCode = KeyCode::returnKey, .characters = "\r"});
    host.handleKey({.keyCode = KeyCode::escape});  // b passes it up
    // Focus moves by binding too.
    aFocused = true;
    host.update();
    EXPECT_FALSE(bFocused);
    host.handleKey({.keyCode = 4, .characters = "i"});
    EXPECT_EQ(log, (std::vector<std::string>{"window 53", "b types h", "b return", "window 53", "a types i"}));
}

}  // namespace
}  // namespace view
