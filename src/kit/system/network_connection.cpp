#include "kit/system/network_connection.h"

#include "kit/system/dbus_client.h"
#include "kit/system/network_manager.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <mutex>
#include <sstream>

#include "kit/system/net_link.h"
#include "kit/system/number_text.h"
#include "platform/sysfs.h"
#include "platform/thread.h"

namespace orrinvel {

namespace {

using Type = NetworkInterfaceType;
using Medium = NetworkConnection::Medium;

Type interfaceType(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    auto type = platform::sysfs::readInteger(folder / "type").value_or(0);
    if (type == 772) return Type::loopback;
    if (std::filesystem::is_directory(folder / "wireless", ec)) return Type::wifi;
    if (name.rfind("ww", 0) == 0 || std::filesystem::exists(folder / "device" / "wwan", ec))
        return Type::cellular;
    if (type == 1 && std::filesystem::exists(folder / "device", ec)) return Type::wiredEthernet;
    return Type::other;
}

// The interfaces of the IPv4 and IPv6 default routes, first found first.
std::vector<std::string> defaultRouteInterfaces(const std::filesystem::path& proc) {
    std::vector<std::string> out;
    if (auto text = platform::sysfs::readText(proc / "net" / "route")) {
        std::istringstream lines(*text);
        std::string line;
        std::getline(lines, line);  // header
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            std::string iface, destination, gateway, flags, refcnt, use, metric, mask;
            if (!(f >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask))
                continue;
            if (destination == "00000000" && mask == "00000000") out.push_back(iface);
        }
    }
    if (auto text = platform::sysfs::readText(proc / "net" / "ipv6_route")) {
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream f(line);
            std::vector<std::string> fields;
            for (std::string piece; f >> piece;) fields.push_back(piece);
            if (fields.size() < 10) continue;
            if (fields[0] == std::string(32, '0') && fields[1] == "00" && fields[9] != "lo")
                out.push_back(fields[9]);
        }
    }
    return out;
}

class LinuxPathMonitor : public NetworkPathMonitor {
  public:
    LinuxPathMonitor(std::filesystem::path sys, std::filesystem::path proc, MeteredSource metered)
        : sys_(std::move(sys)), proc_(std::move(proc)), metered_(std::move(metered)) {}
    ~LinuxPathMonitor() override { cancel(); }

    void start(platform::DispatchQueue& queue, std::function<void(NetworkPath)> update) override {
        cancel();
        queue_ = &queue;
        update_ = std::move(update);
        socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (socket_ >= 0) {
            sockaddr_nl address{};
            address.nl_family = AF_NETLINK;
            address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR |
                                RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
            if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(socket_);
                socket_ = -1;
            }
        }
        deliver();
        if (socket_ >= 0)
            watch_ = std::make_unique<FdWatch>("app.quennorbask.network.netlink", socket_, POLLIN,
                                               [this] {
                                                   char buffer[8192];
                                                   while (::recv(socket_, buffer, sizeof buffer, 0) > 0) {
                                                   }
                                                   deliver();
                                               });
    }

    void cancel() override {
        watch_.reset();
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
        std::lock_guard<std::mutex> guard(lock_);
        last_.reset();
    }

  private:
    void deliver() {
        auto path = readNetworkPath(sys_, proc_);
        if (path.satisfied && metered_) path.isExpensive = metered_();
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (last_ && *last_ == path) return;
            last_ = path;
        }
        queue_->async([update = update_, path] { update(path); });
    }

    std::filesystem::path sys_, proc_;
    MeteredSource metered_;
    platform::DispatchQueue* queue_ = nullptr;
    std::function<void(NetworkPath)> update_;
    int socket_ = -1;
    std::unique_ptr<FdWatch> watch_;
    std::mutex lock_;
    std::optional<NetworkPath> last_;
};

}  // namespace

NetworkPath readNetworkPath(const std::filesystem::path& sys, const std::filesystem::path& proc) {
    NetworkPath path;
    std::map<std::string, Type> up;
    for (const auto& name : platform::sysfs::list(sys / "class" / "net")) {
        auto folder = sys / "class" / "net" / name;
        if (!interfaceHasLink(folder)) continue;
        Type type = interfaceType(folder, name);
        path.availableInterfaces.push_back(type);
        if (type != Type::loopback) up[name] = type;
    }
    for (const auto& name : defaultRouteInterfaces(proc)) {
        auto found = up.find(name);
        if (found == up.end()) continue;
        path.satisfied = true;
        path.usedTypes.insert(found->second);
        break;
    }
    return path;
}

std::unique_ptr<NetworkPathMonitor> NetworkPathMonitor::linux(std::filesystem::path sys,
                                                              std::filesystem::path proc,
                                                              MeteredSource metered) {
    return std::make_unique<LinuxPathMonitor>(std::move(sys), std::move(proc), std::move(metered));
}

NetworkPathMonitor::MeteredSource NetworkPathMonitor::networkManagerMetered(
    std::optional<std::string> busAddress) {
    return [busAddress = std::move(busAddress)] {
        auto bus = DBusConnection::open(busAddress);
        return bus && NetworkManager::isMetered(*bus).value_or(false);
    };
}

// --- Connection ---

NetworkConnection NetworkConnection::make(bool isOnline, Medium medium, bool isExpensive,
                                          bool isConstrained) {
    return {isOnline, isOnline ? medium : Medium::none, isExpensive, isConstrained};
}

