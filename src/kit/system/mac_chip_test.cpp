#include "kit/system/mac_chip.h"

#include <gtest/gtest.h>

#include "kit/system/fixture_tree.h"

namespace orrinvel {
namespace {

using Kind = MacChip::Kind;
using Tier = MacChip::Tier;

TEST(MacChipTest, IdentifiesTheChipFromItsBrandText) {
    struct Case {
        const char* brand;
        bool arm64;
        MacChip expected;
    };
    const Case cases[] = {
        {"Apple M1 Pro", true, MacChip::m(1, Tier::pro)},
        {"Apple M4", true, MacChip::m(4, Tier::base)},
        {"Apple M2 Ultra", true, MacChip::m(2, Tier::ultra)},
        {"Apple M3 Max", true, MacChip::m(3, Tier::max)},
        {"Apple M5 Pro Max", true, MacChip::m(5, Tier::max)},
        {"Apple M2 ProMax", true, MacChip::m(2, Tier::base)},
        {"Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz", true, MacChip::of(Kind::intel)},
        {"Apple A18 Pro", true, MacChip::of(Kind::a18Pro)},
        {"Apple M0", true, MacChip::of(Kind::otherAppleSilicon)},
        {"Apple M0", false, MacChip::of(Kind::unknown)},
        {"Apple M99999999999999999999", true, MacChip::of(Kind::otherAppleSilicon)},
        {"Apple Mx1", false, MacChip::of(Kind::unknown)},
        {"", true, MacChip::of(Kind::otherAppleSilicon)},
        {"", false, MacChip::of(Kind::unknown)},
        {"AMD Ryzen 7 5800X", false, MacChip::of(Kind::unknown)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brand);
        EXPECT_EQ(MacChip::identify(c.brand, c.arm64), c.expected);
    }
    EXPECT_EQ(MacChip::m(1, Tier::pro).description(), "m 1 pro");
    EXPECT_NE(MacChip::m(1, Tier::pro), MacChip::m(1, Tier::max));
    EXPECT_EQ(macChipTier("pro"), Tier::pro);
    EXPECT_EQ(macChipTier("Pro"), std::nullopt);
    EXPECT_EQ(macSensorPart("battery"), MacSensorPart::battery);
    EXPECT_EQ(macSensorPart("fan"), std::nullopt);
}

TEST(MacChipTest, SystemValuesComeFromTheKernelFiles) {
    testing::FixtureTree tree;
    SysctlRoots roots{tree / "proc", tree / "sys", "aarch64"};
    EXPECT_EQ(sysctlText("machdep.cpu.brand_string", roots), std::nullopt);
    tree.write("proc/cpuinfo",
               "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) 6130\n"
               "processor\t: 1\nmodel name\t: other\n");
    tree.write("sys/class/dmi/id/product_name", "MacBookPro18,3\n");
    EXPECT_EQ(sysctlText("machdep.cpu.brand_string", roots), "Intel(R) Xeon(R) 6130");
    EXPECT_EQ(sysctlText("hw.model", roots), "MacBookPro18,3");
    EXPECT_EQ(sysctlText("kern.nothing", roots), std::nullopt);
    EXPECT_EQ(sysctlInt32("hw.optional.arm64", roots), 1);
    EXPECT_EQ(sysctlInt32("hw.optional.arm64", {tree / "proc", tree / "sys", "x86_64"}), 0);
    EXPECT_EQ(MacChip::current(roots), MacChip::of(Kind::intel)) << "intel wins over arm64";
}

TEST(MacSensorCatalogTest, SourcesByPartAndChip) {
    using S = MacSensorSource;
    auto sixth = MacChip::m(6, Tier::base);
    EXPECT_EQ(MacSensorCatalog::catalogSources(MacSensorPart::cpu, sixth),
              (std::vector{S::hid({"pACC MTR Temp Sensor", "eACC MTR Temp Sensor"})}));
    EXPECT_EQ(MacSensorCatalog::catalogSources(MacSensorPart::gpu, sixth),
              (std::vector{S::hid({"GPU MTR Temp Sensor"})}));
    EXPECT_EQ(MacSensorCatalog::catalogSources(MacSensorPart::soc, sixth).size(), 2u);
    EXPECT_EQ(
        MacSensorCatalog::catalogSources(MacSensorPart::battery, sixth),
        (std::vector{S::smc({"TB0T"}), S::smc({"TB1T", "TB2T"}), S::hid({"gas gauge battery"})}));

    auto gpu4 = [](Tier t) { return MacSensorCatalog::gpuSources(MacChip::m(4, t)).front().names; };
    EXPECT_EQ(gpu4(Tier::base), (std::vector<std::string>{"Tg0G", "Tg0H", "Tg0K", "Tg0L", "Tg0d",
                                                          "Tg0e", "Tg0j", "Tg0k"}));
    EXPECT_EQ(gpu4(Tier::ultra)[0], "Tg1U");

    auto intel = MacSensorCatalog::cpuSources(MacChip::of(Kind::intel));
    ASSERT_EQ(intel.size(), 5u);
    EXPECT_EQ(intel[0].names.front(), "TC0C");
    EXPECT_EQ(intel[1].names.back(), "TC9c");
    EXPECT_TRUE(
        MacSensorCatalog::catalogSources(MacSensorPart::soc, MacChip::of(Kind::intel)).empty());
    for (auto part : allMacSensorParts)
        EXPECT_TRUE(MacSensorCatalog::catalogSources(part, MacChip::of(Kind::unknown)).empty());

    EXPECT_EQ(MacSensorCatalog::fanKeys(0), (std::array<std::string, 3>{"F0Ac", "F0Mn", "F0Mx"}));
    EXPECT_EQ(MacSensorCatalog::fanKeys(10)[0], "FAAc");
}

}  // namespace
}  // namespace orrinvel
