// The item on a private session bus: a test watcher receives its registration (again
// when the watcher is replaced), hosts read its icon and menu, and their calls come to
// the main loop as requests.

#include "platform/x11/x11_status_notifier.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstring>

#include "platform/clock.h"
#include "platform/run_loop.h"
#include "testing/private_bus.h"
#include "testing/status_notifier_watcher.h"

namespace {

using namespace platform;
using namespace platform::x11;
using testing_support::connectToBus;
using testing_support::TestWatcher;

class StatusNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty()) << "no dbus-daemon";
        host_ = connectToBus(bus_.address());
        ASSERT_TRUE(host_);
    }
    void TearDown() override {
        item_.reset();
        RunLoop::main().runUntilIdle();
        if (host_) sd_bus_flush_close_unref(host_);
    }

    void startItem() {
        StatusNotifierOptions o;
        o.busAddress = bus_.address();
        o.title = "Orrinvel Kesta";
        o.icon = {2, 1, {255, 10, 20, 30, 128, 0, 0, 0}};
        o.menu = {{1, "Settings\u2026"}, {2, "Quit"}};
        o.onRequest = [this](const StatusNotifierRequest& r) { requests_.push_back(r); };
        o.onWatcher = [this](bool owned) { watcherChanges_.push_back(owned); };
        auto item = StatusNotifierItem::start(std::move(o));
        ASSERT_TRUE(item) << item.error();
        item_ = std::move(*item);
    }

    // A call from the host to the item; the requests it made are run on the main loop.
    sd_bus_message* call(const char* path, const char* interface, const char* member,
                         const char* types, ...) {
        sd_bus_message* m = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        if (sd_bus_message_new_method_call(host_, &m, item_->busName().c_str(), path, interface,
                                           member) < 0)
            return nullptr;
        va_list ap;
        va_start(ap, types);
        const int appended = sd_bus_message_appendv(m, types, ap);
        va_end(ap);
        if (appended >= 0 && sd_bus_call(host_, m, 5 * 1000000, &error, &reply) < 0) {
            lastError_ = error.name ? error.name : "";
            reply = nullptr;
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(m);
        RunLoop::main().runUntilIdle();
        return reply;
    }

    testing_support::PrivateBus bus_;
    sd_bus* host_ = nullptr;
    std::unique_ptr<StatusNotifierItem> item_;
    std::vector<StatusNotifierRequest> requests_;
    std::vector<bool> watcherChanges_;
    std::string lastError_;
};

TEST_F(StatusNotifierTest, RegistersWithTheWatcherAndAgainWithANewOne) {
    auto first = std::make_unique<TestWatcher>(bus_.address());
    ASSERT_TRUE(first->ready());
    startItem();
    EXPECT_TRUE(item_->hasWatcher());
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    EXPECT_EQ(item_->busName(), name);
    EXPECT_EQ(first->registration(1), name);

    // The panel restarts: its new watcher hears of the item without being asked.
    first.reset();
    TestWatcher second(bus_.address());
    ASSERT_TRUE(second.ready());
    EXPECT_EQ(second.registration(1), name);
    EXPECT_TRUE(item_->hasWatcher());
    // The owner of the item hears that the panel was gone for a while.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(watcherChanges_, (std::vector<bool>{false, true}));
}

TEST_F(StatusNotifierTest, WithoutAWatcherTheItemWaitsForOne) {
    startItem();
    EXPECT_FALSE(item_->hasWatcher());
    EXPECT_EQ(item_->registrations(), 0);
    TestWatcher watcher(bus_.address());
    ASSERT_TRUE(watcher.ready());
    EXPECT_EQ(watcher.registration(1), item_->busName());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(watcherChanges_, std::vector<bool>{true});
}

