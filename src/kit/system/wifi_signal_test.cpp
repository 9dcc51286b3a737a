#include "kit/system/wifi_signal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "kit/system/fixture_tree.h"

namespace orrinvel {
namespace {

using State = WiFiSignalReading::State;
using Channel = WiFiInterfaceStatus::Channel;

class FakeWiFi : public WiFiClient {
  public:
    std::optional<WiFiInterfaceStatus> defaultInterface() override { return status; }
    std::optional<WiFiInterfaceStatus> status;
};

WiFiInterfaceStatus on(int rssi, std::optional<Channel> channel, int phy = 0, int noise = 0,
                       double rate = 0) {
    WiFiInterfaceStatus s;
    s.powerOn = true;
    s.rssi = rssi;
    s.channel = channel;
    s.phyMode = phy;
    s.noise = noise;
    s.transmitRate = rate;
    return s;
}

TEST(WiFiSignalProbeTest, StatesAndFields) {
    FakeWiFi wifi;
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(wifi), WiFiSignalReading{});
    wifi.status = WiFiInterfaceStatus{};
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(wifi).state, State::off);
    wifi.status = on(0, Channel{2, 3});
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(wifi),
              (WiFiSignalReading{State::notConnected, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt, std::nullopt}));
    wifi.status = on(-60, std::nullopt);
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(wifi).state, State::notConnected);
    wifi.status = on(-60, Channel{3, 4}, 6, -92, 1200.5);
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(wifi),
              (WiFiSignalReading{State::connected, -60, -92, 1200.5, WiFiBand::ghz6, 160,
                                 "Wi-Fi 6E"}));
    wifi.status = on(-60, Channel{0, 5}, 8, 0, 0);
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(wifi),
              (WiFiSignalReading{State::connected, -60, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt}));
    EXPECT_EQ(WiFiSignalProbe::standard(6, WiFiBand::ghz5), "Wi-Fi 6");
    EXPECT_EQ(wifiBand(4), std::nullopt);
    EXPECT_EQ(rawValue(WiFiBand::ghz2), "2.4 GHz");
}

TEST(WiFiSignalTextTest, SignalAndNumbers) {
    struct Case {
        int rssi, bars;
        const char* quality;
        bool weak;
    };
    for (auto c : {Case{-40, 4, "Excellent", false}, Case{-55, 4, "Excellent", false},
                   Case{-56, 3, "Good", false}, Case{-65, 3, "Good", false},
                   Case{-66, 2, "Fair", false}, Case{-75, 2, "Fair", false},
                   Case{-76, 1, "Weak", true}}) {
        SCOPED_TRACE(c.rssi);
        EXPECT_EQ(WiFiSignalText::bars(c.rssi), c.bars);
        EXPECT_EQ(WiFiSignalText::quality(c.rssi), c.quality);
        EXPECT_EQ(WiFiSignalText::isWeak(c.rssi), c.weak);
    }
    EXPECT_EQ(WiFiSignalText::rssi(-55, "en_US"), "-55 dBm");
    EXPECT_EQ(WiFiSignalText::margin(-50, -90, "en_US"), "40 dB");
    EXPECT_EQ(WiFiSignalText::margin(-95, -90, "en_US"), "0 dB");
    EXPECT_EQ(WiFiSignalText::rate(866.7, "en_US"), "867 Mbps");
    EXPECT_EQ(WiFiSignalText::rate(1200, "en_US"), "1.2 Gbps");
    EXPECT_EQ(WiFiSignalText::rate(1000, "en_US"), "1 Gbps");
    EXPECT_EQ(WiFiSignalText::rate(2401.9, "en_US"), "2.4 Gbps");
    EXPECT_EQ(WiFiSignalText::rate(2401.9, "de_DE"), "2,4 Gbps");
}

TEST(WiFiSignalLinuxTest, LinkOutputOfIw) {
    struct Case {
        const char* name;
        std::string output;
        int rssi, band, width, phy;
        double rate;
    };
    const Case cases[] = {
        {"6 GHz, HE 160",
         "Connected to 12:34:56:78:9a:bc (on wlan0)\n\tSSID: home\n\tfreq: 6115.0\n"
         "\tsignal: -55 dBm\n\ttx bitrate: 2401.9 MBit/s 160MHz HE-MCS 11 HE-NSS 2 HE-GI 0\n",
         -55, 3, 4, 6, 2401.9},
        {"5 GHz, VHT 80",
         "Connected to aa:bb:cc:dd:ee:ff (on wlp2s0)\n\tfreq: 5180\n\tsignal: -67 dBm\n"
         "\ttx bitrate: 866.7 MBit/s VHT-MCS 9 80MHz short GI VHT-NSS 2\n",
         -67, 2, 3, 5, 866.7},
        {"2.4 GHz, HT 20", "Connected to x\n\tfreq: 2412\n\tsignal: -80 dBm\n"
                          "\ttx bitrate: 72.2 MBit/s MCS 7 short GI\n",
         -80, 1, 1, 4, 72.2},
        {"legacy 2.4 GHz", "Connected to x\n\tfreq: 2437\n\tsignal: -70 dBm\n\ttx bitrate: 54.0 MBit/s\n",
         -70, 1, 1, 3, 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto link = parseIwLink(c.output);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->rssi, c.rssi);
        ASSERT_TRUE(link->channel);
        EXPECT_EQ(link->channel->band, c.band);
        EXPECT_EQ(link->channel->width, c.width);
        EXPECT_EQ(link->phyMode, c.phy);
        EXPECT_DOUBLE_EQ(link->transmitRate, c.rate);
    }
    EXPECT_EQ(parseIwLink("Not connected.\n"), std::nullopt);
}

TEST(WiFiSignalLinuxTest, InterfacesUnderSysfs) {
    testing::FixtureTree tree;
    tree.write("sys/class/net/eth0/flags", "0x1003\n");
    auto client = WiFiClient::linux(
        {.sys = tree / "sys", .proc = tree / "proc", .tool = (tree / "iw").string(), .askBus = false});
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(*client).state, State::none);
    tree.write("sys/class/net/wlan0/flags", "0x1002\n");
    tree.write("sys/class/net/wlan0/wireless/.keep", "");
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(*client).state, State::off);
    tree.write("sys/class/net/wlan0/flags", "0x1003\n");
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(*client).state, State::notConnected);  // no tool
    // Without the tool, the kernel's wireless statistics as wext-proc writes them.
    tree.write("proc/net/wireless",
               "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
               " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
               "wlan0: 0000   54.  -56.  -256        0      0      0      0    153        0\n");
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(*client),
              (WiFiSignalReading{State::connected, -56, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt}));
    tree.write("iw", "#!/bin/sh\n[ \"$*\" = 'dev wlan0 link' ] || exit 1\n"
                     "printf 'Connected to x\\n\\tfreq: 5500\\n\\tsignal: -61 dBm\\n"
                     "\\ttx bitrate: 1200.9 MBit/s 80MHz HE-MCS 11\\n'\n");
    ::chmod((tree / "iw").c_str(), 0755);
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(*client),
              (WiFiSignalReading{State::connected, -61, std::nullopt, 1200.9, WiFiBand::ghz5, 80,
                                 "Wi-Fi 6"}));
}

}  // namespace
}  // namespace orrinvel
