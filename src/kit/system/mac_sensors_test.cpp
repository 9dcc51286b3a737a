#include "kit/system/mac_sensors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "kit/system/fake_hid.h"
#include "kit/system/fake_smc.h"
#include "kit/system/fixture_tree.h"

namespace orrinvel {
namespace {

using Tier = MacChip::Tier;
using Part = MacSensorPart;

// A back-end answering from two tables that the test changes between reads.
class FakeBackend final : public MacSensorsBackend {
  public:
    std::optional<double> readSMC(std::string_view key) override {
        ++smcReads[std::string(key)];
        auto it = smc.find(std::string(key));
        if (it == smc.end()) return std::nullopt;
        return it->second;
    }
    std::vector<HIDTemperature> readHID(const std::vector<std::string>& prefixes) override {
        std::vector<HIDTemperature> out;
        for (const auto& t : hid)
            for (const auto& p : prefixes)
                if (t.name.starts_with(p)) {
                    out.push_back(t);
                    break;
                }
        return out;
    }
    void close() override { ++closes; }

    std::map<std::string, double> smc;
    std::vector<HIDTemperature> hid;
    std::map<std::string, int> smcReads;
    int closes = 0;
};

class SensorsTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
};

TEST_F(SensorsTest, TheChosenSourceKeepsOnlyTheKeysThatAnswered) {
    backend->smc = {{"Tp09", 50}, {"Tp01", 54}};
    MacSensorsReader reader(MacChip::m(1, Tier::pro), backend);
    EXPECT_EQ(reader.read(0).cpu, 52);
    EXPECT_EQ(reader.chosenSources().at(Part::cpu), MacSensorSource::smc({"Tp09", "Tp01"}));
    int silent = backend->smcReads["Tp0T"];
    backend->smc["Tp0T"] = 70;
    EXPECT_EQ(reader.read(1).cpu, 52);
    EXPECT_EQ(backend->smcReads["Tp0T"], silent)
        << "a key silent at choice time is never read again";
}

TEST_F(SensorsTest, ImplausibleSourcesAreRejectedAndTheNextTried) {
    backend->smc = {{"TC0C", 130}, {"TC1C", 0}, {"TC0D", 61}, {"TB0T", 76}, {"TB1T", 30}};
    MacSensorsReader reader(MacChip::of(MacChip::Kind::intel), backend);
    auto r = reader.read(0);
    EXPECT_EQ(r.cpu, 61);
    EXPECT_EQ(r.battery, 30) << "75 °C is the battery's limit";
    EXPECT_EQ(reader.chosenSources().at(Part::cpu), MacSensorSource::smc({"TC0D"}));
    EXPECT_EQ(reader.chosenSources().at(Part::battery), MacSensorSource::smc({"TB1T"}));
    EXPECT_EQ(reader.chosenSources().count(Part::gpu), 0u);
}

TEST_F(SensorsTest, APartWithoutSourceIsRetriedOnlyAMinuteAfterTheChoice) {
    MacSensorsReader reader(MacChip::m(2, Tier::base), backend);
    reader.read(100);
    EXPECT_EQ(backend->smcReads["Tp1h"], 1);
    backend->smc["Tp1h"] = 45;
    EXPECT_EQ(reader.read(159.9).cpu, std::nullopt);
    EXPECT_EQ(backend->smcReads["Tp1h"], 1);
    EXPECT_EQ(reader.read(160).cpu, 45);

    // Once everything that can be covered is, no more choices.
    backend->hid = {{"GPU MTR Temp Sensor", 40}};
    backend->smc["TB0T"] = 30;
    reader.read(220);
    int reads = backend->smcReads["TB1T"];
    reader.read(400);
    EXPECT_EQ(backend->smcReads["TB1T"], reads);
}

TEST_F(SensorsTest, ASilentSourceIsHeldForExactlyTenSeconds) {
    backend->hid = {{"pACC MTR Temp Sensor0", 60}, {"eACC MTR Temp Sensor1", 40}};
    MacSensorsReader reader(MacChip::m(6, Tier::base), backend);
    EXPECT_EQ(reader.read(0).cpu, 50);
    backend->hid.clear();
    EXPECT_EQ(reader.read(5).cpu, 50);
    EXPECT_EQ(reader.read(10).cpu, 50);
    EXPECT_EQ(reader.read(10.01).cpu, std::nullopt);
    backend->hid = {{"pACC MTR Temp Sensor0", 70}};
    EXPECT_EQ(reader.read(11).cpu, 70) << "the chosen source stays";
}

TEST_F(SensorsTest, TheSoCStandsInOnlyForMissingCores) {
    backend->smc = {{"Tp09", 50}};
    backend->hid = {{"SOC MTR Temp Sensor0", 45}};
    MacSensorsReader reader(MacChip::m(1, Tier::base), backend);
    EXPECT_EQ(reader.read(0).soc, std::nullopt);
    EXPECT_EQ(reader.chosenSources().count(Part::soc), 0u);

    auto late = std::make_shared<FakeBackend>();
    late->hid = {{"SOC MTR Temp Sensor0", 45}};
    MacSensorsReader second(MacChip::m(1, Tier::base), late);
    auto first = second.read(0);
    EXPECT_EQ(first.soc, 45);
    EXPECT_TRUE(first.hasProcessor());
    late->smc = {{"Tp09", 50}};
    auto next = second.read(60);
    EXPECT_EQ(next.cpu, 50);
    EXPECT_EQ(next.soc, std::nullopt) << "the SoC source stays chosen but is not reported";
    EXPECT_EQ(second.chosenSources().count(Part::soc), 1u);
}

TEST_F(SensorsTest, FanCountIsReadOnceAndMustBeOneToTen) {
    struct Case {
        std::optional<double> fnum;
        std::size_t fans;
    };
    const Case cases[] = {{2.0, 2}, {2.9, 2},      {0, 0},           {11, 0},
                          {NAN, 0}, {INFINITY, 0}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fnum ? *c.fnum : -1);
        auto b = std::make_shared<FakeBackend>();
        if (c.fnum) b->smc["FNum"] = *c.fnum;
        for (auto i : {"0", "1", "2"}) {
            b->smc[std::string("F") + i + "Ac"] = 1500;
            b->smc[std::string("F") + i + "Mx"] = 6000;
        }
        MacSensorsReader reader(MacChip::of(MacChip::Kind::intel), b);
        EXPECT_EQ(reader.read(0).fans.size(), c.fans);
        b->smc["FNum"] = 3;
        EXPECT_EQ(reader.read(1).fans.size(), c.fans) << "kept until a reset";
        reader.reset();
        EXPECT_EQ(reader.read(2).fans.size(), 3u);
        EXPECT_EQ(b->closes, 1);
    }
}

