#pragma once
// Tests only: the XDG desktop portal's Settings interface on a private bus, answering
// Read("org.freedesktop.appearance", "color-scheme") in the shape asked for and
// sending SettingChanged when told. Serves from a thread of its own, joined when it goes.

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "testing/status_notifier_watcher.h"

namespace platform::testing_support {

class TestPortal {
  public:
    enum class Shape {
        variant,        // v holding u, as current portals answer
        nestedVariant,  // v holding v holding u, as older ones do
        wrongType,      // v holding s
        notFound,       // the portal's error for a setting it does not know
    };

    TestPortal(const std::string& address, Shape shape, std::uint32_t value)
        : bus_(connectToBus(address)), shape_(shape), value_(value) {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Read", "ss", "v", &TestPortal::onRead, 0),
            SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
            SD_BUS_VTABLE_END,
        };
        if (!bus_ ||
            sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/portal/desktop",
                                     "org.freedesktop.portal.Settings", vtable, this) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.portal.Desktop", 0) < 0)
            return;
        thread_ = std::thread([this] { serve(); });
    }
    ~TestPortal() {
        stopping_ = true;
        poke();
        if (thread_.joinable()) thread_.join();
        if (bus_) sd_bus_flush_close_unref(bus_);
        ::close(wake_);
    }
    bool ready() const { return thread_.joinable(); }

    // The setting changes to `value`: later reads answer it, and the signal is sent.
    void change(std::uint32_t value) {
        {
            std::lock_guard lock(mutex_);
            value_ = value;
            pending_ = value;
        }
        poke();
    }

  private:
    static int onRead(sd_bus_message* m, void* userdata, sd_bus_error* error) {
        auto* self = static_cast<TestPortal*>(userdata);
        const char *ns = nullptr, *key = nullptr;
        if (sd_bus_message_read(m, "ss", &ns, &key) < 0) return -EINVAL;
        std::uint32_t value = 0;
        {
            std::lock_guard lock(self->mutex_);
            value = self->value_;
        }
        const bool known = std::strcmp(ns, "org.freedesktop.appearance") == 0 &&
                           std::strcmp(key, "color-scheme") == 0;
        if (!known || self->shape_ == Shape::notFound)
            return sd_bus_error_set(error, "org.freedesktop.portal.Error.NotFound",
                                    "Requested setting not found");
        switch (self->shape_) {
            case Shape::variant:
                return sd_bus_reply_method_return(m, "v", "u", value);
            case Shape::nestedVariant:
                return sd_bus_reply_method_return(m, "v", "v", "u", value);
            case Shape::wrongType:
                return sd_bus_reply_method_return(m, "v", "s", "dark");
            case Shape::notFound:
                break;
        }
        return -EINVAL;
    }
    void poke() {
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }
    void serve() {
        while (!stopping_) {
            int r = 0;
            while ((r = sd_bus_process(bus_, nullptr)) > 0) {
            }
            if (r < 0) return;
            std::optional<std::uint32_t> pending;
            {
                std::lock_guard lock(mutex_);
                pending = std::exchange(pending_, std::nullopt);
            }
            if (pending)
                sd_bus_emit_signal(bus_, "/org/freedesktop/portal/desktop",
                                   "org.freedesktop.portal.Settings", "SettingChanged", "ssv",
                                   "org.freedesktop.appearance", "color-scheme", "u", *pending);
            sd_bus_flush(bus_);
            pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                             {wake_, POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents) {
                std::uint64_t n = 0;
                (void)!::read(wake_, &n, sizeof n);
            }
        }
    }

    sd_bus* bus_;
    const Shape shape_;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;  // guards what follows
    std::uint32_t value_;
    std::optional<std::uint32_t> pending_;
};

}  // namespace platform::testing_support
