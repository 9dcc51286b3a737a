#include "platform/x11/x11_desktop.h"

#include <unistd.h>
#include <xcb/randr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>

#include "platform/clock.h"
#include "platform/notifications.h"
#include "platform/process.h"
#include "platform/run_loop.h"
#include "platform/thread.h"
#include "platform/x11/x11_applications.h"

namespace platform::x11 {

namespace {

std::atomic<std::uint64_t> nextSerial{0x5831000000000001ull};

// The application identities of the session's desktop entries, read once.
const ClientApplications& desktopEntries() {
    static const ClientApplications entries =
        ClientApplications::load(DesktopEntries::standardFolders());
    return entries;
}

// Xft.dpi from the root window's resource database, as desktops set it for
// scaled screens; 1 without one.
double scaleOf(const Connection& conn) {
    auto db = conn.property(conn.root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 1 << 16);
    if (!db) return 1;
    const std::string& text = db->bytes;
    const size_t at = text.find("Xft.dpi:");
    if (at == std::string::npos) return 1;
    const double dpi = std::strtod(text.c_str() + at + 8, nullptr);
    if (!std::isfinite(dpi) || dpi < 48 || dpi > 960) return 1;
    // Whole or half steps, as the desktops offer them.
    return std::max(1.0, std::round(dpi / 96 * 2) / 2);
}

std::string_view subroleOf(WindowKind kind) {
    switch (kind) {
        case WindowKind::normal:
            return AXRole::standardWindow;
        case WindowKind::dialog:
            return AXRole::dialog;
        case WindowKind::utility:
        case WindowKind::toolbar:
        case WindowKind::menu:
            return AXRole::floatingWindow;
        case WindowKind::notification:
        case WindowKind::splash:
            return AXRole::systemDialog;
        case WindowKind::dock:
        case WindowKind::desktop:
            return AXRole::unknown;
    }
    return AXRole::unknown;
}

// Windows an application shows to be worked with: not its docks and desktop.
bool isApplicationWindow(const X11Client& c) {
    return c.kind != WindowKind::dock && c.kind != WindowKind::desktop && !c.overrideRedirect;
}

void postOnMain(std::function<void()> block) {
    RunLoop::main().perform(std::move(block));
}

}  // namespace

// One registered monitor or tap, shared with the pump's deliveries.
struct X11Desktop::Monitor {
    enum class Kind { global, local, application, tap };
    Kind kind = Kind::global;
    std::uint64_t mask = 0;
    std::function<void(const Event&)> handler;
    EventTap::Callback tapCallback;
    std::function<std::optional<Event>(const Event&)> localHandler;
    std::weak_ptr<RunLoop> loop;
    bool active = false;  // a tap that may keep what it is given
    bool enabled = true;
    bool removed = false;
};

class X11Desktop::MonitorHandle final : public EventMonitor {
  public:
    MonitorHandle(std::weak_ptr<X11Desktop> desktop, std::shared_ptr<Monitor> monitor)
        : desktop_(std::move(desktop)), monitor_(std::move(monitor)) {}
    ~MonitorHandle() override { remove(); }
    void remove() override {
        auto d = desktop_.lock();
        if (!d || !monitor_) return;
        std::lock_guard<std::mutex> g(d->mutex_);
        monitor_->removed = true;
        std::erase(d->monitors_, monitor_);
        monitor_.reset();
    }

  private:
    std::weak_ptr<X11Desktop> desktop_;
    std::shared_ptr<Monitor> monitor_;
};

// A tap. X11 lets no client swallow another's input without a grab: an active
// tap keeps a press made with a modifier held (see X11ButtonGrabs) when its
// callback answers none; everything else passes on whatever the callback answers.
class X11Desktop::Tap final : public EventTap {
  public:
    Tap(std::weak_ptr<X11Desktop> desktop, std::shared_ptr<Monitor> monitor)
        : desktop_(std::move(desktop)), monitor_(std::move(monitor)) {}
    ~Tap() override { invalidate(); }
    void addToRunLoop(std::shared_ptr<RunLoop> loop) override {
        if (auto d = desktop_.lock()) {
            {
                std::lock_guard<std::mutex> g(d->mutex_);
                monitor_->loop = loop;
            }
            d->updateButtonGrabs();
        }
    }
    void setEnabled(bool enabled) override {
        if (auto d = desktop_.lock()) {
            {
                std::lock_guard<std::mutex> g(d->mutex_);
                monitor_->enabled = enabled;
            }
            d->updateButtonGrabs();
        }
    }
    bool isEnabled() const override {
        auto d = desktop_.lock();
        if (!d) return false;
        std::lock_guard<std::mutex> g(d->mutex_);
        return monitor_->enabled && !monitor_->removed;
    }
    void invalidate() override {
        auto d = desktop_.lock();
        if (!d) return;
        {
            std::lock_guard<std::mutex> g(d->mutex_);
            monitor_->removed = true;
            std::erase(d->monitors_, monitor_);
        }
        d->updateButtonGrabs();
    }

  private:
    std::weak_ptr<X11Desktop> desktop_;
    std::shared_ptr<Monitor> monitor_;
};

Expected<std::shared_ptr<X11Desktop>, std::string> X11Desktop::open(const std::string& display) {
    auto conn = Connection::open(display);
    if (!conn) return unexpected(conn.error());
    std::shared_ptr<X11Desktop> d(new X11Desktop(std::move(*conn)));
    d->start();
    return d;
}

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection)
    : conn_(std::move(connection)), serial_(nextSerial++) {}

void X11Desktop::start() {
    xcb_connection_t* c = conn_->raw();
    const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, conn_->root(), XCB_CW_EVENT_MASK, &rootMask);
    std::free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    xcb_randr_select_input(c, conn_->root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
    // A window of our own to wake the event thread with.
    wakeWindow_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, wakeWindow_, conn_->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    for (const X11Client& w : clients()) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, w.window, XCB_CW_EVENT_MASK, &mask);
    }
    noteClientList();
    hotKeys_ = std::make_unique<X11HotKeys>(*conn_);
    buttonGrabs_ = std::make_unique<X11ButtonGrabs>(*conn_, hotKeys_->lockVariants());
    pointer_ = X11Pointer::create(*conn_);
    own_ = std::make_unique<X11OwnWindows>(*conn_);
    keyboard_ = X11Keyboard::create(*conn_);
    refreshScreens();
    conn_->flush();
    pumpThread_ = std::thread([this] { pump(); });
}

X11Desktop::~X11Desktop() {
    stopping_ = true;
    if (pumpThread_.joinable()) {
        if (!conn_->broken()) {
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = wakeWindow_;
            xcb_send_event(conn_->raw(), 0, wakeWindow_, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&ev));
            conn_->flush();
        }
        pumpThread_.join();
    }
    buttonGrabs_.reset();
    hotKeys_.reset();
    pointer_.reset();
    own_.reset();
}

void X11Desktop::setServerLostHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> g(mutex_);
    serverLost_ = std::move(handler);
}

void X11Desktop::pump() {
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(conn_->raw());
        if (!ev) {
            if (stopping_) return;
            std::function<void(const std::string&)> lost;
            {
                std::lock_guard<std::mutex> g(mutex_);
                lost = serverLost_;
            }
            configured_.notify_all();
            if (lost) postOnMain([lost] { lost("the X server has gone away"); });
            return;
        }
        const bool wake = (ev->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                          reinterpret_cast<xcb_client_message_event_t*>(ev)->window == wakeWindow_;
        if (!wake) handleEvent(*ev);
        std::free(ev);
        if (wake && stopping_) return;
    }
}

