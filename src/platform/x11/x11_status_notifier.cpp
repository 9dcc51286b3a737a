#include "platform/x11/x11_status_notifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

namespace platform::x11 {

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// The menu never changes, so its layout keeps one revision.
constexpr std::uint32_t kLayoutRevision = 1;

std::string errorText(const char* what, int r) {
    return std::string(what) + ": " + std::strerror(-r);
}

}  // namespace

TrayPixmap trayPixmapFromPremultiplied(const std::uint32_t* pixels, int width, int height,
                                       int stride) {
    TrayPixmap out;
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return out;
    out.width = width;
    out.height = height;
    out.argb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const auto* base = reinterpret_cast<const std::uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            auto straight = [a](std::uint32_t c) -> std::uint8_t {
                if (a == 0) return 0;
                return static_cast<std::uint8_t>(
                    std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            };
            out.argb.push_back(static_cast<std::uint8_t>(a));
            out.argb.push_back(straight((p >> 16) & 0xff));
            out.argb.push_back(straight((p >> 8) & 0xff));
            out.argb.push_back(straight(p & 0xff));
        }
    }
    return out;
}

// The bus's callbacks, each given the item as its user data. They run on the bus thread.
struct StatusNotifierItem::Calls {
    static StatusNotifierItem& self(void* userdata) {
        return *static_cast<StatusNotifierItem*>(userdata);
    }

    static int appendPixmaps(sd_bus_message* reply, const TrayPixmap* icon) {
        int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
        if (r < 0) return r;
        if (icon && icon->width > 0 && icon->height > 0) {
            if ((r = sd_bus_message_open_container(reply, 'r', "iiay")) < 0 ||
                (r = sd_bus_message_append(reply, "ii", icon->width, icon->height)) < 0 ||
                (r = sd_bus_message_append_array(reply, 'y', icon->argb.data(),
                                                 icon->argb.size())) < 0 ||
                (r = sd_bus_message_close_container(reply)) < 0)
                return r;
        }
        return sd_bus_message_close_container(reply);
    }

    static int itemProperty(sd_bus*, const char*, const char*, const char* property,
                            sd_bus_message* reply, void* userdata, sd_bus_error*) {
        StatusNotifierItem& item = self(userdata);
        const std::string_view p = property;
        if (p == "Category") return sd_bus_message_append(reply, "s", "ApplicationStatus");
        if (p == "Id") return sd_bus_message_append(reply, "s", item.options_.id.c_str());
        if (p == "Title") return sd_bus_message_append(reply, "s", item.options_.title.c_str());
        if (p == "Status") return sd_bus_message_append(reply, "s", "Active");
        if (p == "WindowId") return sd_bus_message_append(reply, "i", 0);
        if (p == "ItemIsMenu") return sd_bus_message_append(reply, "b", 0);
        if (p == "Menu") return sd_bus_message_append(reply, "o", menuPath);
        if (p == "IconPixmap") {
            TrayPixmap icon;
            {
                std::lock_guard<std::mutex> lock(item.mutex_);
                icon = item.icon_;
            }
            return appendPixmaps(reply, &icon);
        }
        if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap")
            return appendPixmaps(reply, nullptr);
        if (p == "ToolTip") {
            int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
            if (r < 0 || (r = sd_bus_message_append(reply, "s", "")) < 0 ||
                (r = appendPixmaps(reply, nullptr)) < 0 ||
                (r = sd_bus_message_append(reply, "ss", item.options_.title.c_str(), "")) < 0)
                return r;
            return sd_bus_message_close_container(reply);
        }
        // IconName, OverlayIconName, AttentionIconName, AttentionMovieName, IconThemePath:
        // the pixmap stands for them all.
        return sd_bus_message_append(reply, "s", "");
    }

