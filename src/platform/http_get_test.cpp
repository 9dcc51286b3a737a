#include "platform/http_get.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/loopback_http_server.h"
#include "platform/signature.h"

namespace platform {
namespace {

using testing_support::LoopbackServer;

TEST(HTTPGet, AnswersAnyStatusAndRefusesWhatItMustNotFetch) {
    LoopbackServer server;
    server.put("/feed", "hello");
    server.put("/gone", "nothing here", 410);
    server.put("/big", std::string(2000, 'x'));

    auto ok = httpGet(server.url("/feed"));
    ASSERT_TRUE(ok.hasValue()) << ok.error();
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "hello");

    auto gone = httpGet(server.url("/gone"));
    ASSERT_TRUE(gone.hasValue());
    EXPECT_EQ(gone->status, 410);

    EXPECT_FALSE(httpGet(server.url("/big"), {.maxBytes = 1000}).hasValue());
    EXPECT_TRUE(httpGet(server.url("/big"), {.maxBytes = 2000}).hasValue());

    for (const char* refused : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(httpGet(refused).hasValue());
    }
    EXPECT_EQ(server.requests("/feed"), 1);
}

TEST(HTTPGet, DownloadsStreamToTheFileAndRefuseAnAnnouncedLengthAboveTheCap) {
    LoopbackServer server;
    server.put("/archive", "the archive bytes");
    server.put("/gone", "nothing", 404);
    // Two gigabytes announced, one megabyte sent: refused on the announcement.
    server.putAnnouncing("/huge", std::string(1 << 20, 'x'), 2ull << 30);
    server.put("/over", std::string(2000, 'x'));
    struct Case {
        const char* path;
        std::optional<long> status;  // none: refused
        std::string stored;
        std::string reason = {};
    };
    const Case cases[] = {
        {"/archive", 200, "the archive bytes"},
        {"/gone", 404, "nothing"},
        {"/huge", std::nullopt, "", "the answer is larger than 1000 bytes"},
        {"/over", std::nullopt, "", "the answer is larger than 1000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        auto status = httpDownload(server.url(c.path), ::fileno(file), {.maxBytes = 1000});
        if (c.status) {
            ASSERT_TRUE(status.hasValue()) << status.error();
            EXPECT_EQ(*status, *c.status);
        } else {
            ASSERT_FALSE(status.hasValue());
            EXPECT_EQ(status.error(), c.reason);
        }
        std::string stored(4096, '\0');
        stored.resize(::pread(::fileno(file), stored.data(), stored.size(), 0));
        if (c.status) EXPECT_EQ(stored, c.stored);
        EXPECT_LE(stored.size(), 1000u);
        std::fclose(file);
    }
}

TEST(Signature, Ed25519VerifiesOnlyTheSignedBytesWithTheirKey) {
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    std::string publicKey(32, '\0');
    std::size_t n = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey.data()), &n);
    const std::string message = "the archive";
    std::string signature(64, '\0');
    std::size_t length = 64;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestSignInit(md, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(md, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(key);

    EXPECT_TRUE(verifyEd25519(publicKey, signature, message));
    std::string flipped = signature;
    flipped[10] ^= 1;
    struct Case {
        const char* name;
        std::string key, signature, message;
    };
    const Case cases[] = {
        {"other bytes", publicKey, signature, "the archive!"},
        {"a flipped signature bit", publicKey, flipped, message},
        {"a short signature", publicKey, signature.substr(0, 63), message},
        {"a short key", publicKey.substr(0, 31), signature, message},
        {"no key", "", signature, message},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(verifyEd25519(c.key, c.signature, c.message));
    }
}

}  // namespace
}  // namespace platform
