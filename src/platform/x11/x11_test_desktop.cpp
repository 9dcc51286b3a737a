#include "platform/x11/x11_test_desktop.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace platform::x11::testing {

namespace {

namespace fs = std::filesystem;

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reads one line from `fd` within `seconds`; none on time-out or end.
std::optional<std::string> readLine(int fd, double seconds) {
    std::string line;
    const double deadline = now() + seconds;
    for (;;) {
        const double left = deadline - now();
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char ch;
        const ssize_t n = ::read(fd, &ch, 1);
        if (n <= 0) return std::nullopt;
        if (ch == '\n') return line;
        line += ch;
    }
}

std::vector<std::string> environmentWith(const std::string& display) {
    std::vector<std::string> env;
    for (const std::string& e : currentEnvironment())
        if (e.rfind("DISPLAY=", 0) != 0 && e.rfind("WAYLAND_DISPLAY=", 0) != 0) env.push_back(e);
    env.push_back("DISPLAY=" + display);
    return env;
}

constexpr const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name></theme>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// The library's own SetMonitor request is sized wrongly (the connection closes),
// so the request is put together here: window, then the monitor's fields.
void sendSetMonitor(xcb_connection_t* c, xcb_window_t root, xcb_atom_t name, bool primary,
                    const PixelRect& frame, const std::vector<xcb_randr_output_t>& outputs) {
    std::vector<std::uint8_t> req(8 + 24 + 4 * outputs.size(), 0);
    const std::uint16_t noutput = static_cast<std::uint16_t>(outputs.size());
    const std::int16_t x = static_cast<std::int16_t>(frame.x),
                       y = static_cast<std::int16_t>(frame.y);
    const std::uint16_t w = static_cast<std::uint16_t>(frame.width),
                        h = static_cast<std::uint16_t>(frame.height);
    // Physical size at 96 dots per inch.
    const std::uint32_t mmw = static_cast<std::uint32_t>(frame.width * 25.4 / 96);
    const std::uint32_t mmh = static_cast<std::uint32_t>(frame.height * 25.4 / 96);
    std::memcpy(&req[4], &root, 4);
    std::memcpy(&req[8], &name, 4);
    req[12] = primary ? 1 : 0;
    req[13] = 0;
    std::memcpy(&req[14], &noutput, 2);
    std::memcpy(&req[16], &x, 2);
    std::memcpy(&req[18], &y, 2);
    std::memcpy(&req[20], &w, 2);
    std::memcpy(&req[22], &h, 2);
    std::memcpy(&req[24], &mmw, 4);
    std::memcpy(&req[28], &mmh, 4);
    for (size_t i = 0; i < outputs.size(); ++i) std::memcpy(&req[32 + 4 * i], &outputs[i], 4);
    iovec iov[1] = {{req.data(), req.size()}};
    xcb_protocol_request_t proto{1, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    xcb_void_cookie_t cookie;
    cookie.sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, iov, &proto);
    std::free(xcb_request_check(c, cookie));
}

}  // namespace

xcb_keycode_t keycodeFor(xcb_connection_t* c, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr));
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int i = 0; i < count; ++i)
        if (syms[i * map->keysyms_per_keycode] == keysym)
            return static_cast<xcb_keycode_t>(setup->min_keycode + i);
    return 0;
}

void pressKeys(xcb_connection_t* c, const std::vector<std::uint32_t>& keysyms) {
    for (std::uint32_t s : keysyms)
        xcb_test_fake_input(c, XCB_KEY_PRESS, keycodeFor(c, s), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, keycodeFor(c, *it), XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
    xcb_flush(c);
}

void keyDown(xcb_connection_t* c, std::uint32_t keysym) {
    xcb_test_fake_input(c, XCB_KEY_PRESS, keycodeFor(c, keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    xcb_flush(c);
}

void keyUp(xcb_connection_t* c, std::uint32_t keysym) {
    xcb_test_fake_input(c, XCB_KEY_RELEASE, keycodeFor(c, keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    xcb_flush(c);
}

void movePointer(xcb_connection_t* c, int x, int y) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    xcb_flush(c);
}

void buttonDown(xcb_connection_t* c, int button) {
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

void buttonUp(xcb_connection_t* c, int button) {
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

std::vector<ShownWindow> shownWindows(Connection& c, const std::string& classPrefix,
                                      const std::string& type) {
    std::vector<ShownWindow> out;
    xcb_connection_t* x = c.raw();
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(x, xcb_query_tree(x, c.root()), nullptr));
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t w = children[i];
        auto cls = c.property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        if (!cls || cls->bytes.rfind(classPrefix, 0) != 0) continue;
        auto t = c.property(w, c.atoms()._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM);
        if (!t || t->items32().empty() || c.atomName(t->items32()[0]) != type) continue;
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, w), nullptr));
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(x, xcb_get_geometry(x, w), nullptr));
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        out.push_back({w, {g->x, g->y, g->width, g->height}});
    }
    return out;
}