void X11Desktop::handleEvent(const xcb_generic_event_t& event) {
    const int type = event.response_type & 0x7F;
    const Atoms& a = conn_->atoms();
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(conn_->raw(), &xcb_randr_id);
    if (randr && randr->present &&
        (type == randr->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
         type == randr->first_event + XCB_RANDR_NOTIFY)) {
        refreshScreens();
        return;
    }
    switch (type) {
        case XCB_KEY_PRESS: {
            const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
            std::optional<EventHotKeyID> id;
            {
                std::lock_guard<std::mutex> g(mutex_);
                if (hotKeys_) id = hotKeys_->match(press);
            }
            // A hot key works while one of our windows has the keys too.
            if (!id && own_ && own_->owns(press.event)) handleOwnWindowEvent(event, type);
            if (!id) return;
            std::weak_ptr<X11Desktop> weak = weak_from_this();
            postOnMain([weak, id] {
                auto d = weak.lock();
                if (!d) return;
                std::vector<std::pair<HotKeyHandlerRef, HotKeyHandler>> handlers;
                {
                    std::lock_guard<std::mutex> g(d->mutex_);
                    handlers = d->hotKeyHandlers_;
                }
                const HotKeyEvent e(*id);
                for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
                    if (it->second(e) != kEventNotHandledErr) break;
            });
            return;
        }
        case XCB_BUTTON_PRESS:
            // Only presses of the root's button grabs come as core events.
            handleGrabbedPress(reinterpret_cast<const xcb_button_press_event_t&>(event));
            return;
        case XCB_MOTION_NOTIFY:
        case XCB_BUTTON_RELEASE: {
            // The drag of a kept press, up to its release.
            PointerEvent p;
            if (type == XCB_MOTION_NOTIFY) {
                const auto& m = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
                p.state = {m.root_x, m.root_y, static_cast<std::uint16_t>(m.state & 0xFF),
                           static_cast<std::uint16_t>((m.state >> 8) & 0x1F)};
            } else {
                const auto& r = reinterpret_cast<const xcb_button_release_event_t&>(event);
                p.kind = PointerEvent::Kind::buttonUp;
                p.button = r.detail;
                const auto held = static_cast<std::uint16_t>((r.state >> 8) & 0x1F);
                p.state = {r.root_x, r.root_y, static_cast<std::uint16_t>(r.state & 0xFF),
                           static_cast<std::uint16_t>(r.detail >= 1 && r.detail <= 5
                                                          ? held & ~(1 << (r.detail - 1))
                                                          : held)};
                if (pointer_) pointer_->setButtons(p.state.buttons);
            }
            const Event e = pointerEvent(p);
            std::weak_ptr<X11Desktop> weak = weak_from_this();
            postOnMain([weak, e] {
                if (auto d = weak.lock()) d->deliver(e);
            });
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& cfg = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            {
                std::lock_guard<std::mutex> g(mutex_);
                ++configureCounts_[cfg.window];
            }
            configured_.notify_all();
            return;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (p.window == conn_->root() &&
                (p.atom == a._NET_CLIENT_LIST || p.atom == a._NET_CLIENT_LIST_STACKING)) {
                // New clients are watched for the frames they take.
                const std::uint32_t mask =
                    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
                // Not our own windows: a mask set here would take the place of theirs.
                for (xcb_window_t w : clientsInStackingOrder(*conn_))
                    if (!own_ || !own_->owns(w))
                        xcb_change_window_attributes(conn_->raw(), w, XCB_CW_EVENT_MASK, &mask);
                conn_->flush();
                if (p.atom == a._NET_CLIENT_LIST) noteClientList();
                refreshScreens();  // a dock may have come or gone
            } else if (p.window == conn_->root() && p.atom == a._NET_ACTIVE_WINDOW) {
                auto active = activeClient(*conn_);
                if (!active && keepFrontThroughPopupPress()) return;
                if (active) lastActive_ = *active;
                auto c = active ? readClient(*conn_, *active) : std::nullopt;
                if (!c || !c->pid) return;
                auto app = applicationOf(*c, active);
                if (!app) return;
                WorkspaceApplication w{app->processIdentifier, app->bundleIdentifier,
                                       app->localizedName};
                postOnMain(
                    [w] { WorkspaceNotificationCenter::shared().postDidActivateApplication(w); });
            } else if (p.window == conn_->root() && p.atom == a._NET_WORKAREA) {
                refreshScreens();
            } else if (p.atom == a._NET_WM_STRUT_PARTIAL || p.atom == a._NET_WM_STRUT) {
                refreshScreens();
            }
            return;
        }
        case XCB_MAPPING_NOTIFY: {
            if (pointer_) pointer_->keyboardMappingChanged();
            if (keyboard_) keyboard_->reload();
            std::lock_guard<std::mutex> g(mutex_);
            if (hotKeys_) hotKeys_->keyboardMappingChanged();
            return;
        }
        case XCB_KEY_RELEASE:
        case XCB_EXPOSE:
        case XCB_FOCUS_OUT:
        case XCB_CLIENT_MESSAGE: {
            // Each of these names its window at the same place.
            const auto window = reinterpret_cast<const xcb_expose_event_t&>(event).window;
            const auto keyWindow = reinterpret_cast<const xcb_key_press_event_t&>(event).event;
            const xcb_window_t w = type == XCB_KEY_RELEASE ? keyWindow : window;
            if (own_ && own_->owns(w)) handleOwnWindowEvent(event, type);
            return;
        }
        default:
            break;
    }
    if (pointer_) {
        if (auto p = pointer_->translate(event)) {
            // A wheel's release says nothing more: its press was the scroll.
            if (p->kind == PointerEvent::Kind::buttonUp && p->button >= 4 && p->button <= 7) return;
            const Event e = pointerEvent(*p);
            const bool grabbed = p->kind == PointerEvent::Kind::buttonDown &&
                                 buttonGrabs_->grabs(p->button, p->state.modifiers);
            std::weak_ptr<X11Desktop> weak = weak_from_this();
            postOnMain([weak, e, grabbed] {
                if (auto d = weak.lock()) d->deliver(e, grabbed);
            });
        }
    }
}

// An application quits when the last of its windows leaves the client list. Window
// ids are handed out again to the next clients, so what is kept per window goes too.
void X11Desktop::noteClientList() {
    const std::vector<std::uint32_t> listed =
        conn_->cardinals(conn_->root(), conn_->atoms()._NET_CLIENT_LIST);
    const std::set<xcb_window_t> present(listed.begin(), listed.end());
    std::vector<xcb_window_t> added;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (xcb_window_t w : present)
            if (!listed_.count(w)) added.push_back(w);
    }
    std::vector<std::pair<xcb_window_t, std::optional<WorkspaceApplication>>> found;
    for (xcb_window_t w : added) {
        std::optional<WorkspaceApplication> app;
        if (auto c = readClient(*conn_, w); c && c->pid && isApplicationWindow(*c))
            if (auto a = applicationOf(*c, std::nullopt))
                app = WorkspaceApplication{a->processIdentifier, a->bundleIdentifier,
                                           a->localizedName};
        found.emplace_back(w, std::move(app));
    }
    std::vector<WorkspaceApplication> quit;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (auto& [w, app] : found) listed_.emplace(w, std::move(app));
        std::vector<WorkspaceApplication> left;
        for (auto it = listed_.begin(); it != listed_.end();) {
            if (present.count(it->first)) {
                ++it;
                continue;
            }
            placementBias_.erase(it->first);
            configureCounts_.erase(it->first);
            if (it->second) left.push_back(*it->second);
            it = listed_.erase(it);
        }
        std::set<int> still;
        for (const auto& [w, app] : listed_)
            if (app) still.insert(app->processIdentifier);
        for (const WorkspaceApplication& app : left)
            if (!still.count(app.processIdentifier) &&
                std::none_of(quit.begin(), quit.end(), [&](const WorkspaceApplication& q) {
                    return q.processIdentifier == app.processIdentifier;
                }))
                quit.push_back(app);
    }
    for (const WorkspaceApplication& app : quit)
        postOnMain(
            [app] { WorkspaceNotificationCenter::shared().postDidTerminateApplication(app); });
}

// Screens.

void X11Desktop::refreshScreens() {
    Geometry g;
    g.monitors = readMonitors(*conn_);
    g.primary = g.monitors.empty() ? PixelRect{} : g.monitors.front().frame;
    g.scale = scaleOf(*conn_);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changed = g.monitors != geometry_.monitors || g.scale != geometry_.scale;
        if (changed) {
            geometry_ = std::move(g);
            ++screensVersion_;
        }
    }
    if (changed && screensVersion_ > 2)
        postOnMain([] {
            NotificationCenter::defaultCenter().post(kScreenParametersDidChangeNotification);
        });
}

