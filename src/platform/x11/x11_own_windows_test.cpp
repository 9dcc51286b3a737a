// This program's own windows on a real X server: how each kind stands, what is
// drawn and repainted, and the input they take.

#include "platform/x11/x11_own_windows.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/run_loop.h"
#include "platform/window_server.h"
#include "platform/workspace.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_test_desktop.h"
#include "platform/x11/x11_windows.h"

namespace platform::x11 {
namespace {

TEST(X11OwnWindowStyleTest, EachKindOfWindowHasItsTypeAndOnlyPanelsAreOutOfTheManagersHands) {
    struct Case {
        const char* what;
        std::int32_t level;
        bool panel;
        OwnWindowStyle style;
    };
    const std::int32_t maximum = windowLevelForKey(WindowLevelKey::maximum);
    const Case cases[] = {
        {"settings window", 0, false, {false, "_NET_WM_WINDOW_TYPE_NORMAL"}},
        {"sheet or alert", 0, true, {false, "_NET_WM_WINDOW_TYPE_DIALOG"}},
        {"snap preview", 3, false, {true, "_NET_WM_WINDOW_TYPE_NOTIFICATION"}},
        {"guide panel", 3, true, {true, "_NET_WM_WINDOW_TYPE_NOTIFICATION"}},
        {"menu-bar item", 25, false, {true, "_NET_WM_WINDOW_TYPE_DOCK"}},
        {"menu-bar panel", 101, true, {true, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"}},
        {"menu", 101, false, {true, "_NET_WM_WINDOW_TYPE_POPUP_MENU"}},
        {"lock-screen panel", maximum + 1, true, {true, "_NET_WM_WINDOW_TYPE_NOTIFICATION"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnWindow w;
        w.level = c.level;
        w.systemDialog = c.panel;
        EXPECT_EQ(styleFor(w), c.style);
    }
}

TEST(X11OwnWindowShapeTest, EachRowSpansFromItsFirstToItsLastPixelShown) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> row;
        RowSpans spans;
    };
    const std::uint32_t clear = 0x00000000, faint = 0x40101010, half = 0x80808080,
                        solid = 0xFFEEEEEE;
    using P = std::pair<int, int>;
    const Case cases[] = {
        {"all clear", {clear, clear, clear}, {}},
        {"all solid", {solid, solid, solid}, {P{0, 3}, P{0, 3}}},
        {"a faint shadow around", {faint, half, solid, faint}, {P{1, 3}, P{0, 4}}},
        {"a gap within", {solid, clear, solid, solid, faint}, {P{0, 4}, P{0, 5}}},
        {"faint only", {clear, faint, clear}, {std::nullopt, P{1, 2}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rowSpans(c.row.data(), static_cast<int>(c.row.size())), c.spans);
    }
}

long areaOf(const std::vector<xcb_rectangle_t>& rects) {
    long area = 0;
    for (const xcb_rectangle_t& r : rects) area += long(r.width) * r.height;
    return area;
}

TEST(X11OwnWindowShapeTest, TheShapeCutsShadowsAndCornersButKeepsIconsAndOverlaysWhole) {
    using P = std::pair<int, int>;
    const Span none;
    struct Case {
        const char* what;
        std::vector<RowSpans> rows;
        size_t rects;
        long area;
    };
    const Case cases[] = {
        // A shadow row, two corner rows, a body of three, two corner rows, a shadow row.
        {"a rounded card in its shadow",
         {{none, P{0, 10}},
          {P{2, 8}, P{0, 10}},
          {P{1, 9}, P{0, 10}},
          {P{0, 10}, P{0, 10}},
          {P{0, 10}, P{0, 10}},
          {P{0, 10}, P{0, 10}},
          {P{1, 9}, P{0, 10}},
          {P{2, 8}, P{0, 10}},
          {none, P{0, 10}}},
         5,
         6 + 8 + 30 + 8 + 6},
        // An icon with a clear row between its strokes: the row is kept, as wide as the
        // icon (and so one with the row below).
        {"an icon with a gap",
         {{P{4, 6}, P{4, 6}}, {none, none}, {P{2, 8}, P{2, 8}}},
         2,
         2 + 6 + 6},
        {"a translucent overlay", {{none, P{0, 10}}, {none, P{0, 10}}}, 1, 20},
        {"nothing shown", {{none, none}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rects = shapeOf(c.rows);
        EXPECT_EQ(rects.size(), c.rects);
        EXPECT_EQ(areaOf(rects), c.area);
    }
}

TEST(X11OwnWindowDamageTest, DamageBecomesWholePixelsWithinTheWindow) {
    struct Case {
        const char* what;
        std::vector<Rect> damage;
        double scale;
        std::vector<PixelRect> pixels;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"whole points", {Rect(10, 20, 30, 40)}, 1, {{10, 20, 30, 40}}},
        {"parts of pixels round outwards", {Rect(10.5, 20.25, 1, 1)}, 1, {{10, 20, 2, 2}}},
        {"at twice the scale", {Rect(10, 20, 30, 20)}, 2, {{20, 40, 60, 40}}},
        {"kept within the window", {Rect(-10, 90, 50, 50)}, 1, {{0, 90, 40, 10}}},
        {"outside and empty ones dropped",
         {Rect(300, 0, 10, 10), Rect(5, 5, 0, 10), Rect(nan, 0, 4, 4), Rect(1, 1, 2, 2)},
         1,
         {{1, 1, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = damagedPixels(c.damage, c.scale, 200, 100);
        ASSERT_EQ(got.size(), c.pixels.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.pixels[i]);
    }
}

// What the tests' painter draws: a translucent rounded card with a faint shadow
// around it, a disc and a bar, in top-left global points like the program's own
// painter.
constexpr double kInset = 6, kRadius = 12;
void drawSample(cairo_t* cr, const Rect& bounds) {
    cairo_save(cr);
    cairo_translate(cr, bounds.minX(), bounds.minY());
    cairo_set_source_rgba(cr, 0, 0, 0, 0.15);
    cairo_paint(cr);
    const double w = bounds.width() - 2 * kInset, h = bounds.height() - 2 * kInset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, kInset + w - kRadius, kInset + kRadius, kRadius, -M_PI / 2, 0);
    cairo_arc(cr, kInset + w - kRadius, kInset + h - kRadius, kRadius, 0, M_PI / 2);
    cairo_arc(cr, kInset + kRadius, kInset + h - kRadius, kRadius, M_PI / 2, M_PI);
    cairo_arc(cr, kInset + kRadius, kInset + kRadius, kRadius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.8, 0.9);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_arc(cr, bounds.width() / 2, bounds.height() / 2, bounds.height() / 3, 0, 6.2832);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.9, 0.3, 0.1);
    cairo_rectangle(cr, 10, 10, 60, 8);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The window's pixels as the X server has them, one 0xAARRGGBB value each.
std::vector<std::uint32_t> readBack(xcb_connection_t* c, xcb_window_t w, int width, int height) {
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr));
    if (!image) return {};
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    return std::vector<std::uint32_t>(data, data + width * height);
}

// The offscreen render of the same drawing: its ARGB pixels, and those over the
// opaque backdrop.
struct Offscreen {
    std::vector<std::uint32_t> argb, opaque;
};
Offscreen offscreen(const Rect& bounds, int width, int height) {
    Offscreen out;
    for (bool backdrop : {false, true}) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(s);
        const double b = X11OwnWindows::kBackdrop;
        if (backdrop) {
            cairo_set_source_rgb(cr, b, b, b);
            cairo_paint(cr);
        }
        cairo_translate(cr, -bounds.minX(), -bounds.minY());
        drawSample(cr, bounds);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        std::vector<std::uint32_t>& px = backdrop ? out.opaque : out.argb;
        px.resize(static_cast<size_t>(width * height));
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                px[static_cast<size_t>(y * width + x)] =
                    reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
        cairo_surface_destroy(s);
    }
    return out;
}

int largestDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int worst = a.size() == b.size() ? 0 : 255;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (int shift : {0, 8, 16})
            worst = std::max(worst,
                             std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
    return worst;
}

// How far the server's pixels are from the offscreen render where the window is
// at least half opaque (elsewhere the shape lets what lies behind show).
int differenceInsideShape(const std::vector<std::uint32_t>& got, const Offscreen& want,
                          size_t* kept = nullptr) {
    std::vector<std::uint32_t> a, b;
    for (size_t i = 0; i < want.argb.size() && i < got.size(); ++i)
        if ((want.argb[i] >> 24) >= 128) {
            a.push_back(got[i]);
            b.push_back(want.opaque[i]);
        }
    if (kept) *kept = a.size();
    return got.size() == want.argb.size() ? largestDifference(a, b) : 255;
}

class X11OwnWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A real server and window manager answer in real time.
        VirtualClock::uninstall();
        std::string why;
        x_ = testing::TestDesktop::start(testing::DesktopSetup{1280, 900, {}, true}, &why);
        ASSERT_TRUE(x_) << why;
        auto d = X11Desktop::open(x_->display());
        ASSERT_TRUE(d) << d.error();
        desktop_ = *d;
        installDesktop(desktop_);
        desktop_->setWindowPainter([this](void* context, WindowID window) {
            auto it = painted_.find(window);
            if (it == painted_.end()) return false;
            auto* cr = static_cast<cairo_t*>(context);
            double x0, y0, x1, y1;
            cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
            it->second.clips.push_back(Rect(x0, y0, x1 - x0, y1 - y0));
            drawSample(cr, it->second.bounds);
            return true;
        });
    }
    void TearDown() override {
        installDesktop(nullptr);
        desktop_.reset();
    }

    WindowID open(const OwnWindow& w) {
        const WindowID id = desktop_->openOwnWindow(w);
        painted_[id].bounds = w.bounds;
        return id;
    }

    bool runUntil(const std::function<bool()>& done, double seconds = 5) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            RunLoop::main().runUntil(mediaTime() + 0.01);
        }
        return true;
    }

