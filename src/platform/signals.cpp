#include "platform/signals.h"

#include <errno.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {

namespace {

sigset_t setOf(const std::vector<int>& signals) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : signals) sigaddset(&set, s);
    return set;
}

}  // namespace

void blockSignals(const std::vector<int>& signals) {
    sigset_t set = setOf(signals);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void blockTerminationSignals() {
    blockSignals({terminationSignals.begin(), terminationSignals.end()});
}

Expected<std::unique_ptr<SignalSource>, int> SignalSource::create(const std::vector<int>& signals,
                                                                  DispatchQueue& queue,
                                                                  Handler handler) {
    const sigset_t set = setOf(signals);
    blockSignals(signals);
    queue.sync([&] { blockSignals(signals); });
    std::unique_ptr<SignalSource> source(new SignalSource());
    source->fd_.reset(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!source->fd_) return unexpected(errno);
    for (int s : signals) ::signal(s, SIG_IGN);
    source->handler_ = std::move(handler);
    SignalSource* raw = source.get();
    source->source_ = queue.runLoop().addSource(
        source->fd_.get(), [raw] { raw->readPending(); }, RunLoopMode::commonModes);
    return source;
}

SignalSource::~SignalSource() {
    source_.reset();
}

void SignalSource::readPending() {
    for (;;) {
        signalfd_siginfo info;
        ssize_t n = ::read(fd_.get(), &info, sizeof info);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof info)) return;
        if (handler_) handler_(static_cast<int>(info.ssi_signo));
    }
}

}  // namespace platform
