#pragma once
// A thread that waits on one descriptor for the given poll events and calls `onEvent`
// (on that thread) each time they arrive, until the watch is destroyed: the destructor
// wakes the thread through a pipe of its own and joins it. The descriptor stays the
// caller's.

#include <functional>

#include "platform/thread.h"

namespace orrinvel {

class FdWatch {
  public:
    FdWatch(std::string name, int fd, short events, std::function<void()> onEvent);
    ~FdWatch();
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;

  private:
    void run();

    int fd_;
    short events_;
    std::function<void()> onEvent_;
    int stopPipe_[2] = {-1, -1};
    platform::Thread thread_;
};

}  // namespace orrinvel