    // Once the server has handled every request of the desktop's connection (its
    // pictures put), a read from another connection sees them.
    void sync() {
        xcb_connection_t* c = desktop_->connection().raw();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    bool mapped(xcb_window_t w) {
        xcb_connection_t* c = x_->connection().raw();
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    void click(int x, int y, int button = 1) {
        xcb_connection_t* c = x_->connection().raw();
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_->connection().root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    struct Painted {
        Rect bounds;
        std::vector<Rect> clips;
    };
    std::map<WindowID, Painted> painted_;
    std::unique_ptr<testing::TestDesktop> x_;
    std::shared_ptr<X11Desktop> desktop_;
};

TEST_F(X11OwnWindowsTest, APanelShowsAtItsPlaceAboveEverythingWithTheOffscreenRendersPixels) {
    const Rect bounds(900, 40, 240, 160);
    const WindowID panel =
        open({.bounds = bounds, .level = 101, .cornerRadius = 12, .systemDialog = true});
    ASSERT_TRUE(runUntil([&] { return mapped(panel) && !painted_[panel].clips.empty(); }));

    auto place = desktop_->ownWindowPlace(panel);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->bounds, bounds);
    EXPECT_TRUE(place->shown);
    EXPECT_EQ(desktop_->windowOrder().front(), panel) << "popups come before the managed clients";
    Connection& c = x_->connection();
    auto type = c.property(panel, c.atoms()._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM);
    ASSERT_TRUE(type);
    EXPECT_EQ(c.atomName(type->items32().at(0)), "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU");

    // Xvfb runs no compositor: an opaque backdrop under the drawing, and the window
    // shaped to what is at least half opaque (the card, not its shadow or corners).
    sync();
    const auto got = readBack(c.raw(), panel, 240, 160);
    size_t kept = 0;
    EXPECT_LE(differenceInsideShape(got, offscreen(bounds, 240, 160), &kept), 2);
    Reply<xcb_shape_get_rectangles_reply_t> shape(xcb_shape_get_rectangles_reply(
        c.raw(), xcb_shape_get_rectangles(c.raw(), panel, XCB_SHAPE_SK_BOUNDING), nullptr));
    ASSERT_TRUE(shape);
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(shape.get());
    const long area = areaOf({r, r + xcb_shape_get_rectangles_rectangles_length(shape.get())});
    EXPECT_EQ(area, long(kept)) << "the shadow and the corners are cut";
    EXPECT_LT(kept, size_t(240 * 160));
}

TEST_F(X11OwnWindowsTest, OnlyTheDamagedPartIsPaintedAgain) {
    const Rect bounds(100, 100, 200, 120);
    const WindowID w = open({.bounds = bounds, .level = 101});
    ASSERT_TRUE(runUntil([&] { return !painted_[w].clips.empty(); }));
    EXPECT_EQ(painted_[w].clips.back(), bounds) << "the first frame paints all of it";
    painted_[w].clips.clear();

    const Rect damage(10, 20, 30, 5);
    desktop_->presentOwnWindowFrame(w, {&damage, 1});
    ASSERT_EQ(painted_[w].clips.size(), 1u);
    // In the painter's global points.
    EXPECT_EQ(painted_[w].clips.front(), Rect(110, 120, 30, 5));
    sync();
    const auto got = readBack(x_->connection().raw(), w, 200, 120);
    EXPECT_LE(differenceInsideShape(got, offscreen(bounds, 200, 120)), 2);
}

TEST_F(X11OwnWindowsTest, ASettingsWindowIsAManagedClientWithItsHintsAndOurOwnChrome) {
    const WindowID w = open({.bounds = Rect(200, 150, 640, 480),
                             .title = std::string("Settings"),
                             .minimumSize = Size(500, 400)});
    ASSERT_TRUE(runUntil([&] { return mapped(w); }));
    Connection& c = x_->connection();
    auto client = readClient(c, w);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->title, "Settings");
    EXPECT_EQ(client->kind, WindowKind::normal);
    EXPECT_EQ(client->hints.minWidth, 500);
    EXPECT_EQ(client->hints.minHeight, 400);
    EXPECT_EQ(client->pid, ::getpid());
    EXPECT_EQ(client->decorations, Extents{}) << "our title bar, not the window manager's";
    auto protocols = c.property(w, c.atoms().WM_PROTOCOLS, XCB_ATOM_ATOM);
    ASSERT_TRUE(protocols);
    EXPECT_EQ(protocols->items32(), std::vector<std::uint32_t>{c.atoms().WM_DELETE_WINDOW});
    auto place = desktop_->ownWindowPlace(w);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->bounds, Rect(200, 150, 640, 480));

