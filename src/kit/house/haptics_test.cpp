// Haptic taps: quiet after clicks and keys, actuators scanned and opened once,
// the feedback performer as the fallback.
#include "kit/house/haptics.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace house {
namespace {

class FakeRegistry : public platform::HIDRegistry {
  public:
    std::vector<platform::InfoDictionary> devices;
    int scans = 0;
    std::optional<std::vector<platform::InfoDictionary>> services(std::string_view name) override {
        if (name != "AppleMultitouchDevice") return std::vector<platform::InfoDictionary>{};
        ++scans;
        return devices;
    }
};

struct Fixture {
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
    double now = 100;
    std::optional<platform::Event> event;
    std::vector<std::string> log;
    std::map<std::uint64_t, std::int32_t> openStatus, actuateStatus;
    bool withLibrary = true;

    Haptics make() {
        Haptics::Environment env;
        env.registry = registry;
        env.uptime = [this] { return now; };
        env.currentEvent = [this] { return event; };
        env.feedback = [this](HapticPattern p) { log.push_back("feedback " + std::to_string(static_cast<int>(p))); };
        env.loadLibrary = [this]() -> std::optional<Haptics::Library> {
            if (!withLibrary) return std::nullopt;
            Haptics::Library lib;
            lib.create = [](std::uint64_t id) { return std::shared_ptr<void>(new std::uint64_t(id), [](void* p) { delete static_cast<std::uint64_t*>(p); }); };
            lib.open = [this](void* a) { return openStatus[*static_cast<std::uint64_t*>(a)]; };
            lib.actuate = [this](void* a, std::int32_t id, std::int32_t, double, double) {
                std::uint64_t dev = *static_cast<std::uint64_t*>(a);
                log.push_back("actuate " + std::to_string(dev) + " " + std::to_string(id));
                return actuateStatus[dev];
            };
            return lib;
        };
        return Haptics(std::move(env));
    }
    void addDevice(std::int64_t id) { registry->devices.push_back({{"Multitouch ID", platform::InfoValue(id)}}); }
};

TEST(Haptics, QuietJustAfterAClickOrKey) {
    struct Case {
        platform::EventType type;
        double age;
        bool plays;
    };
    using T = platform::EventType;
    for (const Case& c : {Case{T::leftMouseDown, 0.05, false}, Case{T::keyUp, 0.099, false}, Case{T::leftMouseUp, 0.125, true},
                          Case{T::mouseMoved, 0.01, true}, Case{T::scrollWheel, 0, true}}) {
        Fixture f;
        f.withLibrary = false;
        f.event = platform::Event{.type = c.type, .timestamp = f.now - c.age};
        Haptics h = f.make();
        h.perform(HapticPattern::alignment);
        EXPECT_EQ(f.log.size(), c.plays ? 1u : 0u) << static_cast<int>(c.type) << " " << c.age;
    }
}

TEST(Haptics, BothTrackpadsActuateAndEitherSuffices) {
    Fixture f;
    f.addDevice(11);
    f.addDevice(22);
    f.addDevice(33);
    f.openStatus[33] = -1;     // does not open: left out
    f.actuateStatus[11] = -5;  // fails, stays in the list
    Haptics h = f.make();
    h.perform(HapticPattern::levelChange);
    EXPECT_EQ(f.log, (std::vector<std::string>{"actuate 11 4", "actuate 22 4"}));
    f.log.clear();
    f.actuateStatus[22] = -5;  // now every actuation fails: the fallback plays
    h.perform(HapticPattern::generic);
    EXPECT_EQ(f.log, (std::vector<std::string>{"actuate 11 6", "actuate 22 6", "feedback 0"}));
    EXPECT_EQ(f.registry->scans, 1);  // a scan that opened something is never repeated
}

TEST(Haptics, ScansForDevicesAtMostEveryFiveSeconds) {
    Fixture f;
    Haptics h = f.make();
    EXPECT_FALSE(h.actuate(3));
    f.now += 2;
    EXPECT_FALSE(h.actuate(3));
    EXPECT_EQ(f.registry->scans, 1);
    f.now += 4;  // 6 s after the first
    f.addDevice(7);
    EXPECT_TRUE(h.actuate(3));
    EXPECT_EQ(f.registry->scans, 2);
}

TEST(Haptics, WithoutTheLibraryTapsGoToTheFeedbackPerformer) {
    Fixture f;
    f.withLibrary = false;
    f.addDevice(1);
    Haptics h = f.make();
    h.perform(HapticPattern::alignment);
    EXPECT_EQ(f.log, (std::vector<std::string>{"feedback 1"}));
    EXPECT_EQ(f.registry->scans, 0);
    EXPECT_EQ(Haptics::actuationID(static_cast<HapticPattern>(9)), 6);
}

TEST(Haptics, DeviceIDsSkipNonNumbers) {
    Fixture f;
    f.addDevice(5);
    f.registry->devices.push_back({{"Multitouch ID", platform::InfoValue("x")}});
    f.registry->devices.push_back({});
    f.addDevice(9);
    EXPECT_EQ(f.make().multitouchDeviceIDs(), (std::vector<std::uint64_t>{5, 9}));
}

}  // namespace
}  // namespace house
