#pragma once
// The audio devices of a Linux desktop: ALSA's sound cards, and the Bluetooth audio
// devices that BlueZ has connected (org.bluez Device1 objects whose icon is an audio
// one or whose class of device is audio/video), which ALSA never sees. A Bluetooth
// device's name is its alias, its unique id its address, its transport Bluetooth.
// Each list read asks BlueZ once over the system bus; the names and ids that follow are
// those of that read. Any thread (one lock guards the last read).

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_devices.h"

namespace orrinvel {

struct BluetoothAudioDevice {
    std::string name;
    std::string address;
    friend bool operator==(const BluetoothAudioDevice&, const BluetoothAudioDevice&) = default;
};

class DesktopAudioDevices final : public platform::AudioDevices {
  public:
    // `busAddress` none: the system bus; askBus false: ALSA only.
    DesktopAudioDevices(std::shared_ptr<platform::AudioDevices> alsa, bool askBus = true,
                        std::optional<std::string> busAddress = {});

    // BlueZ's connected audio devices; empty when it does not answer.
    static std::vector<BluetoothAudioDevice> bluetooth(const std::optional<std::string>& busAddress);

    platform::Expected<std::vector<platform::AudioDeviceID>, platform::AudioStatus> deviceIDs()
        override;
    platform::Expected<std::uint32_t, platform::AudioStatus> transportType(
        platform::AudioDeviceID id) override;
    platform::Expected<std::optional<std::string>, platform::AudioStatus> name(
        platform::AudioDeviceID id) override;
    platform::Expected<std::optional<std::string>, platform::AudioStatus> uid(
        platform::AudioDeviceID id) override;

    // Ids of Bluetooth devices start here, above any sound card's number.
    static constexpr platform::AudioDeviceID firstBluetoothID = 0x10000;

    static std::shared_ptr<platform::AudioDevices> shared();

  private:
    const BluetoothAudioDevice* find(platform::AudioDeviceID id) const;

    std::shared_ptr<platform::AudioDevices> alsa_;
    bool askBus_;
    std::optional<std::string> busAddress_;
    mutable std::mutex lock_;
    std::vector<BluetoothAudioDevice> bluetooth_;  // guarded by lock_
};

}  // namespace orrinvel
