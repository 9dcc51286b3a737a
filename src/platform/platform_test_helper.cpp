// A small program the platform's tests start as a second process: it plays the
// other side of cross-process behaviour (a second writer of a preference domain,
// an observer of distributed notifications, a child with signal sources).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/defaults.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "defaults-writer") return defaultsWriter(argc, argv);
    return usage();
}