TEST_F(StatusNotifierTest, TheHostReadsTheItemsPropertiesAndIcon) {
    startItem();
    sd_bus_message* reply = call(StatusNotifierItem::itemPath, "org.freedesktop.DBus.Properties",
                                 "Get", "ss", "org.kde.StatusNotifierItem", "IconPixmap");
    ASSERT_TRUE(reply) << lastError_;
    ASSERT_GE(sd_bus_message_enter_container(reply, 'v', "a(iiay)"), 0);
    ASSERT_GE(sd_bus_message_enter_container(reply, 'a', "(iiay)"), 0);
    ASSERT_GT(sd_bus_message_enter_container(reply, 'r', "iiay"), 0);
    std::int32_t w = 0, h = 0;
    const void* data = nullptr;
    std::size_t size = 0;
    ASSERT_GE(sd_bus_message_read(reply, "ii", &w, &h), 0);
    ASSERT_GE(sd_bus_message_read_array(reply, 'y', &data, &size), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + size),
              (std::vector<std::uint8_t>{255, 10, 20, 30, 128, 0, 0, 0}));
    sd_bus_message_unref(reply);

    struct Case {
        const char* property;
        const char* type;
        std::string value;
    };
    for (const Case& c : {Case{"Id", "s", "orrinvel-kesta"}, Case{"Title", "s", "Orrinvel Kesta"},
                          Case{"Category", "s", "ApplicationStatus"}, Case{"Status", "s", "Active"},
                          Case{"Menu", "o", StatusNotifierItem::menuPath}}) {
        SCOPED_TRACE(c.property);
        reply = call(StatusNotifierItem::itemPath, "org.freedesktop.DBus.Properties", "Get", "ss",
                     "org.kde.StatusNotifierItem", c.property);
        ASSERT_TRUE(reply) << lastError_;
        const char* text = nullptr;
        ASSERT_GE(sd_bus_message_read(reply, "v", c.type, &text), 0);
        EXPECT_EQ(text, c.value);
        sd_bus_message_unref(reply);
    }
    reply = call(StatusNotifierItem::itemPath, "org.freedesktop.DBus.Properties", "Get", "ss",
                 "org.kde.StatusNotifierItem", "ItemIsMenu");
    ASSERT_TRUE(reply);
    int isMenu = 1;
    ASSERT_GE(sd_bus_message_read(reply, "v", "b", &isMenu), 0);
    EXPECT_EQ(isMenu, 0) << "a click activates; the menu is the context menu";
    sd_bus_message_unref(reply);
}

TEST_F(StatusNotifierTest, ANewIconIsAnnouncedAndRead) {
    startItem();
    bool announced = false;
    ASSERT_GE(sd_bus_match_signal(
                  host_, nullptr, item_->busName().c_str(), StatusNotifierItem::itemPath,
                  "org.kde.StatusNotifierItem", "NewIcon",
                  [](sd_bus_message*, void* flag, sd_bus_error*) {
                      *static_cast<bool*>(flag) = true;
                      return 0;
                  },
                  &announced),
              0);
    item_->setIcon({1, 1, {255, 1, 2, 3}});
    const double deadline = mediaTime() + 10;
    while (!announced && mediaTime() < deadline) {
        if (sd_bus_process(host_, nullptr) > 0) continue;
        sd_bus_wait(host_, 100000);
    }
    EXPECT_TRUE(announced);
    sd_bus_message* reply = call(StatusNotifierItem::itemPath, "org.freedesktop.DBus.Properties",
                                 "Get", "ss", "org.kde.StatusNotifierItem", "IconPixmap");
    ASSERT_TRUE(reply) << lastError_;
    ASSERT_GE(sd_bus_message_enter_container(reply, 'v', "a(iiay)"), 0);
    ASSERT_GE(sd_bus_message_enter_container(reply, 'a', "(iiay)"), 0);
    ASSERT_GT(sd_bus_message_enter_container(reply, 'r', "iiay"), 0);
    std::int32_t w = 0, h = 0;
    const void* data = nullptr;
    std::size_t size = 0;
    ASSERT_GE(sd_bus_message_read(reply, "ii", &w, &h), 0);
    ASSERT_GE(sd_bus_message_read_array(reply, 'y', &data, &size), 0);
    EXPECT_EQ(w, 1);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + size), (std::vector<std::uint8_t>{255, 1, 2, 3}));
    sd_bus_message_unref(reply);
}

