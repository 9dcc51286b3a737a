#pragma once
// A blocking D-Bus connection for the probes that ask a system service (the network
// manager, the power-profiles daemon, the disks daemon): property reads and method
// calls with a short time limit, every failure an absent value. One owner, one
// thread at a time; the connection closes with the object.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;

namespace orrinvel {

class DBusConnection {
  public:
    // `address` none: the system bus. None when the bus cannot be reached.
    static std::unique_ptr<DBusConnection> open(const std::optional<std::string>& address,
                                                std::chrono::milliseconds timeout =
                                                    std::chrono::milliseconds(2000));
    ~DBusConnection();
    DBusConnection(const DBusConnection&) = delete;
    DBusConnection& operator=(const DBusConnection&) = delete;

    struct Target {
        std::string service, path, interface;
    };
    std::optional<std::string> text(const Target& t, const char* property);  // s or o
    std::optional<bool> boolean(const Target& t, const char* property);
    std::optional<std::uint32_t> uint32(const Target& t, const char* property);
    std::optional<std::uint8_t> byte(const Target& t, const char* property);
    std::optional<std::vector<std::string>> paths(const Target& t, const char* property);  // ao
    std::optional<std::string> bytes(const Target& t, const char* property);  // ay

    // Calls `method` with an a{sv} argument of no entries (the options word of the disks
    // daemon's methods); the error's name when it fails, none when it succeeds.
    std::optional<std::string> callWithEmptyOptions(const Target& t, const char* method);

    sd_bus* bus() const { return bus_; }

  private:
    explicit DBusConnection(sd_bus* bus) : bus_(bus) {}
    sd_bus* bus_;
};

}  // namespace orrinvel
