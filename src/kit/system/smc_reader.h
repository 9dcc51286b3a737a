#pragma once
// Reading the System Management Controller's keys: a key's description (size and
// data type), its data bytes, and the decoding of those bytes into a number.
//
// The exchange is the 80-byte parameter record, all fields little-endian:
//   0  key code (the four characters packed big-endian, first in the top byte)
//   28 data size    32 data type (four characters packed big-endian)
//   40 result (0 = success)    42 command: 9 describe, 5 read data
//   48 data bytes (32)
// One SMCReader owns one connection. Descriptions are cached per connection, a key
// the controller does not know included, so it is asked for once. Any thread: one
// lock serialises the cache and every exchange; readBytes holds it once across the
// description and the data request. Every failure is none.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/smc.h"

namespace orrinvel {

namespace SMCDecoder {
// The key's 32-bit code; none unless it is four bytes, each 32…126.
std::optional<std::uint32_t> fourCC(std::string_view key);
// Four characters from the top byte down; a byte outside 32…126 becomes "?".
std::string text(std::uint32_t code);
std::optional<double> decode(const std::vector<std::uint8_t>& bytes, std::string_view type);
// The fixed-point types ("fpXY" unsigned with X + Y = 16, "spXY" signed with X + Y = 15).
std::optional<double> fixedPoint(const std::vector<std::uint8_t>& bytes, std::string_view type);
}  // namespace SMCDecoder

class SMCReader {
  public:
    struct KeyInfo {
        int size = 0;
        std::string type;
        friend bool operator==(const KeyInfo&, const KeyInfo&) = default;
    };
    struct Bytes {
        std::vector<std::uint8_t> data;
        std::string type;
        friend bool operator==(const Bytes&, const Bytes&) = default;
    };

    // Opens the controller; none when there is none or it refuses.
    static std::shared_ptr<SMCReader> open(const platform::SMCOpener& opener = platform::openSMC);
    ~SMCReader() { close(); }
    SMCReader(const SMCReader&) = delete;
    SMCReader& operator=(const SMCReader&) = delete;

    // Closes for good; every later read is none. Safe to call twice.
    void close();
    std::optional<KeyInfo> keyInfo(std::string_view key);
    std::optional<Bytes> readBytes(std::string_view key);
    std::optional<double> read(std::string_view key);

  private:
    explicit SMCReader(std::unique_ptr<platform::SMCConnection> connection)
        : connection_(std::move(connection)) {}
    // Both with lock_ held.
    std::optional<platform::SMCConnection::Record> call(std::uint8_t command, std::uint32_t code,
                                                        platform::SMCConnection::Record input);
    std::optional<KeyInfo> describe(std::uint32_t code);

    std::mutex lock_;
    std::unique_ptr<platform::SMCConnection> connection_;    // guarded by lock_
    std::map<std::uint32_t, std::optional<KeyInfo>> infos_;  // guarded by lock_
};

}  // namespace orrinvel