    static int pointRequest(sd_bus_message* m, void* userdata, StatusNotifierRequest::Kind kind) {
        std::int32_t x = 0, y = 0;
        int r = sd_bus_message_read(m, "ii", &x, &y);
        if (r < 0) return r;
        self(userdata).deliver({.kind = kind, .x = x, .y = y});
        return sd_bus_reply_method_return(m, "");
    }
    static int activate(sd_bus_message* m, void* u, sd_bus_error*) {
        return pointRequest(m, u, StatusNotifierRequest::Kind::activate);
    }
    static int secondaryActivate(sd_bus_message* m, void* u, sd_bus_error*) {
        return pointRequest(m, u, StatusNotifierRequest::Kind::secondaryActivate);
    }
    static int contextMenu(sd_bus_message* m, void* u, sd_bus_error*) {
        return pointRequest(m, u, StatusNotifierRequest::Kind::contextMenu);
    }
    static int scroll(sd_bus_message* m, void* u, sd_bus_error*) {
        std::int32_t delta = 0;
        const char* orientation = nullptr;
        int r = sd_bus_message_read(m, "is", &delta, &orientation);
        if (r < 0) return r;
        self(u).deliver({.kind = StatusNotifierRequest::Kind::scroll,
                         .delta = delta,
                         .orientation = orientation ? orientation : ""});
        return sd_bus_reply_method_return(m, "");
    }

    // The menu: a root (id 0) with one entry per option, in order.
    static const StatusNotifierMenuEntry* entry(StatusNotifierItem& item, std::int32_t id) {
        for (const auto& e : item.options_.menu)
            if (e.id == id) return &e;
        return nullptr;
    }
    static bool wanted(const std::vector<std::string>& names, std::string_view name) {
        return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
    }
    static int appendProperties(sd_bus_message* m, StatusNotifierItem& item, std::int32_t id,
                                const std::vector<std::string>& names) {
        int r = sd_bus_message_open_container(m, 'a', "{sv}");
        if (r < 0) return r;
        auto put = [&](const char* key, const char* type, auto value) {
            if (r < 0 || !wanted(names, key)) return;
            if ((r = sd_bus_message_open_container(m, 'e', "sv")) < 0) return;
            if ((r = sd_bus_message_append(m, "s", key)) < 0) return;
            if ((r = sd_bus_message_append(m, "v", type, value)) < 0) return;
            r = sd_bus_message_close_container(m);
        };
        if (id == 0) {
            put("children-display", "s", "submenu");
        } else if (const auto* e = entry(item, id)) {
            put("label", "s", e->label.c_str());
            put("enabled", "b", 1);
            put("visible", "b", 1);
        }
        if (r < 0) return r;
        return sd_bus_message_close_container(m);
    }
    static int appendNode(sd_bus_message* m, StatusNotifierItem& item, std::int32_t id,
                          std::int32_t depth, const std::vector<std::string>& names) {
        int r = sd_bus_message_open_container(m, 'r', "ia{sv}av");
        if (r < 0 || (r = sd_bus_message_append(m, "i", id)) < 0 ||
            (r = appendProperties(m, item, id, names)) < 0 ||
            (r = sd_bus_message_open_container(m, 'a', "v")) < 0)
            return r;
        if (id == 0 && depth != 0)
            for (const auto& e : item.options_.menu) {
                if ((r = sd_bus_message_open_container(m, 'v', "(ia{sv}av)")) < 0 ||
                    (r = appendNode(m, item, e.id, depth - 1, names)) < 0 ||
                    (r = sd_bus_message_close_container(m)) < 0)
                    return r;
            }
        if ((r = sd_bus_message_close_container(m)) < 0) return r;
        return sd_bus_message_close_container(m);
    }
    static int readNames(sd_bus_message* m, std::vector<std::string>& names) {
        char** list = nullptr;
        int r = sd_bus_message_read_strv(m, &list);
        if (r < 0) return r;
        for (char** s = list; s && *s; ++s) {
            names.emplace_back(*s);
            std::free(*s);
        }
        std::free(list);
        return 0;
    }
    static int unknownEntry(sd_bus_error* error, std::int32_t id) {
        return sd_bus_error_setf(error, "org.freedesktop.DBus.Error.InvalidArgs",
                                 "no menu entry %d", id);
    }

    static int getLayout(sd_bus_message* m, void* u, sd_bus_error* error) {
        StatusNotifierItem& item = self(u);
        std::int32_t parent = 0, depth = -1;
        std::vector<std::string> names;
        int r = sd_bus_message_read(m, "ii", &parent, &depth);
        if (r < 0 || (r = readNames(m, names)) < 0) return r;
        if (parent != 0 && !entry(item, parent)) return unknownEntry(error, parent);
        sd_bus_message* reply = nullptr;
        if ((r = sd_bus_message_new_method_return(m, &reply)) < 0) return r;
        if ((r = sd_bus_message_append(reply, "u", kLayoutRevision)) >= 0 &&
            (r = appendNode(reply, item, parent, depth, names)) >= 0)
            r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }

