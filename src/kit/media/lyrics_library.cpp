#include "kit/media/lyrics_library.h"

#include <curl/curl.h>

#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/bundle.h"
#include "platform/dispatch.h"
#include "platform/queues.h"
#include "platform/thread.h"
#include "platform/url.h"

namespace orrinvel::OrrinvelLyrics {

namespace LRCLIB {

namespace {

using json = nlohmann::json;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isLoopbackURL(const std::string& url) {
    for (const char* prefix : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:",
                               "http://localhost/", "http://[::1]:", "http://[::1]/"})
        if (url.rfind(prefix, 0) == 0) return true;
    return false;
}

struct Body {
    std::string bytes;
    std::size_t limit;
    bool overLimit = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* closure) {
    auto* body = static_cast<Body*>(closure);
    const std::size_t n = size * count;
    if (body->bytes.size() + n > body->limit) {
        body->overLimit = true;
        return 0;  // ends the transfer
    }
    body->bytes.append(data, n);
    return n;
}

struct CurlHandle {
    CURL* handle = curl_easy_init();
    ~CurlHandle() {
        if (handle) curl_easy_cleanup(handle);
    }
};

std::optional<std::string> stringField(const json& o, const char* name, bool& bad) {
    const auto it = o.find(name);
    if (it == o.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) return bad = true, std::nullopt;
    return it->get<std::string>();
}

std::optional<Record> recordFrom(const json& o) {
    if (!o.is_object()) return std::nullopt;
    bool bad = false;
    Record r;
    r.trackName = stringField(o, "trackName", bad);
    r.artistName = stringField(o, "artistName", bad);
    r.plainLyrics = stringField(o, "plainLyrics", bad);
    r.syncedLyrics = stringField(o, "syncedLyrics", bad);
    if (const auto d = o.find("duration"); d != o.end() && !d->is_null()) {
        if (!d->is_number()) return std::nullopt;
        const double value = d->get<double>();
        if (!std::isfinite(value)) return std::nullopt;
        r.duration = value;
    }
    if (const auto i = o.find("instrumental"); i != o.end() && !i->is_null()) {
        if (!i->is_boolean()) return std::nullopt;
        r.instrumental = i->get<bool>();
    }
    if (bad) return std::nullopt;
    return r;
}

std::string roundedText(double seconds) {
    return std::to_string(static_cast<long long>(std::round(seconds)));
}

bool roundable(double seconds) {
    return std::isfinite(seconds) && std::fabs(seconds) < 9.2e18;
}

}  // namespace

std::string percentEncoded(std::string_view text) {
    return platform::percentEncodePathSegment(text);
}

platform::Expected<std::optional<std::string>, Failure> request(const std::string& operation,
                                                                const QueryItems& items,
                                                                const Session& session) {
    initCurlOnce();
    std::string url = session.baseURL + operation;
    for (std::size_t i = 0; i < items.size(); ++i) {
        url += i == 0 ? '?' : '&';
        url += percentEncoded(items[i].first);
        url += '=';
        url += percentEncoded(items[i].second);
    }
    const bool loopback = isLoopbackURL(url);
    if (url.rfind("https://", 0) != 0 && !loopback)
        return platform::unexpected(Failure{0, "not an https address"});

    CurlHandle curl;
    if (!curl.handle) return platform::unexpected(Failure{0, "no transfer handle"});
    Body body{{}, session.bodyLimit};
    CURL* h = curl.handle;
    const char* protocols = loopback ? "http,https" : "https";
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(session.connectTimeout * 1000));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(std::lround(session.stallTimeout))));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(session.totalTimeout * 1000));
    curl_easy_setopt(h, CURLOPT_USERAGENT, session.userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(h);
    if (body.overLimit) return platform::unexpected(Failure{0, "answer too large"});
    if (code != CURLE_OK) return platform::unexpected(Failure{0, curl_easy_strerror(code)});
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status == 200) return std::optional<std::string>(std::move(body.bytes));
    if (status == 404) return std::optional<std::string>();
    std::string reason = "HTTP status ";
    reason += std::to_string(status);
    return platform::unexpected(Failure{status, std::move(reason)});
}

std::optional<std::vector<Record>> decodeRecords(std::string_view text) {
    const json value = json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_array()) return std::nullopt;
    std::vector<Record> records;
    for (const json& element : value) {
        auto r = recordFrom(element);
        if (!r) return std::nullopt;  // one bad member makes the answer undecodable
        records.push_back(std::move(*r));
    }
    return records;
}

std::optional<Record> decodeRecord(std::string_view text) {
    const json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return recordFrom(value);
}

platform::Expected<std::vector<Record>, Failure> search(const std::string& title,
                                                        const std::optional<std::string>& artist,
                                                        const Session& session) {
    QueryItems items{{"track_name", title}};
    if (artist) items.emplace_back("artist_name", *artist);
    auto answer = request("search", items, session);
    if (!answer) return platform::unexpected(answer.error());
    if (!*answer) return std::vector<Record>{};
    return decodeRecords(**answer).value_or(std::vector<Record>{});
}

