#include "kit/system/dbus_client.h"

#include <systemd/sd-bus.h>

namespace orrinvel {

namespace {

struct Error {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    ~Error() { sd_bus_error_free(&e); }
};
struct Message {
    sd_bus_message* m = nullptr;
    ~Message() { sd_bus_message_unref(m); }
};

}  // namespace

std::unique_ptr<DBusConnection> DBusConnection::open(const std::optional<std::string>& address,
                                                     std::chrono::milliseconds timeout) {
    sd_bus* bus = nullptr;
    int r = 0;
    if (!address) {
        r = sd_bus_open_system(&bus);
    } else {
        r = sd_bus_new(&bus);
        if (r >= 0) r = sd_bus_set_address(bus, address->c_str());
        if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
        if (r >= 0) r = sd_bus_start(bus);
    }
    if (r < 0) {
        if (bus) sd_bus_unref(bus);
        return nullptr;
    }
    sd_bus_set_method_call_timeout(bus, std::uint64_t(timeout.count()) * 1000);
    return std::unique_ptr<DBusConnection>(new DBusConnection(bus));
}

DBusConnection::~DBusConnection() {
    sd_bus_flush_close_unref(bus_);
}

std::optional<std::string> DBusConnection::text(const Target& t, const char* property) {
    Error error;
    Message reply;
    if (sd_bus_get_property(bus_, t.service.c_str(), t.path.c_str(), t.interface.c_str(), property,
                            &error.e, &reply.m, "s") >= 0) {
        const char* s = nullptr;
        if (sd_bus_message_read(reply.m, "s", &s) >= 0 && s) return std::string(s);
        return std::nullopt;
    }
    Message again;
    Error error2;
    if (sd_bus_get_property(bus_, t.service.c_str(), t.path.c_str(), t.interface.c_str(), property,
                            &error2.e, &again.m, "o") < 0)
        return std::nullopt;
    const char* s = nullptr;
    if (sd_bus_message_read(again.m, "o", &s) < 0 || !s) return std::nullopt;
    return std::string(s);
}

template <class T>
static std::optional<T> trivial(sd_bus* bus, const DBusConnection::Target& t, const char* property,
                                char type) {
    Error error;
    T value{};
    if (sd_bus_get_property_trivial(bus, t.service.c_str(), t.path.c_str(), t.interface.c_str(),
                                    property, &error.e, type, &value) < 0)
        return std::nullopt;
    return value;
}

std::optional<bool> DBusConnection::boolean(const Target& t, const char* property) {
    auto v = trivial<int>(bus_, t, property, 'b');
    if (!v) return std::nullopt;
    return *v != 0;
}

std::optional<std::uint32_t> DBusConnection::uint32(const Target& t, const char* property) {
    return trivial<std::uint32_t>(bus_, t, property, 'u');
}

std::optional<std::uint8_t> DBusConnection::byte(const Target& t, const char* property) {
    return trivial<std::uint8_t>(bus_, t, property, 'y');
}

std::optional<std::vector<std::string>> DBusConnection::paths(const Target& t,
                                                              const char* property) {
    Error error;
    Message reply;
    if (sd_bus_get_property(bus_, t.service.c_str(), t.path.c_str(), t.interface.c_str(), property,
                            &error.e, &reply.m, "ao") < 0)
        return std::nullopt;
    if (sd_bus_message_enter_container(reply.m, 'a', "o") < 0) return std::nullopt;
    std::vector<std::string> list;
    const char* p = nullptr;
    int r = 0;
    while ((r = sd_bus_message_read(reply.m, "o", &p)) > 0) list.emplace_back(p);
    if (r < 0) return std::nullopt;
    return list;
}

std::optional<std::string> DBusConnection::bytes(const Target& t, const char* property) {
    Error error;
    Message reply;
    if (sd_bus_get_property(bus_, t.service.c_str(), t.path.c_str(), t.interface.c_str(), property,
                            &error.e, &reply.m, "ay") < 0)
        return std::nullopt;
    const void* data = nullptr;
    std::size_t size = 0;
    if (sd_bus_message_read_array(reply.m, 'y', &data, &size) < 0) return std::nullopt;
    return std::string(static_cast<const char*>(data), size);
}

std::optional<std::string> DBusConnection::callWithEmptyOptions(const Target& t,
                                                                const char* method) {
    Error error;
    Message reply;
    if (sd_bus_call_method(bus_, t.service.c_str(), t.path.c_str(), t.interface.c_str(), method,
                           &error.e, &reply.m, "a{sv}", 0) >= 0)
        return std::nullopt;
    return std::string(error.e.name ? error.e.name : "org.freedesktop.DBus.Error.Failed");
}

}  // namespace orrinvel