    static int getGroupProperties(sd_bus_message* m, void* u, sd_bus_error*) {
        StatusNotifierItem& item = self(u);
        const void* data = nullptr;
        std::size_t size = 0;
        std::vector<std::string> names;
        int r = sd_bus_message_read_array(m, 'i', &data, &size);
        if (r < 0 || (r = readNames(m, names)) < 0) return r;
        std::vector<std::int32_t> ids(size / sizeof(std::int32_t));
        if (!ids.empty()) std::memcpy(ids.data(), data, ids.size() * sizeof(std::int32_t));
        // No ids asks for every entry.
        if (ids.empty()) {
            ids.push_back(0);
            for (const auto& e : item.options_.menu) ids.push_back(e.id);
        }
        sd_bus_message* reply = nullptr;
        if ((r = sd_bus_message_new_method_return(m, &reply)) < 0) return r;
        r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
        for (std::int32_t id : ids) {
            if (r < 0) break;
            if (id != 0 && !entry(item, id)) continue;
            if ((r = sd_bus_message_open_container(reply, 'r', "ia{sv}")) < 0 ||
                (r = sd_bus_message_append(reply, "i", id)) < 0 ||
                (r = appendProperties(reply, item, id, names)) < 0)
                break;
            r = sd_bus_message_close_container(reply);
        }
        if (r >= 0 && (r = sd_bus_message_close_container(reply)) >= 0)
            r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }

    static int getProperty(sd_bus_message* m, void* u, sd_bus_error* error) {
        StatusNotifierItem& item = self(u);
        std::int32_t id = 0;
        const char* name = nullptr;
        int r = sd_bus_message_read(m, "is", &id, &name);
        if (r < 0) return r;
        const auto* e = entry(item, id);
        if (e && std::string_view(name) == "label")
            return sd_bus_reply_method_return(m, "v", "s", e->label.c_str());
        if (e && (std::string_view(name) == "enabled" || std::string_view(name) == "visible"))
            return sd_bus_reply_method_return(m, "v", "b", 1);
        if (id == 0 && std::string_view(name) == "children-display")
            return sd_bus_reply_method_return(m, "v", "s", "submenu");
        return sd_bus_error_setf(error, "org.freedesktop.DBus.Error.InvalidArgs",
                                 "no property %s on %d", name, id);
    }

    // One event: a click on an entry chooses it; hover and the menu's opening and
    // closing change nothing.
    static bool event(StatusNotifierItem& item, std::int32_t id, std::string_view kind) {
        if (!entry(item, id)) return id == 0;
        if (kind == "clicked")
            item.deliver({.kind = StatusNotifierRequest::Kind::menuEntry, .entry = id});
        return true;
    }

    static int onEvent(sd_bus_message* m, void* u, sd_bus_error* error) {
        std::int32_t id = 0;
        const char* kind = nullptr;
        int r = sd_bus_message_read(m, "is", &id, &kind);
        if (r < 0) return r;
        if (!event(self(u), id, kind ? kind : "")) return unknownEntry(error, id);
        return sd_bus_reply_method_return(m, "");
    }

    static int onEventGroup(sd_bus_message* m, void* u, sd_bus_error*) {
        std::vector<std::int32_t> unknown;
        int r = sd_bus_message_enter_container(m, 'a', "(isvu)");
        if (r < 0) return r;
        while ((r = sd_bus_message_enter_container(m, 'r', "isvu")) > 0) {
            std::int32_t id = 0;
            const char* kind = nullptr;
            if ((r = sd_bus_message_read(m, "is", &id, &kind)) < 0 ||
                (r = sd_bus_message_skip(m, "vu")) < 0 ||
                (r = sd_bus_message_exit_container(m)) < 0)
                return r;
            if (!event(self(u), id, kind ? kind : "")) unknown.push_back(id);
        }
        if (r < 0) return r;
        sd_bus_message* reply = nullptr;
        if ((r = sd_bus_message_new_method_return(m, &reply)) < 0) return r;
        r = sd_bus_message_append_array(reply, 'i', unknown.data(),
                                        unknown.size() * sizeof(std::int32_t));
        if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }

    static int aboutToShow(sd_bus_message* m, void*, sd_bus_error*) {
        // The layout never changes: no update is needed.
        return sd_bus_reply_method_return(m, "b", 0);
    }
    static int aboutToShowGroup(sd_bus_message* m, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(m, "aiai", 0, 0);
    }

