// The desktop's theme: the portal's colour scheme on a private bus in each shape a
// portal answers, the GTK theme an XSETTINGS manager on Xvfb publishes, and the live
// changes of both.

#include "platform/x11/x11_desktop_theme.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_test_desktop.h"
#include "testing/desktop_portal.h"
#include "testing/private_bus.h"

namespace {

using namespace platform;
using namespace platform::x11;
using testing_support::TestPortal;
using Source = DesktopThemeReader::Source;

// One XSETTINGS setting as a manager writes it.
struct Setting {
    std::string name;
    enum { integer, string, colour } type = string;
    std::string text{};
    std::uint32_t number = 0;
};

// The _XSETTINGS_SETTINGS property's bytes, in either byte order.
std::string encodeSettings(const std::vector<Setting>& settings, bool msbFirst,
                           std::uint32_t serial = 1) {
    std::string out;
    auto card = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (msbFirst ? size - 1 - i : i);
            out.push_back(static_cast<char>((v >> shift) & 0xff));
        }
    };
    auto pad = [&] {
        while (out.size() % 4) out.push_back('\0');
    };
    out.push_back(msbFirst ? 1 : 0);
    out.append(3, '\0');
    card(serial, 4);
    card(static_cast<std::uint32_t>(settings.size()), 4);
    for (const Setting& s : settings) {
        out.push_back(static_cast<char>(s.type));
        out.push_back('\0');
        card(static_cast<std::uint32_t>(s.name.size()), 2);
        out += s.name;
        pad();
        card(serial, 4);
        if (s.type == Setting::integer) {
            card(s.number, 4);
        } else if (s.type == Setting::string) {
            card(static_cast<std::uint32_t>(s.text.size()), 4);
            out += s.text;
            pad();
        } else {
            card(0x1234, 2), card(0x5678, 2), card(0x9abc, 2), card(0xffff, 2);
        }
    }
    return out;
}

// What a GTK desktop's manager publishes, with its theme named `theme`.
std::vector<Setting> desktopSettings(const std::string& theme) {
    return {{"Xft/DPI", Setting::integer, "", 98304},
            {"Gtk/CursorThemeName", Setting::string, "Adwaita"},
            {"Net/ThemeName", Setting::string, theme},
            {"Gtk/ColorPalette", Setting::colour},
            {"Net/IconThemeName", Setting::string, "Adwaita"}};
}

TEST(DesktopThemeTest, ThemeNames) {
    struct Case {
        const char* name;
        DesktopTheme theme;
    } cases[] = {
        {"Adwaita-dark", DesktopTheme::dark}, {"Yaru-Dark", DesktopTheme::dark},
        {"Adwaita", DesktopTheme::light},     {"Arc-Darker", DesktopTheme::light},
        {"dark", DesktopTheme::light},        {"", DesktopTheme::light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(themeFromThemeName(c.name), c.theme);
    }
}

TEST(DesktopThemeTest, XSettingsBytes) {
    const std::string lsb = encodeSettings(desktopSettings("Adwaita-dark"), false);
    const std::string msb = encodeSettings(desktopSettings("Adwaita-dark"), true);
    std::string badOrder = lsb;
    badOrder[0] = 2;
    std::string longName = lsb;
    longName[14] = '\x7f';  // the first setting's name length runs past the end
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> name;
    } cases[] = {
        {"least significant byte first", lsb, "Adwaita-dark"},
        {"most significant byte first", msb, "Adwaita-dark"},
        {"no theme name", encodeSettings({desktopSettings("x")[0]}, false), std::nullopt},
        {"no settings", encodeSettings({}, true), std::nullopt},
        {"cut short", lsb.substr(0, lsb.size() - 20), std::nullopt},
        {"header only", lsb.substr(0, 8), std::nullopt},
        {"unknown byte order", badOrder, std::nullopt},
        {"name past the end", longName, std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xsettingsThemeName(c.bytes), c.name);
    }
}

