#include "kit/system/fd_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace orrinvel {

FdWatch::FdWatch(std::string name, int fd, short events, std::function<void()> onEvent)
    : fd_(fd),
      events_(events),
      onEvent_(std::move(onEvent)),
      thread_(std::move(name), platform::QualityOfService::utility, [this] { run(); }) {
    if (fd_ >= 0 && ::pipe2(stopPipe_, O_CLOEXEC) == 0) thread_.start();
}

FdWatch::~FdWatch() {
    if (stopPipe_[1] >= 0) {
        char c = 0;
        [[maybe_unused]] auto n = ::write(stopPipe_[1], &c, 1);
    }
    thread_.join();
    for (int fd : stopPipe_)
        if (fd >= 0) ::close(fd);
}

void FdWatch::run() {
    for (;;) {
        pollfd fds[2] = {{fd_, events_, 0}, {stopPipe_[0], POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || fds[1].revents) return;
        if (fds[0].revents & (POLLNVAL | POLLHUP)) return;
        if (fds[0].revents) onEvent_();
    }
}

}  // namespace orrinvel
