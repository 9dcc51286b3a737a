#pragma once
// Tests only: the desktop panel's side of StatusNotifierItems on a private bus. A
// client connection to the bus, and a StatusNotifierWatcher that keeps the services
// registered with it (serving from a thread of its own, joined when it goes).

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::testing_support {

// None when the bus cannot be reached.
inline sd_bus* connectToBus(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

// A StatusNotifierWatcher that keeps the services registered with it, serving from a
// thread of its own.
class TestWatcher {
  public:
    explicit TestWatcher(const std::string& address) : bus_(connectToBus(address)) {
        stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", &TestWatcher::onRegister, 0),
            SD_BUS_VTABLE_END,
        };
        if (!bus_ ||
            sd_bus_add_object_vtable(bus_, nullptr, "/StatusNotifierWatcher",
                                     "org.kde.StatusNotifierWatcher", vtable, this) < 0 ||
            sd_bus_request_name(bus_, "org.kde.StatusNotifierWatcher", 0) < 0)
            return;
        thread_ = std::thread([this] { serve(); });
    }
    ~TestWatcher() {
        const std::uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        if (thread_.joinable()) thread_.join();
        if (bus_) sd_bus_flush_close_unref(bus_);
        ::close(stop_);
    }
    bool ready() const { return thread_.joinable(); }

    // Waits for the nth registration (counting from 1) and gives its service name.
    std::optional<std::string> registration(std::size_t n, double seconds = 10) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::duration<double>(seconds),
                               [&] { return services_.size() >= n; }))
            return std::nullopt;
        return services_[n - 1];
    }

  private:
    static int onRegister(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<TestWatcher*>(userdata);
        const char* service = nullptr;
        if (sd_bus_message_read(m, "s", &service) < 0) return -EINVAL;
        {
            std::lock_guard lock(self->mutex_);
            self->services_.emplace_back(service);
        }
        self->arrived_.notify_all();
        return sd_bus_reply_method_return(m, "");
    }
    void serve() {
        for (;;) {
            int r = 0;
            while ((r = sd_bus_process(bus_, nullptr)) > 0) {
            }
            if (r < 0) return;
            pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                             {stop_, POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents) return;
        }
    }

    sd_bus* bus_;
    int stop_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> services_;
};

}  // namespace platform::testing_support