// Waits on the reader's own descriptors, running the main loop, until `done` holds.
bool waitFor(DesktopThemeReader& reader, const std::function<bool()>& done, double seconds = 10) {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        RunLoop::main().runUntilIdle();
        if (done()) return true;
        const double left = std::chrono::duration<double>(deadline - steady_clock::now()).count();
        if (left <= 0) return false;
        std::vector<pollfd> fds;
        for (int fd : reader.descriptors()) fds.push_back({fd, POLLIN, 0});
        if (fds.empty()) return false;
        ::poll(fds.data(), fds.size(), static_cast<int>(left * 1000) + 1);
    }
}

// Each case on a bus of its own, so that no portal of an earlier case still holds the name.
class DesktopThemePortalTest : public ::testing::Test {
  protected:
    std::unique_ptr<DesktopThemeReader> start(const testing_support::PrivateBus& bus) {
        DesktopThemeOptions o;
        o.busAddress = bus.address();
        o.useXSettings = false;
        o.onChange = [this](DesktopTheme t) { changes_.push_back(t); };
        return DesktopThemeReader::start(std::move(o));
    }
    std::vector<DesktopTheme> changes_;
};

TEST_F(DesktopThemePortalTest, Answers) {
    struct Case {
        const char* what;
        std::optional<TestPortal::Shape> shape;  // none: no portal
        std::uint32_t value;
        DesktopTheme theme;
        Source source;
    } cases[] = {
        {"prefers dark", TestPortal::Shape::variant, 1, DesktopTheme::dark, Source::portal},
        {"prefers light", TestPortal::Shape::variant, 2, DesktopTheme::light, Source::portal},
        {"older portal, dark", TestPortal::Shape::nestedVariant, 1, DesktopTheme::dark,
         Source::portal},
        {"older portal, light", TestPortal::Shape::nestedVariant, 2, DesktopTheme::light,
         Source::portal},
        {"no preference", TestPortal::Shape::variant, 0, DesktopTheme::light, Source::none},
        {"a value it does not define", TestPortal::Shape::variant, 7, DesktopTheme::light,
         Source::none},
        {"a string", TestPortal::Shape::wrongType, 1, DesktopTheme::light, Source::none},
        {"setting not found", TestPortal::Shape::notFound, 1, DesktopTheme::light, Source::none},
        {"no portal", std::nullopt, 1, DesktopTheme::light, Source::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::PrivateBus bus;
        ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
        std::optional<TestPortal> portal;
        if (c.shape) {
            portal.emplace(bus.address(), *c.shape, c.value);
            ASSERT_TRUE(portal->ready());
        }
        auto reader = start(bus);
        EXPECT_EQ(reader->theme(), c.theme);
        EXPECT_EQ(reader->source(), c.source);
    }
    EXPECT_TRUE(changes_.empty());
}

TEST_F(DesktopThemePortalTest, FollowsChanges) {
    testing_support::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
    TestPortal portal(bus.address(), TestPortal::Shape::variant, 2);
    ASSERT_TRUE(portal.ready());
    auto reader = start(bus);
    ASSERT_EQ(reader->theme(), DesktopTheme::light);
    portal.change(1);
    ASSERT_TRUE(waitFor(*reader, [&] { return !changes_.empty(); }));
    EXPECT_EQ(changes_, std::vector{DesktopTheme::dark});
    EXPECT_EQ(reader->theme(), DesktopTheme::dark);
    // No preference any more: nothing else says dark.
    portal.change(0);
    ASSERT_TRUE(waitFor(*reader, [&] { return changes_.size() == 2; }));
    EXPECT_EQ(changes_.back(), DesktopTheme::light);
    EXPECT_EQ(reader->source(), Source::none);
}

// A settings manager on the display: owns the screen's XSETTINGS selection and writes
// its settings to its window, as a desktop's settings daemon does.
class TestSettingsManager {
  public:
    TestSettingsManager(const std::string& display, const std::string& theme, bool msbFirst) {
        auto c = Connection::open(display);
        if (!c) return;
        c_ = std::move(*c);
        xcb_connection_t* x = c_->raw();
        window_ = xcb_generate_id(x);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window_, c_->root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        msbFirst_ = msbFirst;
        setTheme(theme);
        x11::testing::claimManagerSelection(*c_, window_, "_XSETTINGS_S0");
        c_->flush();
    }
    ~TestSettingsManager() {
        if (c_) {
            xcb_destroy_window(c_->raw(), window_);
            c_->flush();
        }
    }
    bool ready() const { return c_ != nullptr; }
    void setTheme(const std::string& theme) {
        const std::string bytes = encodeSettings(desktopSettings(theme), msbFirst_, ++serial_);
        const xcb_atom_t atom = c_->intern("_XSETTINGS_SETTINGS");
        xcb_change_property(c_->raw(), XCB_PROP_MODE_REPLACE, window_, atom, atom, 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
        c_->flush();
    }

  private:
    std::unique_ptr<Connection> c_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    bool msbFirst_ = false;
    std::uint32_t serial_ = 0;
};

class DesktopThemeXSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        x_ = x11::testing::TestDesktop::start({1280, 800, {}, false}, &why);
        ASSERT_TRUE(x_) << why;
    }
    std::unique_ptr<DesktopThemeReader> start(const std::string& busAddress = "") {
        DesktopThemeOptions o;
        o.display = x_->display();
        o.busAddress = busAddress;
        o.useBus = !busAddress.empty();
        o.onChange = [this](DesktopTheme t) { changes_.push_back(t); };
        return DesktopThemeReader::start(std::move(o));
    }
    std::unique_ptr<x11::testing::TestDesktop> x_;
    std::vector<DesktopTheme> changes_;
};

