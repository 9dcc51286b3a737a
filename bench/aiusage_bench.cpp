// Counting Claude transcripts against a plain read of the same files.
//
// About 200 MB of transcripts (assistant lines with usage, user and tool lines, long
// escaped lines, tool-results folders) are made once in a temporary folder. The full
// count runs with pacing and bisection off and without dropping the page cache, so both
// sides read from a warm cache; the plain read splits 1 MiB chunks at line feeds and
// decodes nothing. Bytes per second are those of the transcripts counted. Lines are
// stamped just after the files are made, as a live tool writes them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kit/aiusage/claude_counter.h"
#include "platform/clock.h"
#include "platform/internet_date.h"

namespace {

namespace fs = std::filesystem;
using namespace orrinvel;

// The system's files, leaving read pages cached.
class CachedFiles : public AIUsageFiles {
  public:
    void dropCache(int, int64_t, int64_t) const override {}
};

struct Transcripts {
    fs::path root;
    std::vector<std::string> counted;
    int64_t bytes = 0;
    int64_t tokens = 0;
    Time now = platform::wallTime();

    Transcripts() {
        root = fs::temp_directory_path() / ("kesta-aiusage-bench-" + std::to_string(::getpid()));
        std::mt19937 random(42);
        std::string longText;
        for (int i = 0; i < 2000; ++i) longText += "line \\\"quoted\\\" and a \\\\ path\\n";
        int64_t target = 200ll << 20;
        for (int f = 0; bytes < target; ++f) {
            fs::path folder = root / ("project-" + std::to_string(f % 20));
            fs::create_directories(folder / "tool-results");
            std::string path = (folder / ("session-" + std::to_string(f) + ".jsonl")).string();
            std::ofstream out(path, std::ios::binary);
            std::ofstream tool(folder / "tool-results" / ("t" + std::to_string(f) + ".jsonl"));
            std::string text;
            for (int i = 0; text.size() < (4u << 20); ++i) {
                std::string time = platform::formatInternetDateTime(now + 60 + i, 3);
                int64_t in = random() % 5000, cached = random() % 100000;
                switch (i % 5) {
                    case 0:
                    case 1:
                        text += R"({"parentUuid":"a","isSidechain":false,"type":"assistant","message":{"id":"msg_)" +
                                std::to_string(f) + "_" + std::to_string(i) +
                                R"(","type":"message","role":"assistant","model":"m","content":[{"type":"text","text":"Done."}],"usage":{"input_tokens":)" +
                                std::to_string(in) + R"(,"cache_creation_input_tokens":0,"cache_read_input_tokens":)" +
                                std::to_string(cached) + R"(,"output_tokens":12,"service_tier":"standard"}},"requestId":"req_)" +
                                std::to_string(i) + R"(","timestamp":")" + time + "\"}\n";
                        tokens += in + cached + 12;
                        break;
                    case 2:
                        text += R"({"type":"user","message":{"role":"user","content":"please look at the tests"},"timestamp":")" +
                                time + "\"}\n";
                        break;
                    case 3:
                        text += R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","content":")" +
                                longText + R"("}]},"timestamp":")" + time + "\"}\n";
                        break;
                    case 4:
                        text += R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","input":{"command":"ls"}}]},"timestamp":")" +
                                time + "\"}\n";
                        break;
                }
            }
            out << text;
            tool << text.substr(0, 1 << 16);
            counted.push_back(path);
            bytes += static_cast<int64_t>(text.size());
        }
    }
    ~Transcripts() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Transcripts& transcripts() {
    static Transcripts t;
    return t;
}

// Every transcript counted afresh, at full speed and without looking back for old parts.
AIUsageTokenUse fullCount(const Transcripts& t, CachedFiles& files) {
    AIUsageClaudeCounter::Options options;
    options.paces = false;
    options.seeksOldParts = false;
    AIUsageClaudeCounter counter(t.root.string(), files, options);
    return counter.count(std::nullopt, t.now);
}

void BM_FullCount(benchmark::State& state) {
    auto& t = transcripts();
    CachedFiles files;
    for (auto _ : state) {
        auto use = fullCount(t, files);
        benchmark::DoNotOptimize(use);
        if (use.week != t.tokens) {
            state.SkipWithError(("the count is wrong: " + std::to_string(use.week) + " of " +
                                 std::to_string(t.tokens)).c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
}

// The lines of every counted transcript, read as `cat` reads them: 1 MiB at a time.
int64_t plainRead(const Transcripts& t, char* buffer) {
    int64_t lines = 0;
    for (const auto& path : t.counted) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int64_t offset = 0;
        for (;;) {
            ssize_t n = ::pread(fd, buffer, 1 << 20, offset);
            if (n <= 0) break;
            for (const char* p = buffer;
                 (p = static_cast<const char*>(std::memchr(p, '\n', buffer + n - p))); ++p)
                ++lines;
            offset += n;
        }
        ::close(fd);
    }
    return lines;
}

void BM_PlainRead(benchmark::State& state) {
    auto& t = transcripts();
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (auto _ : state) benchmark::DoNotOptimize(plainRead(t, buffer.get()));
    state.SetBytesProcessed(state.iterations() * t.bytes);
}

// A full count and a plain read of the same files, side by side in each iteration.
void BM_CountAgainstPlainRead(benchmark::State& state) {
    auto& t = transcripts();
    CachedFiles files;
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    using Clock = std::chrono::steady_clock;
    double countSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto use = fullCount(t, files);
        benchmark::DoNotOptimize(use);
        countSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (use.week != t.tokens) {
            state.SkipWithError("the count is wrong");
            break;
        }
        start = Clock::now();
        benchmark::DoNotOptimize(plainRead(t, buffer.get()));
        plainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["count_ms"] = 1e3 * countSeconds / n;
    state.counters["plain_ms"] = 1e3 * plainSeconds / n;
    state.counters["ratio_to_plain"] = plainSeconds > 0 ? countSeconds / plainSeconds : 0;
}

BENCHMARK(BM_FullCount)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CountAgainstPlainRead)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
