#pragma once
// The System Management Controller's kernel user client: the service "AppleSMC"
// opened for this task, spoken to with one struct method (selector 2) that takes
// and returns an 80-byte parameter record.
//
// Linux has no such controller: openSMC() always gives none there. Tests hand the
// reader an opener of their own that makes a fake connection.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class SMCConnection {
  public:
    static constexpr std::size_t recordSize = 80;
    using Record = std::array<std::uint8_t, recordSize>;

    virtual ~SMCConnection() = default;
    // One call of the struct method; 0 on success. `outputSize` comes in as the
    // output record's size and holds what the driver wrote.
    virtual int callStructMethod(std::uint32_t selector, const Record& input, Record& output,
                                 std::size_t& outputSize) = 0;
    // Closes the connection; later calls fail.
    virtual void close() = 0;
};

using SMCOpener = std::function<std::unique_ptr<SMCConnection>()>;

// The controller's connection, or none when there is no controller or it refuses.
std::unique_ptr<SMCConnection> openSMC();

}  // namespace platform