void claimManagerSelection(Connection& c, xcb_window_t owner, const std::string& selection) {
    const xcb_atom_t atom = c.intern(selection);
    xcb_set_selection_owner(c.raw(), owner, atom, XCB_CURRENT_TIME);
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = c.root();
    m.type = c.intern("MANAGER");
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = atom;
    m.data.data32[2] = owner;
    xcb_send_event(c.raw(), 0, c.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
}

void TestClient::tell(const std::string& text) {
    if (input_) [[maybe_unused]]
        const ssize_t n = ::write(input_.get(), text.data(), text.size());
}

std::string TestClient::output() {
    std::string out;
    for (;;) {
        pollfd p{output_.get(), POLLIN, 0};
        if (!output_ || ::poll(&p, 1, 0) <= 0) return out;
        char buffer[256];
        const ssize_t n = ::read(output_.get(), buffer, sizeof buffer);
        if (n <= 0) return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

void TestClient::quit() {
    input_.reset();
    child_.waitOrTerminate(5);
}

TestClient::~TestClient() {
    if (!child_.status()) quit();
}

std::unique_ptr<TestDesktop> TestDesktop::start(const DesktopSetup& setup, std::string* reason) {
    auto fail = [&](std::string why) -> std::unique_ptr<TestDesktop> {
        if (reason) *reason = std::move(why);
        return nullptr;
    };
    std::unique_ptr<TestDesktop> d(new TestDesktop());
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kesta-x11-XXXXXX";
    if (!::mkdtemp(pattern.data())) return fail("no temporary folder");
    d->folder_ = pattern;

    auto pipe = makePipe();
    if (!pipe) return fail("no pipe");
    SpawnOptions xvfb;
    xvfb.executable = "/usr/bin/Xvfb";
    xvfb.arguments = {
        "Xvfb",     "-displayfd",
        "1",        "-screen",
        "0",        std::to_string(setup.width) + "x" + std::to_string(setup.height) + "x24",
        "-noreset", "-nolisten",
        "tcp",      "+extension",
        "RANDR"};
    xvfb.environment = currentEnvironment();
    xvfb.standardInput = StandardStream::null();
    xvfb.standardOutput = StandardStream::descriptor(pipe->writeEnd.get());
    xvfb.standardError =
        StandardStream::file(d->folder_ + "/xvfb.log", StandardStream::FileMode::truncate);
    auto server = ChildProcess::spawn(xvfb);
    if (!server) return fail("Xvfb cannot be started");
    d->server_ = std::move(*server);
    pipe->writeEnd.reset();
    auto number = readLine(pipe->readEnd.get(), 20);
    if (!number || number->empty()) return fail("Xvfb named no display");
    d->display_ = ":" + *number;

    auto conn = Connection::open(d->display_);
    if (!conn) return fail(conn.error());
    d->connection_ = std::move(*conn);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(d->connection_->raw(), d->connection_->root(), XCB_CW_EVENT_MASK,
                                 &mask);
    if (!setup.monitors.empty() && !d->setMonitorsNow(setup.monitors))
        return fail("monitors not taken");
    if (setup.windowManager && !d->startWindowManager()) return fail("openbox did not start");
    return d;
}

TestDesktop::~TestDesktop() {
    connection_.reset();
    if (windowManager_) windowManager_->waitOrTerminate(0, 2);
    if (server_) server_->waitOrTerminate(0, 2);
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

bool TestDesktop::setMonitorsNow(const std::vector<MonitorSetup>& monitors) {
    xcb_connection_t* c = connection_->raw();
    const xcb_window_t root = connection_->root();
    std::free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    Reply<xcb_randr_get_monitors_reply_t> current(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 0), nullptr));
    if (current) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(current.get()); it.rem;
             xcb_randr_monitor_info_next(&it))
            if (!it.data->automatic)
                std::free(
                    xcb_request_check(c, xcb_randr_delete_monitor_checked(c, root, it.data->name)));
    }
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    std::vector<xcb_randr_output_t> outputs;
    if (resources && xcb_randr_get_screen_resources_current_outputs_length(resources.get()) > 0)
        outputs.push_back(xcb_randr_get_screen_resources_current_outputs(resources.get())[0]);
    for (size_t i = 0; i < monitors.size(); ++i) {
        // The first monitor takes the one output, so the whole-screen monitor goes.
        sendSetMonitor(c, root, connection_->intern(monitors[i].name), monitors[i].primary,
                       monitors[i].frame, i == 0 ? outputs : std::vector<xcb_randr_output_t>{});
    }
    return waitUntil([&] { return readMonitors(*connection_).size() == monitors.size(); });
}

