#include "kit/media/media_stream.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/queues.h"

namespace orrinvel {

struct MediaStream::Watch {
    std::mutex lock;
    // Guarded by lock.
    std::shared_ptr<platform::ChildProcess> child;
    bool stopped = false;

    // The watcher's thread only.
    platform::UniqueFd output;
    platform::UniqueFd pidfd;
    std::unique_ptr<platform::RunLoopSource> outputSource;
    std::unique_ptr<platform::RunLoopSource> endSource;
    bool outputDone = false;

    LineReader reader;
    LinesHandler onLines;
    EndHandler onEnd;

    explicit Watch(std::size_t lineLimit) : reader(lineLimit) {}

    bool isStopped() {
        std::lock_guard guard(lock);
        return stopped;
    }

    // Reads one chunk; false once the output has ended (or failed) or nothing is there.
    bool readChunk() {
        if (outputDone) return false;
        char buffer[64 * 1024];
        const ssize_t n = ::read(output.get(), buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
        if (n <= 0) {
            outputDone = true;
            return false;
        }
        auto lines = reader.append(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (!lines.empty() && !isStopped()) {
            platform::mainQueue().async([handler = onLines, lines = std::move(lines)]() mutable {
                handler(std::move(lines));
            });
        }
        return true;
    }

    void childEnded(const std::shared_ptr<Watch>& self, platform::SerialQueue& watcher) {
        while (readChunk()) {
        }
        std::optional<platform::ExitStatus> status;
        {
            std::lock_guard guard(lock);
            if (child) status = child->poll();
        }
        if (status && !isStopped())
            platform::mainQueue().async([handler = onEnd, status = *status] { handler(status); });
        release(self, watcher);
    }

    // Drops the sources and descriptors in a block of its own, never inside a handler.
    static void release(const std::shared_ptr<Watch>& self, platform::SerialQueue& watcher) {
        watcher.async([self] {
            if (self->outputSource) self->outputSource->remove();
            if (self->endSource) self->endSource->remove();
            self->outputSource.reset();
            self->endSource.reset();
            self->output.reset();
            self->pidfd.reset();
        });
    }
};

namespace {
void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}
}  // namespace

platform::Expected<std::shared_ptr<MediaStream>, platform::SpawnError> MediaStream::launch(
    const Launch& launch, platform::SerialQueue& watcher, LinesHandler onLines, EndHandler onEnd) {
    using Failure = platform::SpawnError;
    auto outPipe = platform::makePipe();
    if (!outPipe) return platform::unexpected(Failure{outPipe.error(), "pipe"});
    std::optional<platform::Pipe> inPipe;
    if (launch.withInput) {
        auto made = platform::makePipe();
        if (!made) return platform::unexpected(Failure{made.error(), "pipe"});
        inPipe = std::move(*made);
    }
    platform::SpawnOptions options;
    options.executable = launch.executable;
    options.arguments = launch.arguments;
    options.environment = platform::currentEnvironment();
    options.standardInput = inPipe ? platform::StandardStream::descriptor(inPipe->readEnd.get())
                                   : platform::StandardStream::inherit();
    options.standardOutput = platform::StandardStream::descriptor(outPipe->writeEnd.get());
    options.standardError = platform::StandardStream::null();
    auto child = platform::ChildProcess::spawn(options);
    if (!child) return platform::unexpected(child.error());

    std::shared_ptr<MediaStream> stream(new MediaStream());
    stream->pid_ = child->pid();
    auto watch = std::make_shared<Watch>(launch.lineLimit);
    watch->child = std::make_shared<platform::ChildProcess>(std::move(*child));
    watch->onLines = std::move(onLines);
    watch->onEnd = std::move(onEnd);
    outPipe->writeEnd.reset();
    setNonBlocking(outPipe->readEnd.get());
    watch->output = std::move(outPipe->readEnd);
    watch->pidfd = platform::UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, stream->pid_, 0)));
    if (inPipe) {
        inPipe->readEnd.reset();
        setNonBlocking(inPipe->writeEnd.get());
        stream->input_ = std::move(inPipe->writeEnd);
    }
    stream->watch_ = watch;

    platform::SerialQueue* queue = &watcher;
    watcher.async([watch, queue] {
        watch->outputSource = queue->runLoop().addSource(watch->output.get(), [watch] {
            watch->readChunk();
            if (watch->outputDone && watch->outputSource) watch->outputSource->remove();
        });
        if (watch->pidfd) {
            watch->endSource = queue->runLoop().addSource(watch->pidfd.get(), [watch, queue] {
                watch->endSource->remove();
                watch->childEnded(watch, *queue);
            });
        }
    });
    return stream;
}

MediaStream::~MediaStream() {
    stop();
}

bool MediaStream::write(const std::string& bytes) {
    if (!input_) return false;
    // A write of at most PIPE_BUF bytes goes in whole or not at all; a longer one is
    // made only when the pipe has room for all of it, so no half line is left behind.
    if (bytes.size() > PIPE_BUF) {
        int unread = 0;
        const int capacity = ::fcntl(input_.get(), F_GETPIPE_SZ);
        if (capacity < 0 || ::ioctl(input_.get(), FIONREAD, &unread) < 0 ||
            bytes.size() > static_cast<std::size_t>(capacity - unread))
            return false;
    }
    sigset_t pipeSet, previous, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    std::size_t written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        const ssize_t n = ::write(input_.get(), bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EPIPE && !pendingBefore) {
            const timespec zero{0, 0};
            sigtimedwait(&pipeSet, nullptr, &zero);
        }
        ok = false;
        break;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

void MediaStream::stop() {
    input_.reset();
    if (!watch_) return;
    std::shared_ptr<platform::ChildProcess> child;
    {
        std::lock_guard guard(watch_->lock);
        if (watch_->stopped) return;
        watch_->stopped = true;
        child = std::move(watch_->child);
    }
    if (child && !child->status()) {
        platform::GlobalQueue::utility().async([child] { child->waitOrTerminate(0, 2.0); });
    }
}

}  // namespace orrinvel
