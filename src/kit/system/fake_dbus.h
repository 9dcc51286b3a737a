#pragma once
// Tests only: a private bus and small stand-ins for system services on it.
//
// PrivateBus (testing/private_bus.h) is the bus they live on. FakeService owns a name on it and
// answers, from a thread of its own, org.freedesktop.DBus.Properties Get and GetAll
// for the properties set on it, ObjectManager's GetManagedObjects for all of them, and
// the methods given handlers; changes announced with
// changed() go out as PropertiesChanged. Properties may be set from any thread.

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/process.h"
#include "platform/test_support.h"
#include "testing/private_bus.h"

namespace orrinvel::testing {

using platform::testing_support::PrivateBus;

struct ObjectPath {
    std::string path;
    bool operator==(const ObjectPath&) const = default;
};
struct Bytes {
    std::string data;
};
using DBusValue = std::variant<std::string, bool, std::uint32_t, std::int32_t, std::uint8_t,
                               ObjectPath, std::vector<ObjectPath>, Bytes>;

class FakeService {
  public:
    // A method's answer: none to reply with no values, else an error name. The
    // message is the call, its arguments still to be read.
    using Method =
        std::function<std::optional<std::string>(const std::string& path, sd_bus_message* call)>;

    FakeService(const std::string& address, const std::string& name) {
        stop_ = platform::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
            sd_bus_request_name(bus_, name.c_str(), 0) < 0 ||
            sd_bus_add_fallback(bus_, nullptr, "/", &FakeService::handle, this) < 0)
            return;
        ready_ = true;
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeService() {
        post(nullptr);
        if (thread_.joinable()) thread_.join();
        if (bus_) sd_bus_flush_close_unref(bus_);
    }
    bool ready() const { return ready_; }

    void set(const std::string& path, const std::string& interface, const std::string& property,
             DBusValue value) {
        std::lock_guard guard(lock_);
        properties_[{path, interface}][property] = std::move(value);
    }
    void unset(const std::string& path, const std::string& interface, const std::string& property) {
        std::lock_guard guard(lock_);
        properties_[{path, interface}].erase(property);
    }
    void method(const std::string& interface, const std::string& member, Method handler) {
        std::lock_guard guard(lock_);
        methods_[{interface, member}] = std::move(handler);
    }
    // The calls answered so far, as "path interface.member".
    std::vector<std::string> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }
    // Sends PropertiesChanged for `property` with its present value, from the
    // service's thread.
    void changed(const std::string& path, const std::string& interface,
                 const std::string& property) {
        post([this, path, interface, property] {
            sd_bus_message* m = nullptr;
            if (sd_bus_message_new_signal(bus_, &m, path.c_str(),
                                          "org.freedesktop.DBus.Properties",
                                          "PropertiesChanged") < 0)
                return;
            sd_bus_message_append(m, "s", interface.c_str());
            sd_bus_message_open_container(m, 'a', "{sv}");
            std::optional<DBusValue> value;
            {
                std::lock_guard guard(lock_);
                auto object = properties_.find({path, interface});
                if (object != properties_.end())
                    if (auto it = object->second.find(property); it != object->second.end())
                        value = it->second;
            }
            if (value) {
                sd_bus_message_open_container(m, 'e', "sv");
                sd_bus_message_append(m, "s", property.c_str());
                appendVariant(m, *value);
                sd_bus_message_close_container(m);
            }
            sd_bus_message_close_container(m);
            sd_bus_message_append(m, "as", 0);
            sd_bus_send(bus_, m, nullptr);
            sd_bus_message_unref(m);
        });
    }

  private:
    using Object = std::pair<std::string, std::string>;  // path, interface

    static int appendVariant(sd_bus_message* m, const DBusValue& v) {
        struct Append {
            sd_bus_message* m;
            int operator()(const std::string& s) { return sd_bus_message_append(m, "v", "s", s.c_str()); }
            int operator()(bool b) { return sd_bus_message_append(m, "v", "b", int(b)); }
            int operator()(std::uint32_t u) { return sd_bus_message_append(m, "v", "u", u); }
            int operator()(std::int32_t i) { return sd_bus_message_append(m, "v", "i", i); }
            int operator()(std::uint8_t y) { return sd_bus_message_append(m, "v", "y", y); }
            int operator()(const ObjectPath& o) {
                return sd_bus_message_append(m, "v", "o", o.path.c_str());
            }
            int operator()(const std::vector<ObjectPath>& list) {
                sd_bus_message_open_container(m, 'v', "ao");
                sd_bus_message_open_container(m, 'a', "o");
                for (const auto& o : list) sd_bus_message_append(m, "o", o.path.c_str());
                sd_bus_message_close_container(m);
                return sd_bus_message_close_container(m);
            }
            int operator()(const Bytes& b) {
                sd_bus_message_open_container(m, 'v', "ay");
                sd_bus_message_append_array(m, 'y', b.data.data(), b.data.size());
                return sd_bus_message_close_container(m);
            }
        };
        return std::visit(Append{m}, v);
    }