void TestDesktop::setMonitors(const std::vector<MonitorSetup>& monitors) {
    setMonitorsNow(monitors);
}

bool TestDesktop::setRefreshRate(int hertz) {
    if (hertz < 1) return false;
    xcb_connection_t* c = connection_->raw();
    const xcb_window_t root = connection_->root();
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources.get()) < 1 ||
        xcb_randr_get_screen_resources_current_crtcs_length(resources.get()) < 1)
        return false;
    const xcb_randr_output_t output =
        xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
    const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_current_crtcs(resources.get())[0];
    Reply<xcb_randr_get_crtc_info_reply_t> info(xcb_randr_get_crtc_info_reply(
        c, xcb_randr_get_crtc_info(c, crtc, resources->config_timestamp), nullptr));
    if (!info) return false;
    // A mode without blanking: the dot clock alone sets the rate.
    xcb_randr_mode_info_t mode{};
    const std::string name = "kesta-" + std::to_string(hertz);
    mode.width = mode.hsync_start = mode.hsync_end = mode.htotal = info->width;
    mode.height = mode.vsync_start = mode.vsync_end = mode.vtotal = info->height;
    mode.dot_clock = static_cast<std::uint32_t>(hertz) * info->width * info->height;
    mode.name_len = static_cast<std::uint16_t>(name.size());
    Reply<xcb_randr_create_mode_reply_t> made(xcb_randr_create_mode_reply(
        c,
        xcb_randr_create_mode(c, root, mode, static_cast<std::uint32_t>(name.size()), name.data()),
        nullptr));
    if (!made) return false;
    std::free(xcb_request_check(c, xcb_randr_add_output_mode_checked(c, output, made->mode)));
    Reply<xcb_randr_set_crtc_config_reply_t> set(xcb_randr_set_crtc_config_reply(
        c,
        xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, resources->config_timestamp, info->x,
                                  info->y, made->mode, XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
        nullptr));
    return set && set->status == XCB_RANDR_SET_CONFIG_SUCCESS;
}

bool TestDesktop::startWindowManager() {
    const std::string config = folder_ + "/rc.xml";
    std::ofstream(config) << kOpenboxConfig;
    SpawnOptions wm;
    wm.executable = "/usr/bin/openbox";
    wm.arguments = {"openbox", "--config-file", config};
    wm.environment = environmentWith(display_);
    wm.environment.push_back("XDG_CONFIG_HOME=" + folder_);
    wm.standardInput = StandardStream::null();
    wm.standardOutput =
        StandardStream::file(folder_ + "/openbox.log", StandardStream::FileMode::append);
    wm.standardError =
        StandardStream::file(folder_ + "/openbox.log", StandardStream::FileMode::append);
    auto child = ChildProcess::spawn(wm);
    if (!child) return false;
    windowManager_ = std::move(*child);
    const Atoms& a = connection_->atoms();
    if (!waitUntil(
            [&] {
                auto check = connection_->cardinal(connection_->root(), a._NET_SUPPORTING_WM_CHECK);
                return check &&
                       connection_->cardinal(*check, a._NET_SUPPORTING_WM_CHECK) == check &&
                       connection_->supports(a._NET_FRAME_EXTENTS);
            },
            10))
        return false;
    // The window manager names itself before it takes map requests, and drops
    // those that come while it starts: it is ready once a probe window is managed.
    xcb_connection_t* c = connection_->raw();
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, connection_->root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, connection_->screen().root_visual, 0, nullptr);
    bool managed = false;
    for (int attempt = 0; attempt < 20 && !managed; ++attempt) {
        xcb_unmap_window(c, probe);
        xcb_map_window(c, probe);
        managed = waitUntil(
            [&] {
                for (std::uint32_t w :
                     connection_->cardinals(connection_->root(), a._NET_CLIENT_LIST))
                    if (w == probe) return true;
                return false;
            },
            0.5);
    }
    xcb_destroy_window(c, probe);
    return managed && waitUntil([&] {
               for (std::uint32_t w :
                    connection_->cardinals(connection_->root(), a._NET_CLIENT_LIST))
                   if (w == probe) return false;
               return true;
           });
}

bool TestDesktop::stopWindowManager() {
    if (!windowManager_) return false;
    windowManager_->waitOrTerminate(0, 2);
    windowManager_.reset();
    return true;
}

