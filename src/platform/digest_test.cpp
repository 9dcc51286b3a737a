#include "platform/digest.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(DigestTest, Sha256OfKnownInputs) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(DigestTest, RandomUUIDsAreVersionFourAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = randomUUID();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos);
        EXPECT_EQ(id, uuidText(parseUUID(id)->data()));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(DigestTest, ParsesUUIDsInEitherCase) {
    const auto upper = parseUUID("E3B0C442-98FC-5C14-9AFB-F4C8996FB924");
    const auto lower = parseUUID("e3b0c442-98fc-5c14-9afb-f4c8996fb924");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(*upper, *lower);
    for (const char* bad : {"", "E3B0C442-98FC-5C14-9AFB-F4C8996FB92", "E3B0C44298FC-5C14-9AFB-F4C8996FB9240",
                            "G3B0C442-98FC-5C14-9AFB-F4C8996FB924"})
        EXPECT_FALSE(parseUUID(bad)) << bad;
}

TEST(DigestTest, Base64RoundTripsAndRejectsMalformedText) {
    for (std::string bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                              std::string("\0\xff\x10", 3)}) {
        const std::string encoded = base64Encode(bytes);
        EXPECT_EQ(encoded.size() % 4, 0u);
        EXPECT_EQ(base64Decode(encoded), bytes) << encoded;
    }
    EXPECT_EQ(base64Encode("fo"), "Zm8=");
    for (const char* bad : {"Zm8", "Zm=8", "Z===", "Zm8*", "=Zm8"}) EXPECT_FALSE(base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace platform
