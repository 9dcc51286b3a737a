// A small program the platform's tests start as a second process: it plays the
// other side of cross-process behaviour (a second writer of a preference domain,
// an observer of distributed notifications, a child with signal sources).
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/notifications.h"
#include "platform/run_loop.h"
#include "platform/signals.h"

extern char** environ;

namespace {

int usage() {
    std::fputs("usage: kesta_platform_test_helper COMMAND ...\n", stderr);
    return 2;
}

// defaults-writer FOLDER DOMAIN PREFIX COUNT: waits for standard input to close,
// then writes PREFIX.0 ... PREFIX.9 round robin COUNT times (the value is the
// write's number), so the last value of PREFIX.k is the last i with i % 10 == k.
int defaultsWriter(int argc, char** argv) {
    if (argc != 6) return usage();
    platform::Defaults::setStoreFolder(std::filesystem::path(argv[2]));
    auto domain = platform::Defaults::domain(argv[3]);
    if (!domain) return 3;
    const std::string prefix = argv[4];
    const int count = std::atoi(argv[5]);
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    for (int i = 0; i < count; ++i)
        domain->set(prefix + "." + std::to_string(i % 10), platform::PlistValue::integer(i));
    return domain->synchronize() ? 0 : 4;
}

// defaults-acker FOLDER DOMAIN FIRST: writes key.FIRST, key.FIRST+1, ... (each
// value "value <i>" and 512 bytes of padding), printing "<i>" once a write of that
// key is on disk, until it has written 100000 keys or is killed.
int defaultsAcker(int argc, char** argv) {
    if (argc != 5) return usage();
    platform::Defaults::setStoreFolder(std::filesystem::path(argv[2]));
    auto domain = platform::Defaults::domain(argv[3]);
    if (!domain) return 3;
    const int first = std::atoi(argv[4]);
    const std::string padding(512, '.');
    for (int i = first; i < first + 100000; ++i) {
        domain->set("key." + std::to_string(i),
                    platform::PlistValue::string("value " + std::to_string(i) + padding));
        if (!domain->synchronize()) return 4;
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    return 0;
}

// report: what the child was given, one fact per line: "fds 0 1 2", the blocked
// and ignored signal masks, whether it leads its own session, and "env NAME=value".
int report() {
    std::vector<int> fds;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            int fd = std::atoi(e->d_name);
            if (fd != ::dirfd(dir)) fds.push_back(fd);
        }
        ::closedir(dir);
    }
    std::sort(fds.begin(), fds.end());
    std::string line = "fds";
    for (int fd : fds) line += " " + std::to_string(fd);
    std::printf("%s\n", line.c_str());
    std::ifstream status("/proc/self/status");
    for (std::string l; std::getline(status, l);) {
        if (l.rfind("SigBlk:", 0) == 0)
            std::printf("sigblk %s\n", l.substr(l.find_first_not_of(" \t", 7)).c_str());
        if (l.rfind("SigIgn:", 0) == 0)
            std::printf("sigign %s\n", l.substr(l.find_first_not_of(" \t", 7)).c_str());
    }
    std::printf("leader %s\n", ::getsid(0) == ::getpid() ? "yes" : "no");
    for (char** e = environ; *e; ++e) std::printf("env %s\n", *e);
    return 0;
}

// notify-observe NAME: observes NAME on the distributed centre, says "ready",
// then prints "got <object> <user info>" for the first one that arrives on its
// main loop and exits 0; exits 1 when none came within 30 seconds.
int notifyObserve(int argc, char** argv) {
    if (argc != 3) return usage();
    auto& center = platform::DistributedNotificationCenter::defaultCenter();
    bool received = false;
    center.addObserver(
        argv[2], std::nullopt, platform::mainQueue(), [&](const platform::Notification& n) {
            std::printf("got %s %s\n", n.object.value_or("-").c_str(),
                        platform::describe(platform::PlistValue::dictionary(n.userInfo)).c_str());
            std::fflush(stdout);
            received = true;
            platform::RunLoop::main().stop();
        });
    if (!center.socketPath()) return 5;
    std::printf("ready\n");
    std::fflush(stdout);
    platform::RunLoop::main().runUntil(platform::mediaTime() + 30);
    return received ? 0 : 1;
}

// notify-count NAME LAST: observes NAME, says "ready", then reads nothing until
// standard input closes (a receiver that falls behind). Then takes every post
// until the one whose "i" is LAST and prints "got <count> <in order|out of order>"
// (exit 0); exits 1 when that one did not come within 30 seconds.
int notifyCount(int argc, char** argv) {
    if (argc != 4) return usage();
    const std::int64_t last = std::atoll(argv[3]);
    auto& center = platform::DistributedNotificationCenter::defaultCenter();
    std::int64_t count = 0, previous = -1;
    bool inOrder = true, done = false;
    center.addObserver(argv[2], std::nullopt, {}, [&](const platform::Notification& n) {
        auto it = n.userInfo.find("i");
        const std::int64_t i = it == n.userInfo.end() ? -1 : it->second.integerValue().value_or(-1);
        ++count;
        inOrder = inOrder && i > previous;
        previous = i;
        if (i == last) {
            done = true;
            platform::RunLoop::main().stop();
        }
    });
    if (!center.socketPath()) return 5;
    std::printf("ready\n");
    std::fflush(stdout);
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    platform::RunLoop::main().runUntil(platform::mediaTime() + 30);
    if (!done) return 1;
    std::printf("got %lld %s\n", static_cast<long long>(count),
                inOrder ? "in order" : "out of order");
    std::fflush(stdout);
    return 0;
}

// notify-post NAME OBJECT: posts NAME from OBJECT with {"from": "helper"} and exits.
int notifyPost(int argc, char** argv) {
    if (argc != 4) return usage();
    auto status = platform::DistributedNotificationCenter::defaultCenter().send(
        {argv[2], std::string(argv[3]), {{"from", platform::PlistValue::string("helper")}}});
    return status ? 0 : 6;
}

// signal-source BASE: a source for the termination signals on a serial queue
// whose handler exits with BASE + the signal's number when it runs on that queue
// (3 elsewhere). Says "ready" once installed; exits 1 when no signal came in 30 s.
int signalSource(int argc, char** argv) {
    // Before any thread starts, as every program with signal sources does at entry.
    platform::blockTerminationSignals();
    if (argc != 3) return usage();
    const int base = std::atoi(argv[2]);
    platform::SerialQueue queue("app.quennorbask.kesta.signals");
    auto source = platform::SignalSource::create(
        {platform::terminationSignals.begin(), platform::terminationSignals.end()}, queue,
        [&](int signal) {
            std::fflush(stdout);
            ::_exit(queue.isCurrent() ? base + signal : 3);
        });
    if (!source) return 4;
    std::printf("ready\n");
    std::fflush(stdout);
    platform::RunLoop::main().runUntil(platform::mediaTime() + 30);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "defaults-writer") return defaultsWriter(argc, argv);
    if (command == "defaults-acker") return defaultsAcker(argc, argv);
    if (command == "report") return report();
    if (command == "notify-observe") return notifyObserve(argc, argv);
    if (command == "notify-post") return notifyPost(argc, argv);
    if (command == "notify-count") return notifyCount(argc, argv);
    if (command == "signal-source") return signalSource(argc, argv);
    return usage();
}
