
namespace house {
namespace {

TEST(HouseSliderControl, DragsSetTheValueClampedAndDisabledDoesNothing) {
    for (bool enabled : {true, false}) {
        double value = 50;
        ViewHost host;
        host.setRoot(HouseSliderControl({.title = "Gap", .value = Binding<double>::of(value), .lo = 0, .hi = 100, .knob = 20})
                         .frame(220, 20)
                         .disabled(!enabled));
        host.layout({220, 20});
        platform::RunLoop::main().runUntilIdle();  // the width arrives after the first layout
        using K = PointerEvent::Kind;
        host.handlePointer({.kind = K::down, .location = {10, 10}});
        host.handlePointer({.kind = K::drag, .location = {110, 10}});  // the middle of the track
        EXPECT_NEAR(value, enabled ? 50 : 50, 1e-9);
        host.handlePointer({.kind = K::drag, .location = {60, 10}});
        EXPECT_NEAR(value, enabled ? 25 : 50, 1e-9);
        host.handlePointer({.kind = K::drag, .location = {400, 10}});  // past the end: clamped
        EXPECT_NEAR(value, enabled ? 100 : 50, 1e-9);
        host.handlePointer({.kind = K::up, .location = {400, 10}});
    }
}

}  // namespace
}  // namespace house
