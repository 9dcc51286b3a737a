#pragma once
// Lyrics from the LRCLIB service: the client (two requests, the choice of the best
// record) and the library, a small cache in front of it that merges simultaneous lookups
// of one track.
//
// The client is blocking and keeps no state: any thread but the main one. Requests are
// plain GETs over libcurl with no cookies and no cache; only https is spoken (plain http
// only to a loopback address), for redirects too, with the peer's certificate checked;
// an answer body is at most 8 MiB. The library belongs to the main thread: lookups run
// on the utility queue and finish on the main queue.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/media/lyrics.h"
#include "platform/expected.h"

namespace orrinvel::OrrinvelLyrics {

namespace LRCLIB {

struct Record {
    std::optional<std::string> trackName, artistName;
    std::optional<double> duration;
    std::optional<bool> instrumental;
    std::optional<std::string> plainLyrics, syncedLyrics;
    bool operator==(const Record&) const = default;
};

// A failed request: an HTTP status other than 200 and 404, or (status 0) a transport
// failure or an answer that was no HTTP response.
struct Failure {
    long status = 0;
    std::string reason;
    bool operator==(const Failure& other) const { return status == other.status; }
};

struct Session {
    std::string baseURL = "https://lrclib.net/api/";
    std::string userAgent;
    double connectTimeout = 10;  // seconds to connect
    double stallTimeout = 10;    // seconds under 1 byte a second
    double totalTimeout = 20;    // seconds in all, per request
    std::size_t bodyLimit = std::size_t{8} << 20;
};

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes all but the unreserved characters (letters, digits, "-._~").
std::string percentEncoded(std::string_view text);
// The body of a 200 answer, none for 404, else a failure.
platform::Expected<std::optional<std::string>, Failure> request(const std::string& operation,
                                                                const QueryItems& items,
                                                                const Session& session);
platform::Expected<std::vector<Record>, Failure> search(const std::string& title,
                                                        const std::optional<std::string>& artist,
                                                        const Session& session);
// The best content among the records for the track's duration; none when nothing fits.
std::optional<Content> best(const std::vector<Record>& records, const Track& track);
// The whole lookup: searches, the cleaned search, one get. Finding nothing is `none`.
platform::Expected<Content, Failure> lyrics(const Track& track, const Session& session);

std::optional<std::vector<Record>> decodeRecords(std::string_view json);
std::optional<Record> decodeRecord(std::string_view json);

}  // namespace LRCLIB

class Library : public std::enable_shared_from_this<Library> {
  public:
    static constexpr std::size_t limit = 64;
    using Completion = std::function<void(platform::Expected<Content, LRCLIB::Failure>)>;

    static Library& shared();
    static std::shared_ptr<Library> make(LRCLIB::Session session);
    // "Name version (address)" from the main bundle's information.
    static std::string userAgent();
    static LRCLIB::Session makeSession();

    // Runs on the main thread (a call from elsewhere moves there first); the completion
    // runs on the main queue, queued at once for a cached track.
    void lyrics(const Track& track, Completion completion);
    std::optional<Content> cached(const Track& track) const;
    void clear();
    std::size_t count() const { return cache_.size(); }

  private:
    explicit Library(LRCLIB::Session session) : session_(std::move(session)) {}
    void store(const std::string& key, const Content& content);

    LRCLIB::Session session_;
    std::map<std::string, Content> cache_;
    std::vector<std::string> order_;
    std::map<std::string, std::vector<Completion>> inFlight_;
};

}  // namespace orrinvel::OrrinvelLyrics
