#pragma once
// Running command-line tools of the developer monitors.
//
// run starts the executable with an explicit argument vector and environment (no
// shell), as the leader of a process group of its own, so a time-out reaches it and
// everything it started and never the app's own group. Standard output and error are
// read to their ends at the same time (a full pipe never stalls the child); of standard
// output at most maxStreamBytes are kept, of standard error only its first
// errorHeadBytes and its last errorTailBytes (a tool's failure message needs no more,
// and a tool that floods its error stream costs no memory); standard input is /dev/null
// or a pipe fed with the given bytes (a child that stops reading or exits early ends
// nothing of the caller). Past the time-out (real time) the group gets SIGTERM and, 2 s
// later, SIGKILL. The call returns once the child has been reaped. Blocks the calling
// thread; any number of threads may run tools at once.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orrinvel {

struct DevTool {
    using Environment = std::map<std::string, std::string>;
    using Overrides = std::map<std::string, std::optional<std::string>>;

    static constexpr std::size_t maxStreamBytes = 32u << 20;
    static constexpr std::size_t errorHeadBytes = 16u << 10;
    static constexpr std::size_t errorTailBytes = 48u << 10;
    static constexpr double killGrace = 2.0;

    struct Run {
        // The exit code, or 128 + the signal number for a child ended by a signal.
        std::int32_t status = 0;
        std::string output;
        // Standard error as UTF-8, invalid bytes replaced by U+FFFD; when it ran past its
        // two kept ends, the head, a line "…" and the tail.
        std::string errors;
        bool timedOut = false;
        // Standard output went past maxStreamBytes (its text holds only what fit, and
        // counts as unreadable); standard error went past its two kept ends.
        bool outputOverflowed = false;
        bool errorsOverflowed = false;
        // The child's process group (its own pid).
        int processGroup = 0;
    };

    // The first path that is a regular file (after following links) this process may
    // execute; nothing else is searched.
    static std::optional<std::string> firstExecutable(const std::vector<std::string>& paths);

    // The process's environment with the overrides applied (a value sets, none removes),
    // then PATH completed: its own value or "/usr/bin:/bin:/usr/sbin:/sbin", and each
    // of "/opt/homebrew/bin" and "/usr/local/bin" that is not yet a component appended.
    static Environment environment(const Overrides& overrides);
    // The same over a given starting environment.
    static Environment environment(const Overrides& overrides, Environment base);

    // None when the executable cannot be started. `environment` none: the process's own.
    static std::optional<Run> run(const std::string& executable,
                                  const std::vector<std::string>& arguments,
                                  const std::optional<Environment>& environment,
                                  const std::optional<std::string>& input, double timeout);

    // The current user's home folder: $HOME, else the password entry; no trailing '/'.
    static std::string homeFolder();
};

}  // namespace orrinvel
