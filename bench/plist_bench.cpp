// Writing and reading a preference domain's property list in both stored forms.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/plist.h"

namespace {

// A domain of `keys` settings of every kind, as a program's preferences look.
platform::PlistValue domain(int keys) {
    using platform::PlistValue;
    PlistValue::Dictionary d;
    for (int i = 0; i < keys; ++i) {
        const std::string key = "setting." + std::to_string(i);
        switch (i % 6) {
            case 0:
                d[key] = PlistValue::boolean(i % 4 == 0);
                break;
            case 1:
                d[key] = PlistValue::integer(i * 1000003LL);
                break;
            case 2:
                d[key] = PlistValue::real(i / 7.0);
                break;
            case 3:
                d[key] = PlistValue::string("value of setting " + std::to_string(i));
                break;
            case 4:
                d[key] = PlistValue::date(788918400.0 + i);
                break;
            default:
                d[key] = PlistValue::array(
                    {PlistValue::dictionary(
                         {{"x", PlistValue::integer(i)}, {"name", PlistValue::string("layout")}}),
                     PlistValue::data(PlistValue::Data(32, std::uint8_t(i)))});
        }
    }
    return PlistValue::dictionary(std::move(d));
}

void BM_WriteXML(benchmark::State& state) {
    const auto value = domain(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto xml = platform::toXMLPropertyList(value);
        bytes = xml.size();
        benchmark::DoNotOptimize(xml);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}

void BM_ReadXML(benchmark::State& state) {
    const auto xml = platform::toXMLPropertyList(domain(int(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(platform::parsePropertyList(xml));
    state.SetBytesProcessed(state.iterations() * std::int64_t(xml.size()));
}

void BM_WriteBinary(benchmark::State& state) {
    const auto value = domain(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto binary = platform::toBinaryPropertyList(value);
        bytes = binary.size();
        benchmark::DoNotOptimize(binary);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}

void BM_ReadBinary(benchmark::State& state) {
    const auto binary = platform::toBinaryPropertyList(domain(int(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(platform::parsePropertyList(binary));
    state.SetBytesProcessed(state.iterations() * std::int64_t(binary.size()));
}

BENCHMARK(BM_WriteXML)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadXML)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteBinary)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadBinary)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
