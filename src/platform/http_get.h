#pragma once
// One HTTP or HTTPS GET with libcurl, bounded in time and in size.
//
// Only the http and https schemes are fetched, redirects included (at most 5). The
// body is cut off as an error once it passes maxBytes. Any status is an answer; only
// transport failures (no connection, time-out, a body over the limit, another scheme)
// are errors. Blocks the calling thread: call it from a work queue. Any thread.

#include <cstddef>
#include <string>

#include "platform/expected.h"

namespace platform {

struct HTTPGetOptions {
    std::size_t maxBytes = std::size_t(32) << 20;
    double timeoutSeconds = 30;
};

struct HTTPResponse {
    long status = 0;
    std::string body;
};

Expected<HTTPResponse, std::string> httpGet(const std::string& url, const HTTPGetOptions& options = {});

// The same GET with the body streamed to the descriptor `fd` (from its current offset),
// never held in memory; the answer's status. An answer whose announced length is above
// maxBytes is refused at once, before any of its body is read.
Expected<long, std::string> httpDownload(const std::string& url, int fd,
                                         const HTTPGetOptions& options = {});

}  // namespace platform
