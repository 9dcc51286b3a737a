#pragma once
// Numbers as the platform's formatters write them, in a given locale (ICU digits and
// separators): percentages with a fixed number of decimals, and byte counts.
//
// Byte counts follow the platform's byte-count style: "memory" counts in units of 1024,
// "file" in units of 1000; the unit is the largest at which the value is at least 1
// (bytes, KB, MB, GB, TB, PB); bytes and KB show no decimals, MB one, GB and above two,
// trailing zero decimals dropped unless `padDecimals`; zero is "Zero KB"; a single byte
// is "1 byte". Any thread.

#include <cstdint>
#include <string>

namespace orrinvel {

enum class ByteCountStyle { memory, file };

// `fraction` 0.5 → "50%" with 0 decimals in en_US.
std::string formatPercent(double fraction, int decimals, const std::string& locale);
// A plain decimal number with exactly `decimals` decimals.
std::string formatDecimal(double value, int decimals, const std::string& locale);
// Between `minDecimals` and `maxDecimals` decimals, as many as the value needs.
std::string formatNumber(double value, int minDecimals, int maxDecimals, const std::string& locale);
std::string formatByteCount(std::int64_t bytes, ByteCountStyle style, const std::string& locale,
                            bool padDecimals = false);

}  // namespace orrinvel
