#include "kit/system/wifi_signal.h"

#include <cmath>
#include <regex>
#include <sstream>

#include "kit/system/dbus_client.h"
#include "kit/system/network_manager.h"
#include "kit/system/number_text.h"
#include "kit/system/tool_runner.h"
#include "platform/outside_file.h"
#include "platform/sysfs.h"

namespace orrinvel {

namespace {

class LinuxWiFiClient : public WiFiClient {
  public:
    explicit LinuxWiFiClient(WiFiClient::Sources sources)
        : sys_(std::move(sources.sys)),
          proc_(std::move(sources.proc)),
          tool_(std::move(sources.tool)),
          askBus_(sources.askBus),
          busAddress_(std::move(sources.busAddress)) {}

    std::optional<WiFiInterfaceStatus> defaultInterface() override {
        if (askBus_)
            if (auto bus = DBusConnection::open(busAddress_))
                if (auto status = NetworkManager::wifi(*bus)) {
                    if (status->rssi < 0)
                        if (auto level = procLevel(std::nullopt)) status->rssi = *level;
                    return status;
                }
        for (const auto& name : platform::sysfs::list(sys_ / "class" / "net")) {
            std::error_code ec;
            if (!std::filesystem::is_directory(sys_ / "class" / "net" / name / "wireless", ec))
                continue;
            WiFiInterfaceStatus status;
            auto flags = platform::sysfs::readLine(sys_ / "class" / "net" / name / "flags");
            long value = 0;
            if (flags) value = std::strtol(flags->c_str(), nullptr, 0);
            status.powerOn = (value & 0x1) != 0;
            if (!status.powerOn) return status;
            if (std::filesystem::exists(tool_, ec)) {
                if (auto out = runTool(tool_, {"dev", name, "link"}, 5))
                    if (auto link = parseIwLink(*out)) {
                        link->powerOn = true;
                        return link;
                    }
                return status;
            }
            if (auto level = procLevel(name)) {
                status.rssi = *level;
                status.channel = WiFiInterfaceStatus::Channel{};
            }
            return status;
        }
        return std::nullopt;
    }

  private:
    // The level of `name` (none: of the first interface listed) in proc/net/wireless.
    std::optional<int> procLevel(const std::optional<std::string>& name) const {
        auto text = platform::readOutsideFile(proc_ / "net" / "wireless", 64 * 1024);
        if (!text) return std::nullopt;
        return parseProcWireless(*text, name.value_or(""));
    }

    std::filesystem::path sys_, proc_;
    std::string tool_;
    bool askBus_;
    std::optional<std::string> busAddress_;
};

}  // namespace

std::string_view rawValue(WiFiBand band) {
    switch (band) {
        case WiFiBand::ghz2: return "2.4 GHz";
        case WiFiBand::ghz5: return "5 GHz";
        case WiFiBand::ghz6: return "6 GHz";
    }
    return "";
}

std::optional<WiFiBand> wifiBand(int channelBand) {
    switch (channelBand) {
        case 1: return WiFiBand::ghz2;
        case 2: return WiFiBand::ghz5;
        case 3: return WiFiBand::ghz6;
        default: return std::nullopt;
    }
}

std::string_view rawValue(WiFiSignalReading::State state) {
    switch (state) {
        case WiFiSignalReading::State::connected: return "connected";
        case WiFiSignalReading::State::notConnected: return "notConnected";
        case WiFiSignalReading::State::off: return "off";
        case WiFiSignalReading::State::none: return "none";
    }
    return "none";
}

std::shared_ptr<WiFiClient> WiFiClient::linux(std::filesystem::path sys, std::string tool) {
    return linux(Sources{.sys = std::move(sys), .tool = std::move(tool), .askBus = false});
}

std::shared_ptr<WiFiClient> WiFiClient::linux(Sources sources) {
    return std::make_shared<LinuxWiFiClient>(std::move(sources));
}

std::optional<int> parseProcWireless(std::string_view text, std::string_view interface) {
    // "wlp2s0: 0000   58.  -52.  -256 …": name, status, link, level, noise.
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        if (name.empty() || name.find('|') != std::string::npos) continue;
        if (!interface.empty() && name != interface) continue;
        std::istringstream fields(line.substr(colon + 1));
        std::string status;
        double link = 0, level = 0;
        if (!(fields >> status >> link)) continue;
        if (fields.peek() == '.') fields.get();
        if (!(fields >> level)) continue;
        if (!(level < 0)) return std::nullopt;
        return static_cast<int>(std::lround(level));
    }
    return std::nullopt;
}

WiFiClient& WiFiClient::shared() {
    // The full set of sources, NetworkManager first: linux() alone asks no bus.
    static auto* client = new std::shared_ptr<WiFiClient>(linux(Sources{}));
    return **client;
}