    // Minimised through the window manager, and back.
    desktop_->setOwnWindowMinimized(w, true);
    ASSERT_TRUE(runUntil([&] { return !desktop_->ownWindowPlace(w)->shown; }));
    desktop_->setOwnWindowMinimized(w, false);
    ASSERT_TRUE(runUntil([&] { return desktop_->ownWindowPlace(w)->shown; }));

    desktop_->closeOwnWindow(w);
    EXPECT_FALSE(desktop_->ownWindowPlace(w));
    ASSERT_TRUE(runUntil([&] { return !readClient(c, w); }));
}

TEST_F(X11OwnWindowsTest, APressOnOurWindowIsOursAndOneElsewhereIsAnotherApplications) {
    const WindowID w = open({.bounds = Rect(400, 300, 200, 100), .level = 101});
    ASSERT_TRUE(runUntil([&] { return mapped(w); }));
    std::vector<Event> ours, theirs;
    const std::uint64_t mask =
        eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp);
    auto own = addApplicationEventHandler(mask, [&](const Event& e) { ours.push_back(e); });
    auto global = addGlobalMonitor(mask, [&](const Event& e) { theirs.push_back(e); });

    click(450, 320);
    ASSERT_TRUE(runUntil([&] { return ours.size() >= 2; }));
    EXPECT_EQ(ours[0].type, EventType::leftMouseDown);
    EXPECT_EQ(ours[0].windowNumber, w);
    EXPECT_EQ(ours[0].tapLocation, Point(450, 320));
    EXPECT_EQ(ours[1].type, EventType::leftMouseUp);
    EXPECT_TRUE(theirs.empty());

