#include "kit/dev/dev_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/process.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace orrinvel {

namespace {

double realNow() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int millisecondsUntil(double deadline) {
    double left = deadline - realNow();
    if (left <= 0) return 0;
    return static_cast<int>(std::min(left * 1000.0 + 1.0, 3.6e6));
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// One stream read to its end, keeping what `keep` takes of it.
template <typename Kept>
struct Sink {
    platform::UniqueFd fd;
    Kept kept;

    // False once the stream has ended.
    bool drain() {
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n > 0) {
                kept.append(std::string_view(buffer, std::size_t(n)));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            fd.reset();
            return false;
        }
    }
};

// The first maxStreamBytes of a stream.
struct KeptHead {
    std::string text;
    bool overflowed = false;

    void append(std::string_view bytes) {
        std::size_t room = DevTool::maxStreamBytes - std::min(DevTool::maxStreamBytes, text.size());
        text.append(bytes.substr(0, room));
        if (room < bytes.size()) overflowed = true;
    }
};

// The start and the end of a stream, the rest dropped as it comes: a failure's
// first line and the last words a tool says before it gives up.
struct KeptEnds {
    std::string head;
    std::string tail;  // grows to twice its share, then keeps only its share
    bool overflowed = false;

    void append(std::string_view bytes) {
        std::size_t room = DevTool::errorHeadBytes - std::min(DevTool::errorHeadBytes, head.size());
        head.append(bytes.substr(0, room));
        bytes.remove_prefix(std::min(room, bytes.size()));
        if (bytes.empty()) return;
        tail.append(bytes);
        if (tail.size() > 2 * DevTool::errorTailBytes) {
            tail.erase(0, tail.size() - DevTool::errorTailBytes);
            overflowed = true;
        }
    }

    std::string text() && {
        if (tail.size() > DevTool::errorTailBytes) {
            tail.erase(0, tail.size() - DevTool::errorTailBytes);
            overflowed = true;
        }
        if (!overflowed) return head + tail;
        return head + "\n…\n" + tail;
    }
};

// Standard input fed from memory; closed when done or when the child stops reading.
struct Feed {
    platform::UniqueFd fd;
    std::string bytes;
    std::size_t written = 0;
    bool sawBrokenPipe = false;

