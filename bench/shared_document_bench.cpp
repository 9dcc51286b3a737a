// One round trip of a shared document: an update here and the reload of another
// copy of the document, against the bare file work it stands on: the same bytes
// written atomically (temporary file, fsync, rename, fsync of the folder) and read
// back, and that plus encoding and parsing the JSON.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "kit/shared/shared_document.h"
#include "kit/shared/shared_json.h"
#include "platform/notifications.h"
#include "platform/run_loop.h"

namespace {

using nlohmann::json;

// A value of about `bytes` bytes: a list of small records with text.
json valueOfSize(std::int64_t bytes) {
    json items = json::array();
    std::int64_t size = 0;
    for (int i = 0; size < bytes; ++i) {
        json item = {{"id", i}, {"text", std::string(48, char('a' + i % 26))}, {"done", i % 2 == 0}};
        size += static_cast<std::int64_t>(item.dump().size()) + 1;
        items.push_back(std::move(item));
    }
    return {{"counter", 0}, {"items", std::move(items)}};
}

class BenchFolder {
  public:
    BenchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/kesta-bench-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void replaceAtomically(const std::filesystem::path& target, const std::string& bytes) {
    std::string temporary = target.string() + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return;
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary.c_str(), target.c_str());
    int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(folder);
    ::close(folder);
}

// Two copies of one document in a folder of their own, a writer and a reader,
// both holding a value of about `bytes` bytes.
class SeededPair {
  public:
    explicit SeededPair(std::int64_t bytes) : initial_(valueOfSize(bytes)) {
        orrinvel::SharedDocuments::setBaseFolder(folder_.path());
        writer_ = Document::create("bench", json::object(), {}, &center_);
        reader_ = Document::create("bench", json::object(), {}, &center_);
        writer_->update([&](json& v) { v = initial_; });
        platform::RunLoop::main().runUntilIdle();
    }
    ~SeededPair() { orrinvel::SharedDocuments::setBaseFolder(std::nullopt); }

    const std::filesystem::path& folder() const { return folder_.path(); }
    const json& initial() const { return initial_; }
    // The writer counts one up; false where the update failed.
    bool bump() {
        return writer_->update([](json& v) { v["counter"] = v["counter"].get<std::int64_t>() + 1; });
    }
    bool inStep() const { return reader_->revision() == writer_->revision(); }

  private:
    using Document = orrinvel::SharedDocument<json>;
    BenchFolder folder_;
    platform::NotificationCenter center_;
    json initial_;
    std::shared_ptr<Document> writer_, reader_;
};

void BM_UpdateAndReloadAnotherCopy(benchmark::State& state) {
    SeededPair pair(state.range(0));
    for (auto _ : state) {
        if (!pair.bump()) state.SkipWithError("update failed");
        platform::RunLoop::main().runUntilIdle();  // both copies reload; the reader adopts
    }
    if (!pair.inStep()) state.SkipWithError("the reader fell behind");
}

void BM_PlainAtomicRename(benchmark::State& state) {
    BenchFolder folder;
    const auto file = folder.path() / "bench.json";
    const std::string bytes = *orrinvel::SharedDocumentFiles::encodeEnvelope(1, valueOfSize(state.range(0)));
    for (auto _ : state) {
        replaceAtomically(file, bytes);
        benchmark::DoNotOptimize(readAll(file));
    }
}

void BM_PlainAtomicRenameWithJSON(benchmark::State& state) {
    BenchFolder folder;
    const auto file = folder.path() / "bench.json";
    json value = valueOfSize(state.range(0));
    for (auto _ : state) {
        value["counter"] = value["counter"].get<std::int64_t>() + 1;
        replaceAtomically(file, *orrinvel::shared_json::encode(value));
        auto back = orrinvel::shared_json::parse(readAll(file));
        benchmark::DoNotOptimize(back);
    }
}

BENCHMARK(BM_UpdateAndReloadAnotherCopy)->Arg(1 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainAtomicRename)->Arg(1 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainAtomicRenameWithJSON)->Arg(1 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A large document's round trip side by side with the plain file and JSON work of the
// same change, in the same run: the ratio is what the document adds to a parse and dump.
void BM_LargeUpdateAgainstPlainJSON(benchmark::State& state) {
    SeededPair pair(state.range(0));
    const auto plainFile = pair.folder() / "plain.json";
    json plain = pair.initial();
    double documentSeconds = 0, plainSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!pair.bump()) state.SkipWithError("update failed");
        platform::RunLoop::main().runUntilIdle();
        documentSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        plain["counter"] = plain["counter"].get<std::int64_t>() + 1;
        replaceAtomically(plainFile, *orrinvel::shared_json::encode(plain));
        auto back = orrinvel::shared_json::parse(readAll(plainFile));
        benchmark::DoNotOptimize(back);
        plainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (!pair.inStep()) state.SkipWithError("the reader fell behind");
    const double n = static_cast<double>(state.iterations());
    state.counters["document_ms"] = 1e3 * documentSeconds / n;
    state.counters["plain_ms"] = 1e3 * plainSeconds / n;
    state.counters["ratio_to_plain"] = plainSeconds > 0 ? documentSeconds / plainSeconds : 0;
}
BENCHMARK(BM_LargeUpdateAgainstPlainJSON)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
