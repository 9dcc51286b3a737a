#include "kit/system/low_power_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "platform/sysfs.h"

namespace orrinvel {

namespace {

struct Daemon {
    const char* service;
    const char* path;
};
constexpr Daemon daemons[] = {
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
};

std::filesystem::path profileFile(const std::filesystem::path& sys) {
    return sys / "firmware" / "acpi" / "platform_profile";
}

}  // namespace

namespace LowPowerMode {

std::optional<std::string> daemonProfile(DBusConnection& bus) {
    for (const auto& d : daemons)
        if (auto profile = bus.text({d.service, d.path, d.service}, "ActiveProfile"))
            return profile;
    return std::nullopt;
}

std::optional<std::string> platformProfile(const std::filesystem::path& sys) {
    auto line = platform::sysfs::readLine(profileFile(sys));
    if (!line || line->empty()) return std::nullopt;
    return line;
}

bool read(const LowPowerModeSources& sources) {
    if (sources.askBus)
        if (auto bus = DBusConnection::open(sources.busAddress,
                                            std::chrono::milliseconds(500)))
            if (auto profile = daemonProfile(*bus)) return *profile == "power-saver";
    auto profile = platformProfile(sources.sys);
    return profile == "low-power" || profile == "quiet";
}

}  // namespace LowPowerMode

std::unique_ptr<LowPowerModeWatch> LowPowerModeWatch::start(const LowPowerModeSources& sources,
                                                            std::function<void()> onChange) {
    std::unique_ptr<LowPowerModeWatch> watch(new LowPowerModeWatch());
    watch->onChange_ = std::move(onChange);
    if (sources.askBus) watch->bus_ = DBusConnection::open(sources.busAddress);
    if (watch->bus_) {
        bool matched = false;
        for (const auto& d : daemons) {
            std::string rule = std::string("type='signal',sender='") + d.service +
                               "',interface='org.freedesktop.DBus.Properties',"
                               "member='PropertiesChanged',path='" + d.path + "'";
            matched = sd_bus_add_match(watch->bus_->bus(), nullptr, rule.c_str(), nullptr,
                                       nullptr) >= 0 || matched;
        }
        if (!matched) watch->bus_.reset();
    }
    // sysfs wakes a poller of the attribute with POLLPRI when the profile changes.
    watch->profile_ =
        platform::UniqueFd(::open(profileFile(sources.sys).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (watch->profile_) {
        char buffer[64];
        (void)!::read(watch->profile_.get(), buffer, sizeof buffer);
    }
    if (!watch->bus_ && !watch->profile_) return nullptr;
    watch->stop_ = platform::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!watch->stop_) return nullptr;
    watch->thread_ = std::thread([w = watch.get()] { w->run(); });
    return watch;
}

LowPowerModeWatch::~LowPowerModeWatch() {
    const std::uint64_t one = 1;
    if (stop_) (void)!::write(stop_.get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

void LowPowerModeWatch::run() {
    for (;;) {
        bool changed = false;
        if (bus_) {
            sd_bus_message* m = nullptr;
            int r = 0;
            while ((r = sd_bus_process(bus_->bus(), &m)) > 0) {
                if (m && sd_bus_message_is_signal(m, "org.freedesktop.DBus.Properties",
                                                  "PropertiesChanged"))
                    changed = true;
                sd_bus_message_unref(m);
                m = nullptr;
            }
            if (r < 0) bus_.reset();
        }
        if (changed) onChange_();
        pollfd fds[3] = {{stop_.get(), POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
        if (bus_) fds[1] = {sd_bus_get_fd(bus_->bus()), short(sd_bus_get_events(bus_->bus())), 0};
        if (profile_) fds[2] = {profile_.get(), POLLPRI | POLLERR, 0};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        if (fds[2].revents & (POLLPRI | POLLERR)) {
            char buffer[64];
            ::lseek(profile_.get(), 0, SEEK_SET);
            (void)!::read(profile_.get(), buffer, sizeof buffer);
            onChange_();
        }
    }
}

}  // namespace orrinvel
