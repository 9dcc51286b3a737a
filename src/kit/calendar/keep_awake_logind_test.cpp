// The keep-awake hold against a stand-in for systemd-logind on a private bus: a
// dbus-daemon the test starts, and a fake org.freedesktop.login1 served from a
// thread of the test.

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include "kit/calendar/keep_awake.h"
#include "platform/process.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using Mode = SharedKeepAwake::Mode;

// One Inhibit call the fake answered, and what it saw of the earlier locks then.
struct InhibitCall {
    std::string what, who, why, mode;
    bool earlierHungUp = true;  // every earlier lock's descriptor was closed by then
};

class FakeLogin1 {
  public:
    explicit FakeLogin1(const std::string& address) {
        stop_ = platform::UniqueFd(::eventfd(0, EFD_CLOEXEC));
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0 ||
            sd_bus_add_object(bus_, nullptr, "/org/freedesktop/login1", &FakeLogin1::handle, this) <
                0)
            return;
        ready_ = true;
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeLogin1() {
        const std::uint64_t one = 1;
        if (stop_) (void)!::write(stop_.get(), &one, sizeof one);
        if (thread_.joinable()) thread_.join();
        if (bus_) sd_bus_flush_close_unref(bus_);
    }
    bool ready() const { return ready_; }
    void refuse(bool refuse) {
        std::lock_guard<std::mutex> guard(lock_);
        refuse_ = refuse;
    }
    std::vector<InhibitCall> calls() const {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    // Whether the descriptor of the n-th lock is closed on the client's side, waiting
    // up to `waitMs` for it: the bus daemon and the fake's own connection drop their
    // copies of a passed descriptor a moment after delivering it.
    bool hungUp(std::size_t n, int waitMs) const {
        std::lock_guard<std::mutex> guard(lock_);
        return n < locks_.size() && isHungUp(locks_[n].get(), waitMs);
    }

  private:
    static bool isHungUp(int fd, int waitMs) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, waitMs) == 1 && (p.revents & POLLHUP);
    }

    static int handle(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakeLogin1*>(userdata);
        if (!sd_bus_message_is_method_call(m, "org.freedesktop.login1.Manager", "Inhibit"))
            return 0;
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        if (sd_bus_message_read(m, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
        std::lock_guard<std::mutex> guard(self->lock_);
        InhibitCall call{what, who, why, mode};
        for (const auto& fd : self->locks_)
            call.earlierHungUp = call.earlierHungUp && isHungUp(fd.get(), 10000);
        self->calls_.push_back(call);
        if (self->refuse_)
            return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.AccessDenied",
                                              "not allowed");
        auto pipe = platform::makePipe();
        if (!pipe) return -EIO;
        const int r = sd_bus_reply_method_return(m, "h", pipe->writeEnd.get());
        self->locks_.push_back(std::move(pipe->readEnd));
        return r;
    }

    void serve() {
        for (;;) {
            int r = 0;
            while ((r = sd_bus_process(bus_, nullptr)) > 0) {
            }
            if (r < 0) return;
            pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                             {stop_.get(), POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents) return;
        }
    }

    sd_bus* bus_ = nullptr;
    platform::UniqueFd stop_;
    std::thread thread_;
    bool ready_ = false;
    mutable std::mutex lock_;
    bool refuse_ = false;                    // guarded by lock_
    std::vector<InhibitCall> calls_;         // guarded by lock_
    std::vector<platform::UniqueFd> locks_;  // guarded by lock_
};

class LogindTest : public testing::Test {
  protected:
    void SetUp() override {
        auto pipe = platform::makePipe();
        ASSERT_TRUE(pipe);
        const auto socket = "unix:path=" + (temp_.path() / "bus").string();
        auto child = platform::ChildProcess::spawn({
            .executable = "/usr/bin/dbus-daemon",
            .arguments = {"dbus-daemon", "--session", "--nofork", "--address=" + socket,
                          "--print-address"},
            .environment = {"PATH=/usr/bin:/bin"},
            .standardInput = platform::StandardStream::null(),
            .standardOutput = platform::StandardStream::descriptor(pipe->writeEnd.get()),
        });
        ASSERT_TRUE(child) << child.error();
        daemon_.emplace(std::move(*child));
        pipe->writeEnd.reset();
        const auto line = platform::testing_support::readLine(pipe->readEnd.get());
        ASSERT_TRUE(line) << "the bus did not start";
        address = *line;
        fake.emplace(address);
        ASSERT_TRUE(fake->ready());
        assertions.emplace(address);
    }
    void TearDown() override {
        assertions.reset();
        fake.reset();
        if (daemon_) daemon_->waitOrTerminate(0);
    }

    std::string address;
    std::optional<FakeLogin1> fake;
    std::optional<platform::LogindPowerAssertions> assertions;

  private:
    platform::testing_support::TemporaryFolder temp_;
    std::optional<platform::ChildProcess> daemon_;
};

TEST_F(LogindTest, OneLockPerModeAndTheOldOneClosedFirst) {
    KeepAwakeHold hold("Orrinvel Kesta", *assertions);
    ASSERT_TRUE(hold.hold(Mode::display));
    ASSERT_TRUE(hold.hold(Mode::display));
    EXPECT_TRUE(hold.isReal());
    auto calls = fake->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "idle:sleep");
    EXPECT_EQ(calls[0].who, "Orrinvel Kesta");
    EXPECT_EQ(calls[0].mode, "block");
    EXPECT_FALSE(fake->hungUp(0, 0));

    ASSERT_TRUE(hold.hold(Mode::system));
    calls = fake->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].what, "sleep");
    EXPECT_TRUE(calls[1].earlierHungUp);
    EXPECT_EQ(assertions->heldCount(), 1u);

    hold.release();
    EXPECT_TRUE(fake->hungUp(1, 10000));
    EXPECT_EQ(assertions->heldCount(), 0u);
}

TEST_F(LogindTest, ARefusalHoldsNothing) {
    fake->refuse(true);
    KeepAwakeHold hold("Orrinvel Kesta", *assertions);
    EXPECT_FALSE(hold.hold(Mode::display));
    EXPECT_FALSE(hold.isHolding());
    EXPECT_FALSE(hold.isReal());
    EXPECT_EQ(fake->calls().size(), 1u);
    EXPECT_EQ(assertions->heldCount(), 0u);
}

TEST(Logind, ABusThatIsNotThereRefuses) {
    platform::LogindPowerAssertions nowhere("unix:path=/nonexistent/bus");
    EXPECT_FALSE(nowhere.create(platform::PowerAssertionType::preventUserIdleSystemSleep, "x"));
}

}  // namespace
}  // namespace orrinvel