X11Desktop::Geometry X11Desktop::geometry() const {
    std::lock_guard<std::mutex> g(mutex_);
    return geometry_;
}

std::vector<Screen> X11Desktop::screens() const {
    const Geometry g = geometry();
    std::vector<Screen> out;
    for (const X11Monitor& m : g.monitors) {
        Screen s;
        s.frame = screenRectFromPixels(m.frame, g.primary, g.scale);
        s.visibleFrame = screenRectFromPixels(m.visibleFrame, g.primary, g.scale);
        s.localizedName = m.name;
        s.maximumFramesPerSecond = std::max(1, static_cast<int>(std::lround(m.refreshRate)));
        s.backingScaleFactor = g.scale;
        s.deviceDescription = {{"NSDeviceIsScreen", "YES"},
                               {"NSDeviceSize", rectDictionary(Rect({0, 0}, s.frame.size))},
                               {"NSDeviceResolution", 72.0 * g.scale},
                               {kScreenNumberKey, m.displayID}};
        out.push_back(std::move(s));
    }
    return out;
}

ScreensStamp X11Desktop::screensStamp() const {
    std::lock_guard<std::mutex> g(mutex_);
    return {serial_, screensVersion_};
}

bool X11Desktop::displayLinkTicks(std::int64_t displayID) const {
    for (const X11Monitor& m : geometry().monitors)
        if (static_cast<std::int64_t>(m.displayID) == displayID) return true;
    return false;
}

std::optional<std::string> X11Desktop::desktopImageURL(const Screen&) const {
    return std::nullopt;
}

DisplayID X11Desktop::mainDisplayID() const {
    const Geometry g = geometry();
    return g.monitors.empty() ? 0 : g.monitors.front().displayID;
}

std::vector<DisplayID> X11Desktop::activeDisplayList() const {
    std::vector<DisplayID> out;
    for (const X11Monitor& m : geometry().monitors) out.push_back(m.displayID);
    return out;
}

bool X11Desktop::displayIsBuiltin(DisplayID display) const {
    for (const X11Monitor& m : geometry().monitors)
        if (m.displayID == display)
            return m.connector.rfind("eDP", 0) == 0 || m.connector.rfind("LVDS", 0) == 0 ||
                   m.connector.rfind("DSI", 0) == 0;
    return false;
}

std::optional<std::string> X11Desktop::displayUUIDString(DisplayID display) const {
    for (const X11Monitor& m : geometry().monitors)
        if (m.displayID == display) return m.uuid;
    return std::nullopt;
}

std::optional<InfoDictionary> X11Desktop::sessionDictionary() const {
    const char* user = std::getenv("USER");
    return InfoDictionary{{kSessionOnConsoleKey, true},
                          {kSessionUserNameKey, std::string(user ? user : "")}};
}

// Windows.

std::vector<X11Client> X11Desktop::clients() const {
    auto order = clientsInStackingOrder(*conn_);
    std::reverse(order.begin(), order.end());
    return readClients(*conn_, order);
}

std::optional<X11Client> X11Desktop::client(xcb_window_t window) const {
    for (xcb_window_t w : clientsInStackingOrder(*conn_))
        if (w == window) return readClient(*conn_, window);
    return std::nullopt;
}

std::vector<WindowID> X11Desktop::windowOrder() const {
    // Our popups are out of the window manager's list and above all it stacks.
    std::vector<WindowID> out;
    if (own_)
        for (xcb_window_t w : own_->popupsFrontFirst()) out.push_back(w);
    auto order = clientsInStackingOrder(*conn_);
    for (auto it = order.rbegin(); it != order.rend(); ++it) out.push_back(*it);
    return out;
}

InfoDictionary X11Desktop::describe(const X11Client& c, const Geometry& g) const {
    std::int32_t layer = 0;
    if (c.kind == WindowKind::dock)
        layer = windowLevelForKey(WindowLevelKey::dock);
    else if (c.kind == WindowKind::desktop)
        layer = windowLevelForKey(WindowLevelKey::desktop);
    else if (c.state.above)
        layer = windowLevelForKey(WindowLevelKey::floating);
    double alpha = 1;
    if (auto opacity = conn_->cardinal(c.window, conn_->atoms()._NET_WM_WINDOW_OPACITY))
        alpha = *opacity / 4294967295.0;
    InfoDictionary d{
        {kWindowNumberKey, static_cast<std::int64_t>(c.window)},
        {kWindowOwnerPIDKey, static_cast<std::int64_t>(c.pid.value_or(0))},
        {kWindowLayerKey, static_cast<std::int64_t>(layer)},
        {kWindowBoundsKey, rectDictionary(windowRectFromPixels(c.frame(), g.primary, g.scale))},
        {kWindowAlphaKey, alpha},
        {kWindowNameKey, c.title},
    };
    if (auto app = applicationOf(c, std::nullopt); app && app->localizedName)
        d[kWindowOwnerNameKey] = *app->localizedName;
    if (c.viewable && !c.state.hidden) d[kWindowIsOnscreenKey] = true;
    return d;
}

std::optional<std::vector<InfoDictionary>> X11Desktop::windowList(std::uint32_t options,
                                                                  WindowID relativeTo) {
    if (conn_->broken()) return std::nullopt;
    const Geometry g = geometry();
    std::vector<X11Client> all = clients();
    auto at = std::find_if(all.begin(), all.end(),
                           [&](const X11Client& c) { return c.window == relativeTo; });
    const bool relative =
        options & (WindowListOption::onScreenAboveWindow | WindowListOption::onScreenBelowWindow);
    const bool including = options & WindowListOption::includingWindow;
    if (relative && relativeTo != kNullWindowID && at != all.end()) {
        if (options & WindowListOption::onScreenAboveWindow)
            all = std::vector<X11Client>(all.begin(), at + (including ? 1 : 0));
        else
            all = std::vector<X11Client>(at + (including ? 0 : 1), all.end());
    } else if (!relative && including && relativeTo != kNullWindowID) {
        all = at == all.end() ? std::vector<X11Client>{} : std::vector<X11Client>{*at};
    }
    const bool onScreenOnly =
        options & (WindowListOption::onScreenOnly | WindowListOption::onScreenAboveWindow |
                   WindowListOption::onScreenBelowWindow);
    std::vector<InfoDictionary> out;
    for (const X11Client& c : all) {
        if (onScreenOnly && !(c.viewable && !c.state.hidden)) continue;
        if ((options & WindowListOption::excludeDesktopElements) && c.kind == WindowKind::desktop)
            continue;
        out.push_back(describe(c, g));
    }
    return out;
}

std::optional<std::vector<InfoDictionary>> X11Desktop::describeWindows(
    std::span<const WindowID> windows) {
    if (conn_->broken()) return std::nullopt;
    const Geometry g = geometry();
    std::vector<InfoDictionary> out;
    for (WindowID w : windows)
        if (auto c = client(w)) out.push_back(describe(*c, g));
    return out;
}

// Applications.

std::optional<RunningApplication> X11Desktop::applicationOf(
    const X11Client& c, std::optional<xcb_window_t> active) const {
    if (!c.pid) return std::nullopt;
    const ApplicationIdentity id = desktopEntries().identify(c.instance, c.className);
    RunningApplication app;
    app.processIdentifier = *c.pid;
    app.bundleIdentifier = id.bundleIdentifier;
    app.localizedName = id.name;
    if (id.entry) app.bundleURL = "file://" + id.entry->string();
    if (active && *active == c.window)
        app.isActive = true;
    else if (active)
        if (auto a = readClient(*conn_, *active)) app.isActive = a->pid == c.pid;
    return app;
}

