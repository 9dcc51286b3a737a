#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

// Real monotonic seconds: children run in real time, whatever the platform clock says.
double realSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int millisecondsUntil(double deadline) {
    double left = deadline - realSeconds();
    if (left <= 0) return 0;
    return static_cast<int>(std::min(std::ceil(left * 1000.0), 1e9));
}

SpawnError spawnError(int code, const std::string& what) {
    return SpawnError{code, what + ": " + std::strerror(code)};
}

// Owns posix_spawn's two C structures.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Adds the file action that makes `target` (0, 1 or 2) what `stream` asks.
// Descriptors are first copied above 2 so that the dup2s cannot clobber each other.
int addStream(SpawnSetup& s, const StandardStream& stream, int target,
              std::vector<UniqueFd>& copies) {
    switch (stream.kind()) {
        case StandardStream::Kind::inherit:
            return 0;
        case StandardStream::Kind::null:
            return posix_spawn_file_actions_addopen(&s.actions, target, "/dev/null",
                                                    target == 0 ? O_RDONLY : O_WRONLY, 0);
        case StandardStream::Kind::descriptor: {
            UniqueFd copy(::fcntl(stream.fd(), F_DUPFD_CLOEXEC, 3));
            if (!copy) return errno;
            int rc = posix_spawn_file_actions_adddup2(&s.actions, copy.get(), target);
            copies.push_back(std::move(copy));
            return rc;
        }
        case StandardStream::Kind::file: {
            int flags = O_RDONLY;
            if (stream.fileMode() == StandardStream::FileMode::truncate)
                flags = O_WRONLY | O_CREAT | O_TRUNC;
            if (stream.fileMode() == StandardStream::FileMode::append)
                flags = O_WRONLY | O_CREAT | O_APPEND;
            return posix_spawn_file_actions_addopen(&s.actions, target, stream.path().c_str(),
                                                    flags, 0600);
        }
    }
    return EINVAL;
}

std::vector<char*> cStrings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

UniqueFd openPidFd(pid_t pid) {
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

}  // namespace

StandardStream StandardStream::descriptor(int fd) {
    StandardStream s(Kind::descriptor);
    s.fd_ = fd;
    return s;
}

StandardStream StandardStream::file(std::filesystem::path path, FileMode mode) {
    StandardStream s(Kind::file);
    s.path_ = std::move(path);
    s.fileMode_ = mode;
    return s;
}

std::ostream& operator<<(std::ostream& os, const SpawnError& e) {
    return os << "SpawnError{" << e.code << ", " << e.reason << "}";
}

ExitStatus ExitStatus::fromWaitStatus(int status) {
    if (WIFSIGNALED(status)) return signalled(WTERMSIG(status));
    return exited(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

std::ostream& operator<<(std::ostream& os, const ExitStatus& s) {
    return os << (s.kind == ExitStatus::Kind::exited ? "exited " : "signalled ") << s.value;
}

Expected<ChildProcess, SpawnError> ChildProcess::spawn(const SpawnOptions& options) {
    if (options.executable.empty() || options.arguments.empty())
        return unexpected(SpawnError{EINVAL, "no executable or no argument vector"});
    SpawnSetup setup;
    std::vector<UniqueFd> copies;
    const StandardStream* streams[] = {&options.standardInput, &options.standardOutput,
                                       &options.standardError};
    for (int target = 0; target < 3; ++target) {
        if (int rc = addStream(setup, *streams[target], target, copies))
            return unexpected(spawnError(rc, "standard stream " + std::to_string(target)));
    }
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3))
        return unexpected(spawnError(rc, "close descriptors"));
    if (!options.workingDirectory.empty()) {
        if (int rc = posix_spawn_file_actions_addchdir_np(&setup.actions,
                                                          options.workingDirectory.c_str()))
            return unexpected(spawnError(rc, "working folder"));
    }

    sigset_t none, defaults;
    sigemptyset(&none);
    // Every signal up to the last real-time one. Filled by hand: sigfillset and
    // sigaddset leave out the two the C library keeps for itself, which spawn
    // would otherwise hand to the new program ignored.
    std::memset(&defaults, 0xff, sizeof defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession == NewSession::yes) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&setup.attributes, flags);

    auto argv = cStrings(options.arguments);
    auto envp = cStrings(options.environment);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, options.executable.c_str(), &setup.actions, &setup.attributes,
                           argv.data(), envp.data());
    if (rc != 0) return unexpected(spawnError(rc, "spawn " + options.executable));
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::move(other.status_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        if (pid_ > 0 && !status_) waitOrTerminate(0, 2.0);
        pid_ = std::exchange(other.pid_, -1);
        status_ = std::move(other.status_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_) waitOrTerminate(0, 2.0);
}

std::optional<ExitStatus> ChildProcess::poll() {
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_)
        status_ = ExitStatus::fromWaitStatus(status);
    else if (r < 0)
        status_ = ExitStatus::exited(-1);  // not our child any more
    return status_;
}

std::optional<ExitStatus> ChildProcess::waitFor(double timeout) {
    if (poll()) return status_;
    const double deadline = realSeconds() + std::max(0.0, timeout);
    UniqueFd pidfd = openPidFd(pid_);
    for (;;) {
        if (poll()) return status_;
        int ms = millisecondsUntil(deadline);
        if (ms == 0) return std::nullopt;
        if (pidfd) {
            pollfd p{pidfd.get(), POLLIN, 0};
            ::poll(&p, 1, ms);
        } else {
            // Without process descriptors: look again every few milliseconds.
            ::poll(nullptr, 0, std::min(ms, 5));
        }
    }
}

ExitStatus ChildProcess::waitOrTerminate(double timeout, double grace) {
    if (auto s = waitFor(timeout)) return *s;
    ::kill(pid_, SIGTERM);
    if (auto s = waitFor(grace)) return *s;
    ::kill(pid_, SIGKILL);
    if (auto s = waitFor(60)) return *s;  // SIGKILL cannot be refused; this only bounds the wait
    return ExitStatus::signalled(SIGKILL);
}

pid_t ChildProcess::release() {
    status_.reset();
    return std::exchange(pid_, -1);
}

Expected<CapturedOutput, SpawnError> runAndCapture(SpawnOptions options, std::size_t byteLimit,
                                                   double timeout) {
    auto pipe = makePipe();
    if (!pipe) return unexpected(spawnError(pipe.error(), "pipe"));
    options.standardOutput = StandardStream::descriptor(pipe->writeEnd.get());
    auto child = ChildProcess::spawn(options);
    if (!child) return unexpected(child.error());
    pipe->writeEnd.reset();

    CapturedOutput result;
    const double deadline = realSeconds() + std::max(0.0, timeout);
    char buffer[8192];
    for (;;) {
        int ms = millisecondsUntil(deadline);
        if (ms == 0) {
            result.timedOut = true;
            break;
        }
        pollfd p{pipe->readEnd.get(), POLLIN, 0};
        int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        ssize_t got = ::read(pipe->readEnd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // end of output
        std::size_t room = byteLimit - std::min(byteLimit, result.output.size());
        std::size_t keep = std::min(room, static_cast<std::size_t>(got));
        result.output.append(buffer, keep);
        if (keep < static_cast<std::size_t>(got)) result.truncated = true;
    }
    result.status =
        child->waitOrTerminate(result.timedOut ? 0 : millisecondsUntil(deadline) / 1000.0);
    return result;
}

Expected<Pipe, int> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return unexpected(errno);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

bool isProcessAlive(pid_t pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
    return out;
}

}  // namespace platform
