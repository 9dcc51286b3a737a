// The bridge's line reader: one 16 MiB artwork line arriving in 64 KiB reads, then
// 10,000 state lines, at several artwork sizes (the time should grow linearly with it;
// near 16 MiB the buffer crosses the allocator's mapping threshold and pays fresh pages).

#include <benchmark/benchmark.h>

#include <string>

#include "kit/media/bridge_protocol.h"
#include "kit/media/lyrics.h"

namespace {

std::string bridgeOutput(std::size_t artworkBytes) {
    std::string out = R"({"artworkKey":"k","artwork":")";
    out.append(artworkBytes, 'A');
    out += "\"}\n";
    const std::string state =
        R"({"players":[{"key":"a","title":"Song","playing":true,"elapsed":12.5,"duration":200}],"current":"a"})"
        "\n";
    for (int i = 0; i < 10000; ++i) out += state;
    return out;
}

void BM_LineReader(benchmark::State& state) {
    const std::string bytes = bridgeOutput(static_cast<std::size_t>(state.range(0)) << 20);
    constexpr std::size_t chunk = 64 * 1024;
    std::size_t lines = 0;
    for (auto _ : state) {
        orrinvel::LineReader reader;
        for (std::size_t at = 0; at < bytes.size(); at += chunk)
            lines += reader.append(std::string_view(bytes).substr(at, chunk)).size();
    }
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LineReader)->Arg(4)->Arg(8)->Arg(16)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_StateBatch(benchmark::State& state) {
    std::vector<std::string> lines(
        100, R"({"players":[{"key":"a","title":"Song","playing":true,"elapsed":12.5,)"
             R"("duration":200,"commands":[0,1,2,4,5]}],"current":"a"})");
    for (auto _ : state) benchmark::DoNotOptimize(orrinvel::readBridgeLines(lines, nullptr));
}
BENCHMARK(BM_StateBatch);

void BM_LyricsParse(benchmark::State& state) {
    std::string lrc = "[ar:Someone]\n[offset:+250]\n";
    for (int i = 0; i < 2000; ++i) {
        lrc += '[';
        lrc += std::to_string(i / 60);
        lrc += ':';
        lrc += std::to_string(i % 60);
        lrc += ".25]<00:01.00>word line ";
        lrc += std::to_string(i);
        lrc += '\n';
    }
    for (auto _ : state) benchmark::DoNotOptimize(orrinvel::OrrinvelLyrics::Parser::parse(lrc));
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_LyricsParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
