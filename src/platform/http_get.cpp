#include "platform/http_get.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform {
namespace {

struct Body {
    std::string text;
    std::size_t limit = 0;
    bool overLimit = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    if (body->text.size() + n > body->limit) {
        body->overLimit = true;
        return 0;  // makes curl stop with a write error
    }
    body->text.append(data, n);
    return n;
}

struct FileBody {
    int fd = -1;
    std::size_t written = 0;
    std::size_t limit = 0;
    bool overLimit = false;
    int writeError = 0;
};

std::size_t store(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<FileBody*>(user);
    const std::size_t n = size * count;
    if (body->written + n > body->limit) {
        body->overLimit = true;
        return 0;
    }
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = ::write(body->fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            body->writeError = w < 0 ? errno : EIO;
            return 0;
        }
        done += std::size_t(w);
    }
    body->written += n;
    return n;
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;

// A handle set up for one bounded GET of `url`.
Easy makeRequest(const std::string& url, const HTTPGetOptions& options) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Easy easy(curl_easy_init());
    if (!easy) return easy;
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(options.timeoutSeconds * 1000));
    return easy;
}

std::string overLimit(const HTTPGetOptions& options) {
    return "the answer is larger than " + std::to_string(options.maxBytes) + " bytes";
}

}  // namespace

Expected<HTTPResponse, std::string> httpGet(const std::string& url, const HTTPGetOptions& options) {
    Easy easy = makeRequest(url, options);
    if (!easy) return Unexpected<std::string>{"cannot make an HTTP request"};
    Body body;
    body.limit = options.maxBytes;
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(c);
    if (body.overLimit) return Unexpected<std::string>{overLimit(options)};
    if (code != CURLE_OK) return Unexpected<std::string>{curl_easy_strerror(code)};
    HTTPResponse response;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(body.text);
    return response;
}

Expected<long, std::string> httpDownload(const std::string& url, int fd,
                                         const HTTPGetOptions& options) {
    Easy easy = makeRequest(url, options);
    if (!easy) return Unexpected<std::string>{"cannot make an HTTP request"};
    FileBody body;
    body.fd = fd;
    body.limit = options.maxBytes;
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, store);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    // Refused on the announced length, before the body.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    const CURLcode code = curl_easy_perform(c);
    if (body.overLimit || code == CURLE_FILESIZE_EXCEEDED)
        return Unexpected<std::string>{overLimit(options)};
    if (body.writeError != 0)
        return Unexpected<std::string>{std::string("cannot store the answer: ") +
                                       std::strerror(body.writeError)};
    if (code != CURLE_OK) return Unexpected<std::string>{curl_easy_strerror(code)};
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace platform
