#include "platform/clock_change.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/notifications.h"
#include "platform/run_loop.h"
#include "platform/unique_fd.h"

namespace platform {

namespace {

// Tells the moves of the virtual clock that set the wall time apart from those that
// only let time pass: the former change the offset between wall and media time.
class VirtualWallWatch final : public ClockObserver {
  public:
    VirtualWallWatch() {
        if (VirtualClock::isInstalled()) {
            known_ = true;
            offset_ = wallTime() - mediaTime();
        }
        VirtualClock::addObserver(this);
    }
    void clockDidChange() override {
        if (!VirtualClock::isInstalled()) {
            known_ = false;
            return;
        }
        const double offset = wallTime() - mediaTime();
        {
            std::lock_guard<std::mutex> guard(lock_);
            const bool changed = known_ && offset != offset_;
            known_ = true;
            offset_ = offset;
            if (!changed) return;
        }
        NotificationCenter::defaultCenter().post(NSSystemClockDidChangeNotification);
    }

  private:
    std::mutex lock_;
    bool known_ = false;
    double offset_ = 0;
};

bool armCancelOnSet(int fd) {
    itimerspec spec{};
    spec.it_value.tv_sec = INT32_MAX;  // never reached; only the cancellation matters
    return ::timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

class RealClockWatch {
  public:
    RealClockWatch() {
        fd_ = UniqueFd(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
        if (!fd_ || !armCancelOnSet(fd_.get())) return;
        source_ = RunLoop::main().addSource(fd_.get(), [this] { drain(); });
    }

  private:
    void drain() {
        std::uint64_t expirations = 0;
        const ssize_t n = ::read(fd_.get(), &expirations, sizeof expirations);
        if (n >= 0 || errno != ECANCELED) return;
        armCancelOnSet(fd_.get());
        if (!VirtualClock::isInstalled())
            NotificationCenter::defaultCenter().post(NSSystemClockDidChangeNotification);
    }

    UniqueFd fd_;
    std::unique_ptr<RunLoopSource> source_;
};

}  // namespace

void startClockChangeNotifications() {
    static VirtualWallWatch* virtualWatch = new VirtualWallWatch();  // lives with the process
    static RealClockWatch* realWatch = new RealClockWatch();
    (void)virtualWatch;
    (void)realWatch;
}

}  // namespace platform