std::optional<WiFiInterfaceStatus> parseIwLink(std::string_view output) {
    std::string text(output);
    if (text.find("Connected to") == std::string::npos) return std::nullopt;
    WiFiInterfaceStatus status;
    std::smatch m;
    static const std::regex signal(R"(signal:\s*(-?\d+)\s*dBm)");
    static const std::regex freq(R"(freq:\s*(\d+(?:\.\d+)?))");
    static const std::regex rate(R"(tx bitrate:\s*(\d+(?:\.\d+)?)\s*MBit/s([^\n]*))");
    if (std::regex_search(text, m, signal)) status.rssi = std::stoi(m[1].str());
    std::optional<double> mhz;
    if (std::regex_search(text, m, freq)) mhz = std::stod(m[1].str());
    WiFiInterfaceStatus::Channel channel;
    if (mhz) channel.band = *mhz < 3000 ? 1 : *mhz < 5925 ? 2 : 3;
    if (std::regex_search(text, m, rate)) {
        status.transmitRate = std::stod(m[1].str());
        std::string rest = m[2].str();
        if (rest.find("320MHz") != std::string::npos || rest.find("160MHz") != std::string::npos)
            channel.width = 4;
        else if (rest.find("80MHz") != std::string::npos)
            channel.width = 3;
        else if (rest.find("40MHz") != std::string::npos)
            channel.width = 2;
        else
            channel.width = 1;
        if (rest.find("EHT-") != std::string::npos)
            status.phyMode = 7;
        else if (rest.find("HE-") != std::string::npos)
            status.phyMode = 6;
        else if (rest.find("VHT-") != std::string::npos)
            status.phyMode = 5;
        else if (rest.find("MCS") != std::string::npos)
            status.phyMode = 4;
        else if (channel.band == 2)
            status.phyMode = 1;
        else if (channel.band == 1)
            status.phyMode = 3;
    }
    status.channel = channel;
    return status;
}

WiFiSignalReading WiFiSignalProbe::readWiFiSignal(WiFiClient& client) {
    using State = WiFiSignalReading::State;
    WiFiSignalReading r;
    auto interface = client.defaultInterface();
    if (!interface) return r;
    if (!interface->powerOn) {
        r.state = State::off;
        return r;
    }
    if (interface->rssi >= 0 || !interface->channel) {
        r.state = State::notConnected;
        return r;
    }
    r.state = State::connected;
    r.rssi = interface->rssi;
    if (interface->noise < 0) r.noise = interface->noise;
    if (interface->transmitRate > 0) r.transmitRate = interface->transmitRate;
    r.band = wifiBand(interface->channel->band);
    r.channelWidth = channelWidth(interface->channel->width);
    r.standard = standard(interface->phyMode, r.band);
    return r;
}

std::optional<int> WiFiSignalProbe::channelWidth(int width) {
    switch (width) {
        case 1: return 20;
        case 2: return 40;
        case 3: return 80;
        case 4: return 160;
        default: return std::nullopt;
    }
}

std::optional<std::string> WiFiSignalProbe::standard(int phyMode, std::optional<WiFiBand> band) {
    switch (phyMode) {
        case 1: return "802.11a";
        case 2: return "802.11b";
        case 3: return "802.11g";
        case 4: return "Wi-Fi 4";
        case 5: return "Wi-Fi 5";
        case 6: return band == WiFiBand::ghz6 ? "Wi-Fi 6E" : "Wi-Fi 6";
        case 7: return "Wi-Fi 7";
        default: return std::nullopt;
    }
}

int WiFiSignalText::bars(int rssi) {
    if (rssi >= -55) return 4;
    if (rssi >= -65) return 3;
    if (rssi >= -75) return 2;
    return 1;
}

std::string WiFiSignalText::quality(int rssi) {
    static const char* words[] = {"", "Weak", "Fair", "Good", "Excellent"};
    return words[bars(rssi)];
}

bool WiFiSignalText::isWeak(int rssi) {
    return rssi < -75;
}

std::string WiFiSignalText::rssi(int rssi, const std::string& locale) {
    return formatDecimal(rssi, 0, locale) + " dBm";
}

std::string WiFiSignalText::margin(int rssi, int noise, const std::string& locale) {
    return formatDecimal(std::max(rssi - noise, 0), 0, locale) + " dB";
}

std::string WiFiSignalText::rate(double mbps, const std::string& locale) {
    if (mbps >= 1000) return formatNumber(mbps / 1000, 0, 1, locale) + " Gbps";
    return formatDecimal(std::round(mbps), 0, locale) + " Mbps";
}

}  // namespace orrinvel