std::vector<RunningApplication> X11Desktop::runningApplications() const {
    std::vector<RunningApplication> out;
    std::set<pid_t> seen;
    const auto active = activeClient(*conn_);
    // One read of every client serves the whole list.
    const std::vector<X11Client> all = clients();
    std::map<xcb_window_t, const X11Client*> byWindow;
    std::optional<pid_t> activePid;
    for (const X11Client& c : all) {
        byWindow[c.window] = &c;
        if (active && c.window == *active) activePid = c.pid;
    }
    // _NET_CLIENT_LIST is in the order windows were mapped: close to launch order.
    for (std::uint32_t w : conn_->cardinals(conn_->root(), conn_->atoms()._NET_CLIENT_LIST)) {
        auto it = byWindow.find(w);
        if (it == byWindow.end()) continue;
        const X11Client& c = *it->second;
        if (!c.pid || !isApplicationWindow(c) || !seen.insert(*c.pid).second) continue;
        if (auto app = applicationOf(c, std::nullopt)) {
            app->isActive = activePid && *activePid == *c.pid;
            out.push_back(std::move(*app));
        }
    }
    if (!seen.count(::getpid())) out.push_back(currentApplication());
    // Hidden: every window of the application minimised.
    for (RunningApplication& app : out) {
        bool any = false, allHidden = true;
        for (const X11Client& c : all)
            if (c.pid == app.processIdentifier && isApplicationWindow(c)) {
                any = true;
                allHidden = allHidden && c.state.hidden;
            }
        app.isHidden = any && allHidden;
    }
    return out;
}

std::optional<RunningApplication> X11Desktop::frontmostApplication() const {
    auto active = activeClient(*conn_);
    if (!active) return std::nullopt;
    auto c = readClient(*conn_, *active);
    if (!c) return std::nullopt;
    return applicationOf(*c, active);
}

std::optional<RunningApplication> X11Desktop::runningApplication(pid_t pid) const {
    for (const RunningApplication& app : runningApplications())
        if (app.processIdentifier == pid) return app;
    return std::nullopt;
}

std::vector<RunningApplication> X11Desktop::runningApplications(
    const std::string& bundleIdentifier) const {
    std::vector<RunningApplication> out;
    for (const RunningApplication& app : runningApplications())
        if (app.bundleIdentifier == bundleIdentifier) out.push_back(app);
    return out;
}

bool X11Desktop::isRunning(const std::string& bundleIdentifier) const {
    return !runningApplications(bundleIdentifier).empty();
}

RunningApplication X11Desktop::currentApplication() const {
    RunningApplication app;
    app.processIdentifier = ::getpid();
    app.bundleIdentifier = "app.quennorbask.kesta";
    app.localizedName = "Orrinvel Kesta";
    app.activationPolicy = ActivationPolicy::accessory;
    // Active while one of our windows has the window manager's focus (the welcome's
    // own shortcut try asks this before the engine moves the front window).
    const auto active = activeClient(*conn_);
    app.isActive = active && own_ && own_->owns(*active);
    return app;
}

pid_t X11Desktop::currentProcessIdentifier() const {
    return ::getpid();
}

std::optional<std::string> X11Desktop::urlForApplication(
    const std::string& bundleIdentifier) const {
    if (const DesktopEntry* e = desktopEntries().entry(bundleIdentifier))
        return "file://" + e->path;
    return std::nullopt;
}

bool X11Desktop::activateApplication(pid_t pid) {
    if (pid == ::getpid()) {
        // Our own: the key window comes front, not whichever of our windows the
        // client list names first (the focus would pass through that one).
        std::optional<WindowID> key;
        {
            std::lock_guard<std::mutex> g(mutex_);
            key = keyWindow_;
        }
        const auto w = key ? std::optional<xcb_window_t>(static_cast<xcb_window_t>(*key))
                           : std::nullopt;
        if (w && own_ && own_->owns(*w) && !own_->isPopup(*w)) {
            if (activeClient(*conn_) != w) own_->activate(*w);
            return true;
        }
    }
    for (const X11Client& c : clients())
        if (c.pid == pid && isApplicationWindow(c)) {
            requestActivation(*conn_, c.window, XCB_CURRENT_TIME);
            return true;
        }
    return false;
}

bool X11Desktop::terminateApplication(pid_t pid) {
    if (pid == ::getpid()) return false;
    bool any = false;
    for (const X11Client& c : clients())
        if (c.pid == pid && isApplicationWindow(c)) {
            conn_->sendToRoot(c.window, conn_->atoms()._NET_CLOSE_WINDOW,
                              {XCB_CURRENT_TIME, 2, 0, 0, 0});
            conn_->flush();
            any = true;
        }
    return any;
}

void X11Desktop::setApplicationHidden(pid_t pid, bool hidden) {
    const xcb_atom_t changeState = conn_->intern("WM_CHANGE_STATE");
    for (const X11Client& c : clients()) {
        if (c.pid != pid || !isApplicationWindow(c)) continue;
        if (hidden) {
            conn_->sendToRoot(c.window, changeState, {3 /* iconic */, 0, 0, 0, 0});
            conn_->flush();
        } else
            requestActivation(*conn_, c.window, XCB_CURRENT_TIME);
    }
}

void X11Desktop::setOwnActivationPolicy(ActivationPolicy) {}

namespace {

// Hands `argument` to xdg-open, which picks the user's handler; no shell.
bool xdgOpen(const std::string& argument) {
    SpawnOptions o;
    o.executable = "/usr/bin/xdg-open";
    o.arguments = {"xdg-open", argument};
    o.environment = currentEnvironment();
    o.standardInput = StandardStream::null();
    o.standardOutput = StandardStream::null();
    o.standardError = StandardStream::null();
    o.newSession = NewSession::yes;
    auto child = ChildProcess::spawn(o);
    if (!child) return false;
    child->release();
    return true;
}

}  // namespace

bool X11Desktop::openURL(const std::string& url) {
    return xdgOpen(url);
}

std::string X11Desktop::localeIdentifier() const {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        std::string s(v);
        s = s.substr(0, s.find_first_of(".@"));
        if (s == "C" || s == "POSIX") return "en_US";
        return s;
    }
    return "en_US";
}

bool X11Desktop::revealFiles(const std::vector<std::string>& fileURLs) {
    if (fileURLs.empty()) return false;
    std::string folder = fileURLs.front();
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 7) folder = folder.substr(0, slash);
    return xdgOpen(folder);
}

void X11Desktop::drop(Point, std::vector<std::string>) {}

std::optional<RunningApplication> X11Desktop::menuBarOwningApplication() {
    return frontmostApplication();
}
void X11Desktop::yieldActivation(pid_t) {}
bool X11Desktop::activateFrom(pid_t pid) {
    return activateApplication(pid);
}

void X11Desktop::openApplication(
    const std::string& bundleURL, OpenConfiguration,
    std::function<void(std::optional<OpenApplicationError>)> completion) {
    const bool known = bundleURL.rfind("file://", 0) == 0 && bundleURL.size() > 7;
    const std::string id = known ? std::filesystem::path(bundleURL.substr(7)).stem().string() : "";
    bool launched = false;
    if (known) {
        SpawnOptions o;
        o.executable = "/usr/bin/gtk-launch";
        o.arguments = {"gtk-launch", id};
        o.environment = currentEnvironment();
        o.standardInput = StandardStream::null();
        o.standardOutput = StandardStream::null();
        o.standardError = StandardStream::null();
        o.newSession = NewSession::yes;
        if (auto child = ChildProcess::spawn(o)) {
            child->release();
            launched = true;
        }
    }
    if (completion)
        postOnMain([completion, launched] {
            completion(launched ? std::nullopt : std::optional(OpenApplicationError::notFound));
        });
}

// Hot keys.

HotKeyHandlerRef X11Desktop::installHotKeyHandler(HotKeyHandler handler) {
    std::lock_guard<std::mutex> g(mutex_);
    HotKeyHandlerRef ref{nextHandler_++};
    hotKeyHandlers_.emplace_back(ref, std::move(handler));
    return ref;
}

OSStatus X11Desktop::removeHotKeyHandler(HotKeyHandlerRef handler) {
    std::lock_guard<std::mutex> g(mutex_);
    const auto before = hotKeyHandlers_.size();
    std::erase_if(hotKeyHandlers_, [&](const auto& h) { return h.first == handler; });
    return hotKeyHandlers_.size() == before ? kEventHotKeyInvalidErr : kNoErr;
}

