#pragma once
// Child processes: spawning with an explicit argument vector, environment and
// standard streams; waiting with a time-out; output capture with a byte limit.
//
// A spawned child:
// - runs exactly `executable` with `arguments` (argv[0] included) and exactly
//   `environment`; no shell is involved;
// - gets standard input, output and error as asked, and no other descriptor of
//   the parent (every descriptor not named is closed in the child);
// - starts with an empty signal mask and the default action for every signal,
//   so it never inherits the parent's blocked or ignored signals;
// - starts a new session when asked (it then survives its parent's process group).
//
// Time-outs here are real time: a child runs on the machine's clock, not on the
// platform's virtual clock of the tests. Every wait is bounded by its time-out.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/unique_fd.h"

namespace platform {

// How one standard stream of the child is set up.
class StandardStream {
  public:
    enum class Kind { inherit, null, descriptor, file };
    enum class FileMode { read, truncate, append };

    static StandardStream inherit() { return StandardStream(Kind::inherit); }
    // /dev/null, opened for reading (input) or writing (output and error).
    static StandardStream null() { return StandardStream(Kind::null); }
    // A duplicate of `fd` (for example a pipe end); the parent keeps its own.
    static StandardStream descriptor(int fd);
    // A file opened in the child: `read` for input; `truncate` or `append` for
    // output, created with mode 0600 when missing.
    static StandardStream file(std::filesystem::path path, FileMode mode);

    Kind kind() const { return kind_; }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    FileMode fileMode() const { return fileMode_; }

  private:
    explicit StandardStream(Kind kind) : kind_(kind) {}
    Kind kind_;
    int fd_ = -1;
    std::filesystem::path path_;
    FileMode fileMode_ = FileMode::read;
};

enum class NewSession { no, yes };

struct SpawnOptions {
    std::string executable{};
    // The whole argument vector, argv[0] included.
    std::vector<std::string> arguments{};
    // "NAME=value" entries; the child gets exactly these.
    std::vector<std::string> environment{};
    StandardStream standardInput = StandardStream::inherit();
    StandardStream standardOutput = StandardStream::inherit();
    StandardStream standardError = StandardStream::inherit();
    NewSession newSession = NewSession::no;
    // The child's working folder; empty keeps the parent's.
    std::string workingDirectory{};
};

struct SpawnError {
    int code = 0;  // errno value
    std::string reason;
    friend bool operator==(const SpawnError&, const SpawnError&) = default;
};
std::ostream& operator<<(std::ostream& os, const SpawnError& e);

// How a child ended.
struct ExitStatus {
    enum class Kind { exited, signalled };
    Kind kind = Kind::exited;
    int value = 0;  // the exit code or the signal number

    static ExitStatus exited(int code) { return {Kind::exited, code}; }
    static ExitStatus signalled(int signal) { return {Kind::signalled, signal}; }
    static ExitStatus fromWaitStatus(int status);
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::ostream& operator<<(std::ostream& os, const ExitStatus& s);

// One spawned child, owned by one object. Destroying an owner whose child still
// runs ends it (SIGTERM, then SIGKILL after a short grace) and reaps it; release()
// gives the child up instead (a watcher that must outlive its parent).
class ChildProcess {
  public:
    static Expected<ChildProcess, SpawnError> spawn(const SpawnOptions& options);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // The exit status once reaped.
    const std::optional<ExitStatus>& status() const { return status_; }

    // Reaps the child if it has ended, without waiting.
    std::optional<ExitStatus> poll();
    // Waits up to `timeout` seconds for the child to end; none when it still runs.
    std::optional<ExitStatus> waitFor(double timeout);
    // Waits up to `timeout`; past it sends SIGTERM, and SIGKILL when the child
    // is still there `grace` seconds later. Always reaps.
    ExitStatus waitOrTerminate(double timeout, double grace = 2.0);
    // Gives the child up: it is no longer ended or reaped by this object.
    pid_t release();

  private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

struct CapturedOutput {
    std::string output;
    // More than the byte limit was written; the rest was read and dropped.
    bool truncated = false;
    // The time-out passed and the child was ended.
    bool timedOut = false;
    ExitStatus status;
};

// Runs a child with its standard output on a pipe and keeps at most `byteLimit`
// bytes of it; past `timeout` the child is ended as waitOrTerminate does.
// `options.standardOutput` is replaced by the pipe.
Expected<CapturedOutput, SpawnError> runAndCapture(SpawnOptions options, std::size_t byteLimit,
                                                   double timeout);

struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
};
// Both ends close on exec.
Expected<Pipe, int> makePipe();

// Whether a process with this id exists (one of another user counts too).
bool isProcessAlive(pid_t pid);

// The calling process's environment as "NAME=value" entries.
std::vector<std::string> currentEnvironment();

}  // namespace platform
