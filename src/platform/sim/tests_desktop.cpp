// Test programs start on the simulated desktop, an empty one (only this program runs),
// before any test begins; a test builds its world on a fresh one (SimDesktop::reset()).
#include "platform/sim/sim_desktop.h"

namespace {

[[maybe_unused]] const bool gInstalled = (platform::sim::SimDesktop::current(), true);

}  // namespace
