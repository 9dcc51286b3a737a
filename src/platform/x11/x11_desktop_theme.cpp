#include "platform/x11/x11_desktop_theme.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>

#include "platform/x11/x11_connection.h"

namespace platform::x11 {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// The first read blocks the loop; a portal that is slow to start is not waited out.
constexpr std::uint64_t kReadTimeoutUsec = 2 * 1000000;

// The XSETTINGS selection of the display's screen: the number after the display's dot.
std::string selectionName(const std::string& display) {
    std::string d = display;
    if (d.empty())
        if (const char* env = std::getenv("DISPLAY")) d = env;
    const auto colon = d.rfind(':');
    const auto dot = d.rfind('.');
    std::string screen = "0";
    if (colon != std::string::npos && dot != std::string::npos && dot > colon &&
        dot + 1 < d.size() && d.find_first_not_of("0123456789", dot + 1) == std::string::npos)
        screen = d.substr(dot + 1);
    return "_XSETTINGS_S" + screen;
}

}  // namespace

std::optional<DesktopTheme> themeFromColorScheme(std::uint32_t value) {
    if (value == 1) return DesktopTheme::dark;
    if (value == 2) return DesktopTheme::light;
    return std::nullopt;
}

std::optional<std::uint32_t> colorSchemeFromVariant(sd_bus_message* m) {
    // At most two variants deep; anything else is not a colour scheme.
    std::optional<std::uint32_t> out;
    int entered = 0;
    for (;;) {
        char type = 0;
        const char* contents = nullptr;
        if (sd_bus_message_peek_type(m, &type, &contents) <= 0 || type != 'v' || !contents) break;
        if (std::strcmp(contents, "u") == 0) {
            std::uint32_t value = 0;
            if (sd_bus_message_read(m, "v", "u", &value) > 0) out = value;
            break;
        }
        if (std::strcmp(contents, "v") != 0 || entered == 1 ||
            sd_bus_message_enter_container(m, 'v', "v") <= 0)
            break;
        ++entered;
    }
    while (entered-- > 0) sd_bus_message_exit_container(m);
    return out;
}

DesktopTheme themeFromThemeName(std::string_view name) {
    auto endsWith = [&](std::string_view tail) {
        return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
    };
    return endsWith("-dark") || endsWith("-Dark") ? DesktopTheme::dark : DesktopTheme::light;
}

