#include "platform/audio_devices.h"

namespace platform {

namespace {
constexpr AudioStatus unknownDevice = fourCharCode("!obj");
}

void FakeAudioDevices::setDevices(std::vector<Device> devices) {
    std::lock_guard guard(lock_);
    devices_ = std::move(devices);
}

void FakeAudioDevices::setListFailure(AudioStatus status) {
    std::lock_guard guard(lock_);
    listFailure_ = status;
}

const FakeAudioDevices::Device* FakeAudioDevices::find(AudioDeviceID id) const {
    for (const auto& d : devices_)
        if (d.id == id) return &d;
    return nullptr;
}

Expected<std::vector<AudioDeviceID>, AudioStatus> FakeAudioDevices::deviceIDs() {
    std::lock_guard guard(lock_);
    if (listFailure_ != 0) return unexpected(listFailure_);
    std::vector<AudioDeviceID> ids;
    for (const auto& d : devices_) ids.push_back(d.id);
    return ids;
}

Expected<std::uint32_t, AudioStatus> FakeAudioDevices::transportType(AudioDeviceID id) {
    std::lock_guard guard(lock_);
    const Device* d = find(id);
    if (!d || d->failsTransport) return unexpected(unknownDevice);
    return d->transport;
}

Expected<std::optional<std::string>, AudioStatus> FakeAudioDevices::name(AudioDeviceID id) {
    std::lock_guard guard(lock_);
    const Device* d = find(id);
    if (!d || d->failsName) return unexpected(unknownDevice);
    return d->name;
}

Expected<std::optional<std::string>, AudioStatus> FakeAudioDevices::uid(AudioDeviceID id) {
    std::lock_guard guard(lock_);
    const Device* d = find(id);
    if (!d) return unexpected(unknownDevice);
    return d->uid;
}

std::shared_ptr<AudioDevices> systemAudioDevices() {
    static auto* instance = new std::shared_ptr<AudioDevices>(std::make_shared<FakeAudioDevices>());
    return *instance;
}

}  // namespace platform