    void write() {
        while (written < bytes.size()) {
            ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
            if (n > 0) {
                written += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n < 0 && errno == EPIPE) sawBrokenPipe = true;
            break;
        }
        fd.reset();
    }
};

// SIGPIPE blocked on this thread while a run writes to a child, so a child that
// stops reading raises no signal; a SIGPIPE the writes left pending is taken back.
class QuietBrokenPipes {
  public:
    QuietBrokenPipes() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~QuietBrokenPipes() {
        if (consume_ && !wasPending_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            timespec zero{};
            while (sigtimedwait(&pipe, nullptr, &zero) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void takeBackPendingSignal() { consume_ = true; }

  private:
    sigset_t old_{};
    bool wasPending_ = false;
    bool consume_ = false;
};

std::vector<std::string> entries(const DevTool::Environment& environment) {
    std::vector<std::string> out;
    out.reserve(environment.size());
    for (const auto& [name, value] : environment) out.push_back(name + "=" + value);
    return out;
}

std::int32_t terminationStatus(const platform::ExitStatus& s) {
    return s.kind == platform::ExitStatus::Kind::signalled ? 128 + s.value : s.value;
}

std::string repairedUTF8(std::string text) {
    if (platform::text::isValidUTF8(text)) return text;
    return platform::text::fromUTF16(platform::text::toUTF16(text));
}

}  // namespace

std::optional<std::string> DevTool::firstExecutable(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::nullopt;
}

DevTool::Environment DevTool::environment(const Overrides& overrides) {
    Environment base;
    for (const auto& entry : platform::currentEnvironment()) {
        auto eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        base.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return environment(overrides, std::move(base));
}

DevTool::Environment DevTool::environment(const Overrides& overrides, Environment base) {
    for (const auto& [name, value] : overrides) {
        if (value)
            base[name] = *value;
        else
            base.erase(name);
    }
    auto found = base.find("PATH");
    std::string path = found != base.end() ? found->second : "/usr/bin:/bin:/usr/sbin:/sbin";
    std::vector<std::string> components;
    std::stringstream split(path);
    for (std::string piece; std::getline(split, piece, ':');) components.push_back(piece);
    for (const char* extra : {"/opt/homebrew/bin", "/usr/local/bin"}) {
        if (std::find(components.begin(), components.end(), extra) != components.end()) continue;
        path += ":";
        path += extra;
        components.emplace_back(extra);
    }
    base["PATH"] = path;
    return base;
}

std::string DevTool::homeFolder() {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            home = found->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

std::optional<DevTool::Run> DevTool::run(const std::string& executable,
                                         const std::vector<std::string>& arguments,
                                         const std::optional<Environment>& environment,
                                         const std::optional<std::string>& input, double timeout) {
    auto outPipe = platform::makePipe();
    auto errPipe = platform::makePipe();
    if (!outPipe || !errPipe) return std::nullopt;
    std::optional<platform::Pipe> inPipe;
    if (input) {
        auto p = platform::makePipe();
        if (!p) return std::nullopt;
        inPipe = std::move(*p);
    }

    platform::SpawnOptions options;
    options.executable = executable;
    options.arguments.push_back(executable);
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = environment ? entries(*environment) : platform::currentEnvironment();
    options.standardInput = inPipe ? platform::StandardStream::descriptor(inPipe->readEnd.get())
                                   : platform::StandardStream::null();
    options.standardOutput = platform::StandardStream::descriptor(outPipe->writeEnd.get());
    options.standardError = platform::StandardStream::descriptor(errPipe->writeEnd.get());
    // Its own session, so its own process group that the time-out signals reach whole.
    options.newSession = platform::NewSession::yes;

    QuietBrokenPipes quiet;
    auto spawned = platform::ChildProcess::spawn(options);
    if (!spawned) return std::nullopt;
    platform::ChildProcess child = std::move(*spawned);
    const pid_t group = child.pid();

    Sink<KeptHead> out;
    Sink<KeptEnds> err;
    out.fd = std::move(outPipe->readEnd);
    err.fd = std::move(errPipe->readEnd);
    outPipe->writeEnd.reset();
    errPipe->writeEnd.reset();
    Feed feed;
    if (inPipe) {
        inPipe->readEnd.reset();
        feed.fd = std::move(inPipe->writeEnd);
        feed.bytes = *input;
        setNonBlocking(feed.fd.get());
    }
    setNonBlocking(out.fd.get());
    setNonBlocking(err.fd.get());
    platform::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, group, 0)));

    Run run;
    run.processGroup = group;
    const double timeoutAt = realNow() + std::max(0.0, timeout);
    std::optional<double> killAt;
    std::optional<platform::ExitStatus> status;

    for (;;) {
        if (!status) status = child.poll();
        const bool streamsOpen = out.fd || err.fd;
        if (status && !streamsOpen) break;

        const double now = realNow();
        if (!status && !run.timedOut && now >= timeoutAt) {
            run.timedOut = true;
            ::kill(-group, SIGTERM);
            killAt = now + killGrace;
        }
        if (!status && killAt && now >= *killAt) {
            ::kill(-group, SIGKILL);
            killAt.reset();
        }
        // The child is gone but something it started still holds the streams open:
        // wait for them no longer than the time-out, then end the rest of the group.
        if (status && now >= timeoutAt) {
            ::kill(-group, SIGKILL);
            break;
        }

        std::vector<pollfd> fds;
        if (out.fd) fds.push_back({out.fd.get(), POLLIN, 0});
        if (err.fd) fds.push_back({err.fd.get(), POLLIN, 0});
        if (feed.fd) fds.push_back({feed.fd.get(), POLLOUT, 0});
        if (!status && pidfd) fds.push_back({pidfd.get(), POLLIN, 0});
        double next = killAt ? *killAt : timeoutAt;
        if (status) next = timeoutAt;
        int wait = millisecondsUntil(next);
        if (!status && !pidfd) wait = std::min(wait, 20);
        int ready = ::poll(fds.data(), fds.size(), wait);
        if (ready < 0 && errno != EINTR) break;
        for (const auto& p : fds) {
            if (!p.revents) continue;
            if (out.fd && p.fd == out.fd.get())
                out.drain();
            else if (err.fd && p.fd == err.fd.get())
                err.drain();
            else if (feed.fd && p.fd == feed.fd.get())
                feed.write();
        }
    }
    if (!status) status = child.waitOrTerminate(0, killGrace);
    // Whatever of the group outlived a time-out goes with it.
    if (run.timedOut) ::kill(-group, SIGKILL);
    if (feed.sawBrokenPipe) quiet.takeBackPendingSignal();

    run.status = terminationStatus(*status);
    run.output = std::move(out.kept.text);
    run.outputOverflowed = out.kept.overflowed;
    run.errors = repairedUTF8(std::move(err.kept).text());
    run.errorsOverflowed = err.kept.overflowed;
    return run;
}

}  // namespace orrinvel