    static int handle(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakeService*>(userdata);
        std::uint8_t type = 0;
        if (sd_bus_message_get_type(m, &type) < 0 || type != SD_BUS_MESSAGE_METHOD_CALL) return 0;
        std::string path = sd_bus_message_get_path(m);
        std::string interface = sd_bus_message_get_interface(m) ? sd_bus_message_get_interface(m) : "";
        std::string member = sd_bus_message_get_member(m);
        if (interface == "org.freedesktop.DBus.Properties") return self->properties(m, path, member);
        if (interface == "org.freedesktop.DBus.ObjectManager" && member == "GetManagedObjects")
            return self->managedObjects(m);
        Method handler;
        {
            std::lock_guard guard(self->lock_);
            auto it = self->methods_.find({interface, member});
            if (it == self->methods_.end()) return 0;
            handler = it->second;
            self->calls_.push_back(path + " " + interface + "." + member);
        }
        if (auto error = handler(path, m))
            return sd_bus_reply_method_errorf(m, error->c_str(), "refused");
        return sd_bus_reply_method_return(m, nullptr);
    }

    int properties(sd_bus_message* m, const std::string& path, const std::string& member) {
        const char* interface = nullptr;
        const char* name = nullptr;
        if (member == "Get" && sd_bus_message_read(m, "ss", &interface, &name) < 0) return -EINVAL;
        if (member == "GetAll" && sd_bus_message_read(m, "s", &interface) < 0) return -EINVAL;
        if (member != "Get" && member != "GetAll") return 0;
        std::map<std::string, DBusValue> values;
        {
            std::lock_guard guard(lock_);
            auto object = properties_.find({path, interface});
            if (object == properties_.end())
                return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.UnknownObject",
                                                  "no object");
            values = object->second;
        }
        sd_bus_message* reply = nullptr;
        if (sd_bus_message_new_method_return(m, &reply) < 0) return -ENOMEM;
        if (member == "Get") {
            auto it = values.find(name);
            if (it == values.end()) {
                sd_bus_message_unref(reply);
                return sd_bus_reply_method_errorf(
                    m, "org.freedesktop.DBus.Error.UnknownProperty", "no property");
            }
            appendVariant(reply, it->second);
        } else {
            sd_bus_message_open_container(reply, 'a', "{sv}");
            for (const auto& [key, value] : values) {
                sd_bus_message_open_container(reply, 'e', "sv");
                sd_bus_message_append(reply, "s", key.c_str());
                appendVariant(reply, value);
                sd_bus_message_close_container(reply);
            }
            sd_bus_message_close_container(reply);
        }
        int r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }

    // Every object with its interfaces and their properties, as a{oa{sa{sv}}}.
    int managedObjects(sd_bus_message* m) {
        std::map<std::string, std::map<std::string, std::map<std::string, DBusValue>>> objects;
        {
            std::lock_guard guard(lock_);
            for (const auto& [object, values] : properties_)
                objects[object.first][object.second] = values;
        }
        sd_bus_message* reply = nullptr;
        if (sd_bus_message_new_method_return(m, &reply) < 0) return -ENOMEM;
        sd_bus_message_open_container(reply, 'a', "{oa{sa{sv}}}");
        for (const auto& [path, interfaces] : objects) {
            sd_bus_message_open_container(reply, 'e', "oa{sa{sv}}");
            sd_bus_message_append(reply, "o", path.c_str());
            sd_bus_message_open_container(reply, 'a', "{sa{sv}}");
            for (const auto& [interface, values] : interfaces) {
                sd_bus_message_open_container(reply, 'e', "sa{sv}");
                sd_bus_message_append(reply, "s", interface.c_str());
                sd_bus_message_open_container(reply, 'a', "{sv}");
                for (const auto& [key, value] : values) {
                    sd_bus_message_open_container(reply, 'e', "sv");
                    sd_bus_message_append(reply, "s", key.c_str());
                    appendVariant(reply, value);
                    sd_bus_message_close_container(reply);
                }
                sd_bus_message_close_container(reply);
                sd_bus_message_close_container(reply);
            }
            sd_bus_message_close_container(reply);
            sd_bus_message_close_container(reply);
        }
        sd_bus_message_close_container(reply);
        int r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }

    // Runs `task` on the service's thread; none stops it.
    void post(std::function<void()> task) {
        {
            std::lock_guard guard(lock_);
            if (task) tasks_.push_back(std::move(task));
            else stopping_ = true;
        }
        const std::uint64_t one = 1;
        if (stop_) (void)!::write(stop_.get(), &one, sizeof one);
    }

    void serve() {
        for (;;) {
            int r = 0;
            while ((r = sd_bus_process(bus_, nullptr)) > 0) {
            }
            if (r < 0) return;
            std::vector<std::function<void()>> tasks;
            bool stopping = false;
            {
                std::lock_guard guard(lock_);
                tasks.swap(tasks_);
                stopping = stopping_;
            }
            for (auto& task : tasks) task();
            if (stopping) return;
            if (!tasks.empty()) {
                sd_bus_flush(bus_);
                continue;
            }
            pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                             {stop_.get(), POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents) {
                std::uint64_t n = 0;
                (void)!::read(stop_.get(), &n, sizeof n);
            }
        }
    }

    sd_bus* bus_ = nullptr;
    platform::UniqueFd stop_;
    std::thread thread_;
    bool ready_ = false;
    mutable std::mutex lock_;
    std::map<Object, std::map<std::string, DBusValue>> properties_;  // guarded by lock_
    std::map<Object, Method> methods_;                               // guarded by lock_
    std::vector<std::string> calls_;                                 // guarded by lock_
    std::vector<std::function<void()>> tasks_;                       // guarded by lock_
    bool stopping_ = false;                                          // guarded by lock_
};

}  // namespace orrinvel::testing
