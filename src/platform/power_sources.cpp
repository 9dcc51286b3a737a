#include "platform/power_sources.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <regex>

#include "platform/hid_registry.h"
#include "platform/run_loop.h"
#include "platform/sysfs.h"
#include "platform/system_notify.h"
#include "platform/thread.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

struct Supply {
    std::string name;
    fs::path dir;
    std::string type;
    std::string scope;
};

std::vector<Supply> supplies(const fs::path& sysRoot) {
    std::vector<Supply> list;
    fs::path folder = sysRoot / "class" / "power_supply";
    for (const auto& name : sysfs::list(folder)) {
        fs::path dir = folder / name;
        list.push_back({name, dir, sysfs::readLine(dir / "type").value_or(""),
                        sysfs::readLine(dir / "scope").value_or("")});
    }
    return list;
}

bool isSystemBattery(const Supply& s) {
    return s.type == "Battery" && s.scope != "Device";
}
bool isDeviceBattery(const Supply& s) {
    return s.type == "Battery" && s.scope == "Device";
}
bool isExternalPower(const Supply& s) {
    return s.type == "Mains" || s.type.starts_with("USB");
}

// The Bluetooth address in a supply's name, upper case with ":" between the pairs.
std::optional<std::string> bluetoothAddress(const std::string& name) {
    static const std::regex address("([0-9A-Fa-f]{2}[:_-]){5}[0-9A-Fa-f]{2}");
    std::smatch m;
    if (!std::regex_search(name, m, address)) return std::nullopt;
    std::string text = m.str();
    for (char& c : text)
        c = (c == '_' || c == '-') ? ':'
                                   : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::int64_t> integer(const Supply& s, const char* file) {
    return sysfs::readInteger(s.dir / file);
}

// Whether external power is online; none when the machine has no external supply.
std::optional<bool> externalPowerOnline(const std::vector<Supply>& list) {
    std::optional<bool> online;
    for (const auto& s : list) {
        if (!isExternalPower(s)) continue;
        online = online.value_or(false) || integer(s, "online").value_or(0) == 1;
    }
    return online;
}

// Minutes from an amount left and a rate, or −1.
std::int64_t minutes(std::optional<std::int64_t> amount, std::optional<std::int64_t> rate) {
    if (!amount || !rate || *rate == 0 || *amount < 0) return -1;
    return static_cast<std::int64_t>(
        std::llround(double(*amount) / double(std::llabs(*rate)) * 60.0));
}

InfoValue internalBattery(const Supply& s, const std::vector<Supply>& list) {
    std::string status = sysfs::readLine(s.dir / "status").value_or("");
    InfoDictionary d;
    d["Type"] = "InternalBattery";
    d["Name"] = s.name;
    d["Transport Type"] = "Internal";
    if (auto present = integer(s, "present")) d["Is Present"] = *present == 1;
    if (auto capacity = integer(s, "capacity")) {
        d["Current Capacity"] = *capacity;
        d["Max Capacity"] = 100;
    }
    d["Is Charging"] = status == "Charging";
    if (!status.empty() && status != "Unknown") d["Is Charged"] = status == "Full";
    bool onPower = externalPowerOnline(list).value_or(status != "Discharging");
    d["Power Source State"] = onPower ? "AC Power" : "Battery Power";

    auto now = integer(s, "energy_now"), full = integer(s, "energy_full"),
         rate = integer(s, "power_now");
    if (!now || !rate) {
        now = integer(s, "charge_now");
        full = integer(s, "charge_full");
        rate = integer(s, "current_now");
    }
    std::int64_t toEmpty = -1, toFull = -1;
    if (status == "Discharging") toEmpty = minutes(now, rate);
    if (status == "Charging" && now && full) toFull = minutes(*full - *now, rate);
    d["Time to Empty"] = toEmpty;
    d["Time to Full Charge"] = toFull;
    return InfoValue(std::move(d));
}

// How a device battery reaches the machine, from where its `device` link leads: the
// nearest HID device's bus (0003 USB, as a wireless receiver's paired devices are;
// 0005 Bluetooth), else a USB or Bluetooth controller on the way, else "HID" for a
// HID device on another bus; none when the path says nothing.
std::optional<std::string> transportOf(const Supply& s) {
    std::error_code ec;
    fs::path device = fs::canonical(s.dir / "device", ec);
    if (ec) return std::nullopt;
    static const std::regex hidDevice("([0-9A-Fa-f]{4}):[0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}\\.[0-9A-Fa-f]+");
    std::optional<std::string> hidBus;
    bool usb = false, bluetooth = false;
    for (const auto& part : device) {
        std::string name = part.string();
        std::smatch m;
        if (std::regex_match(name, m, hidDevice)) hidBus = m[1].str();
        if (name == "bluetooth" || (name.starts_with("hci") && name.size() > 3)) bluetooth = true;
        if (name.starts_with("usb") && name.size() > 3 && std::isdigit(static_cast<unsigned char>(name[3])))
            usb = true;
    }
    if (hidBus == "0005") return "Bluetooth";
    if (hidBus == "0003") return "USB";
    if (bluetooth) return "Bluetooth";
    if (usb) return "USB";
    if (hidBus) return "HID";
    return std::nullopt;
}

InfoValue accessorySource(const Supply& s) {
    InfoDictionary d;
    d["Type"] = "Accessory Source";
    std::string model = sysfs::readLine(s.dir / "model_name").value_or("");
    d["Name"] = model.empty() ? s.name : model;
    if (auto present = integer(s, "present")) d["Is Present"] = *present == 1;
    if (auto capacity = integer(s, "capacity")) d["Current Capacity"] = *capacity;
    d["Max Capacity"] = 100;
    d["Is Charging"] = sysfs::readLine(s.dir / "status").value_or("") == "Charging";
    if (auto transport = transportOf(s)) d["Transport Type"] = *transport;
    return InfoValue(std::move(d));
}

}  // namespace