TEST(MacFanReadingTest, ValidityAndShare) {
    struct Case {
        std::optional<double> rpm, minimum, maximum;
        std::optional<MacFanReading> expected;
    };
    const Case cases[] = {
        {1500, std::nullopt, 6000, MacFanReading{0, 1500, 0, 6000}},
        {1500, 1200, 6000, MacFanReading{0, 1500, 1200, 6000}},
        {7500, 0, 6000, MacFanReading{0, 7500, 0, 6000}},
        {7600, 0, 6000, std::nullopt},
        {1500, 0, 400, std::nullopt},
        {1500, 0, 13000, std::nullopt},
        {1500, 6000, 6000, std::nullopt},
        {-1, 0, 6000, std::nullopt},
        {std::nullopt, 0, 6000, std::nullopt},
        {1500, -5, 6000, std::nullopt},
        {NAN, 0, 6000, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacFanReading::make(0, c.rpm, c.minimum, c.maximum), c.expected);
    EXPECT_EQ(MacFanReading::make(0, 1500, {}, 6000)->share(), 0.25);
    EXPECT_EQ((MacFanReading{0, 7000, 0, 6000}.share()), 1.0);
    EXPECT_TRUE((MacFanReading{0, 0.5, 0, 6000}.isStopped()));
}

TEST(MacTemperatureTest, LevelsAndGauge) {
    using L = MacTemperatureLevel;
    EXPECT_EQ(MacTemperature::level(Part::gpu, 89.9), L::normal);
    EXPECT_EQ(MacTemperature::level(Part::gpu, 90), L::warm);
    EXPECT_EQ(MacTemperature::level(Part::gpu, 100), L::hot);
    EXPECT_EQ(MacTemperature::level(Part::battery, 40), L::warm);
    EXPECT_EQ(MacTemperature::level(Part::battery, 45), L::hot);
    EXPECT_EQ(MacTemperature::level(Part::cpu, NAN), L::normal);
    EXPECT_EQ(MacTemperature::gaugeFraction(Part::cpu, 62.5), 0.5);
    EXPECT_EQ(MacTemperature::gaugeFraction(Part::cpu, 15), 0);
    EXPECT_EQ(MacTemperature::gaugeFraction(Part::cpu, 110), 1);
    EXPECT_EQ(MacTemperature::gaugeFraction(Part::battery, 30), 0.5);
    EXPECT_EQ(rawValue(L::warm), "warm");
    EXPECT_EQ(macTemperatureLevel("hot"), L::hot);
    EXPECT_EQ(macTemperatureLevel("Hot"), std::nullopt);
    EXPECT_EQ(MacSensorMath::average({10, 20, NAN, 500}, 10, 125), 15);
    EXPECT_EQ(MacSensorMath::average({5}, 10, 125), std::nullopt);
}

TEST_F(SensorsTest, DiagnosticsText) {
    backend->smc = {{"Tp09", 50.125}, {"Tp01", 52}, {"FNum", 1}, {"F0Ac", 1500}, {"F0Mx", 6000}};
    backend->hid = {{"GPU MTR Temp Sensor1", 48.5}, {"GPU MTR Temp Sensor2", 47.5}};
    MacSensorsReader reader(MacChip::m(1, Tier::pro), backend);
    std::ostringstream text;
    for (const auto& line : reader.diagnostics(0)) text << line << '\n';
    std::ifstream golden(KESTA_SYSTEM_TESTDATA "/sensors_diagnostics.txt");
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(text.str(), expected.str());
}

TEST(MacSensorsHwmonTest, AnIntelMachineOnHwmon) {
    testing::FixtureTree tree;
    tree.write("sys/class/hwmon/hwmon0/name", "acpitz\n");
    tree.write("sys/class/hwmon/hwmon0/temp1_input", "27800\n");
    tree.write("sys/class/hwmon/hwmon2/name", "coretemp\n");
    tree.write("sys/class/hwmon/hwmon2/temp1_label", "Package id 0\n");
    tree.write("sys/class/hwmon/hwmon2/temp1_input", "56000\n");
    tree.write("sys/class/hwmon/hwmon2/temp2_label", "Core 0\n");
    tree.write("sys/class/hwmon/hwmon2/temp2_input", "52000\n");
    tree.write("sys/class/hwmon/hwmon2/temp3_label", "Core 1\n");
    tree.write("sys/class/hwmon/hwmon2/temp3_input", "54000\n");
    tree.write("sys/class/hwmon/hwmon10/name", "thinkpad\n");
    tree.write("sys/class/hwmon/hwmon10/fan1_input", "1500\n");
    tree.write("sys/class/hwmon/hwmon10/fan1_max", "6000\n");
    tree.write("sys/class/hwmon/hwmon11/name", "amdgpu\n");
    tree.write("sys/class/hwmon/hwmon11/temp1_label", "edge\n");
    tree.write("sys/class/hwmon/hwmon11/temp1_input", "47000\n");
    tree.write("sys/class/power_supply/BAT0/type", "Battery\n");
    tree.write("sys/class/power_supply/BAT0/temp", "312\n");
    tree.write("sys/class/power_supply/hid-mouse-battery/type", "Battery\n");
    tree.write("sys/class/power_supply/hid-mouse-battery/scope", "Device\n");
    tree.write("sys/class/power_supply/hid-mouse-battery/temp", "999\n");

    auto backend = std::make_shared<MacSensorsHwmonBackend>(tree / "sys");
    EXPECT_EQ(backend->readSMC("TC1C"), 54.0);
    EXPECT_EQ(backend->readSMC("TCAD"), 56.0);
    EXPECT_EQ(backend->readSMC("F0Mn"), std::nullopt);
    EXPECT_TRUE(backend->readHID({}).empty());

    MacSensorsReader reader(MacChip::of(MacChip::Kind::intel), backend);
    auto r = reader.read(0);
    EXPECT_EQ(r.cpu, 53.0);
    EXPECT_EQ(r.gpu, 47.0);
    EXPECT_NEAR(*r.battery, 31.2, 1e-9);
    ASSERT_EQ(r.fans.size(), 1u);
    EXPECT_EQ(r.fans[0].share(), 0.25);
    EXPECT_EQ(r.fans[0].minimum, 0);
}

// Trees laid out as each driver writes them: AMD's k10temp and zenpower, ARM boards'
// thermal zones, the amdgpu, nouveau and i915 entries.
TEST(MacSensorsHwmonTest, MachinesTheCatalogDoesNotKnow) {
    using P = MacSensorPart;
    struct Case {
        const char* tree;
        MacChip chip;
        std::optional<double> cpu, soc, gpu;
        std::vector<std::string> names;  // the chosen sources' names, cpu soc gpu
    };
    const auto unknown = MacChip::of(MacChip::Kind::unknown);
    const auto arm = MacChip::of(MacChip::Kind::otherAppleSilicon);
    const auto intel = MacChip::of(MacChip::Kind::intel);
    const Case cases[] = {
        {"ryzen-k10temp-amdgpu", unknown, 48.375, std::nullopt, 41.0,
         {"k10temp Tctl", "amdgpu edge"}},
        {"threadripper-k10temp", unknown, 45.125, std::nullopt, std::nullopt, {"k10temp Tdie"}},
        {"ryzen-zenpower", unknown, 51.25, std::nullopt, std::nullopt, {"zenpower Tdie"}},
        {"intel-coretemp-i915", intel, 53.5, std::nullopt, std::nullopt, {"TC0C", "TC1C", "TC2C", "TC3C"}},
        {"intel-coretemp-nouveau", intel, 36.5, std::nullopt, 39.0,
         {"TC0C", "TC1C", "nouveau temp1"}},
        {"raspberrypi4", arm, 48.686, std::nullopt, std::nullopt, {"zone cpu"}},
        // The processor's zones are its clusters', averaged; the SoC then stands aside.
        {"rk3588", arm, (41.666 + 41.666 + 42.592) / 3, std::nullopt, 40.74,
         {"zone bigcore", "zone littlecore", "zone gpu"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tree);
        auto backend = std::make_shared<MacSensorsHwmonBackend>(
            std::filesystem::path(KESTA_SYSTEM_TESTDATA) / "sys" / c.tree);
        MacSensorsReader reader(c.chip, backend);
        auto r = reader.read(0);
        auto near = [](std::optional<double> got, std::optional<double> want) {
            if (!want) return !got;
            return got && std::abs(*got - *want) < 1e-9;
        };
        EXPECT_TRUE(near(r.cpu, c.cpu)) << r;
        EXPECT_TRUE(near(r.soc, c.soc)) << r;
        EXPECT_TRUE(near(r.gpu, c.gpu)) << r;
        std::vector<std::string> names;
        for (auto part : {P::cpu, P::soc, P::gpu}) {
            auto chosen = reader.chosenSources();
            if (auto it = chosen.find(part); it != chosen.end())
                names.insert(names.end(), it->second.names.begin(), it->second.names.end());
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST(MacSensorsHwmonTest, HIDNamesAreTheMachinesOwn) {
    MacSensorsHwmonBackend backend(std::filesystem::path(KESTA_SYSTEM_TESTDATA) /
                                   "sys/ryzen-k10temp-amdgpu");
    EXPECT_EQ(backend.readHID({"nvme", "k10temp Tccd"}),
              (std::vector<HIDTemperature>{{"nvme Composite", 38.85}, {"k10temp Tccd1", 44.5}}));
    EXPECT_TRUE(backend.readHID({"pACC MTR Temp Sensor"}).empty());
}

TEST(MacSensorsLiveTest, OpensEachSideOnceUntilClosed) {
    auto smc = std::make_shared<testing::FakeSMCState>();
    smc->keys["TC0P"] = {"sp78", {0x28, 0x80}};
    auto hid = std::make_shared<testing::FakeHIDState>();
    hid->services = {{"PMU tdie1", 41}};
    int loads = 0;
    MacSensorsLiveBackend live(testing::fakeSMCOpener(smc), [&] {
        ++loads;
        return std::optional(testing::fakeHIDLibrary(hid));
    });
    EXPECT_EQ(live.readSMC("TC0P"), 40.5);
    EXPECT_EQ(live.readSMC("TC0P"), 40.5);
    EXPECT_EQ(live.readHID({"PMU"}).size(), 1u);
    EXPECT_EQ(live.readHID({}).size(), 1u);
    EXPECT_EQ(smc->opens, 1);
    EXPECT_EQ(loads, 1);
    live.close();
    EXPECT_TRUE(smc->closed);
    EXPECT_EQ(live.readSMC("TC0P"), 40.5);
    EXPECT_EQ(smc->opens, 2);

    MacSensorsLiveBackend absent([] { return nullptr; }, [] { return std::nullopt; });
    EXPECT_EQ(absent.readSMC("TC0P"), std::nullopt);
    EXPECT_TRUE(absent.readHID({}).empty());
}

}  // namespace
}  // namespace orrinvel
