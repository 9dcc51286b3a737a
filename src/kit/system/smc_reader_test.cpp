#include "kit/system/smc_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <thread>

#include "kit/system/fake_smc.h"

namespace orrinvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes floatBytes(float f) {
    auto bits = std::bit_cast<std::uint32_t>(f);
    return {std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16),
            std::uint8_t(bits >> 24)};
}

TEST(SMCDecoderTest, DecodesEachDataType) {
    struct Case {
        const char* type;
        Bytes bytes;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"ui16", {0x01, 0x2C}, 300},
        {"si16", {0xFF, 0xFE}, -2},
        {"si8 ", {0xFF}, -1},
        {"ui8 ", {0xFF}, 255},
        {"flag", {0x01}, 1},
        {"ui32", {0x80, 0, 0, 1}, 2147483649.0},
        {"sp78", {0x28, 0x80}, 40.5},
        {"sp78", {0xFF, 0x80}, -0.5},
        {"fpe2", {0x1F, 0x40}, 2000},
        {"fp88", {0x80, 0x00}, 128},
        {"fp79", {0x80, 0x00}, 64},
        {"spa5", {0x80, 0x00}, -1024},
        {"fp78", {0x80, 0x00}, std::nullopt},  // fp digits must add to 16: no signed reading
        {"sp88", {0x80, 0x00}, std::nullopt},  // sp digits must add to 15
        {"fpzz", {0x00, 0x01}, std::nullopt},
        {"flt ", floatBytes(36.5f), 36.5},
        {"flt ", floatBytes(std::numeric_limits<float>::infinity()), std::nullopt},
        {"flt ", floatBytes(std::numeric_limits<float>::quiet_NaN()), std::nullopt},
        {"ui16", {0x01}, std::nullopt},
        {"flt ", {0, 0}, std::nullopt},
        {"ch8*", {0x41, 0x42}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(SMCDecoder::decode(c.bytes, c.type), c.expected);
    }
}

TEST(SMCDecoderTest, KeyCodes) {
    EXPECT_EQ(SMCDecoder::fourCC("TC0P"), 0x54433050u);
    EXPECT_EQ(SMCDecoder::fourCC("TC0"), std::nullopt);
    EXPECT_EQ(SMCDecoder::fourCC("TC0PP"), std::nullopt);
    EXPECT_EQ(SMCDecoder::fourCC("TC\x01P"), std::nullopt);
    EXPECT_EQ(SMCDecoder::fourCC("T\xC3\xA9"), std::nullopt) << "three bytes of UTF-8";
    EXPECT_EQ(SMCDecoder::text(0x54433050u), "TC0P");
    EXPECT_EQ(SMCDecoder::text(0x41000142u), "A??B");
}

class SMCReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state->keys["TC0P"] = {"sp78", {0x28, 0x80}};
        state->keys["F0Ac"] = {"fpe2", {0x1F, 0x40}};
        state->keys["TG0D"] = {"flt ", floatBytes(55.25f)};
        reader = SMCReader::open(testing::fakeSMCOpener(state));
        ASSERT_TRUE(reader);
    }
    std::shared_ptr<testing::FakeSMCState> state = std::make_shared<testing::FakeSMCState>();
    std::shared_ptr<SMCReader> reader;
};

TEST_F(SMCReaderTest, ReadsKeysThroughTheRecord) {
    EXPECT_EQ(reader->read("TC0P"), 40.5);
    EXPECT_EQ(reader->read("F0Ac"), 2000);
    EXPECT_EQ(reader->read("TG0D"), 55.25);
    EXPECT_EQ(reader->keyInfo("TG0D"), (SMCReader::KeyInfo{4, "flt "}));
    EXPECT_EQ(reader->readBytes("TC0P"), (SMCReader::Bytes{{0x28, 0x80}, "sp78"}));
    EXPECT_EQ(state->describes["TC0P"], 1) << "descriptions are cached";
}

TEST_F(SMCReaderTest, AnUnknownKeyIsDescribedOncePerConnection) {
    EXPECT_EQ(reader->read("Tp09"), std::nullopt);
    EXPECT_EQ(reader->read("Tp09"), std::nullopt);
    EXPECT_EQ(reader->keyInfo("Tp09"), std::nullopt);
    EXPECT_EQ(state->describes["Tp09"], 1);
    EXPECT_EQ(reader->read("Tp0"), std::nullopt);
    EXPECT_EQ(state->describes.count("Tp0"), 0u) << "an invalid key is never exchanged";

    reader->close();
    reader->close();
    EXPECT_TRUE(state->closed);
    EXPECT_EQ(reader->read("TC0P"), std::nullopt) << "closed for good";
    auto again = SMCReader::open(testing::fakeSMCOpener(state));
    EXPECT_EQ(again->read("Tp09"), std::nullopt);
    EXPECT_EQ(state->describes["Tp09"], 2) << "a new connection asks again";
}

TEST_F(SMCReaderTest, NoControllerNoReader) {
    EXPECT_EQ(SMCReader::open(), nullptr) << "Linux has no controller";
    EXPECT_EQ(SMCReader::open([] { return std::unique_ptr<platform::SMCConnection>(); }), nullptr);
}

TEST_F(SMCReaderTest, ReadsFromManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) EXPECT_EQ(reader->read("TC0P"), 40.5);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(state->reads, 800);
}

}  // namespace
}  // namespace orrinvel