void TestDesktop::killServer() {
    if (server_) server_->waitOrTerminate(0, 2);
}

std::unique_ptr<TestClient> TestDesktop::launch(const ClientSetup& setup) {
    auto in = makePipe();
    auto out = makePipe();
    if (!in || !out) return nullptr;
    SpawnOptions o;
    o.executable = KESTA_X11_TEST_CLIENT;
    auto num = [](int v) { return std::to_string(v); };
    o.arguments = {o.executable,
                   "--title",
                   setup.title,
                   "--class",
                   setup.className,
                   "--geometry",
                   num(setup.geometry.width),
                   num(setup.geometry.height),
                   num(setup.geometry.x),
                   num(setup.geometry.y)};
    if (setup.minWidth > 0)
        o.arguments.insert(o.arguments.end(), {"--min", num(setup.minWidth), num(setup.minHeight)});
    if (setup.maxWidth > 0)
        o.arguments.insert(o.arguments.end(), {"--max", num(setup.maxWidth), num(setup.maxHeight)});
    if (setup.dialog) o.arguments.push_back("--dialog");
    if (setup.snapBack) o.arguments.push_back("--snap-back");
    if (setup.stayPut) o.arguments.push_back("--stay-put");
    if (setup.withoutPid) o.arguments.push_back("--no-pid");
    if (setup.borderWidth > 0)
        o.arguments.insert(o.arguments.end(), {"--border", num(setup.borderWidth)});
    if (setup.dockTop > 0)
        o.arguments.insert(o.arguments.end(), {"--dock-top", num(setup.dockTop),
                                               num(setup.dockFrom), num(setup.dockTo)});
    o.environment = environmentWith(display_);
    o.standardInput = StandardStream::descriptor(in->readEnd.get());
    o.standardOutput = StandardStream::descriptor(out->writeEnd.get());
    auto child = ChildProcess::spawn(o);
    if (!child) return nullptr;
    in->readEnd.reset();
    out->writeEnd.reset();
    auto line = readLine(out->readEnd.get(), 10);
    if (!line || line->rfind("ready ", 0) != 0) return nullptr;
    const auto window = static_cast<xcb_window_t>(std::stoul(line->substr(6)));
    auto client = std::make_unique<TestClient>(std::move(*child), std::move(in->writeEnd),
                                               std::move(out->readEnd), window);
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_->raw(), window, XCB_CW_EVENT_MASK, &mask);
    // Managed: the window manager lists it and has told its decorations.
    const Atoms& a = connection_->atoms();
    const bool managed = !setup.dockTop && windowManager_ ? waitUntil([&] {
        for (std::uint32_t w : connection_->cardinals(connection_->root(), a._NET_CLIENT_LIST))
            if (w == window) return connection_->property(window, a._NET_FRAME_EXTENTS).has_value();
        return false;
    })
                                                          : true;
    return managed ? std::move(client) : nullptr;
}

Expected<ChildProcess, SpawnError> TestDesktop::startProgram(const ProgramSetup& setup) const {
    SpawnOptions o;
    o.executable = setup.executable;
    o.arguments = {setup.executable};
    o.arguments.insert(o.arguments.end(), setup.arguments.begin(), setup.arguments.end());
    for (const std::string& e : currentEnvironment())
        if (e.rfind("DISPLAY=", 0) && e.rfind("HOME=", 0) && e.rfind("XDG_", 0) &&
            e.rfind("WAYLAND_", 0) && e.rfind("DBUS_", 0))
            o.environment.push_back(e);
    o.environment.push_back("DISPLAY=" + display_);
    o.environment.push_back("HOME=" + setup.home);
    o.environment.push_back("XDG_SESSION_TYPE=x11");
    if (!setup.sessionBus.empty())
        o.environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + setup.sessionBus);
    o.standardInput = StandardStream::null();
    o.standardOutput = setup.standardOutput;
    o.standardError = setup.standardError;
    return ChildProcess::spawn(o);
}

bool TestDesktop::waitUntil(const std::function<bool()>& done, double seconds) {
    const double deadline = now() + seconds;
    for (;;) {
        connection_->flush();
        while (xcb_generic_event_t* ev = xcb_poll_for_event(connection_->raw())) std::free(ev);
        if (done()) return true;
        if (connection_->broken()) return false;
        const double left = deadline - now();
        if (left <= 0) return false;
        pollfd p{connection_->fileDescriptor(), POLLIN, 0};
        ::poll(&p, 1, std::min(100, static_cast<int>(left * 1000) + 1));
    }
}

}  // namespace platform::x11::testing
