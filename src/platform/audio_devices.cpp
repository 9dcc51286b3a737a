#include "platform/audio_devices.h"

#include <cstdlib>

#include "platform/outside_file.h"
#include "platform/sysfs.h"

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

std::vector<AlsaAudioDevices::Card> AlsaAudioDevices::parseCards(std::string_view text) {
    // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH", then the long name indented.
    std::vector<Card> cards;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto open = line.find('['), close = line.find("]: ");
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        char* after = nullptr;
        long number = std::strtol(line.c_str(), &after, 10);
        if (after == line.c_str() || number < 0 || after > line.c_str() + open) continue;
        Card c;
        c.number = AudioDeviceID(number);
        c.id = line.substr(open + 1, close - open - 1);
        while (!c.id.empty() && c.id.back() == ' ') c.id.pop_back();
        std::string rest = line.substr(close + 3);
        auto dash = rest.find(" - ");
        c.driver = rest.substr(0, dash);
        c.name = dash == std::string::npos ? rest : rest.substr(dash + 3);
        cards.push_back(std::move(c));
    }
    return cards;
}

std::optional<AlsaAudioDevices::Card> AlsaAudioDevices::card(AudioDeviceID id) const {
    auto text = readOutsideFile(proc_ / "asound" / "cards", 256 * 1024);
    if (!text) return std::nullopt;
    for (auto& c : parseCards(*text)) {
        if (c.number != id) continue;
        auto folder = proc_ / "asound" / ("card" + std::to_string(id));
        for (const auto& entry : sysfs::list(folder))
            if (entry.starts_with("pcm") && (entry.ends_with("p") || entry.ends_with("c")))
                return c;
        return std::nullopt;  // MIDI or control only
    }
    return std::nullopt;
}

Expected<std::vector<AudioDeviceID>, AudioStatus> AlsaAudioDevices::deviceIDs() {
    std::vector<AudioDeviceID> ids;
    auto text = readOutsideFile(proc_ / "asound" / "cards", 256 * 1024);
    // No ALSA at all is no device, as an empty list is.
    if (!text) return ids;
    for (const auto& c : parseCards(*text))
        if (card(c.number)) ids.push_back(c.number);
    return ids;
}

Expected<std::uint32_t, AudioStatus> AlsaAudioDevices::transportType(AudioDeviceID id) {
    auto c = card(id);
    if (!c) return unexpected(unknownDevice);
    if (c->driver == "USB-Audio") return audioTransportUSB;
    std::error_code ec;
    auto device = std::filesystem::canonical(
        sys_ / "class" / "sound" / ("card" + std::to_string(id)) / "device", ec);
    if (!ec) {
        for (const auto& part : device) {
            std::string name = part.string();
            if (name == "bluetooth" || (name.starts_with("hci") && name.size() > 3))
                return audioTransportBluetooth;
        }
        for (const auto& part : device) {
            std::string name = part.string();
            if (name.starts_with("usb") && name.size() > 3 &&
                name.find_first_not_of("0123456789", 3) == std::string::npos)
                return audioTransportUSB;
        }
    }
    return audioTransportBuiltIn;
}

Expected<std::optional<std::string>, AudioStatus> AlsaAudioDevices::name(AudioDeviceID id) {
    auto c = card(id);
    if (!c) return unexpected(unknownDevice);
    if (c->name.empty()) return std::optional<std::string>();
    return std::optional<std::string>(c->name);
}

Expected<std::optional<std::string>, AudioStatus> AlsaAudioDevices::uid(AudioDeviceID id) {
    auto c = card(id);
    if (!c) return unexpected(unknownDevice);
    return std::optional<std::string>("ALSA:" + c->id);
}

std::shared_ptr<AudioDevices> systemAudioDevices() {
    static auto* instance = new std::shared_ptr<AudioDevices>(std::make_shared<AlsaAudioDevices>());
    return *instance;
}

}  // namespace platform