struct SysfsPowerSources::Watch {
    UniqueFd fd;
    std::unique_ptr<RunLoopSource> source;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> subscribers;
    std::uint64_t nextId = 1;

    void readable() {
        bool changed = false;
        char buffer[8192];
        for (;;) {
            ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                changed = changed ||
                          isPowerSupplyEvent(std::string_view(buffer, static_cast<std::size_t>(n)));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n < 0 && errno == EINTR) continue;
            source.reset();  // the socket ended: stop watching it
            break;
        }
        if (!changed) return;
        auto list = subscribers;
        for (auto& [id, callback] : list)
            if (*callback) (*callback)();
        SystemNotify::shared().post(accessoryPowerSourceNotification);
        SystemNotify::shared().post(accessoryPowerAttachNotification);
    }
};

struct SysfsPowerSources::Subscription final : PowerSourceSubscription {
    std::weak_ptr<SysfsPowerSources> owner;
    std::uint64_t id = 0;
    ~Subscription() override {
        auto o = owner.lock();
        if (!o || !o->watch_) return;
        std::erase_if(o->watch_->subscribers, [&](const auto& s) { return s.first == id; });
        if (o->watch_->subscribers.empty()) o->watch_.reset();
    }
};

SysfsPowerSources::SysfsPowerSources(fs::path sysRoot, ChangeSourceOpener opener)
    : sysRoot_(std::move(sysRoot)), opener_(std::move(opener)) {
    if (!opener_) opener_ = openKernelUeventSocket;
}

SysfsPowerSources::~SysfsPowerSources() = default;

std::shared_ptr<SysfsPowerSources> SysfsPowerSources::make(fs::path sysRoot,
                                                           ChangeSourceOpener opener) {
    return std::shared_ptr<SysfsPowerSources>(
        new SysfsPowerSources(std::move(sysRoot), std::move(opener)));
}

bool SysfsPowerSources::isPowerSupplyEvent(std::string_view message) {
    // "ACTION@DEVPATH\0KEY=VALUE\0…": the fields are separated by zero bytes.
    std::size_t pos = 0;
    while (pos < message.size()) {
        std::size_t end = message.find('\0', pos);
        if (end == std::string_view::npos) end = message.size();
        if (message.substr(pos, end - pos) == "SUBSYSTEM=power_supply") return true;
        pos = end + 1;
    }
    return false;
}

