#include "kit/system/bluez_audio_devices.h"

#include <systemd/sd-bus.h>

#include "kit/system/dbus_client.h"

namespace orrinvel {

namespace {

constexpr platform::AudioStatus unknownDevice = platform::fourCharCode("!obj");

struct Message {
    sd_bus_message* m = nullptr;
    ~Message() { sd_bus_message_unref(m); }
};

struct DeviceProperties {
    std::string alias, name, address, icon;
    std::uint32_t deviceClass = 0;
    bool connected = false;
};

// One Device1's a{sv}.
bool readDevice(sd_bus_message* m, DeviceProperties& d) {
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0) return false;
        std::string k = key;
        const char* contents = nullptr;
        char type = 0;
        if (sd_bus_message_peek_type(m, &type, &contents) < 0 || !contents) return false;
        std::string signature = contents;
        const char* text = nullptr;
        if ((k == "Alias" || k == "Name" || k == "Address" || k == "Icon") && signature == "s") {
            if (sd_bus_message_read(m, "v", "s", &text) < 0) return false;
            (k == "Alias" ? d.alias : k == "Name" ? d.name : k == "Address" ? d.address : d.icon) = text;
        } else if (k == "Connected" && signature == "b") {
            int b = 0;
            if (sd_bus_message_read(m, "v", "b", &b) < 0) return false;
            d.connected = b != 0;
        } else if (k == "Class" && signature == "u") {
            if (sd_bus_message_read(m, "v", "u", &d.deviceClass) < 0) return false;
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return false;
        }
        if (sd_bus_message_exit_container(m) < 0) return false;
    }
    return sd_bus_message_exit_container(m) >= 0;
}

bool isAudio(const DeviceProperties& d) {
    // The major device class 4 is audio/video.
    return d.icon.starts_with("audio-") || ((d.deviceClass >> 8) & 0x1f) == 4;
}

}  // namespace

DesktopAudioDevices::DesktopAudioDevices(std::shared_ptr<platform::AudioDevices> alsa, bool askBus,
                                         std::optional<std::string> busAddress)
    : alsa_(std::move(alsa)), askBus_(askBus), busAddress_(std::move(busAddress)) {}

std::vector<BluetoothAudioDevice> DesktopAudioDevices::bluetooth(
    const std::optional<std::string>& busAddress) {
    std::vector<BluetoothAudioDevice> found;
    auto bus = DBusConnection::open(busAddress, std::chrono::milliseconds(1000));
    if (!bus) return found;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    Message reply;
    int r = sd_bus_call_method(bus->bus(), "org.bluez", "/", "org.freedesktop.DBus.ObjectManager",
                               "GetManagedObjects", &error, &reply.m, "");
    sd_bus_error_free(&error);
    if (r < 0) return found;
    sd_bus_message* m = reply.m;
    if (sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}") < 0) return found;
    while (sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}") > 0) {
        const char* path = nullptr;
        if (sd_bus_message_read(m, "o", &path) < 0) return found;
        if (sd_bus_message_enter_container(m, 'a', "{sa{sv}}") < 0) return found;
        while (sd_bus_message_enter_container(m, 'e', "sa{sv}") > 0) {
            const char* interface = nullptr;
            if (sd_bus_message_read(m, "s", &interface) < 0) return found;
            if (std::string(interface) == "org.bluez.Device1") {
                DeviceProperties d;
                if (!readDevice(m, d)) return found;
                std::string name = d.alias.empty() ? d.name : d.alias;
                if (d.connected && isAudio(d) && !name.empty())
                    found.push_back({name, d.address});
            } else if (sd_bus_message_skip(m, "a{sv}") < 0) {
                return found;
            }
            if (sd_bus_message_exit_container(m) < 0) return found;
        }
        if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0)
            return found;
    }
    return found;
}

platform::Expected<std::vector<platform::AudioDeviceID>, platform::AudioStatus>
DesktopAudioDevices::deviceIDs() {
    auto ids = alsa_->deviceIDs();
    if (!ids) return ids;
    auto list = askBus_ ? bluetooth(busAddress_) : std::vector<BluetoothAudioDevice>{};
    std::vector<platform::AudioDeviceID> all = *ids;
    for (std::size_t i = 0; i < list.size(); ++i)
        all.push_back(firstBluetoothID + platform::AudioDeviceID(i));
    std::lock_guard guard(lock_);
    bluetooth_ = std::move(list);
    return all;
}

const BluetoothAudioDevice* DesktopAudioDevices::find(platform::AudioDeviceID id) const {
    if (id < firstBluetoothID || id - firstBluetoothID >= bluetooth_.size()) return nullptr;
    return &bluetooth_[id - firstBluetoothID];
}

platform::Expected<std::uint32_t, platform::AudioStatus> DesktopAudioDevices::transportType(
    platform::AudioDeviceID id) {
    if (id < firstBluetoothID) return alsa_->transportType(id);
    std::lock_guard guard(lock_);
    if (!find(id)) return platform::unexpected(unknownDevice);
    return platform::audioTransportBluetooth;
}

platform::Expected<std::optional<std::string>, platform::AudioStatus> DesktopAudioDevices::name(
    platform::AudioDeviceID id) {
    if (id < firstBluetoothID) return alsa_->name(id);
    std::lock_guard guard(lock_);
    const auto* d = find(id);
    if (!d) return platform::unexpected(unknownDevice);
    return std::optional<std::string>(d->name);
}

platform::Expected<std::optional<std::string>, platform::AudioStatus> DesktopAudioDevices::uid(
    platform::AudioDeviceID id) {
    if (id < firstBluetoothID) return alsa_->uid(id);
    std::lock_guard guard(lock_);
    const auto* d = find(id);
    if (!d) return platform::unexpected(unknownDevice);
    return std::optional<std::string>(d->address);
}

std::shared_ptr<platform::AudioDevices> DesktopAudioDevices::shared() {
    static auto* instance = new std::shared_ptr<platform::AudioDevices>(
        std::make_shared<DesktopAudioDevices>(platform::systemAudioDevices()));
    return *instance;
}

}  // namespace orrinvel
