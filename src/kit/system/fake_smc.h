#pragma once
// Tests only: a System Management Controller that answers from a table of keys,
// speaking the 80-byte record, and counts what it was asked.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/system/smc_reader.h"
#include "platform/smc.h"

namespace orrinvel::testing {

struct FakeSMCState {
    struct Key {
        std::string type;
        std::vector<std::uint8_t> bytes;
    };
    std::map<std::string, Key> keys;
    std::map<std::string, int> describes;  // describe requests per key
    int reads = 0;
    int opens = 0;
    bool closed = false;
};

class FakeSMCConnection final : public platform::SMCConnection {
  public:
    explicit FakeSMCConnection(std::shared_ptr<FakeSMCState> state) : state_(std::move(state)) {}

    int callStructMethod(std::uint32_t selector, const Record& in, Record& out,
                         std::size_t& outputSize) override {
        if (closed_ || selector != 2 || outputSize != 80) return 1;
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i)
            code |= std::uint32_t(in[static_cast<std::size_t>(i)]) << (8 * i);
        std::string key = SMCDecoder::text(code);
        auto it = state_->keys.find(key);
        out = Record{};
        if (in[42] == 9) {
            ++state_->describes[key];
            if (it == state_->keys.end()) {
                out[40] = 0x84;  // the controller's "no such key"
                return 0;
            }
            put(out, 28, static_cast<std::uint32_t>(it->second.bytes.size()));
            put(out, 32, *SMCDecoder::fourCC(it->second.type));
            return 0;
        }
        if (in[42] == 5) {
            ++state_->reads;
            std::uint32_t size = 0;
            for (int i = 0; i < 4; ++i)
                size |= std::uint32_t(in[28 + static_cast<std::size_t>(i)]) << (8 * i);
            if (it == state_->keys.end() || size != it->second.bytes.size()) {
                out[40] = 0x84;
                return 0;
            }
            std::copy(it->second.bytes.begin(), it->second.bytes.end(), out.begin() + 48);
            return 0;
        }
        return 1;
    }
    void close() override {
        closed_ = true;
        state_->closed = true;
    }

  private:
    static void put(Record& r, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            r[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::shared_ptr<FakeSMCState> state_;
    bool closed_ = false;
};

inline platform::SMCOpener fakeSMCOpener(std::shared_ptr<FakeSMCState> state) {
    return [state]() -> std::unique_ptr<platform::SMCConnection> {
        ++state->opens;
        return std::make_unique<FakeSMCConnection>(state);
    };
}

}  // namespace orrinvel::testing
