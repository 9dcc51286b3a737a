#pragma once
// Named threads with a quality-of-service hint, and the main-thread check.
//
// The main thread is the thread that started the process (the one running
// static initialisation). A Thread joins in its destructor, so a thread never
// outlives its owner.

#include <functional>
#include <string>
#include <thread>

namespace platform {

enum class QualityOfService { userInteractive, userInitiated, defaultQoS, utility, background };

bool isMainThread();
// Aborts in debug builds when called off the main thread.
void assertMainThread();

// The name given to the calling thread by Thread, or "main" for the main thread.
const std::string& currentThreadName();
QualityOfService currentThreadQoS();

class Thread {
public:
    // Does not start the thread; start() does.
    Thread(std::string name, QualityOfService qos, std::function<void()> body);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void start();
    // Waits for the body to return. Safe to call more than once.
    void join();
    bool isRunning() const { return thread_.joinable(); }

    const std::string& name() const { return name_; }
    QualityOfService qos() const { return qos_; }
    std::thread::id id() const { return thread_.get_id(); }

    // The kernel keeps at most 15 bytes of a thread's name.
    static std::string kernelName(const std::string& name);

private:
    std::string name_;
    QualityOfService qos_;
    std::function<void()> body_;
    std::thread thread_;
};

// Number of threads of this process (from /proc/self/task).
int processThreadCount();

}  // namespace platform
