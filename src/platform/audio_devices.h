#pragma once
// The audio devices: their ids, transport type, name and unique id. Every read can
// fail with a non-zero status, as the platform's property reads do.
//
// On Linux systemAudioDevices() is ALSA's list (AlsaAudioDevices): the sound cards
// of proc/asound/cards that have a playback or capture PCM, read afresh on every
// call; tests fill a FakeAudioDevices. Any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"

namespace platform {

constexpr std::uint32_t fourCharCode(const char (&c)[5]) {
    return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16 |
           std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3]));
}
inline constexpr std::uint32_t audioTransportBluetooth = fourCharCode("blue");
inline constexpr std::uint32_t audioTransportBluetoothLE = fourCharCode("blea");
inline constexpr std::uint32_t audioTransportUSB = fourCharCode("usb ");
inline constexpr std::uint32_t audioTransportBuiltIn = fourCharCode("bltn");

using AudioDeviceID = std::uint32_t;
using AudioStatus = std::int32_t;

class AudioDevices {
  public:
    virtual ~AudioDevices() = default;
    virtual Expected<std::vector<AudioDeviceID>, AudioStatus> deviceIDs() = 0;
    virtual Expected<std::uint32_t, AudioStatus> transportType(AudioDeviceID id) = 0;
    // None: the device has no name string.
    virtual Expected<std::optional<std::string>, AudioStatus> name(AudioDeviceID id) = 0;
    virtual Expected<std::optional<std::string>, AudioStatus> uid(AudioDeviceID id) = 0;
};

class FakeAudioDevices final : public AudioDevices {
  public:
    struct Device {
        AudioDeviceID id = 0;
        std::uint32_t transport = audioTransportBuiltIn;
        std::optional<std::string> name;
        std::optional<std::string> uid;
        // Reads of this device that fail.
        bool failsTransport = false;
        bool failsName = false;
    };

    void setDevices(std::vector<Device> devices);
    // The device-list read fails with `status` (0: it succeeds).
    void setListFailure(AudioStatus status);

    Expected<std::vector<AudioDeviceID>, AudioStatus> deviceIDs() override;
    Expected<std::uint32_t, AudioStatus> transportType(AudioDeviceID id) override;
    Expected<std::optional<std::string>, AudioStatus> name(AudioDeviceID id) override;
    Expected<std::optional<std::string>, AudioStatus> uid(AudioDeviceID id) override;

  private:
    const Device* find(AudioDeviceID id) const;
    mutable std::mutex lock_;
    std::vector<Device> devices_;  // guarded by lock_
    AudioStatus listFailure_ = 0;  // guarded by lock_
};

// ALSA's cards: the id is the card's number, the name its short name, the uid
// "ALSA:" and its id ("ALSA:PCH"); the transport is USB for the USB-Audio driver or
// a card whose sysfs device sits on a USB bus, Bluetooth for one on a Bluetooth
// controller, else built in. A card gone between reads is an unknown device.
class AlsaAudioDevices final : public AudioDevices {
  public:
    explicit AlsaAudioDevices(std::filesystem::path procRoot = "/proc",
                              std::filesystem::path sysRoot = "/sys")
        : proc_(std::move(procRoot)), sys_(std::move(sysRoot)) {}

    Expected<std::vector<AudioDeviceID>, AudioStatus> deviceIDs() override;
    Expected<std::uint32_t, AudioStatus> transportType(AudioDeviceID id) override;
    Expected<std::optional<std::string>, AudioStatus> name(AudioDeviceID id) override;
    Expected<std::optional<std::string>, AudioStatus> uid(AudioDeviceID id) override;

    struct Card {
        AudioDeviceID number = 0;
        std::string id;
        std::string driver;
        std::string name;
        friend bool operator==(const Card&, const Card&) = default;
    };
    // The cards of proc/asound/cards' text, in its order.
    static std::vector<Card> parseCards(std::string_view text);

  private:
    std::optional<Card> card(AudioDeviceID id) const;
    std::filesystem::path proc_, sys_;
};

std::shared_ptr<AudioDevices> systemAudioDevices();

}  // namespace platform