Expected<HotKeyRef, OSStatus> X11Desktop::registerHotKey(std::uint32_t keyCode,
                                                         std::uint32_t modifiers,
                                                         EventHotKeyID id) {
    std::lock_guard<std::mutex> g(mutex_);
    return hotKeys_->registerHotKey(keyCode, modifiers, id);
}

OSStatus X11Desktop::unregisterHotKey(HotKeyRef ref) {
    std::lock_guard<std::mutex> g(mutex_);
    return hotKeys_->unregisterHotKey(ref);
}

// Input.

Event X11Desktop::pointerEvent(const PointerEvent& p) const {
    const Geometry g = geometry();
    Event e;
    const bool left = p.state.buttons & 1, right = p.state.buttons & 4;
    switch (p.kind) {
        case PointerEvent::Kind::moved:
            e.type = left                    ? EventType::leftMouseDragged
                     : right                 ? EventType::rightMouseDragged
                     : (p.state.buttons & 2) ? EventType::otherMouseDragged
                                             : EventType::mouseMoved;
            break;
        case PointerEvent::Kind::buttonDown:
            e.type = p.button == 1                    ? EventType::leftMouseDown
                     : p.button == 3                  ? EventType::rightMouseDown
                     : p.button >= 4 && p.button <= 7 ? EventType::scrollWheel
                                                      : EventType::otherMouseDown;
            e.clickCount = 1;
            // A wheel's notch is a press of buttons 4 to 7 (up, down, left, right): one line.
            if (p.button == 4 || p.button == 5) e.scrollingDeltaY = p.button == 4 ? 1 : -1;
            if (p.button == 6 || p.button == 7) e.scrollingDeltaX = p.button == 6 ? 1 : -1;
            break;
        case PointerEvent::Kind::scrolled:
            e.type = EventType::scrollWheel;
            e.scrollingDeltaX = p.scrollX;
            e.scrollingDeltaY = p.scrollY;
            break;
        case PointerEvent::Kind::buttonUp:
            e.type = p.button == 1                    ? EventType::leftMouseUp
                     : p.button == 3                  ? EventType::rightMouseUp
                     : p.button >= 4 && p.button <= 7 ? EventType::scrollWheel
                                                      : EventType::otherMouseUp;
            break;
    }
    const double x = (p.state.x - g.primary.x) / g.scale;
    e.location = {x, (g.primary.bottom() - p.state.y) / g.scale};
    e.tapLocation = {x, (p.state.y - g.primary.y) / g.scale};
    e.modifierFlags = eventFlagsOfModifiers(p.state.modifiers);
    e.timestamp = mediaTime();
    return e;
}

void X11Desktop::updateButtonGrabs() {
    const std::uint64_t presses =
        eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::rightMouseDown);
    bool wanted = false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (const auto& m : monitors_)
            wanted = wanted || (m->kind == Monitor::Kind::tap && m->active && m->enabled &&
                                !m->removed && (m->mask & presses) && !m->loop.expired());
    }
    buttonGrabs_->setOn(wanted);
}

void X11Desktop::handleGrabbedPress(const xcb_button_press_event_t& press) {
    PointerEvent p;
    p.kind = PointerEvent::Kind::buttonDown;
    p.button = press.detail;
    p.state = {press.root_x, press.root_y, static_cast<std::uint16_t>(press.state & 0xFF),
               static_cast<std::uint16_t>((press.state >> 8) & 0x1F)};
    const Event event = pointerEvent(p);
    const std::uint64_t bit = eventMaskBit(event.type);
    std::vector<std::pair<std::shared_ptr<Monitor>, std::shared_ptr<RunLoop>>> taps;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (const auto& m : monitors_)
            if (m->kind == Monitor::Kind::tap && m->active && m->enabled && !m->removed &&
                (m->mask & bit))
                if (auto loop = m->loop.lock()) taps.emplace_back(m, std::move(loop));
    }
    const xcb_timestamp_t time = press.time;
    if (taps.empty()) {
        buttonGrabs_->answer(time, false);
        return;
    }
    // The pointer stays frozen until every tap has answered; kept when one keeps it.
    // A tap that takes too long loses the press to its window rather than freeze it.
    struct Answer {
        std::mutex mutex;
        size_t waiting;
        bool keep = false;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    answer->waiting = taps.size();
    std::weak_ptr<X11Desktop> weak = weak_from_this();
    auto finish = [weak, answer, time](std::optional<bool> keep) {
        bool kept = false;
        {
            std::lock_guard<std::mutex> g(answer->mutex);
            if (answer->done) return;
            if (keep) {
                answer->keep = answer->keep || *keep;
                if (--answer->waiting > 0) return;
                kept = answer->keep;
            }
            answer->done = true;
        }
        if (auto d = weak.lock()) d->buttonGrabs_->answer(time, kept);
    };
    for (auto& [m, loop] : taps) {
        const bool queued = loop->perform([weak, m, event, finish] {
            auto d = weak.lock();
            EventTap::Callback callback;
            if (d) {
                std::lock_guard<std::mutex> g(d->mutex_);
                if (!m->removed) callback = m->tapCallback;
            }
            finish(callback && !callback(event).has_value());
        });
        if (!queued) finish(false);
    }
    postOnMain([finish] {
        RunLoop::main().addTimer(mediaTime() + 0.5, 0, [finish](Timer&) { finish(std::nullopt); });
    });
}

bool X11Desktop::keepFrontThroughPopupPress() {
    // Some window managers (openbox) take the focus off every client on a press on
    // a window they do not manage, as on the desktop. A press on one of our panels
    // leaves the front window where it was, as a panel that does not activate its
    // program should: the window that had the focus is given it back. (The press
    // may be over by now: the pointer still over the panel is what tells.)
    if (!lastActive_ || !own_) return false;
    xcb_connection_t* c = conn_->raw();
    Reply<xcb_query_pointer_reply_t> p(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, conn_->root()), nullptr));
    if (!p) return false;
    if (!own_->popupAt(p->root_x, p->root_y) || !readClient(*conn_, *lastActive_)) return false;
    requestActivation(*conn_, *lastActive_, XCB_CURRENT_TIME);
    return true;
}

std::optional<xcb_window_t> X11Desktop::ownWindowAt(int x, int y) const {
    // Where the event was, not where the pointer is by the time the main loop gets
    // to it: a press handled late is still the window's it fell on.
    // Our popups are above everything; below them, the root's child is the window
    // manager's frame around one of our managed windows, or another client's.
    if (auto popup = own_->popupAt(x, y)) return popup;
    xcb_connection_t* c = conn_->raw();
    const auto childAt = [&](xcb_window_t w) -> xcb_window_t {
        Reply<xcb_translate_coordinates_reply_t> r(xcb_translate_coordinates_reply(
            c,
            xcb_translate_coordinates(c, conn_->root(), w, static_cast<std::int16_t>(x),
                                      static_cast<std::int16_t>(y)),
            nullptr));
        return r ? r->child : xcb_window_t(XCB_WINDOW_NONE);
    };
    for (xcb_window_t w = childAt(conn_->root()); w != XCB_WINDOW_NONE; w = childAt(w))
        if (own_->owns(w)) return w;
    return std::nullopt;
}