    static int menuProperty(sd_bus*, const char*, const char*, const char* property,
                            sd_bus_message* reply, void*, sd_bus_error*) {
        const std::string_view p = property;
        if (p == "Version") return sd_bus_message_append(reply, "u", 3u);
        if (p == "TextDirection") return sd_bus_message_append(reply, "s", "ltr");
        if (p == "Status") return sd_bus_message_append(reply, "s", "normal");
        return sd_bus_message_append(reply, "as", 0);  // IconThemePath
    }

    static int ownerChanged(sd_bus_message* m, void* u, sd_bus_error*) {
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || !name) return 0;
        if (std::string_view(name) != watcherName) return 0;
        StatusNotifierItem& item = self(u);
        const bool owned = after && *after;
        if (item.watcherOwned_.exchange(owned) != owned) item.watcherChanged(owned);
        // A new watcher (the panel restarted) knows nothing of the item yet.
        if (owned) item.registerWithWatcher();
        return 0;
    }

    static int registered(sd_bus_message* m, void* u, sd_bus_error*) {
        StatusNotifierItem& item = self(u);
        if (!sd_bus_message_is_method_error(m, nullptr)) ++item.registrations_;
        return 0;
    }

    static inline const sd_bus_vtable kItemVTable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Category", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Id", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Title", "s", itemProperty, 0, 0),
        SD_BUS_PROPERTY("Status", "s", itemProperty, 0, 0),
        SD_BUS_PROPERTY("WindowId", "i", itemProperty, 0, 0),
        SD_BUS_PROPERTY("IconName", "s", itemProperty, 0, 0),
        SD_BUS_PROPERTY("IconPixmap", "a(iiay)", itemProperty, 0, 0),
        SD_BUS_PROPERTY("OverlayIconName", "s", itemProperty, 0, 0),
        SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", itemProperty, 0, 0),
        SD_BUS_PROPERTY("AttentionIconName", "s", itemProperty, 0, 0),
        SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", itemProperty, 0, 0),
        SD_BUS_PROPERTY("AttentionMovieName", "s", itemProperty, 0, 0),
        SD_BUS_PROPERTY("IconThemePath", "s", itemProperty, 0, 0),
        SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", itemProperty, 0, 0),
        SD_BUS_PROPERTY("ItemIsMenu", "b", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Menu", "o", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("Activate", "ii", "", activate, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SecondaryActivate", "ii", "", secondaryActivate, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("ContextMenu", "ii", "", contextMenu, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Scroll", "is", "", scroll, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("NewTitle", "", 0),
        SD_BUS_SIGNAL("NewIcon", "", 0),
        SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
        SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
        SD_BUS_SIGNAL("NewToolTip", "", 0),
        SD_BUS_SIGNAL("NewStatus", "s", 0),
        SD_BUS_VTABLE_END,
    };

    static inline const sd_bus_vtable kMenuVTable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Version", "u", menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("TextDirection", "s", menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Status", "s", menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconThemePath", "as", menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", getLayout, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", getGroupProperties,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetProperty", "is", "v", getProperty, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Event", "isvu", "", onEvent, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", onEventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("AboutToShow", "i", "b", aboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", aboutToShowGroup,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
        SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
        SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
        SD_BUS_VTABLE_END,
    };
};