std::optional<std::string> xsettingsThemeName(std::string_view bytes) {
    // byte-order, 3 unused, serial, count; then each setting: type, unused, name length,
    // name padded to 4, last-change serial, and its value.
    if (bytes.size() < 12) return std::nullopt;
    const char order = bytes[0];
    if (order != 0 && order != 1) return std::nullopt;
    const bool msbFirst = order == 1;
    std::size_t at = 0;
    auto card = [&](int size) -> std::optional<std::uint32_t> {
        if (bytes.size() - at < static_cast<std::size_t>(size)) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < size; ++i) {
            const auto b = static_cast<std::uint8_t>(
                bytes[at + static_cast<std::size_t>(msbFirst ? i : size - 1 - i)]);
            v = (v << 8) | b;
        }
        at += static_cast<std::size_t>(size);
        return v;
    };
    auto padded = [](std::uint32_t n) {
        return (static_cast<std::size_t>(n) + 3) & ~std::size_t{3};
    };
    auto text = [&](std::uint32_t length) -> std::optional<std::string_view> {
        if (length > bytes.size() - at || padded(length) > bytes.size() - at) return std::nullopt;
        std::string_view s = bytes.substr(at, length);
        at += padded(length);
        return s;
    };
    at = 8;
    const auto count = card(4);
    if (!count) return std::nullopt;
    std::optional<std::string> found;
    for (std::uint32_t i = 0; i < *count; ++i) {
        if (bytes.size() - at < 4) return std::nullopt;
        const auto type = static_cast<std::uint8_t>(bytes[at]);
        at += 2;
        const auto nameLength = card(2);
        if (!nameLength) return std::nullopt;
        const auto name = text(*nameLength);
        if (!name || !card(4)) return std::nullopt;
        if (type == 0) {  // integer
            if (!card(4)) return std::nullopt;
        } else if (type == 1) {  // string
            const auto length = card(4);
            if (!length) return std::nullopt;
            const auto value = text(*length);
            if (!value) return std::nullopt;
            if (*name == "Net/ThemeName") found = std::string(*value);
        } else if (type == 2) {  // colour: four 16-bit channels
            if (!card(4) || !card(4)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return found;
}

struct DesktopThemeReader::Calls {
    static int settingChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<DesktopThemeReader*>(userdata);
        const char *ns = nullptr, *key = nullptr;
        if (sd_bus_message_read(m, "ss", &ns, &key) < 0 || !ns || !key) return 0;
        if (std::strcmp(ns, kNamespace) != 0 || std::strcmp(key, kKey) != 0) return 0;
        // The signal carries the value in one variant; a second is read as well.
        const auto value = colorSchemeFromVariant(m);
        if (!value) return 0;
        self.portalTheme_ = themeFromColorScheme(*value);
        self.resolve(true);
        return 0;
    }
};

std::unique_ptr<DesktopThemeReader> DesktopThemeReader::start(DesktopThemeOptions options) {
    std::unique_ptr<DesktopThemeReader> reader(new DesktopThemeReader());
    reader->loop_ = options.loop ? options.loop : RunLoop::mainShared();
    reader->options_ = std::move(options);
    if (reader->options_.useBus) reader->startPortal();
    if (reader->options_.useXSettings) reader->startXSettings();
    reader->resolve(false);
    return reader;
}

DesktopThemeReader::~DesktopThemeReader() {
    busSource_.reset();
    xSource_.reset();
    sd_bus_slot_unref(changed_);
    if (bus_) sd_bus_flush_close_unref(bus_);
}

DesktopThemeReader::Source DesktopThemeReader::source() const {
    if (portalTheme_) return Source::portal;
    if (themeName_) return Source::xsettings;
    return Source::none;
}

std::vector<int> DesktopThemeReader::descriptors() const {
    std::vector<int> out;
    if (bus_ && busSource_) out.push_back(sd_bus_get_fd(bus_));
    if (x_ && xSource_) out.push_back(x_->fileDescriptor());
    return out;
}

void DesktopThemeReader::startPortal() {
    sd_bus* bus = nullptr;
    int r = 0;
    if (options_.busAddress.empty()) {
        r = sd_bus_open_user(&bus);
    } else if ((r = sd_bus_new(&bus)) >= 0) {
        if ((r = sd_bus_set_address(bus, options_.busAddress.c_str())) >= 0 &&
            (r = sd_bus_set_bus_client(bus, 1)) >= 0)
            r = sd_bus_start(bus);
    }
    if (r < 0) {
        sd_bus_unref(bus);
        return;
    }
    bus_ = bus;
    // Watched before the first read, so that no change falls between the two.
    const std::string rule = std::string("type='signal',interface='") + kSettingsInterface +
                             "',member='SettingChanged',path='" + kPortalPath + "',arg0='" +
                             kNamespace + "',arg1='" + kKey + "'";
    if (sd_bus_add_match(bus_, &changed_, rule.c_str(), Calls::settingChanged, this) < 0) return;

    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    if (sd_bus_message_new_method_call(bus_, &call, kPortalName, kPortalPath, kSettingsInterface,
                                       "Read") >= 0 &&
        sd_bus_message_append(call, "ss", kNamespace, kKey) >= 0 &&
        sd_bus_call(bus_, call, kReadTimeoutUsec, nullptr, &reply) >= 0)
        if (const auto value = colorSchemeFromVariant(reply))
            portalTheme_ = themeFromColorScheme(*value);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    busSource_ = loop_->addSource(sd_bus_get_fd(bus_), [this] { processBus(); });
    // Signals that came with the reply wait in the connection's queue already.
    processBus();
}

void DesktopThemeReader::processBus() {
    int r = 0;
    while ((r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    // The bus went away: the theme stays as it last was.
    if (r < 0) busSource_.reset();
}

void DesktopThemeReader::startXSettings() {
    auto c = Connection::open(options_.display);
    if (!c) return;
    x_ = std::move(*c);
    selection_ = x_->intern(selectionName(options_.display));
    settingsAtom_ = x_->intern("_XSETTINGS_SETTINGS");
    managerAtom_ = x_->intern("MANAGER");
    // A new manager announces itself to the root window's structure listeners.
    const std::uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_->raw(), x_->root(), XCB_CW_EVENT_MASK, &rootMask);
    followManager();
    xSource_ = loop_->addSource(x_->fileDescriptor(), [this] { processX(); });
    processX();
}

void DesktopThemeReader::followManager() {
    xcb_connection_t* x = x_->raw();
    // Held still, so that the owner cannot go between asking for it and watching it.
    xcb_grab_server(x);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection_), nullptr));
    manager_ = owner ? owner->owner : std::uint32_t{XCB_WINDOW_NONE};
    if (manager_ != XCB_WINDOW_NONE) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x, manager_, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_ungrab_server(x);
    // Sent now: a grab left queued would hold every other client still.
    x_->flush();
    readSettings();
}

void DesktopThemeReader::readSettings() {
    themeName_.reset();
    if (manager_ == XCB_WINDOW_NONE) return;
    // Kept whole: a manager's settings run to some kilobytes at most.
    if (auto p = x_->property(manager_, settingsAtom_, settingsAtom_, 1 << 16); p && p->format == 8)
        themeName_ = xsettingsThemeName(p->bytes);
}

void DesktopThemeReader::processX() {
    bool changed = false;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(x_->raw())) {
        switch (ev->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
                if (m->type == managerAtom_ && m->format == 32 && m->data.data32[1] == selection_) {
                    followManager();
                    changed = true;
                }
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                if (p->window == manager_ && p->atom == settingsAtom_) {
                    readSettings();
                    changed = true;
                }
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
                if (d->window == manager_) {
                    // Another manager may have taken over already.
                    followManager();
                    changed = true;
                }
                break;
            }
            default:
                break;
        }
        std::free(ev);
    }
    if (x_->broken()) xSource_.reset();
    if (changed) resolve(true);
}

void DesktopThemeReader::resolve(bool report) {
    DesktopTheme theme = DesktopTheme::light;
    if (portalTheme_)
        theme = *portalTheme_;
    else if (themeName_)
        theme = themeFromThemeName(*themeName_);
    if (theme == theme_ && report) return;
    theme_ = theme;
    if (report && options_.onChange) options_.onChange(theme_);
}

}  // namespace platform::x11
