#include "platform/power_assertion.h"

#include <fcntl.h>

#include <cerrno>

#include <systemd/sd-bus.h>

namespace platform {

namespace {

// One bus connection, closed with its owner.
struct BusConnection {
    sd_bus* bus = nullptr;
    ~BusConnection() {
        if (bus) sd_bus_flush_close_unref(bus);
    }
};

int connect(BusConnection& connection, const std::optional<std::string>& address) {
    if (!address) return sd_bus_open_system(&connection.bus);
    int r = sd_bus_new(&connection.bus);
    if (r < 0) return r;
    if ((r = sd_bus_set_address(connection.bus, address->c_str())) < 0) return r;
    if ((r = sd_bus_set_bus_client(connection.bus, 1)) < 0) return r;
    return sd_bus_start(connection.bus);
}

}  // namespace

std::string_view powerAssertionTypeName(PowerAssertionType type) {
    return type == PowerAssertionType::preventUserIdleSystemSleep ? "PreventUserIdleSystemSleep"
                                                                  : "PreventUserIdleDisplaySleep";
}

PowerAssertions& PowerAssertions::system() {
    static LogindPowerAssertions* instance = new LogindPowerAssertions();  // lives with the process
    return *instance;
}

std::string_view LogindPowerAssertions::inhibitWhat(PowerAssertionType type) {
    return type == PowerAssertionType::preventUserIdleSystemSleep ? "sleep" : "idle:sleep";
}

LogindPowerAssertions::LogindPowerAssertions(std::optional<std::string> busAddress)
    : busAddress_(std::move(busAddress)) {}

LogindPowerAssertions::~LogindPowerAssertions() = default;

Expected<std::uint32_t, int> LogindPowerAssertions::create(PowerAssertionType type,
                                                           const std::string& name) {
    BusConnection connection;
    if (int r = connect(connection, busAddress_); r < 0) return unexpected(-r);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const std::string what(inhibitWhat(type));
    const std::string why(powerAssertionTypeName(type));
    int r = sd_bus_call_method(connection.bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                               what.c_str(), name.c_str(), why.c_str(), "block");
    sd_bus_error_free(&error);
    if (r < 0) return unexpected(-r);
    int fd = -1;
    r = sd_bus_message_read(reply, "h", &fd);
    // The descriptor belongs to the message: keep a duplicate of our own.
    UniqueFd own(r >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1);
    sd_bus_message_unref(reply);
    if (r < 0) return unexpected(-r);
    if (!own) return unexpected(errno ? errno : EBADF);
    std::lock_guard<std::mutex> guard(lock_);
    std::uint32_t id = next_++;
    if (next_ == 0) next_ = 1;
    held_.emplace(id, std::move(own));
    return id;
}

void LogindPowerAssertions::release(std::uint32_t id) {
    UniqueFd closing;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = held_.find(id);
        if (found == held_.end()) return;
        closing = std::move(found->second);
        held_.erase(found);
    }
}

std::size_t LogindPowerAssertions::heldCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return held_.size();
}

}  // namespace platform
