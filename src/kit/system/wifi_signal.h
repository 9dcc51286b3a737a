#pragma once
// The Wi-Fi link and the texts that describe it: whether Wi-Fi is absent, off, not
// connected or connected, and for a connection the signal, noise, transmit rate, band,
// channel width and generation. One synchronous read per call; nothing is kept.
//
// The system's Wi-Fi client stands behind WiFiClient. On Linux it asks, in this order:
// - NetworkManager over the system bus (network_manager.h), when it answers and has a
//   Wi-Fi device; the signal from proc/net/wireless where that has the interface;
// - else the first interface of sys/class/net with a `wireless` folder (none: no
//   Wi-Fi), powered when its flags have IFF_UP, its link from `iw dev <if> link` where
//   that tool is installed: signal, frequency (band 1 below 3000 MHz, 2 below 5925,
//   else 3), the transmit rate and its width and mode (EHT 7, HE 6, VHT 5, HT 4; else
//   802.11a on 5 GHz and 802.11g on 2.4);
// - else proc/net/wireless: associated with the level it gives, band and rate unknown.
// No source gives a noise figure.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orrinvel {

enum class WiFiBand { ghz2, ghz5, ghz6 };
std::string_view rawValue(WiFiBand band);
// 1 → 2.4 GHz, 2 → 5 GHz, 3 → 6 GHz; any other number none.
std::optional<WiFiBand> wifiBand(int channelBand);

struct WiFiSignalReading {
    enum class State { connected, notConnected, off, none };
    State state = State::none;
    std::optional<int> rssi;
    std::optional<int> noise;
    std::optional<double> transmitRate;
    std::optional<WiFiBand> band;
    std::optional<int> channelWidth;
    std::optional<std::string> standard;
    friend bool operator==(const WiFiSignalReading&, const WiFiSignalReading&) = default;
};
std::string_view rawValue(WiFiSignalReading::State state);

// What the system's Wi-Fi client tells of its default interface.
struct WiFiInterfaceStatus {
    struct Channel {
        int band = 0;   // 1, 2, 3; 0 unknown
        int width = 0;  // 1 → 20, 2 → 40, 3 → 80, 4 → 160 MHz; 0 unknown
    };
    bool powerOn = false;
    int rssi = 0;  // dBm; 0 when not associated
    std::optional<Channel> channel;
    int noise = 0;
    double transmitRate = 0;  // Mbit/s
    int phyMode = 0;          // 1 a, 2 b, 3 g, 4 n, 5 ac, 6 ax, 7 be
};

class WiFiClient {
  public:
    virtual ~WiFiClient() = default;
    // The default interface, none without Wi-Fi hardware.
    virtual std::optional<WiFiInterfaceStatus> defaultInterface() = 0;

    // The Linux client: interfaces under `sys`, links by `iw` at `tool`, asking no bus.
    static std::shared_ptr<WiFiClient> linux(std::filesystem::path sys = "/sys",
                                             std::string tool = "/usr/sbin/iw");
    struct Sources {
        std::filesystem::path sys = "/sys";
        std::filesystem::path proc = "/proc";
        std::string tool = "/usr/sbin/iw";
        bool askBus = true;
        std::optional<std::string> busAddress;  // none: the system bus
    };
    static std::shared_ptr<WiFiClient> linux(Sources sources);
    static WiFiClient& shared();
};

// The signal level (dBm) of `interface` in proc/net/wireless's text; none when the
// interface is not listed or its level is not below 0.
std::optional<int> parseProcWireless(std::string_view text, std::string_view interface);

// The channel and rate of `iw dev <if> link` output; none when it shows no link.
std::optional<WiFiInterfaceStatus> parseIwLink(std::string_view output);

struct WiFiSignalProbe {
    static WiFiSignalReading readWiFiSignal(WiFiClient& client = WiFiClient::shared());
    static std::optional<int> channelWidth(int width);
    static std::optional<std::string> standard(int phyMode, std::optional<WiFiBand> band);
};

struct WiFiSignalText {
    static int bars(int rssi);
    static std::string quality(int rssi);
    static bool isWeak(int rssi);
    static std::string rssi(int rssi, const std::string& locale);
    static std::string margin(int rssi, int noise, const std::string& locale);
    static std::string rate(double mbps, const std::string& locale);
};

}  // namespace orrinvel
