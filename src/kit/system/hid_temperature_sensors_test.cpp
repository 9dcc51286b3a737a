#include "kit/system/hid_temperature_sensors.h"

#include <gtest/gtest.h>

#include "kit/system/fake_hid.h"

namespace orrinvel {
namespace {

using testing::FakeHIDService;

TEST(HIDTemperatureSensorsTest, ReadsServicesByProductNamePrefix) {
    auto state = std::make_shared<testing::FakeHIDState>();
    state->services = {
        {"PMU tdie1", 41},
        {"PMU2 tdie3", 43},
        {"PMU tdie2", 42},
        {"GPU MTR Temp Sensor1", NAN},           // no value: left out
        {"xPMU tdie", 99},                       // contains a prefix, does not start with it
        {"SOC MTR Temp Sensor0", 50, false},     // not a temperature service
        {std::nullopt, 60},                      // no product name
        {"gas gauge battery", 30, true, false},  // no event
    };
    auto sensors = HIDTemperatureSensors::create(testing::fakeHIDLibrary(state));
    ASSERT_TRUE(sensors);
    EXPECT_EQ(sensors->sensorCount(), 6u);
    EXPECT_EQ(state->matching,
              (platform::InfoDictionary{{"PrimaryUsagePage", 65280}, {"PrimaryUsage", 5}}));

    using T = HIDTemperature;
    EXPECT_EQ(sensors->read({"PMU tdie", "PMU2 tdie"}),
              (std::vector<T>{{"PMU tdie1", 41}, {"PMU2 tdie3", 43}, {"PMU tdie2", 42}}));
    EXPECT_EQ(sensors->read({"PMU", "PMU tdie"}).size(), 3u) << "each service once";
    EXPECT_EQ(sensors->read({}),
              (std::vector<T>{
                  {"PMU tdie1", 41}, {"PMU2 tdie3", 43}, {"PMU tdie2", 42}, {"xPMU tdie", 99}}));
    EXPECT_TRUE(sensors->read({"gas gauge"}).empty());
    EXPECT_EQ(state->liveEvents, 0) << "every event is released";
}

TEST(HIDTemperatureSensorsTest, MissingPiecesMeanNoSensors) {
    auto state = std::make_shared<testing::FakeHIDState>();
    EXPECT_EQ(HIDTemperatureSensors::create(std::nullopt), nullptr);
    EXPECT_EQ(HIDTemperatureSensors::create(), nullptr) << "Linux has no event system";
    for (auto missing : {"IOHIDEventSystemClientCreate", "IOHIDServiceClientCopyEvent",
                         "IOHIDEventGetFloatValue"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(HIDTemperatureSensors::create(testing::fakeHIDLibrary(state, missing)), nullptr);
    }
    auto lib = testing::fakeHIDLibrary(state);
    lib.clientCreate = [] { return platform::HIDHandle{0}; };
    EXPECT_EQ(HIDTemperatureSensors::create(lib), nullptr) << "no client";

    state->services = {{"PMU tdie1", 41}};
    auto unfiltered = HIDTemperatureSensors::create(
        testing::fakeHIDLibrary(state, "IOHIDEventSystemClientSetMatching"));
    ASSERT_TRUE(unfiltered) << "matching is optional";
    EXPECT_EQ(unfiltered->read({}).size(), 1u);
    EXPECT_EQ(state->matching, std::nullopt);
}

}  // namespace
}  // namespace orrinvel
