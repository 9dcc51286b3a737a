#pragma once
// Helpers shared by the platform's tests: temporary folders and the helper program.

#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "platform/process.h"

namespace platform::testing_support {

// A fresh folder under the temporary directory, removed with its contents at the end.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/kesta-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Changes environment variables for one test and puts back what was there
// (set or unset) when it goes.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
    }

  private:
    void save(const std::string& name) {
        if (saved_.count(name)) return;
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

#ifdef KESTA_TEST_HELPER
// The helper program built beside the tests (see platform_test_helper.cpp).
inline std::string helperPath() {
    return KESTA_TEST_HELPER;
}
#endif

// Reads one line (without its newline) from `fd`, waiting at most `seconds` of
// real time: the other side is a real process. None at end of input or time-out.
inline std::optional<std::string> readLine(int fd, double seconds = 30) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    std::string line;
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        double left = seconds - (double(now.tv_sec - start.tv_sec) +
                                 double(now.tv_nsec - start.tv_nsec) / 1e9);
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char c;
        ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
}

// How a tool ended and what it wrote on its two streams.
struct ToolRun {
    ExitStatus status;
    std::string out, err;
};

// Runs a tool with its standard error kept in a file of `folder` and at most 64 KiB of
// its standard output; none when it could not be started.
inline std::optional<ToolRun> runTool(SpawnOptions options, const std::filesystem::path& folder,
                                      double timeout) {
    const std::filesystem::path errors = folder / "stderr.txt";
    options.standardError = StandardStream::file(errors, StandardStream::FileMode::truncate);
    auto result = runAndCapture(std::move(options), 1 << 16, timeout);
    if (!result) return std::nullopt;
    std::ifstream in(errors);
    return ToolRun{result->status, result->output,
                   std::string(std::istreambuf_iterator<char>(in), {})};
}

}  // namespace platform::testing_support
