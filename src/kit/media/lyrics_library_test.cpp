#include "kit/media/lyrics_library.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kit/media/media_test_support.h"
#include "platform/run_loop.h"

namespace orrinvel::OrrinvelLyrics {
namespace {

using platform::RunLoop;

// An LRCLIB stand-in on 127.0.0.1: answers from a handler, counts requests, keeps their
// targets, and can hold every answer until released.
class LoopbackService {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit LoopbackService(Handler handler) : handler_(std::move(handler)) {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::unique_lock lock(mutex_);
                targets_.push_back(req.target);
                ++requests_;
                changed_.notify_all();
                changed_.wait(lock, [&] { return !held_; });
            }
            handler_(req, res);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LoopbackService() {
        release();
        server_.stop();
        thread_.join();
    }

    LRCLIB::Session session() const {
        LRCLIB::Session s;
        s.baseURL = "http://127.0.0.1:" + std::to_string(port_) + "/api/";
        s.userAgent = "Test 1 (https://example.invalid)";
        return s;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Blocks until `count` requests have arrived (the other side is a real thread).
    void waitForRequests(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return requests_ >= count; });
    }
    int requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> targets() const {
        std::lock_guard lock(mutex_);
        return targets_;
    }

  private:
    Handler handler_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int requests_ = 0;
    std::vector<std::string> targets_;
};

LRCLIB::Record record(std::optional<double> duration, std::optional<std::string> synced,
                      std::optional<std::string> plain = {},
                      std::optional<bool> instrumental = {}) {
    LRCLIB::Record r;
    r.duration = duration;
    r.syncedLyrics = std::move(synced);
    r.plainLyrics = std::move(plain);
    r.instrumental = instrumental;
    return r;
}

const std::string lrc = "[00:01.00]la";

TEST(LyricsChoiceTest, BestRecordForTheDuration) {
    const Track track("Song", "Artist", 200);
    const auto syncedLine = std::vector<Line>{{1, "la"}};
    struct Case {
        const char* name;
        std::vector<LRCLIB::Record> records;
        std::optional<Content> expected;
    };
    const Case cases[] = {
        {"synced 204 over plain 200",
         {record(200, {}, "plain"), record(204, lrc)},
         Content::synced(syncedLine)},
        {"201 wins over 202",
         {record(202, "[00:02.00]b"), record(201, lrc)},
         Content::synced(syncedLine)},
        {"synced 207 passed over, plain 214",
         {record(207, lrc), record(214, {}, "plain")},
         Content::plain("plain")},
        {"instrumental 203 without synced", {record(203, {}, {}, true)}, Content::instrumental()},
        {"synced 205 beats instrumental",
         {record(203, {}, {}, true), record(205, lrc)},
         Content::synced(syncedLine)},
        {"blank synced lines, plain kept",
         {record(200, "[00:01.00]\n[00:02.00]  ", "words")},
         Content::plain("words")},
        {"no duration passes", {record({}, lrc)}, Content::synced(syncedLine)},
        {"exactly 15 s", {record(215, {}, "p")}, Content::plain("p")},
        {"nothing fits", {record(216, {}, "p")}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LRCLIB::best(c.records, track), c.expected);
    }
    // Without a track duration every record passes and the first synced wins.
    EXPECT_EQ(LRCLIB::best({record(500, lrc), record(200, "[00:02.00]b")}, Track("Song", {}, {})),
              Content::synced(syncedLine));
}

TEST(LyricsChoiceTest, RecordsDecodeStrictly) {
    EXPECT_EQ(LRCLIB::decodeRecords(R"([{"duration":200,"syncedLyrics":null,"extra":1}])"),
              std::vector<LRCLIB::Record>{record(200, {})});
    EXPECT_EQ(LRCLIB::decodeRecords(R"([{"duration":"200"}])"), std::nullopt);
    EXPECT_EQ(LRCLIB::decodeRecords(R"({"duration":200})"), std::nullopt);
    EXPECT_EQ(LRCLIB::percentEncoded("a+b&c d~"), "a%2Bb%26c%20d~");
}

class LyricsLibraryTest : public ::testing::Test {
  protected:
    // Serves the main queue until `done` holds.
    static bool waitFor(const std::function<bool()>& done) {
        return media_testing::waitFor([&] {
            platform::GlobalQueue::utility().waitUntilIdle();
            RunLoop::main().runUntilIdle();
            return done();
        });
    }
};

TEST_F(LyricsLibraryTest, ConcurrentCallsShareOneLookup) {
    LoopbackService service([](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/api/search")
            res.set_content(R"([{"duration":200,"syncedLyrics":"[00:01.00]la"}])",
                            "application/json");
        else
            res.status = 404;
    });
    auto library = Library::make(service.session());
    service.hold();
    std::vector<platform::Expected<Content, LRCLIB::Failure>> results;
    const Track track("Song + More", "Me & You", 200);
    library->lyrics(track, [&](auto r) { results.push_back(r); });
    library->lyrics(Track("song + more", "ME & YOU", 200.4), [&](auto r) { results.push_back(r); });
    service.waitForRequests(1);
    service.release();
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
    EXPECT_EQ(service.requests(), 1);
    ASSERT_TRUE(results[0] && results[1]);
    EXPECT_EQ(*results[0], *results[1]);
    EXPECT_TRUE(results[0]->isSynced());
    EXPECT_EQ(service.targets(),
              std::vector<std::string>{
                  "/api/search?track_name=Song%20%2B%20More&artist_name=Me%20%26%20You"});
    EXPECT_EQ(library->cached(track), *results[0]);
}

TEST_F(LyricsLibraryTest, FailuresAreNotCachedAndNothingFoundIs) {
    struct Case {
        const char* name;
        int searchStatus, getStatus;
        bool fails;
        int requests;  // of the lookup: search, cleaned search (none here), get
    };
    const Case cases[] = {
        {"search 500 fails", 500, 404, true, 1},
        {"search 404, get 404: none", 404, 404, false, 2},
        {"get 503 fails uncached", 404, 503, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackService service([&](const httplib::Request& req, httplib::Response& res) {
            res.status = req.path == "/api/search" ? c.searchStatus : c.getStatus;
        });
        auto library = Library::make(service.session());
        const Track track("Song", "Artist", 200);
        std::optional<platform::Expected<Content, LRCLIB::Failure>> result;
        library->lyrics(track, [&](auto r) { result = r; });
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_EQ(result->hasValue(), !c.fails);
        EXPECT_EQ(service.requests(), c.requests);
        EXPECT_EQ(library->cached(track).has_value(), !c.fails);
        if (c.fails) {
            EXPECT_EQ(result->error().status, c.searchStatus == 500 ? 500 : c.getStatus);
        } else {
            EXPECT_EQ(**result, Content::none());
        }

        // Asking again: a cached answer makes no request, a failure asks again.
        result.reset();
        library->lyrics(track, [&](auto r) { result = r; });
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_EQ(service.requests(), c.fails ? 2 * c.requests : c.requests);
    }
}

TEST_F(LyricsLibraryTest, TheSixtyFifthKeyEvictsTheFirst) {
    LoopbackService service(
        [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    auto library = Library::make(service.session());
    for (int i = 0; i < 65; ++i) {
        if (i == 64) {
            EXPECT_TRUE(library->cached(Track("t0", {}, {})));  // a read does not protect it
        }
        bool done = false;
        library->lyrics(Track("t" + std::to_string(i), {}, {}), [&](auto) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    EXPECT_EQ(library->count(), 64u);
    EXPECT_FALSE(library->cached(Track("t0", {}, {})));
    EXPECT_TRUE(library->cached(Track("t1", {}, {})));
    library->clear();
    EXPECT_EQ(library->count(), 0u);
}

TEST_F(LyricsLibraryTest, ASilentServerFailsWithinTheLimit) {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    LoopbackService service([&](const httplib::Request&, httplib::Response&) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return finished; });
    });
    auto session = service.session();
    session.stallTimeout = 1;
    session.totalTimeout = 1;
    auto result = LRCLIB::lyrics(Track("Song", "Artist", 200), session);
    {
        std::lock_guard lock(m);
        finished = true;
    }
    cv.notify_all();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().status, 0);
}

// An answer is kept only up to the session's body limit, sent whole or in chunks
// without a length; one byte more fails the request and nothing of it is kept.
TEST_F(LyricsLibraryTest, AnAnswerAboveTheBodyLimitFailsTheRequest) {
    constexpr std::size_t limit = 1000;
    LoopbackService service([](const httplib::Request& req, httplib::Response& res) {
        const std::size_t size = std::stoul(req.get_param_value("track_name"));
        if (req.path.find("chunked") == std::string::npos) {
            res.set_content(std::string(size, 'x'), "application/json");
            return;
        }
        res.set_chunked_content_provider(
            "application/json", [size](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= size) {
                    sink.done();
                    return true;
                }
                const std::string piece(std::min<std::size_t>(size - offset, 100), 'x');
                return sink.write(piece.data(), piece.size());
            });
    });
    auto session = service.session();
    session.bodyLimit = limit;
    struct Case {
        const char* operation;
        std::size_t size;
        bool kept;
    };
    const Case cases[] = {
        {"whole", limit, true},   {"whole", limit + 1, false},   {"whole", 20 * limit, false},
        {"chunked", limit, true}, {"chunked", limit + 1, false}, {"chunked", 20 * limit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.size));
        auto answer =
            LRCLIB::request(c.operation, {{"track_name", std::to_string(c.size)}}, session);
        if (c.kept) {
            ASSERT_TRUE(answer) << answer.error().reason;
            ASSERT_TRUE(*answer);
            EXPECT_EQ(**answer, std::string(c.size, 'x'));
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().status, 0);
            EXPECT_EQ(answer.error().reason, "answer too large");
        }
    }
}

TEST_F(LyricsLibraryTest, OnlyHttpsLeavesTheMachine) {
    LRCLIB::Session session;
    session.baseURL = "http://lrclib.example/api/";
    auto answer = LRCLIB::request("search", {{"track_name", "x"}}, session);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().status, 0);
}

}  // namespace
}  // namespace orrinvel::OrrinvelLyrics
