#pragma once
// Helpers of the shared documents' tests: writers in other processes.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace orrinvel::testing_support {

// "00000000-0000-4000-8000-<n in 12 digits>": distinct ids that read well in failures.
inline std::string uuid(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", n);
    return buffer;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

// The permission bits, 0 when the path does not exist.
inline unsigned mode(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Forks `count` children that wait at one gate, so that they start together, then
// run `body(index)` and exit with what it returns. Returns the exit codes (-1 for a
// child that did not exit normally), every child reaped.
inline std::vector<int> runProcessesAtOnce(int count, const std::function<int(int)>& body) {
    int gate[2];
    if (::pipe(gate) != 0) return {};
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte;
            (void)::read(gate[0], &byte, 1);
            ::_exit(body(i));
        }
        if (pid > 0) children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    std::vector<int> codes;
    for (pid_t pid : children) {
        int status = 0;
        const bool reaped = ::waitpid(pid, &status, 0) == pid;
        codes.push_back(reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

}  // namespace orrinvel::testing_support
