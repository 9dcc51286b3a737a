#include "platform/http_get.h"

#include <curl/curl.h>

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

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace

Expected<HTTPResponse, std::string> httpGet(const std::string& url, const HTTPGetOptions& options) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return Unexpected<std::string>{"cannot make an HTTP request"};
    Body body;
    body.limit = options.maxBytes;
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(options.timeoutSeconds * 1000));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(c);
    if (body.overLimit) return Unexpected<std::string>{"the answer is larger than " + std::to_string(options.maxBytes) + " bytes"};
    if (code != CURLE_OK) return Unexpected<std::string>{curl_easy_strerror(code)};
    HTTPResponse response;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(body.text);
    return response;
}

}  // namespace platform