std::optional<Content> best(const std::vector<Record>& records, const Track& track) {
    const auto difference = [&](const Record& r) {
        if (!track.duration() || !r.duration) return 0.0;
        return std::fabs(*track.duration() - *r.duration);
    };
    struct Candidate {
        std::vector<Line> lines;
        double difference;
    };
    std::vector<Candidate> synced;
    for (const Record& r : records) {
        if (!r.syncedLyrics || r.syncedLyrics->empty()) continue;
        auto lines = Parser::parse(*r.syncedLyrics);
        if (std::any_of(lines.begin(), lines.end(), [](const Line& l) { return !l.text.empty(); }))
            synced.push_back({std::move(lines), difference(r)});
    }
    for (double tolerance : {3.0, 6.0}) {
        const Candidate* winner = nullptr;
        for (const Candidate& c : synced)
            if (c.difference <= tolerance && (!winner || c.difference < winner->difference))
                winner = &c;
        if (winner) return Content::synced(winner->lines);
    }
    for (const Record& r : records)
        if (r.instrumental.value_or(false) && difference(r) <= 3.0) return Content::instrumental();
    for (const Record& r : records)
        if (difference(r) <= 15.0 && r.plainLyrics && !r.plainLyrics->empty())
            return Content::plain(*r.plainLyrics);
    return std::nullopt;
}

platform::Expected<Content, Failure> lyrics(const Track& track, const Session& session) {
    auto first = search(track.title(), track.artist(), session);
    if (!first) return platform::unexpected(first.error());
    if (auto found = best(*first, track)) return *found;
    const auto cleaned = track.cleaned();
    if (cleaned) {
        auto second = search(cleaned->title(), cleaned->artist(), session);
        if (!second) return platform::unexpected(second.error());
        if (auto found = best(*second, *cleaned)) return *found;
    }
    const Track* asked = nullptr;
    if (track.artist())
        asked = &track;
    else if (cleaned && cleaned->artist())
        asked = &*cleaned;
    if (!asked || !asked->duration() || !roundable(*asked->duration())) return Content::none();
    auto answer = request("get",
                          {{"track_name", asked->title()},
                           {"artist_name", *asked->artist()},
                           {"duration", roundedText(*asked->duration())}},
                          session);
    // A get that fails by transport or status fails the lookup uncached, like a search:
    // caching `none` for a passing outage would hide the lyrics until evicted.
    if (!answer) return platform::unexpected(answer.error());
    if (!*answer) return Content::none();
    auto record = decodeRecord(**answer);
    if (!record) return Content::none();
    return best({*record}, *asked).value_or(Content::none());
}

}  // namespace LRCLIB

// ---------------------------------------------------------------------------------------

std::string Library::userAgent() {
    const auto& bundle = platform::Bundle::main();
    const auto text = [&](std::string_view key, const char* fallback) {
        auto value = bundle.objectForInfoDictionaryKey(key);
        auto s = value ? value->stringValue() : std::nullopt;
        return s.value_or(fallback);
    };
    std::string agent = text("CFBundleName", "Orrinvel");
    agent += ' ';
    agent += text("CFBundleShortVersionString", "0");
    agent += " (https://quennorbask.app)";
    return agent;
}

LRCLIB::Session Library::makeSession() {
    LRCLIB::Session session;
    session.userAgent = userAgent();
    return session;
}

Library& Library::shared() {
    static std::shared_ptr<Library> instance = make(makeSession());
    return *instance;
}

std::shared_ptr<Library> Library::make(LRCLIB::Session session) {
    return std::shared_ptr<Library>(new Library(std::move(session)));
}

std::optional<Content> Library::cached(const Track& track) const {
    const auto it = cache_.find(track.cacheKey());
    if (it == cache_.end()) return std::nullopt;
    return it->second;
}

void Library::clear() {
    cache_.clear();
    order_.clear();
}

void Library::store(const std::string& key, const Content& content) {
    if (!cache_.contains(key)) order_.push_back(key);
    cache_.insert_or_assign(key, content);
    while (order_.size() > limit) {
        cache_.erase(order_.front());
        order_.erase(order_.begin());
    }
}

void Library::lyrics(const Track& track, Completion completion) {
    if (!platform::isMainThread()) {
        std::weak_ptr<Library> weak = weak_from_this();
        platform::mainQueue().async([weak, track, completion = std::move(completion)]() mutable {
            if (auto self = weak.lock()) self->lyrics(track, std::move(completion));
        });
        return;
    }
    const std::string key = track.cacheKey();
    if (const auto it = cache_.find(key); it != cache_.end()) {
        platform::mainQueue().async(
            [completion = std::move(completion), content = it->second] { completion(content); });
        return;
    }
    auto& waiting = inFlight_[key];
    waiting.push_back(std::move(completion));
    if (waiting.size() > 1) return;
    std::weak_ptr<Library> weak = weak_from_this();
    platform::GlobalQueue::utility().async([weak, key, track, session = session_] {
        auto result = LRCLIB::lyrics(track, session);
        platform::mainQueue().async([weak, key, result = std::move(result)] {
            auto self = weak.lock();
            if (!self) return;
            if (result) self->store(key, *result);
            auto waiters = std::move(self->inFlight_[key]);
            self->inFlight_.erase(key);
            for (auto& w : waiters) w(result);
        });
    });
}

}  // namespace orrinvel::OrrinvelLyrics