void X11Desktop::deliver(Event event, bool grabbed) {
    // A press on one of our windows is ours until its release, wherever the pointer
    // goes meanwhile; other pointer events are ours over our windows.
    const bool follows =
        event.type == EventType::leftMouseDragged || event.type == EventType::leftMouseUp;
    std::optional<xcb_window_t> under;
    if (!(follows && pressOnSelf_)) {
        const Geometry g = geometry();
        under = ownWindowAt(static_cast<int>(std::lround(event.tapLocation.x * g.scale)) + g.primary.x,
                            static_cast<int>(std::lround(event.tapLocation.y * g.scale)) + g.primary.y);
    }
    const bool toSelf = follows ? pressOnSelf_ : under.has_value();
    if (event.type == EventType::leftMouseDown) {
        pressOnSelf_ = toSelf;
        pressWindow_ = under;
        pressPoint_ = event.tapLocation;
    }
    if (event.type == EventType::leftMouseDragged && pressWindow_ &&
        !own_->isPopup(*pressWindow_)) {
        // A drag from a managed window's title bar moves it, as the window manager does.
        auto place = ownWindowPlace(*pressWindow_);
        constexpr double kTitleBarHeight = 28;
        if (place && pressPoint_.y < place->bounds.minY() + kTitleBarHeight &&
            std::hypot(event.tapLocation.x - pressPoint_.x, event.tapLocation.y - pressPoint_.y) >=
                3) {
            const Geometry g = geometry();
            own_->beginMove(*pressWindow_,
                            static_cast<int>(std::lround(pressPoint_.x * g.scale)) + g.primary.x,
                            static_cast<int>(std::lround(pressPoint_.y * g.scale)) + g.primary.y);
            pressWindow_.reset();
        }
    }
    if (event.type == EventType::leftMouseUp) {
        pressOnSelf_ = false;
        pressWindow_.reset();
    }
    if (toSelf && under) event.windowNumber = *under;
    std::vector<std::shared_ptr<Monitor>> targets;
    {
        std::lock_guard<std::mutex> g(mutex_);
        targets = monitors_;
    }
    const std::uint64_t bit = eventMaskBit(event.type);
    // While the event's handlers run, the pointer is where the event was.
    delivering_ = event.location;
    struct Done {
        std::optional<Point>& at;
        ~Done() { at.reset(); }
    } done{delivering_};
    for (const auto& m : targets) {
        if (!(m->mask & bit)) continue;
        if (m->kind == Monitor::Kind::global) {
            if (!toSelf) m->handler(event);
        } else if (m->kind == Monitor::Kind::tap) {
            std::shared_ptr<RunLoop> loop;
            {
                std::lock_guard<std::mutex> g(mutex_);
                if (m->removed || !m->enabled || (grabbed && m->active)) continue;
                loop = m->loop.lock();
            }
            if (!loop) continue;
            loop->perform([m, event] {
                if (!m->removed && m->tapCallback) m->tapCallback(event);
            });
        }
    }
    if (toSelf) deliverToSelf(event);
}

void X11Desktop::deliverToSelf(const Event& event) {
    std::vector<std::shared_ptr<Monitor>> targets;
    {
        std::lock_guard<std::mutex> g(mutex_);
        targets = monitors_;
    }
    const std::uint64_t bit = eventMaskBit(event.type);
    // The local monitors in turn (one may swallow or change the event), then the
    // program's own handling.
    std::optional<Event> e = event;
    for (const auto& m : targets)
        if (e && m->kind == Monitor::Kind::local && (m->mask & bit) && m->localHandler)
            e = m->localHandler(*e);
    if (!e) return;
    for (const auto& m : targets)
        if (m->kind == Monitor::Kind::application && (m->mask & bit) && m->handler && !m->removed)
            m->handler(*e);
}

std::unique_ptr<EventMonitor> X11Desktop::addGlobalMonitor(
    std::uint64_t mask, std::function<void(const Event&)> handler) {
    auto m = std::make_shared<Monitor>();
    m->kind = Monitor::Kind::global;
    m->mask = mask;
    m->handler = std::move(handler);
    std::lock_guard<std::mutex> g(mutex_);
    monitors_.push_back(m);
    return std::make_unique<MonitorHandle>(weak_from_this(), m);
}

std::unique_ptr<EventMonitor> X11Desktop::addLocalMonitor(
    std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) {
    auto m = std::make_shared<Monitor>();
    m->kind = Monitor::Kind::local;
    m->mask = mask;
    m->localHandler = std::move(handler);
    std::lock_guard<std::mutex> g(mutex_);
    monitors_.push_back(m);
    return std::make_unique<MonitorHandle>(weak_from_this(), m);
}

std::unique_ptr<EventMonitor> X11Desktop::addApplicationEventHandler(
    std::uint64_t mask, std::function<void(const Event&)> handler) {
    auto m = std::make_shared<Monitor>();
    m->kind = Monitor::Kind::application;
    m->mask = mask;
    m->handler = std::move(handler);
    std::lock_guard<std::mutex> g(mutex_);
    monitors_.push_back(m);
    return std::make_unique<MonitorHandle>(weak_from_this(), m);
}

std::unique_ptr<EventTap> X11Desktop::createEventTap(std::uint64_t mask, EventTap::Kind kind,
                                                     EventTap::Callback callback) {
    auto m = std::make_shared<Monitor>();
    m->kind = Monitor::Kind::tap;
    m->active = kind == EventTap::Kind::active;
    m->mask = mask;
    m->tapCallback = std::move(callback);
    m->enabled = false;
    std::lock_guard<std::mutex> g(mutex_);
    monitors_.push_back(m);
    return std::make_unique<Tap>(weak_from_this(), m);
}

Rect X11Desktop::pointsFromPixels(const PixelRect& pixels) const {
    const Geometry g = geometry();
    return screenRectFromPixels(pixels, g.primary, g.scale);
}

Point X11Desktop::mouseLocation() const {
    if (delivering_ && isMainThread()) return *delivering_;
    const Geometry g = geometry();
    auto s = pointer_ ? pointer_->query() : std::nullopt;
    if (!s) return {};
    return {(s->x - g.primary.x) / g.scale, (g.primary.bottom() - s->y) / g.scale};
}

std::uint32_t X11Desktop::pressedMouseButtons() const {
    auto s = pointer_ ? pointer_->query() : std::nullopt;
    if (!s) return 0;
    return (s->buttons & 1 ? 1u : 0u) | (s->buttons & 4 ? 2u : 0u);
}

void X11Desktop::postSystemDefinedEvent(const SystemDefinedEvent&) {}

// Accessibility.

void X11Desktop::setGlobalMessagingTimeout(double seconds) {
    globalTimeout_ = seconds > 0 ? seconds : 6.0;
}

double X11Desktop::timeoutOf(const AXElement& element) const {
    const double own = element.messagingTimeout();
    return own > 0 ? own : globalTimeout_.load();
}

AXElement X11Desktop::windowElement(const X11Client& c) const {
    return AXElement(
        AXElement::Identity{serial_, AXElement::Kind::window, c.pid.value_or(0), c.window, 0});
}

Expected<AXAttributeValue, AXError> X11Desktop::applicationAttribute(pid_t pid,
                                                                     std::string_view attribute) {
    std::vector<X11Client> windows;
    for (X11Client& c : clients())
        if (c.pid == pid && isApplicationWindow(c)) windows.push_back(std::move(c));
    if (windows.empty() && !isProcessAlive(pid)) return unexpected(AXError::invalidUIElement);
    const auto active = activeClient(*conn_);
    if (attribute == AXAttribute::role) return AXAttributeValue(std::string(AXRole::application));
    if (attribute == AXAttribute::title) {
        if (windows.empty()) return unexpected(AXError::noValue);
        auto app = applicationOf(windows.front(), active);
        return AXAttributeValue(app && app->localizedName ? *app->localizedName : std::string());
    }
    if (attribute == AXAttribute::windows) {
        AXAttributeValue::Array list;
        for (const X11Client& c : windows) list.emplace_back(windowElement(c));
        return AXAttributeValue(std::move(list));
    }
    if (attribute == AXAttribute::focusedWindow || attribute == AXAttribute::mainWindow) {
        for (const X11Client& c : windows)
            if (active && c.window == *active) return AXAttributeValue(windowElement(c));
        for (const X11Client& c : windows)
            if (!c.state.hidden) return AXAttributeValue(windowElement(c));
        return unexpected(AXError::noValue);
    }
    if (attribute == AXAttribute::frontmost) {
        bool front = false;
        for (const X11Client& c : windows) front = front || (active && c.window == *active);
        return AXAttributeValue(front);
    }
    if (attribute == AXAttribute::hidden) {
        bool all = !windows.empty();
        for (const X11Client& c : windows) all = all && c.state.hidden;
        return AXAttributeValue(all);
    }
    if (attribute == AXAttribute::enhancedUserInterface) return AXAttributeValue(false);
    return unexpected(AXError::attributeUnsupported);
}

