#pragma once
// How the Mac is connected now: online or not, over Wi-Fi, wired Ethernet, a cellular
// link or something else, and whether the link is expensive or constrained; published
// on the main thread while a view wants it. Also the short text of a byte rate and the
// top of a rate graph.
//
// The system's path monitor stands behind NetworkPathMonitor. The Linux one watches
// rtnetlink (links, addresses and routes) on a thread of its own and hands each new path
// to its queue: the path is satisfied when an interface that is up with a link, not
// loopback, has an address and the kernel's IPv4 or IPv6 default route; the interface
// of the first default route is the one in use; kinds come from sysfs (a `wireless`
// folder: Wi-Fi; a name starting "ww" or a wwan folder: cellular; type 1 with a
// `device` link: wired; 772: loopback; else other). A satisfied path is expensive when
// NetworkManager calls the connection metered (asked at each change of the links);
// Linux has no constrained paths.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/services/monitor_core.h"
#include "kit/system/fd_watch.h"
#include "platform/dispatch.h"
#include "platform/published.h"

namespace orrinvel {

enum class NetworkInterfaceType { wifi, wiredEthernet, cellular, loopback, other };

struct NetworkPath {
    bool satisfied = false;
    std::set<NetworkInterfaceType> usedTypes;
    std::vector<NetworkInterfaceType> availableInterfaces;
    bool isExpensive = false;
    bool isConstrained = false;
    friend bool operator==(const NetworkPath&, const NetworkPath&) = default;
};

class NetworkPathMonitor {
  public:
    virtual ~NetworkPathMonitor() = default;
    // Calls `update` on `queue` with the current path and then after every change.
    virtual void start(platform::DispatchQueue& queue, std::function<void(NetworkPath)> update) = 0;
    // No update is queued after this returns.
    virtual void cancel() = 0;

    // Whether the connection in use is metered; blocking, called on the monitor's thread.
    using MeteredSource = std::function<bool()>;
    // NetworkManager's Metered on `busAddress` (none: the system bus); false when it
    // does not answer.
    static MeteredSource networkManagerMetered(std::optional<std::string> busAddress = {});

    // The Linux monitor over the interfaces of `sys` and the routes of `proc`.
    static std::unique_ptr<NetworkPathMonitor> linux(
        std::filesystem::path sys = "/sys", std::filesystem::path proc = "/proc",
        MeteredSource metered = networkManagerMetered());
};

// The path as the Linux monitor sees it now.
NetworkPath readNetworkPath(const std::filesystem::path& sys = "/sys",
                            const std::filesystem::path& proc = "/proc");

struct NetworkConnection {
    enum class Medium { none, wifi, wired, cellular, other };

    bool isOnline = false;
    Medium medium = Medium::none;
    bool isExpensive = false;
    bool isConstrained = false;

    // An offline connection has medium none.
    static NetworkConnection make(bool isOnline, Medium medium, bool isExpensive,
                                  bool isConstrained);
    static NetworkConnection offline() { return {}; }
    static NetworkConnection fromPath(const NetworkPath& path);

    bool isHotspot() const { return medium == Medium::wifi && isExpensive; }
    std::string title() const;
    std::string symbol() const;

    friend bool operator==(const NetworkConnection&, const NetworkConnection&) = default;
};
std::string_view rawValue(NetworkConnection::Medium medium);
std::optional<NetworkConnection::Medium> networkMedium(std::string_view raw);

class NetworkConnectionMonitor : public platform::ObservableObject,
                                 public std::enable_shared_from_this<NetworkConnectionMonitor> {
  public:
    using MonitorFactory = std::function<std::unique_ptr<NetworkPathMonitor>()>;

    // None: the Linux monitor.
    static std::shared_ptr<NetworkConnectionMonitor> make(MonitorFactory factory = {});
    static NetworkConnectionMonitor& shared();
    ~NetworkConnectionMonitor();

    platform::Published<std::optional<NetworkConnection>> connection{*this, std::nullopt};

    void want(bool wanted, const std::string& key);
    bool isRunning() const { return monitor_ != nullptr; }
    const std::optional<NetworkConnection>& demo() const { return core_.demo(); }
    void setDemo(std::optional<NetworkConnection> demo);
    platform::SerialQueue& queue() { return queue_; }
    int generation() const { return core_.run(); }

  private:
    explicit NetworkConnectionMonitor(MonitorFactory factory);
    void start();
    void stop();

    MonitorFactory factory_;
    std::unique_ptr<NetworkPathMonitor> monitor_;
    platform::SerialQueue queue_{"app.quennorbask.network.path"};
    MonitorCore<NetworkConnection> core_;
};

struct NetworkSpeedText {
    static constexpr std::string_view zeros = "000";
    static std::pair<std::string, std::string> parts(const std::string& locale, double bytesPerSecond);
    static std::string text(const std::string& locale, double bytesPerSecond);
};

struct NetworkGraphScale {
    static constexpr double minimum = 20000;
    // (top, peak).
    static std::pair<double, double> scale(const std::vector<std::vector<std::optional<double>>>& series);
};

}  // namespace orrinvel
