#include "kit/system/smc_reader.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace orrinvel {

using Record = platform::SMCConnection::Record;

namespace {

constexpr std::uint8_t describeCommand = 9;
constexpr std::uint8_t readCommand = 5;
constexpr std::uint32_t structSelector = 2;

void putLE32(Record& r, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        r[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getLE32(const Record& r, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(r[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
std::uint32_t be(const std::vector<std::uint8_t>& b) {
    std::uint32_t v = 0;
    for (auto x : b) v = (v << 8) | x;
    return v;
}

}  // namespace

namespace SMCDecoder {

std::optional<std::uint32_t> fourCC(std::string_view key) {
    if (key.size() != 4) return std::nullopt;
    std::uint32_t code = 0;
    for (char ch : key) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126) return std::nullopt;
        code = (code << 8) | c;
    }
    return code;
}

std::string text(std::uint32_t code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        auto c = static_cast<unsigned char>(code >> shift);
        s += (c >= 32 && c <= 126) ? static_cast<char>(c) : '?';
    }
    return s;
}

std::optional<double> fixedPoint(const std::vector<std::uint8_t>& bytes, std::string_view type) {
    if (type.size() != 4 || bytes.size() != 2) return std::nullopt;
    int i = hexDigit(type[2]), f = hexDigit(type[3]);
    if (i < 0 || f < 0) return std::nullopt;
    auto raw = static_cast<std::uint16_t>(be(bytes));
    if (type.substr(0, 2) == "fp" && i + f == 16) return double(raw) / std::ldexp(1.0, f);
    if (type.substr(0, 2) == "sp" && i + f == 15)
        return double(static_cast<std::int16_t>(raw)) / std::ldexp(1.0, f);
    return std::nullopt;
}

std::optional<double> decode(const std::vector<std::uint8_t>& bytes, std::string_view type) {
    std::optional<double> value;
    auto sized = [&](std::size_t n) { return bytes.size() == n; };
    if (type == "flt ") {
        if (!sized(4)) return std::nullopt;
        std::uint32_t bits = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                             std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
        value = double(std::bit_cast<float>(bits));
    } else if (type == "ui8 " || type == "flag") {
        if (!sized(1)) return std::nullopt;
        value = bytes[0];
    } else if (type == "ui16") {
        if (!sized(2)) return std::nullopt;
        value = be(bytes);
    } else if (type == "ui32") {
        if (!sized(4)) return std::nullopt;
        value = be(bytes);
    } else if (type == "si8 ") {
        if (!sized(1)) return std::nullopt;
        value = static_cast<std::int8_t>(bytes[0]);
    } else if (type == "si16") {
        if (!sized(2)) return std::nullopt;
        value = static_cast<std::int16_t>(be(bytes));
    } else {
        value = fixedPoint(bytes, type);
    }
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace SMCDecoder

std::shared_ptr<SMCReader> SMCReader::open(const platform::SMCOpener& opener) {
    if (!opener) return nullptr;
    auto connection = opener();
    if (!connection) return nullptr;
    return std::shared_ptr<SMCReader>(new SMCReader(std::move(connection)));
}

void SMCReader::close() {
    std::lock_guard guard(lock_);
    if (connection_) connection_->close();
    connection_.reset();
    infos_.clear();
}

std::optional<Record> SMCReader::call(std::uint8_t command, std::uint32_t code, Record input) {
    if (!connection_) return std::nullopt;
    putLE32(input, 0, code);
    input[42] = command;
    Record output{};
    std::size_t size = output.size();
    if (connection_->callStructMethod(structSelector, input, output, size) != 0)
        return std::nullopt;
    if (size != output.size() || output[40] != 0) return std::nullopt;
    return output;
}

std::optional<SMCReader::KeyInfo> SMCReader::describe(std::uint32_t code) {
    if (auto it = infos_.find(code); it != infos_.end()) return it->second;
    std::optional<KeyInfo> info;
    if (auto answer = call(describeCommand, code, Record{})) {
        std::uint32_t size = getLE32(*answer, 28);
        if (size >= 1 && size <= 32)
            info = KeyInfo{static_cast<int>(size), SMCDecoder::text(getLE32(*answer, 32))};
    }
    infos_[code] = info;
    return info;
}

std::optional<SMCReader::KeyInfo> SMCReader::keyInfo(std::string_view key) {
    auto code = SMCDecoder::fourCC(key);
    if (!code) return std::nullopt;
    std::lock_guard guard(lock_);
    return describe(*code);
}

std::optional<SMCReader::Bytes> SMCReader::readBytes(std::string_view key) {
    auto code = SMCDecoder::fourCC(key);
    if (!code) return std::nullopt;
    std::lock_guard guard(lock_);
    auto info = describe(*code);
    if (!info) return std::nullopt;
    Record input{};
    putLE32(input, 28, static_cast<std::uint32_t>(info->size));
    auto answer = call(readCommand, *code, input);
    if (!answer) return std::nullopt;
    auto begin = answer->begin() + 48;
    return Bytes{std::vector<std::uint8_t>(begin, begin + info->size), info->type};
}

std::optional<double> SMCReader::read(std::string_view key) {
    auto bytes = readBytes(key);
    if (!bytes) return std::nullopt;
    return SMCDecoder::decode(bytes->data, bytes->type);
}

}  // namespace orrinvel