TEST_F(StatusNotifierTest, TheHostsCallsComeToTheMainLoop) {
    startItem();
    using K = StatusNotifierRequest::Kind;
    struct Case {
        const char* member;
        StatusNotifierRequest expected;
    };
    for (const Case& c :
         {Case{"Activate", {.kind = K::activate, .x = 1180, .y = 24}},
          Case{"ContextMenu", {.kind = K::contextMenu, .x = 1180, .y = 24}},
          Case{"SecondaryActivate", {.kind = K::secondaryActivate, .x = 1180, .y = 24}}}) {
        SCOPED_TRACE(c.member);
        requests_.clear();
        sd_bus_message* reply = call(StatusNotifierItem::itemPath, "org.kde.StatusNotifierItem",
                                     c.member, "ii", 1180, 24);
        ASSERT_TRUE(reply) << lastError_;
        sd_bus_message_unref(reply);
        ASSERT_EQ(requests_.size(), 1u);
        EXPECT_EQ(requests_[0], c.expected);
    }
    requests_.clear();
    sd_bus_message* reply = call(StatusNotifierItem::itemPath, "org.kde.StatusNotifierItem",
                                 "Scroll", "is", -120, "vertical");
    ASSERT_TRUE(reply);
    sd_bus_message_unref(reply);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0],
              (StatusNotifierRequest{.kind = K::scroll, .delta = -120, .orientation = "vertical"}));

    // A request still queued when the item goes is dropped.
    requests_.clear();
    sd_bus_message* m = nullptr;
    ASSERT_GE(sd_bus_message_new_method_call(host_, &m, item_->busName().c_str(),
                                             StatusNotifierItem::itemPath,
                                             "org.kde.StatusNotifierItem", "Activate"),
              0);
    sd_bus_message_append(m, "ii", 0, 0);
    ASSERT_GE(sd_bus_call(host_, m, 5 * 1000000, nullptr, &reply), 0);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(m);
    item_.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(requests_.empty());
}