TEST_F(DesktopThemeXSettingsTest, ReadsTheManagersTheme) {
    struct Case {
        const char* theme;
        bool msbFirst;
        DesktopTheme expected;
    } cases[] = {
        {"Adwaita-dark", false, DesktopTheme::dark},
        {"Adwaita-dark", true, DesktopTheme::dark},
        {"Mint-Y-Dark", false, DesktopTheme::dark},
        {"Greybird", false, DesktopTheme::light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        TestSettingsManager manager(x_->display(), c.theme, c.msbFirst);
        ASSERT_TRUE(manager.ready());
        auto reader = start();
        EXPECT_EQ(reader->theme(), c.expected);
        EXPECT_EQ(reader->source(), Source::xsettings);
    }
    // No manager at all.
    auto reader = start();
    EXPECT_EQ(reader->theme(), DesktopTheme::light);
    EXPECT_EQ(reader->source(), Source::none);
}

TEST_F(DesktopThemeXSettingsTest, FollowsTheManager) {
    auto reader = start();
    ASSERT_EQ(reader->theme(), DesktopTheme::light);
    // A manager that comes later announces itself.
    auto manager = std::make_unique<TestSettingsManager>(x_->display(), "Adwaita-dark", false);
    ASSERT_TRUE(manager->ready());
    ASSERT_TRUE(waitFor(*reader, [&] { return changes_.size() == 1; }));
    EXPECT_EQ(changes_.back(), DesktopTheme::dark);
    manager->setTheme("Adwaita");
    ASSERT_TRUE(waitFor(*reader, [&] { return changes_.size() == 2; }));
    EXPECT_EQ(changes_.back(), DesktopTheme::light);
    manager->setTheme("Adwaita-dark");
    ASSERT_TRUE(waitFor(*reader, [&] { return changes_.size() == 3; }));
    // The manager quits: nothing says dark any more.
    manager.reset();
    ASSERT_TRUE(waitFor(*reader, [&] { return changes_.size() == 4; }));
    EXPECT_EQ(changes_.back(), DesktopTheme::light);
    EXPECT_EQ(reader->source(), Source::none);
}

TEST_F(DesktopThemeXSettingsTest, PortalComesFirst) {
    TestSettingsManager manager(x_->display(), "Adwaita-dark", false);
    ASSERT_TRUE(manager.ready());
    struct Case {
        std::uint32_t scheme;
        DesktopTheme theme;
        Source source;
    } cases[] = {
        {2, DesktopTheme::light, Source::portal},
        {1, DesktopTheme::dark, Source::portal},
        // No preference: the manager's theme decides.
        {0, DesktopTheme::dark, Source::xsettings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        testing_support::PrivateBus bus;
        ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
        TestPortal portal(bus.address(), TestPortal::Shape::variant, c.scheme);
        ASSERT_TRUE(portal.ready());
        auto reader = start(bus.address());
        EXPECT_EQ(reader->theme(), c.theme);
        EXPECT_EQ(reader->source(), c.source);
    }
}

}  // namespace