Expected<AXAttributeValue, AXError> X11Desktop::windowAttribute(const X11Client& c,
                                                                std::string_view attribute) {
    const Geometry g = geometry();
    const Rect frame = windowRectFromPixels(c.frame(), g.primary, g.scale);
    if (attribute == AXAttribute::role) return AXAttributeValue(std::string(AXRole::window));
    if (attribute == AXAttribute::subrole) return AXAttributeValue(std::string(subroleOf(c.kind)));
    if (attribute == AXAttribute::title) return AXAttributeValue(c.title);
    if (attribute == AXAttribute::position) return AXAttributeValue(AXValue::point(frame.origin));
    if (attribute == AXAttribute::size) return AXAttributeValue(AXValue::size(frame.size));
    if (attribute == AXAttribute::frame) return AXAttributeValue(AXValue::rect(frame));
    if (attribute == AXAttribute::minimized) return AXAttributeValue(c.state.hidden);
    if (attribute == AXAttribute::fullScreen) return AXAttributeValue(c.state.fullScreen);
    if (attribute == AXAttribute::main || attribute == AXAttribute::focused) {
        auto active = activeClient(*conn_);
        return AXAttributeValue(active && *active == c.window);
    }
    return unexpected(AXError::attributeUnsupported);
}

Expected<AXAttributeValue, AXError> X11Desktop::copyAttributeValue(const AXElement& element,
                                                                   std::string_view attribute) {
    if (conn_->broken()) return unexpected(AXError::cannotComplete);
    switch (element.kind()) {
        case AXElement::Kind::systemWide: {
            if (attribute == AXAttribute::role)
                return AXAttributeValue(std::string(AXRole::systemWide));
            if (attribute != AXAttribute::focusedApplication)
                return unexpected(AXError::attributeUnsupported);
            auto front = frontmostApplication();
            if (!front) return unexpected(AXError::noValue);
            return AXAttributeValue(AXElement::application(front->processIdentifier));
        }
        case AXElement::Kind::application:
            return applicationAttribute(*element.pid(), attribute);
        case AXElement::Kind::window: {
            auto c = client(*element.windowNumber());
            if (!c) return unexpected(AXError::invalidUIElement);
            return windowAttribute(*c, attribute);
        }
    }
    return unexpected(AXError::illegalArgument);
}

Expected<std::vector<AXAttributeValue>, AXError> X11Desktop::copyMultipleAttributeValues(
    const AXElement& element, std::span<const std::string_view> attributes,
    AXElement::CopyMultipleOptions options) {
    // A window is read once for all its attributes; one gone meanwhile answers
    // each attribute with its error, as single reads would.
    std::optional<X11Client> window;
    if (element.kind() == AXElement::Kind::window && !conn_->broken())
        window = client(*element.windowNumber());
    std::vector<AXAttributeValue> out;
    for (std::string_view a : attributes) {
        auto v = window ? windowAttribute(*window, a) : copyAttributeValue(element, a);
        if (v) {
            out.push_back(std::move(*v));
            continue;
        }
        if (options == AXElement::CopyMultipleOptions::stopOnError) return unexpected(v.error());
        out.emplace_back(AXValue::error(v.error()));
    }
    return out;
}

Expected<bool, AXError> X11Desktop::isAttributeSettable(const AXElement& element,
                                                        std::string_view attribute) {
    if (element.kind() == AXElement::Kind::application)
        return attribute == AXAttribute::frontmost || attribute == AXAttribute::hidden;
    if (element.kind() != AXElement::Kind::window) return false;
    auto c = client(*element.windowNumber());
    if (!c) return unexpected(AXError::invalidUIElement);
    if (attribute == AXAttribute::size) return c->resizable();
    if (attribute == AXAttribute::position || attribute == AXAttribute::minimized ||
        attribute == AXAttribute::fullScreen || attribute == AXAttribute::main ||
        attribute == AXAttribute::focused)
        return true;
    if (attribute == AXAttribute::role || attribute == AXAttribute::subrole ||
        attribute == AXAttribute::title || attribute == AXAttribute::frame)
        return false;
    return unexpected(AXError::attributeUnsupported);
}

Status<AXError> X11Desktop::setWindowFrame(const X11Client& c, const PixelRect& frame,
                                           double timeout) {
    auto waitForConfigure = [&](std::uint64_t since, double seconds) {
        std::unique_lock<std::mutex> lock(mutex_);
        return configured_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
            return configureCounts_[c.window] != since || conn_->broken();
        });
    };
    auto countNow = [&] {
        std::lock_guard<std::mutex> g(mutex_);
        return configureCounts_[c.window];
    };
    if (c.frame() == frame) return {};
    const double wait = std::min(timeout, 0.5);
    constexpr int kMostBias = 16;
    // Some window managers place a client by the border it had before they took it
    // off (static gravity counts the border), so a window can land a pixel or two
    // beside the place asked: the offset it really took is kept per window and taken
    // off later requests.
    auto bias = [&] {
        std::lock_guard<std::mutex> g(mutex_);
        return placementBias_[c.window];
    };
    auto shifted = [](PixelRect r, std::pair<int, int> by) {
        r.x -= by.first;
        r.y -= by.second;
        return r;
    };
    std::optional<X11Client> now = c;
    // A second request where the first did not land: a maximised window may take
    // its old size back after the move, and a new window shows its offset.
    for (int attempt = 0; attempt < 2 && now && now->frame() != frame; ++attempt) {
        const std::uint64_t since = countNow();
        const PixelRect before = now->frame();
        requestFrame(*conn_, *now, shifted(frame, bias()));
        // Off the event thread, wait for the window manager's answer so that the
        // next read sees the frame the window took.
        if (std::this_thread::get_id() == pumpThread_.get_id()) return {};
        waitForConfigure(since, wait);
        now = client(c.window);
        if (!now || now->frame() == frame) break;
        const PixelRect took = now->frame();
        const int dx = took.x - frame.x, dy = took.y - frame.y;
        // Only a window that went where it was sent, beside it, shows an offset: one
        // that stayed (held against an edge, or keeping its own place) shows none, and
        // the offset kept stays small enough that the next landing can correct it.
        const bool moved = took.x != before.x || took.y != before.y;
        if (moved && took.width == frame.width && took.height == frame.height &&
            std::abs(dx) <= kMostBias && std::abs(dy) <= kMostBias) {
            std::lock_guard<std::mutex> g(mutex_);
            auto& b = placementBias_[c.window];
            b.first = std::clamp(b.first + dx, -kMostBias, kMostBias);
            b.second = std::clamp(b.second + dy, -kMostBias, kMostBias);
        }
    }
    if (conn_->broken()) return unexpected(AXError::cannotComplete);
    return {};
}

Status<AXError> X11Desktop::setAttributeValue(const AXElement& element, std::string_view attribute,
                                              const AXAttributeValue& value) {
    if (conn_->broken()) return unexpected(AXError::cannotComplete);
    if (element.kind() == AXElement::Kind::application) {
        const pid_t pid = *element.pid();
        const bool* b = value.boolValue();
        if (!b) return unexpected(AXError::illegalArgument);
        if (attribute == AXAttribute::frontmost) {
            if (*b && !activateApplication(pid)) return unexpected(AXError::cannotComplete);
            return {};
        }
        if (attribute == AXAttribute::hidden) {
            setApplicationHidden(pid, *b);
            return {};
        }
        return unexpected(AXError::attributeUnsupported);
    }
    if (element.kind() != AXElement::Kind::window) return unexpected(AXError::attributeUnsupported);
    auto c = client(*element.windowNumber());
    if (!c) return unexpected(AXError::invalidUIElement);
    const Geometry g = geometry();
    const Rect now = windowRectFromPixels(c->frame(), g.primary, g.scale);
    if (attribute == AXAttribute::position || attribute == AXAttribute::size) {
        const AXValue* v = value.axValue();
        if (!v) return unexpected(AXError::illegalArgument);
        Rect target = now;
        if (attribute == AXAttribute::position) {
            auto p = v->pointValue();
            if (!p || !std::isfinite(p->x) || !std::isfinite(p->y))
                return unexpected(AXError::illegalArgument);
            target.origin = *p;
        } else {
            auto s = v->sizeValue();
            if (!s || !std::isfinite(s->width) || !std::isfinite(s->height))
                return unexpected(AXError::illegalArgument);
            if (!c->resizable()) return unexpected(AXError::cannotComplete);
            target.size = *s;
        }
        return setWindowFrame(*c, pixelsFromWindowRect(target, g.primary, g.scale),
                              timeoutOf(element));
    }
    const bool* b = value.boolValue();
    if (!b) return unexpected(AXError::illegalArgument);
    const Atoms& a = conn_->atoms();
    if (attribute == AXAttribute::minimized) {
        if (*b) {
            conn_->sendToRoot(c->window, conn_->intern("WM_CHANGE_STATE"), {3, 0, 0, 0, 0});
            conn_->flush();
        } else
            requestActivation(*conn_, c->window, XCB_CURRENT_TIME);
        return {};
    }
    if (attribute == AXAttribute::fullScreen) {
        conn_->sendToRoot(c->window, a._NET_WM_STATE,
                          {*b ? 1u : 0u, a._NET_WM_STATE_FULLSCREEN, 0, 2, 0});
        conn_->flush();
        return {};
    }
    if (attribute == AXAttribute::main || attribute == AXAttribute::focused) {
        if (*b) requestActivation(*conn_, c->window, XCB_CURRENT_TIME);
        return {};
    }
    return unexpected(AXError::attributeUnsupported);
}

