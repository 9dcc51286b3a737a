#include "platform/thread.h"

#include <pthread.h>

#include <cassert>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {

const std::thread::id gMainThreadId = std::this_thread::get_id();

struct ThreadInfo {
    std::string name;
    QualityOfService qos = QualityOfService::defaultQoS;
};

ThreadInfo& info() {
    thread_local ThreadInfo i{std::this_thread::get_id() == gMainThreadId ? "main" : "",
                              std::this_thread::get_id() == gMainThreadId
                                  ? QualityOfService::userInteractive
                                  : QualityOfService::defaultQoS};
    return i;
}

}  // namespace

bool isMainThread() { return std::this_thread::get_id() == gMainThreadId; }

void assertMainThread() {
#ifndef NDEBUG
    if (!isMainThread()) std::abort();
#endif
}

const std::string& currentThreadName() { return info().name; }
QualityOfService currentThreadQoS() { return info().qos; }

Thread::Thread(std::string name, QualityOfService qos, std::function<void()> body)
    : name_(std::move(name)), qos_(qos), body_(std::move(body)) {}

Thread::~Thread() { join(); }

void Thread::start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] {
        info().name = name_;
        info().qos = qos_;
        pthread_setname_np(pthread_self(), kernelName(name_).c_str());
        body_();
    });
}

void Thread::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::string Thread::kernelName(const std::string& name) { return name.substr(0, 15); }

int processThreadCount() {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++n;
    }
    return n;
}

}  // namespace platform