TEST_F(StatusNotifierTest, TheMenuHoldsItsEntriesAndAClickChoosesOne) {
    startItem();
    sd_bus_message* reply =
        call(StatusNotifierItem::menuPath, "com.canonical.dbusmenu", "GetLayout", "iias", 0, -1, 0);
    ASSERT_TRUE(reply) << lastError_;
    std::uint32_t revision = 0;
    std::int32_t id = -1;
    ASSERT_GE(sd_bus_message_read(reply, "u", &revision), 0);
    ASSERT_GT(sd_bus_message_enter_container(reply, 'r', "ia{sv}av"), 0);
    ASSERT_GE(sd_bus_message_read(reply, "i", &id), 0);
    EXPECT_EQ(id, 0);
    ASSERT_GE(sd_bus_message_skip(reply, "a{sv}"), 0);
    ASSERT_GE(sd_bus_message_enter_container(reply, 'a', "v"), 0);
    std::vector<std::pair<int, std::string>> entries;
    while (sd_bus_message_enter_container(reply, 'v', "(ia{sv}av)") > 0) {
        ASSERT_GT(sd_bus_message_enter_container(reply, 'r', "ia{sv}av"), 0);
        ASSERT_GE(sd_bus_message_read(reply, "i", &id), 0);
        ASSERT_GE(sd_bus_message_enter_container(reply, 'a', "{sv}"), 0);
        std::string label;
        while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
            const char* key = nullptr;
            ASSERT_GE(sd_bus_message_read(reply, "s", &key), 0);
            if (std::strcmp(key, "label") == 0) {
                const char* text = nullptr;
                ASSERT_GE(sd_bus_message_read(reply, "v", "s", &text), 0);
                label = text;
            } else {
                ASSERT_GE(sd_bus_message_skip(reply, "v"), 0);
            }
            sd_bus_message_exit_container(reply);
        }
        sd_bus_message_exit_container(reply);
        ASSERT_GE(sd_bus_message_skip(reply, "av"), 0);
        sd_bus_message_exit_container(reply);
        sd_bus_message_exit_container(reply);
        entries.emplace_back(id, label);
    }
    sd_bus_message_unref(reply);
    EXPECT_EQ(entries,
              (std::vector<std::pair<int, std::string>>{{1, "Settings\u2026"}, {2, "Quit"}}));

    // Only a click chooses; hovering and asking before it opens do not.
    reply = call(StatusNotifierItem::menuPath, "com.canonical.dbusmenu", "AboutToShow", "i", 0);
    ASSERT_TRUE(reply) << lastError_;
    sd_bus_message_unref(reply);
    reply = call(StatusNotifierItem::menuPath, "com.canonical.dbusmenu", "Event", "isvu", 2,
                 "hovered", "s", "", 0);
    ASSERT_TRUE(reply) << lastError_;
    sd_bus_message_unref(reply);
    EXPECT_TRUE(requests_.empty());
    reply = call(StatusNotifierItem::menuPath, "com.canonical.dbusmenu", "Event", "isvu", 2,
                 "clicked", "s", "", 0);
    ASSERT_TRUE(reply) << lastError_;
    sd_bus_message_unref(reply);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0],
              (StatusNotifierRequest{.kind = StatusNotifierRequest::Kind::menuEntry, .entry = 2}));

    // An entry the menu does not have is an error, not a choice.
    requests_.clear();
    EXPECT_FALSE(call(StatusNotifierItem::menuPath, "com.canonical.dbusmenu", "Event", "isvu", 7,
                      "clicked", "s", "", 0));
    EXPECT_EQ(lastError_, "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_TRUE(requests_.empty());

    // The group form, as some hosts send it.
    reply = call(StatusNotifierItem::menuPath, "com.canonical.dbusmenu", "EventGroup", "a(isvu)", 2,
                 1, "clicked", "s", "", 0, 9, "clicked", "s", "", 0);
    ASSERT_TRUE(reply) << lastError_;
    const void* data = nullptr;
    std::size_t size = 0;
    ASSERT_GE(sd_bus_message_read_array(reply, 'i', &data, &size), 0);
    ASSERT_EQ(size, sizeof(std::int32_t));
    EXPECT_EQ(*static_cast<const std::int32_t*>(data), 9);
    sd_bus_message_unref(reply);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].entry, 1);
}

TEST(TrayPixmapTest, PremultipliedPixelsBecomeStraightBytesInNetworkOrder) {
    struct Case {
        std::uint32_t premultiplied;
        std::array<std::uint8_t, 4> argb;
    };
    for (const Case& c : {
             Case{0xff102030, {255, 0x10, 0x20, 0x30}},  // opaque: unchanged
             Case{0x80404040, {128, 0x80, 0x80, 0x80}},  // half: colour doubled back
             Case{0x00000000, {0, 0, 0, 0}},             // clear
             Case{0x01010101, {1, 255, 255, 255}},       // faintest white
         }) {
        SCOPED_TRACE(c.premultiplied);
        TrayPixmap p = trayPixmapFromPremultiplied(&c.premultiplied, 1, 1, 4);
        EXPECT_EQ(p.width, 1);
        EXPECT_EQ(p.argb, std::vector<std::uint8_t>(c.argb.begin(), c.argb.end()));
    }
    // Rows follow the stride, not the width.
    const std::uint32_t rows[] = {0xff000001, 0xdeadbeef, 0xff000002, 0xdeadbeef};
    TrayPixmap p = trayPixmapFromPremultiplied(rows, 1, 2, 8);
    EXPECT_EQ(p.argb, (std::vector<std::uint8_t>{255, 0, 0, 1, 255, 0, 0, 2}));
    EXPECT_EQ(trayPixmapFromPremultiplied(rows, 2, 1, 4), TrayPixmap{})
        << "a stride shorter than a row";
}

}  // namespace