// This program's own windows: X windows of their own (see X11OwnWindows), their
// numbers the X window ids.

WindowID X11Desktop::openOwnWindow(const OwnWindow& window) {
    const Geometry g = geometry();
    const xcb_window_t id =
        own_->open(window, pixelsFromWindowRect(window.bounds, g.primary, g.scale), g.scale);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ownWindows_[id] = window;
    }
    if (styleFor(window).type == "_NET_WM_WINDOW_TYPE_DOCK") {
        itemShown_[id] = true;
        if (itemHosted_) own_->setShown(id, false);
    }
    // Its first frame comes from the painter, whether or not the server asks for it.
    scheduleRepaint(id);
    return id;
}

void X11Desktop::updateOwnWindow(WindowID window, const OwnWindow& update) {
    OwnWindow state = update;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = ownWindows_.find(window);
        if (it == ownWindows_.end()) return;
        // Being a panel is the window's for good, and a minimum size stands until another.
        state.systemDialog = it->second.systemDialog;
        if (!state.minimumSize) state.minimumSize = it->second.minimumSize;
        it->second = state;
    }
    const Geometry g = geometry();
    if (own_->update(window, state, pixelsFromWindowRect(state.bounds, g.primary, g.scale),
                     g.scale))
        scheduleRepaint(window);
}

void X11Desktop::scheduleRepaint(xcb_window_t window) {
    // Painted once the change is made, not from within it; once per turn.
    if (!repaints_.insert(window).second) return;
    std::weak_ptr<X11Desktop> weak = weak_from_this();
    postOnMain([weak, window] {
        auto d = weak.lock();
        if (!d || !d->repaints_.erase(window)) return;
        const Rect whole({0, 0}, {1e9, 1e9});
        d->own_->present(window, {&whole, 1}, d->painter_);
    });
}

void X11Desktop::setOwnWindowIgnoresMouseEvents(WindowID window, bool ignores) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto it = ownWindows_.find(window);
        if (it == ownWindows_.end()) return;
        it->second.ignoresMouseEvents = ignores;
    }
    own_->setIgnoresMouseEvents(window, ignores);
}

void X11Desktop::setOwnWindowMinimized(WindowID window, bool minimized) {
    own_->setMinimized(window, minimized);
}

void X11Desktop::setOwnWindowShown(WindowID window, bool shown) {
    if (auto it = itemShown_.find(static_cast<xcb_window_t>(window)); it != itemShown_.end()) {
        it->second = shown;
        shown = shown && !itemHosted_;
    }
    own_->setShown(window, shown);
}

void X11Desktop::setStatusItemHosted(bool hosted) {
    itemHosted_ = hosted;
    for (const auto& [window, shown] : itemShown_) own_->setShown(window, shown && !hosted);
}

void X11Desktop::raiseOwnWindow(WindowID window) {
    own_->raise(window);
}

void X11Desktop::closeOwnWindow(WindowID window) {
    itemShown_.erase(static_cast<xcb_window_t>(window));
    bool wasKey = false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        ownWindows_.erase(window);
        wasKey = keyWindow_ == window;
        if (wasKey) keyWindow_.reset();
    }
    if (pressWindow_ == window) pressWindow_.reset();
    repaints_.erase(window);
    own_->close(window);
}

std::optional<OwnWindowPlace> X11Desktop::ownWindowPlace(WindowID window) const {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (!ownWindows_.count(window)) return std::nullopt;
    }
    auto p = own_->place(window);
    if (!p) return std::nullopt;
    const Geometry g = geometry();
    return OwnWindowPlace{windowRectFromPixels(p->frame, g.primary, g.scale), p->shown};
}

void X11Desktop::setKeyWindow(std::optional<WindowID> window) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        keyWindow_ = window;
    }
    own_->setKey(window ? std::optional<xcb_window_t>(*window) : std::nullopt);
}

std::optional<WindowID> X11Desktop::keyWindow() const {
    std::lock_guard<std::mutex> g(mutex_);
    return keyWindow_;
}

void X11Desktop::setWindowPainter(WindowPainter painter) {
    painter_ = std::move(painter);
}

void X11Desktop::presentOwnWindowFrame(WindowID window, std::span<const Rect> damage) {
    own_->present(window, damage, painter_);
}

std::optional<double> X11Desktop::ownWindowPixelScale(WindowID window) const {
    return own_->pixelScale(window);
}

void X11Desktop::handleOwnWindowEvent(const xcb_generic_event_t& event, int type) {
    std::weak_ptr<X11Desktop> weak = weak_from_this();
    switch (type) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            if (!keyboard_) return;
            const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
            const KeyInput k = keyboard_->translate(press);
            Event e;
            e.type = k.modifier              ? EventType::flagsChanged
                     : type == XCB_KEY_PRESS ? EventType::keyDown
                                             : EventType::keyUp;
            e.keyCode = k.keyCode;
            e.characters = k.text;
            e.charactersIgnoringModifiers = k.textIgnoringModifiers;
            e.modifierFlags = k.modifierFlags;
            e.windowNumber = press.event;
            e.timestamp = mediaTime();
            postOnMain([weak, e] {
                if (auto d = weak.lock()) d->deliverToSelf(e);
            });
            return;
        }
        case XCB_EXPOSE: {
            const auto& x = reinterpret_cast<const xcb_expose_event_t&>(event);
            const PixelRect area{x.x, x.y, x.width, x.height};
            const xcb_window_t w = x.window;
            postOnMain([weak, w, area] {
                if (auto d = weak.lock()) d->own_->exposed(w, area, d->painter_);
            });
            return;
        }
        case XCB_FOCUS_OUT: {
            const auto& f = reinterpret_cast<const xcb_focus_out_event_t&>(event);
            if (f.mode != XCB_NOTIFY_MODE_NORMAL || f.detail == XCB_NOTIFY_DETAIL_INFERIOR) return;
            // Another client took the keys: the window is no longer key.
            const xcb_window_t w = f.event;
            postOnMain([weak, w] {
                auto d = weak.lock();
                if (!d || d->own_->isPopup(w)) return;
                std::lock_guard<std::mutex> g(d->mutex_);
                if (d->keyWindow_ == w) d->keyWindow_.reset();
            });
            return;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& m = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (m.type != conn_->atoms().WM_PROTOCOLS ||
                m.data.data32[0] != conn_->atoms().WM_DELETE_WINDOW)
                return;
            // The window manager's close (its menu, Alt+F4) is the program's own ⌘W.
            Event e;
            e.type = EventType::keyDown;
            e.keyCode = 13;
            e.characters = e.charactersIgnoringModifiers = "w";
            e.modifierFlags = EventModifierFlags::command;
            e.windowNumber = m.window;
            e.timestamp = mediaTime();
            postOnMain([weak, e] {
                if (auto d = weak.lock()) d->deliverToSelf(e);
            });
            return;
        }
        default:
            return;
    }
}

}  // namespace platform::x11
