// The handover from two threads at once, as the main thread and a signal handler use it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/mac_tiling_handover.h"
#include "app/mac_tiling_test_support.h"
#include "platform/defaults.h"
#include "platform/test_support.h"

namespace kesta {
namespace {

using testing_support::TilingValues;

// A store in memory that fails the test when two callers are inside it at once.
class ExclusiveStore final : public SynchronizedMacTilingStore {
  public:
    std::optional<bool> read(MacTilingKey key) override {
        Inside inside(*this);
        return memory.read(key);
    }
    void write(MacTilingKey key, std::optional<bool> value) override {
        Inside inside(*this);
        memory.write(key, value);
    }
    bool synchronize() override { return true; }
    MacTilingMemoryStore memory;

  private:
    struct Inside {
        explicit Inside(ExclusiveStore& s) : store(s) { EXPECT_EQ(store.callers.fetch_add(1), 0); }
        ~Inside() { store.callers.fetch_sub(1); }
        ExclusiveStore& store;
    };
    std::atomic<int> callers{0};
};

TEST(MacTilingThreadsTest, AFinalGiveBackFromAnotherThreadEndsEveryHold) {
    platform::testing_support::TemporaryFolder folder;
    platform::Defaults::setStoreFolder(folder.path());
    const TilingValues original{{MacTilingKey::topEdgeDrag, true},
                                {MacTilingKey::optionAccelerator, false}};
    auto store = std::make_shared<ExclusiveStore>();
    testing_support::writeTilingValues(store->memory, original);
    KestaMacTiling handover(
        {.store = store,
         .appDefaults = *platform::Defaults::domain("app.quennorbask.kesta.threadtests"),
         .isLiveCopy = [](pid_t) { return false; }});

    std::atomic<bool> go{false};
    std::thread signalHandler([&] {
        while (!go.load()) std::this_thread::yield();
        handover.giveBack(true);
    });
    for (int i = 0; i < 40; ++i) {
        handover.hold(i % 2 == 0);
        if (i == 5) go.store(true);
    }
    signalHandler.join();

    EXPECT_TRUE(handover.isFinished());
    EXPECT_EQ(handover.saved(), std::nullopt);
    EXPECT_EQ(testing_support::readTilingValues(store->memory), original);
    platform::Defaults::setStoreFolder(std::nullopt);
}

}  // namespace
}  // namespace kesta