    click(100, 100);
    ASSERT_TRUE(runUntil([&] { return !theirs.empty(); }));
    EXPECT_EQ(ours.size(), 2u);
    EXPECT_EQ(theirs[0].type, EventType::leftMouseDown);
    EXPECT_EQ(theirs[0].windowNumber, 0u);
}

TEST_F(X11OwnWindowsTest, AKeyPanelTakesTheKeyboardAndGetsKeysAsTheLayoutTypesThem) {
    const WindowID w =
        open({.bounds = Rect(400, 300, 200, 100), .level = 101, .systemDialog = true});
    ASSERT_TRUE(runUntil([&] { return mapped(w); }));
    desktop_->setKeyWindow(w);
    EXPECT_EQ(desktop_->keyWindow(), w);
    std::vector<Event> keys;
    auto own = addApplicationEventHandler(eventMaskBit(EventType::keyDown),
                                          [&](const Event& e) { keys.push_back(e); });
    Connection& c = x_->connection();
    struct Case {
        std::vector<std::uint32_t> press;
        std::uint16_t keyCode;
        std::string characters;
        std::uint64_t flags;
    };
    const Case cases[] = {
        {{XKB_KEY_a}, 0, "a", 0},
        {{XKB_KEY_Shift_L, XKB_KEY_a}, 0, "A", EventModifierFlags::shift},
        {{XKB_KEY_Escape}, 53, "", 0},
        {{XKB_KEY_Super_L, XKB_KEY_comma}, 43, ",", EventModifierFlags::command},
        {{XKB_KEY_Down}, 125, "", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keyCode);
        keys.clear();
        testing::pressKeys(c.raw(), k.press);
        ASSERT_TRUE(runUntil([&] { return !keys.empty(); }));
        EXPECT_EQ(keys[0].keyCode, k.keyCode);
        EXPECT_EQ(keys[0].characters, k.characters);
        EXPECT_EQ(keys[0].modifierFlags & EventModifierFlags::deviceIndependentMask, k.flags);
        EXPECT_EQ(keys[0].windowNumber, w);
    }

    // While it shows, no one else can take the keyboard (a panel holds it even when
    // not key, as the program watches its keys); once it is gone, it is let go.
    auto grab = [&] {
        Reply<xcb_grab_keyboard_reply_t> r(
            xcb_grab_keyboard_reply(c.raw(),
                                    xcb_grab_keyboard(c.raw(), 1, c.root(), XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
        const bool took = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        if (took) xcb_ungrab_keyboard(c.raw(), XCB_CURRENT_TIME);
        return took;
    };
    EXPECT_FALSE(grab());
    desktop_->setKeyWindow(std::nullopt);
    EXPECT_FALSE(grab());
    desktop_->closeOwnWindow(w);
    EXPECT_TRUE(grab());
}

TEST_F(X11OwnWindowsTest, OurKeyWindowMakesUsTheActiveApplicationUntilTheUserPicksAnother) {
    Connection& c = x_->connection();
    auto active = [&] { return activeClient(c); };
    const WindowID first = open({.bounds = Rect(100, 100, 300, 200), .title = std::string("One")});
    const WindowID second = open({.bounds = Rect(500, 300, 300, 200), .title = std::string("Two")});
    ASSERT_TRUE(runUntil([&] { return mapped(first) && mapped(second); }));
    desktop_->setKeyWindow(second);
    ASSERT_TRUE(runUntil([&] { return active() == second; }));
    EXPECT_TRUE(Workspace::currentApplication().isActive);

    // The user picks another client: we are no longer active, and our window resigns.
    testing::ClientSetup setup;
    setup.title = "Notes";
    auto notes = x_->launch(setup);
    ASSERT_TRUE(notes);
    requestActivation(c, notes->window(), XCB_CURRENT_TIME);
    ASSERT_TRUE(runUntil([&] { return active() == notes->window() && !desktop_->keyWindow(); }));
    EXPECT_FALSE(Workspace::currentApplication().isActive);

    // Bringing ourselves front again gives the focus to the key window, never by way
    // of the window our client list names first.
    desktop_->setKeyWindow(second);
    std::vector<std::optional<xcb_window_t>> seen;
    ASSERT_TRUE(runUntil([&] {
        desktop_->activateApplication(::getpid());
        if (seen.empty() || seen.back() != active()) seen.push_back(active());
        return active() == second;
    }));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::optional<xcb_window_t>(first)), 0);
    EXPECT_TRUE(Workspace::currentApplication().isActive);
}


// A window that shows is made key and the application activated, in one go; the
// user may click another client before the window manager has taken all of it.
TEST_F(X11OwnWindowsTest, OneShowAsksForTheFrontOnceSoALaterClickElsewhereKeepsIt) {
    Connection& c = x_->connection();
    auto active = [&] { return activeClient(c); };
    testing::ClientSetup setup;
    setup.title = "Notes";
    auto notes = x_->launch(setup);
    ASSERT_TRUE(notes);
    const WindowID welcome = open({.bounds = Rect(100, 100, 300, 200), .title = std::string("Hello")});
    ASSERT_TRUE(runUntil([&] { return mapped(welcome); }));

    // Sees every activation asked of the window manager (sent to the root).
    xcb_connection_t* watch = xcb_connect(x_->display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(watch));
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(watch, c.root(), XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));

    // All within one turn of the main loop, as a show makes them.
    desktop_->setKeyWindow(welcome);
    ASSERT_TRUE(x_->waitUntil([&] { return active() == welcome; }));
    requestActivation(c, notes->window(), XCB_CURRENT_TIME);  // the user's click
    ASSERT_TRUE(x_->waitUntil([&] { return active() == notes->window(); }));
    desktop_->activateApplication(::getpid());
    desktop_->setKeyWindow(welcome);

    sync();
    std::free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));
    int asked = 0;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(watch)) {
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(ev);
        if ((ev->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
            m->type == c.atoms()._NET_ACTIVE_WINDOW && m->window == welcome)
            ++asked;
        std::free(ev);
    }
    xcb_disconnect(watch);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(active(), notes->window());

    // A later show asks again.
    RunLoop::main().runUntilIdle();  // the turn ends
    desktop_->activateApplication(::getpid());
    EXPECT_TRUE(runUntil([&] { return active() == welcome; }));
}

}  // namespace
}  // namespace platform::x11
