#pragma once
// Helpers of the media tests: pictures made in memory, a fake bridge in the perl slot, a
// fake scripting host, and a bounded wait for real child processes.

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/queues.h"
#include "platform/run_loop.h"
#include "platform/test_support.h"

namespace orrinvel::media_testing {

inline double realSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Serves the main queue until `done` holds, for at most `seconds` of real time: children
// run on the machine's clock, so their output is waited for in short bounded steps.
inline bool waitFor(const std::function<bool()>& done, double seconds = 20) {
    const double deadline = realSeconds() + seconds;
    for (;;) {
        platform::GlobalQueue::userInitiated().waitUntilIdle();
        platform::RunLoop::main().runUntilIdle();
        if (done()) return true;
        if (realSeconds() > deadline) return false;
        ::poll(nullptr, 0, 2);
    }
}

// A PNG of one colour, made with Cairo.
inline std::string pngBytes(int width, int height, double r = 1, double g = 0, double b = 0) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeScript(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}

// A stand-in for perl running the bridge: copies its standard input to a log and relays
// what the test writes into a FIFO to its standard output; ends with `exitCode` when the
// test closes the FIFO. `readsInput` false: it never reads its input. `lateLine`: on
// SIGTERM it writes that line, notes it in a marker file and exits.
class FakeBridge {
  public:
    explicit FakeBridge(int exitCode = 0, bool readsInput = true, std::string lateLine = "") {
        fifo_ = dir_.path() / "out.fifo";
        log_ = dir_.path() / "input.log";
        script_ = dir_.path() / "perl";
        library_ = dir_.path() / "OrrinvelMediaBridge.dylib";
        std::ofstream(library_) << "";
        ::mkfifo(fifo_.c_str(), 0600);
        std::string text = "#!/bin/sh\n";
        if (readsInput) text += "exec 3<&0\ncat <&3 > '" + log_.string() + "' &\n";
        if (!lateLine.empty()) {
            std::ofstream(dir_.path() / "late") << lateLine << "\n";
            text += "trap 'cat \"" + (dir_.path() / "late").string() + "\"; : > \"" +
                    (dir_.path() / "late.written").string() + "\"; exit 0' TERM\n";
            text += "cat '" + fifo_.string() + "' & wait\n";
        }
        text += "cat '" + fifo_.string() + "'\nexit " + std::to_string(exitCode) + "\n";
        writeScript(script_, text);
    }
    ~FakeBridge() { close(); }

    const std::filesystem::path& perl() const { return script_; }
    const std::filesystem::path& library() const { return library_; }

    // Opens the FIFO once the child reads it; false when it never does.
    bool connect(double seconds = 20) {
        const double deadline = realSeconds() + seconds;
        while (fd_ < 0) {
            fd_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ >= 0) break;
            if (realSeconds() > deadline) return false;
            ::poll(nullptr, 0, 2);
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        return true;
    }
    void send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::string input() const { return readFile(log_); }
    bool wroteLateLine() const { return std::filesystem::exists(dir_.path() / "late.written"); }

  private:
    platform::testing_support::TemporaryFolder dir_;
    std::filesystem::path fifo_, log_, script_, library_;
    int fd_ = -1;
};

// A stand-in for the scripting host: appends its arguments (one per line, then a line
// "--") to a log, prints `output` and exits with `exitCode`; `hangs` makes it wait for
// good instead.
class FakeHost {
  public:
    explicit FakeHost(std::string output = "", int exitCode = 0, bool hangs = false) {
        log_ = dir_.path() / "host.log";
        out_ = dir_.path() / "host.out";
        path_ = dir_.path() / "osascript";
        std::ofstream(out_) << output;
        std::string text = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                           log_.string() + "'; done\necho -- >> '" + log_.string() + "'\n";
        if (hangs) text += "exec tail -f /dev/null\n";
        text += "cat '" + out_.string() + "'\nexit " + std::to_string(exitCode) + "\n";
        writeScript(path_, text);
    }
    std::string path() const { return path_.string(); }
    void setOutput(const std::string& output) { std::ofstream(out_) << output; }
    std::string log() const { return readFile(log_); }
    // The number of runs logged so far.
    int runs() const {
        const std::string text = log();
        int count = 0;
        for (std::size_t at = text.find("--\n"); at != std::string::npos;
             at = text.find("--\n", at + 3))
            ++count;
        return count;
    }

  private:
    platform::testing_support::TemporaryFolder dir_;
    std::filesystem::path log_, out_, path_;
};

}  // namespace orrinvel::media_testing