NetworkConnection NetworkConnection::fromPath(const NetworkPath& path) {
    if (!path.satisfied) return offline();
    static const std::pair<Type, Medium> table[] = {
        {Type::wifi, Medium::wifi}, {Type::wiredEthernet, Medium::wired}, {Type::cellular, Medium::cellular}};
    auto medium = Medium::other;
    bool found = false;
    for (auto [type, m] : table)
        if (path.usedTypes.count(type)) {
            medium = m;
            found = true;
            break;
        }
    if (!found) {
        std::set<Medium> noted;
        for (auto type : path.availableInterfaces)
            for (auto [t, m] : table)
                if (t == type) noted.insert(m);
        for (auto [t, m] : table)
            if (noted.count(m)) {
                medium = m;
                break;
            }
    }
    return make(true, medium, path.isExpensive, path.isConstrained);
}

std::string NetworkConnection::title() const {
    if (!isOnline) return "Offline";
    if (isHotspot()) return "Personal Hotspot";
    switch (medium) {
        case Medium::wifi: return "Wi-Fi";
        case Medium::wired: return "Ethernet";
        case Medium::cellular: return "Cellular";
        default: return "Online";
    }
}

std::string NetworkConnection::symbol() const {
    if (!isOnline) return "wifi.slash";
    if (isHotspot()) return "personalhotspot";
    switch (medium) {
        case Medium::wifi: return "wifi";
        case Medium::wired: return "cable.connector.horizontal";
        case Medium::cellular: return "antenna.radiowaves.left.and.right";
        default: return "network";
    }
}

std::string_view rawValue(Medium medium) {
    switch (medium) {
        case Medium::none: return "none";
        case Medium::wifi: return "wifi";
        case Medium::wired: return "wired";
        case Medium::cellular: return "cellular";
        case Medium::other: return "other";
    }
    return "none";
}

std::optional<Medium> networkMedium(std::string_view raw) {
    for (auto m : {Medium::none, Medium::wifi, Medium::wired, Medium::cellular, Medium::other})
        if (rawValue(m) == raw) return m;
    return std::nullopt;
}

// --- Monitor ---

NetworkConnectionMonitor::NetworkConnectionMonitor(MonitorFactory factory)
    : factory_(std::move(factory)),
      core_({.demoWatches = DemoWatches::stop,
             .startWatches = [this] { start(); },
             .stopWatches = [this] { stop(); }}) {
    if (!factory_) factory_ = [] { return NetworkPathMonitor::linux(); };
}

std::shared_ptr<NetworkConnectionMonitor> NetworkConnectionMonitor::make(MonitorFactory factory) {
    return std::shared_ptr<NetworkConnectionMonitor>(new NetworkConnectionMonitor(std::move(factory)));
}

NetworkConnectionMonitor& NetworkConnectionMonitor::shared() {
    static const auto* instance = new std::shared_ptr<NetworkConnectionMonitor>(make());
    return **instance;
}

NetworkConnectionMonitor::~NetworkConnectionMonitor() {
    if (monitor_) monitor_->cancel();
}

void NetworkConnectionMonitor::want(bool wanted, const std::string& key) {
    core_.setDemand(key, wanted);
}

void NetworkConnectionMonitor::start() {
    if (monitor_) monitor_->cancel();
    monitor_ = factory_();
    std::weak_ptr<NetworkConnectionMonitor> weak = weak_from_this();
    monitor_->start(queue_, [weak, ticket = core_.ticket()](NetworkPath path) {
        auto value = NetworkConnection::fromPath(path);
        ticket.post([weak, value] {
            auto self = weak.lock();
            if (self && *self->connection != value) self->connection.set(value);
        });
    });
}

void NetworkConnectionMonitor::stop() {
    if (monitor_) monitor_->cancel();
    monitor_.reset();
}

void NetworkConnectionMonitor::setDemo(std::optional<NetworkConnection> demo) {
    platform::assertMainThread();
    if (!demo && !core_.demo()) return;
    if (demo) {
        core_.setDemo(demo);
        if (*connection != demo) connection.set(demo);
        return;
    }
    connection.set(std::nullopt);
    core_.setDemo(std::nullopt);
}

// --- Texts and scale ---

std::pair<std::string, std::string> NetworkSpeedText::parts(const std::string& locale,
                                                            double bytesPerSecond) {
    double value = std::isfinite(bytesPerSecond) && bytesPerSecond > 0 ? bytesPerSecond / 1000 : 0;
    const char* units[] = {"KB/s", "MB/s", "GB/s"};
    int unit = 0;
    while (unit < 2 && value >= 999.5) {
        value /= 1000;
        ++unit;
    }
    if (value < 0.05) return {"0", units[unit]};
    return {formatDecimal(value, value < 99.95 ? 1 : 0, locale), units[unit]};
}

std::string NetworkSpeedText::text(const std::string& locale, double bytesPerSecond) {
    auto [number, unit] = parts(locale, bytesPerSecond);
    return number + " " + unit;
}

std::pair<double, double> NetworkGraphScale::scale(
    const std::vector<std::vector<std::optional<double>>>& series) {
    double peak = 0;
    for (const auto& s : series)
        for (const auto& v : s)
            if (v && std::isfinite(*v)) peak = std::max(peak, *v);
    return {std::max(peak, minimum), peak};
}

}  // namespace orrinvel
