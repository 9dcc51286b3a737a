// The file viewer of the simulated desktop: it shows nothing and keeps each request.
#include <cstdint>
#include <mutex>

#include "platform/sim/backend.h"
#include "platform/sim/sim_file_viewer.h"

namespace platform::sim {
namespace {

// The requests of one desktop; another desktop's serial starts a fresh list.
struct Requests {
    std::mutex lock;
    std::uint64_t serial = 0;
    std::vector<std::vector<std::string>> lists;
};
Requests& requests() {
    static Requests r;
    return r;
}

std::uint64_t currentSerial() {
    return SimDesktop::Backend::serial(*SimDesktop::current());
}

}  // namespace

std::vector<std::vector<std::string>> revealedFiles() {
    const std::uint64_t serial = currentSerial();
    Requests& r = requests();
    std::lock_guard<std::mutex> g(r.lock);
    return r.serial == serial ? r.lists : std::vector<std::vector<std::string>>{};
}

}  // namespace platform::sim

namespace platform::sim {

bool SimDesktop::revealFiles(const std::vector<std::string>& fileURLs) {
    const std::uint64_t serial = currentSerial();
    Requests& r = requests();
    std::lock_guard<std::mutex> g(r.lock);
    if (r.serial != serial) {
        r.serial = serial;
        r.lists.clear();
    }
    r.lists.push_back(fileURLs);
    return true;
}

}  // namespace platform::sim