std::optional<std::vector<InfoValue>> SysfsPowerSources::accessorySources() {
    std::vector<InfoValue> list;
    for (const auto& s : supplies(sysRoot_))
        if (isDeviceBattery(s) && !bluetoothAddress(s.name)) list.push_back(accessorySource(s));
    return list;
}

std::optional<PowerSourcesSnapshot> SysfsPowerSources::snapshot() {
    auto list = supplies(sysRoot_);
    PowerSourcesSnapshot snap;
    snap.sources.emplace();
    for (const auto& s : list)
        if (isSystemBattery(s)) snap.sources->push_back(internalBattery(s, list));
    bool onPower = true;
    if (!snap.sources->empty()) {
        const auto* d = snap.sources->front().dictionaryValue();
        const InfoValue* state = infoLookup(*d, "Power Source State");
        onPower = state && state->stringValue() && *state->stringValue() == "AC Power";
    }
    snap.providingType = onPower ? "AC Power" : "Battery Power";
    return snap;
}

std::vector<InfoDictionary> SysfsPowerSources::bluetoothDeviceBatteries() {
    std::vector<InfoDictionary> entries;
    for (const auto& s : supplies(sysRoot_)) {
        if (!isDeviceBattery(s)) continue;
        auto address = bluetoothAddress(s.name);
        if (!address) continue;
        InfoDictionary d;
        if (auto capacity = integer(s, "capacity")) d["BatteryPercent"] = *capacity;
        std::string model = sysfs::readLine(s.dir / "model_name").value_or("");
        if (!model.empty()) d["Product"] = model;
        d["DeviceAddress"] = *address;
        entries.push_back(std::move(d));
    }
    return entries;
}

std::unique_ptr<PowerSourceSubscription> SysfsPowerSources::subscribe(
    std::function<void()> changed) {
    assertMainThread();
    if (!watch_) {
        UniqueFd fd = opener_ ? opener_() : UniqueFd();
        if (!fd) return nullptr;
        auto watch = std::make_shared<Watch>();
        watch->fd = std::move(fd);
        std::weak_ptr<Watch> weak = watch;
        watch->source = RunLoop::main().addSource(watch->fd.get(), [weak] {
            if (auto w = weak.lock()) w->readable();
        });
        watch_ = std::move(watch);
    }
    auto subscription = std::make_unique<Subscription>();
    subscription->owner = weak_from_this();
    subscription->id = watch_->nextId++;
    watch_->subscribers.emplace_back(subscription->id,
                                     std::make_shared<std::function<void()>>(std::move(changed)));
    return subscription;
}

UniqueFd openKernelUeventSocket() {
    UniqueFd fd(
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT));
    if (!fd) return {};
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    return fd;
}

std::shared_ptr<PowerSources> systemPowerSources() {
    static auto* instance = new std::shared_ptr<SysfsPowerSources>(SysfsPowerSources::make());
    return *instance;
}

namespace {

class SysfsHIDRegistry final : public HIDRegistry {
  public:
    explicit SysfsHIDRegistry(fs::path sysRoot)
        : sources_(SysfsPowerSources::make(std::move(sysRoot))) {}
    std::optional<std::vector<InfoDictionary>> services(std::string_view className) override {
        if (className != "AppleDeviceManagementHIDEventService")
            return std::vector<InfoDictionary>{};
        return sources_->bluetoothDeviceBatteries();
    }

  private:
    std::shared_ptr<SysfsPowerSources> sources_;
};

}  // namespace

std::shared_ptr<HIDRegistry> makeSysfsHIDRegistry(fs::path sysRoot) {
    return std::make_shared<SysfsHIDRegistry>(std::move(sysRoot));
}

std::shared_ptr<HIDRegistry> systemHIDRegistry() {
    static auto* instance = new std::shared_ptr<HIDRegistry>(makeSysfsHIDRegistry("/sys"));
    return *instance;
}

}  // namespace platform
