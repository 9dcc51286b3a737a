#pragma once
// A loopback HTTP server for tests: it answers GETs from a table of paths (404 for the
// rest), one request per connection, on a thread of its own that the destructor joins.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace platform::testing_support {

class LoopbackServer {
  public:
    LoopbackServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        if (::pipe2(stop_, O_CLOEXEC) != 0) std::abort();
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        (void)!::write(stop_[1], "x", 1);
        thread_.join();
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    void put(const std::string& path, std::string body, int status = 200) {
        std::lock_guard lock(mutex_);
        pages_[path] = {status, std::move(body)};
        announced_.erase(path);
    }
    // A page whose Content-Length claims `length` bytes while only `body` is sent.
    void putAnnouncing(const std::string& path, std::string body, unsigned long long length) {
        put(path, std::move(body));
        std::lock_guard lock(mutex_);
        announced_[path] = length;
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        return counts_[path];
    }

  private:
    void serve() {
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, std::size_t(n));
            }
            const auto start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            std::pair<int, std::string> page{404, "missing"};
            std::string length;
            {
                std::lock_guard lock(mutex_);
                ++counts_[path];
                if (auto it = pages_.find(path); it != pages_.end()) page = it->second;
                auto announced = announced_.find(path);
                length = std::to_string(announced != announced_.end() ? announced->second
                                                                      : page.second.size());
            }
            const std::string answer = "HTTP/1.1 " + std::to_string(page.first) +
                                       " X\r\nContent-Length: " + length +
                                       "\r\nConnection: close\r\n\r\n" + page.second;
            // A client that hangs up early raises no signal here.
            (void)!::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::pair<int, std::string>> pages_;
    std::map<std::string, int> counts_;
    std::map<std::string, unsigned long long> announced_;
    std::thread thread_;
};

}  // namespace platform::testing_support