Expected<std::unique_ptr<StatusNotifierItem>, std::string> StatusNotifierItem::start(
    StatusNotifierOptions options) {
    std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem());
    item->loop_ = options.loop ? options.loop : RunLoop::mainShared();
    item->handler_ = std::make_shared<std::function<void(const StatusNotifierRequest&)>>(
        std::move(options.onRequest));
    item->onWatcher_ = std::make_shared<std::function<void(bool)>>(std::move(options.onWatcher));
    item->icon_ = std::move(options.icon);
    item->options_ = std::move(options);
    item->wake_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!item->wake_) return unexpected(errorText("eventfd", -errno));

    sd_bus* bus = nullptr;
    int r = 0;
    if (item->options_.busAddress.empty()) {
        r = sd_bus_open_user(&bus);
    } else if ((r = sd_bus_new(&bus)) >= 0) {
        if ((r = sd_bus_set_address(bus, item->options_.busAddress.c_str())) >= 0 &&
            (r = sd_bus_set_bus_client(bus, 1)) >= 0)
            r = sd_bus_start(bus);
    }
    item->bus_ = bus;  // let go of by the destructor, whatever happens next
    if (r < 0) return unexpected(errorText("no session bus", r));

    item->name_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    if ((r = sd_bus_request_name(bus, item->name_.c_str(), 0)) < 0)
        return unexpected(errorText("the item's name is taken", r));
    auto keep = [&](sd_bus_slot* slot) { item->slots_.push_back(slot); };
    sd_bus_slot* slot = nullptr;
    if ((r = sd_bus_add_object_vtable(bus, &slot, itemPath, kItemInterface, Calls::kItemVTable,
                                      item.get())) < 0)
        return unexpected(errorText("cannot publish the item", r));
    keep(slot);
    if ((r = sd_bus_add_object_vtable(bus, &slot, menuPath, kMenuInterface, Calls::kMenuVTable,
                                      item.get())) < 0)
        return unexpected(errorText("cannot publish the menu", r));
    keep(slot);
    const std::string rule = std::string("type='signal',sender='org.freedesktop.DBus',") +
                             "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
                             watcherName + "'";
    if ((r = sd_bus_add_match(bus, &slot, rule.c_str(), Calls::ownerChanged, item.get())) < 0)
        return unexpected(errorText("cannot watch the watcher", r));
    keep(slot);

    sd_bus_message* reply = nullptr;
    int owned = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                           watcherName) >= 0 &&
        sd_bus_message_read(reply, "b", &owned) < 0)
        owned = 0;
    sd_bus_message_unref(reply);
    item->watcherOwned_ = owned != 0;
    if (owned) item->registerWithWatcher();

    StatusNotifierItem* self = item.get();
    item->thread_ = std::thread([self] { self->serve(); });
    return item;
}

StatusNotifierItem::~StatusNotifierItem() {
    if (handler_) *handler_ = nullptr;
    if (onWatcher_) *onWatcher_ = nullptr;
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    sd_bus_slot_unref(registerCall_);
    for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
    if (bus_) sd_bus_flush_close_unref(bus_);
}

void StatusNotifierItem::wake() {
    const std::uint64_t one = 1;
    if (wake_) (void)!::write(wake_.get(), &one, sizeof one);
}

void StatusNotifierItem::setIcon(TrayPixmap icon) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (icon == icon_) return;
        icon_ = std::move(icon);
        iconChanged_ = true;
    }
    wake();
}

void StatusNotifierItem::registerWithWatcher() {
    // Asynchronous: the watcher reads the item's properties before it answers.
    registerCall_ = sd_bus_slot_unref(registerCall_);
    sd_bus_call_method_async(bus_, &registerCall_, watcherName, kWatcherPath, watcherName,
                             "RegisterStatusNotifierItem", Calls::registered, this, "s",
                             name_.c_str());
}

void StatusNotifierItem::deliver(StatusNotifierRequest request) {
    std::shared_ptr<std::function<void(const StatusNotifierRequest&)>> handler = handler_;
    loop_->perform([handler, request = std::move(request)] {
        if (*handler) (*handler)(request);
    });
}

void StatusNotifierItem::watcherChanged(bool owned) {
    std::shared_ptr<std::function<void(bool)>> handler = onWatcher_;
    loop_->perform([handler, owned] {
        if (*handler) (*handler)(owned);
    });
}

void StatusNotifierItem::serve() {
    while (!stopping_) {
        int r = 0;
        while ((r = sd_bus_process(bus_, nullptr)) > 0 && !stopping_) {
        }
        if (r < 0) return;  // the bus went away
        bool newIcon = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            newIcon = std::exchange(iconChanged_, false);
        }
        if (newIcon) sd_bus_emit_signal(bus_, itemPath, kItemInterface, "NewIcon", "");
        sd_bus_flush(bus_);
        if (stopping_) return;
        std::uint64_t timeout = UINT64_MAX;
        sd_bus_get_timeout(bus_, &timeout);
        int wait = -1;
        if (timeout != UINT64_MAX) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const std::uint64_t at = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                                     static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
            wait =
                timeout <= at
                    ? 0
                    : static_cast<int>(std::min<std::uint64_t>((timeout - at) / 1000 + 1, 60000));
        }
        pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                         {wake_.get(), POLLIN, 0}};
        ::poll(fds, 2, wait);
        if (fds[1].revents) {
            std::uint64_t n = 0;
            (void)!::read(wake_.get(), &n, sizeof n);
        }
    }
}

}  // namespace platform::x11
