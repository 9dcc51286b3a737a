#include "app/kesta_updater.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/clock.h"
#include "platform/digest.h"
#include "platform/queues.h"
#include "platform/run_loop.h"
#include "platform/loopback_http_server.h"
#include "platform/signature.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"

namespace kesta {
namespace {

using platform::Appcast;
using platform::AppcastItem;
using platform::PlistValue;
using platform::testing_support::LoopbackServer;
using platform::testing_support::TemporaryFolder;

struct KeyPair {
    std::string publicKey;  // 32 raw bytes
    EVP_PKEY* key = nullptr;
    KeyPair() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
        std::size_t n = 32;
        publicKey.resize(n);
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey.data()), &n);
    }
    ~KeyPair() { EVP_PKEY_free(key); }
    std::string sign(const std::string& message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        std::string signature(64, '\0');
        std::size_t n = 64;
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &n,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(ctx);
        return signature;
    }
};

AppcastItem item(std::string display, std::string build) {
    AppcastItem i;
    i.displayVersionString = std::move(display);
    i.versionString = std::move(build);
    i.fileURL = "http://127.0.0.1/" + i.versionString + ".zip";
    return i;
}

TEST(KestaUpdaterRules, BestUpdateStaysOnTheMajorLineAndOffersOnlyNewerBuilds) {
    struct Case {
        const char* name;
        std::vector<AppcastItem> items;
        std::optional<std::string> offered;  // build; "" = the empty item; none = the framework's choice
    };
    const Case cases[] = {
        {"newer major present: own line's newest", {item("3.0", "300"), item("2.4", "240")}, "240"},
        {"own line has only older builds", {item("3.0", "300"), item("2.2", "220")}, ""},
        {"no newer major: the framework decides", {item("2.4", "240"), item("2.5", "250")}, std::nullopt},
        {"unparsable display never triggers the rule", {item("banana", "900"), item("2.4", "240")}, std::nullopt},
        {"unparsable display is never selected", {item("3.0", "300"), item("banana", "900")}, ""},
        {"the running build itself is no update", {item("3.0", "300"), item("2.3", "230")}, ""},
        {"highest build wins, numerically", {item("3.0", "300"), item("2.4", "239"), item("2.10", "1000")}, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto best = KestaUpdater::bestUpdate(Appcast{c.items}, "2.3", "230");
        if (!c.offered) {
            EXPECT_FALSE(best.has_value());
        } else {
            ASSERT_TRUE(best.has_value());
            EXPECT_EQ(best->versionString, *c.offered);
        }
    }
    EXPECT_FALSE(KestaUpdater::bestUpdate(Appcast{{item("3.0", "300")}}, "not a version", "230").has_value());
}

TEST(KestaUpdaterRules, EqualBuildsKeepTheEarlierItem) {
    AppcastItem first = item("2.4", "240"), second = item("2.4.0", "240");
    second.fileURL = "http://127.0.0.1/second.zip";
    const auto best = KestaUpdater::bestUpdate(Appcast{{item("3.0", "300"), first, second}}, "2.3", "230");
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->fileURL, first.fileURL);
}

class UpdaterTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::Defaults::setStoreFolder(temp_.path() / "prefs");
        platform::Defaults::setStandardDomainName("app.quennorbask.kesta");
    }
    void TearDown() override { platform::Defaults::setStoreFolder(std::nullopt); }

    // An OrrinvelKesta.app at 2.3 (230) with the given extra information entries.
    platform::Bundle makeBundle(PlistValue::Dictionary extra, const std::string& name = "OrrinvelKesta.app") {
        const auto contents = temp_.path() / name / "Contents";
        std::filesystem::create_directories(contents / "MacOS");
        PlistValue::Dictionary info = {{"CFBundleIdentifier", PlistValue::string("app.quennorbask.kesta")},
                                       {"CFBundleShortVersionString", PlistValue::string("2.3")},
                                       {"CFBundleVersion", PlistValue::string("230")}};
        for (auto& [k, v] : extra) info[k] = v;
        std::ofstream(contents / "Info.plist") << platform::toXMLPropertyList(PlistValue::dictionary(info));
        std::ofstream(contents / "MacOS" / "orrinvel-kesta") << "";
        return platform::Bundle::forExecutable(contents / "MacOS" / "orrinvel-kesta");
    }
    PlistValue::Dictionary configured(const std::string& feed) {
        return {{"KestaUpdateFeedURL", PlistValue::string(feed)},
                {"KestaUpdatePublicKey", PlistValue::string(platform::base64Encode(keys_.publicKey))}};
    }
    std::string feedItem(const std::string& display, const std::string& build, const std::string& archivePath,
                         const std::optional<std::string>& signature, const char* channel = nullptr) {
        std::string x = "<item><title>" + display + "</title><k:version>" + build +
                        "</k:version><k:shortVersionString>" + display + "</k:shortVersionString>";
        if (channel) x += std::string("<k:channel>") + channel + "</k:channel>";
        x += "<enclosure url=\"" + server_.url(archivePath) + "\"";
        if (signature) x += " k:signature=\"" + *signature + "\"";
        return x + "/></item>";
    }
    static std::string feed(const std::string& items) {
        return "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:k=\"urn:kesta-updates\"><channel>" + items +
               "</channel></rss>";
    }
    // Lets the downloads finish and their answers arrive on the main queue.
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            platform::GlobalQueue::utility().waitUntilIdle();
            platform::RunLoop::main().runUntilIdle();
        }
    }

    TemporaryFolder temp_;
    LoopbackServer server_;
    KeyPair keys_;
};

TEST_F(UpdaterTest, NoUpdaterOutsideABundleOrWithoutItsKey) {
    struct Case {
        const char* name;
        const char* bundle;
        bool feed, key;
    };
    for (const Case& c : {Case{"no key", "A.app", true, false}, Case{"no feed", "B.app", false, true},
                          Case{"not an app", "Plain", true, true}}) {
        SCOPED_TRACE(c.name);
        PlistValue::Dictionary extra = configured(server_.url("/appcast.xml"));
        if (!c.feed) extra.erase("KestaUpdateFeedURL");
        if (!c.key) extra.erase("KestaUpdatePublicKey");
        KestaUpdater updater(makeBundle(extra, c.bundle));
        EXPECT_FALSE(updater.updaterConfigured());
        updater.startUpdater();
        EXPECT_EQ(updater.controller(), nullptr);
        updater.checkNow();
        settle();
    }
    EXPECT_EQ(server_.requests("/appcast.xml"), 0);
}

TEST_F(UpdaterTest, OffersOnlyAnItemWhoseDownloadVerifies) {
    const std::string archive = "the 2.4 archive";
    const std::string good = platform::base64Encode(keys_.sign(archive));
    KeyPair stranger;
    struct Case {
        const char* name;
        std::optional<std::string> signature;
        bool offered;
    };
    const Case cases[] = {
        {"signed with the bundle's key", good, true},
        {"no signature", std::nullopt, false},
        {"signed by another key", platform::base64Encode(stranger.sign(archive)), false},
        {"not Base64", std::string("%%%"), false},
        {"signature of other bytes", platform::base64Encode(keys_.sign("tampered")), false},
    };
    server_.put("/2.4.zip", archive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.put("/appcast.xml", feed(feedItem("3.0", "300", "/3.0.zip", good) +
                                         feedItem("2.4", "240", "/2.4.zip", c.signature)));
        KestaUpdater updater(makeBundle(configured(server_.url("/appcast.xml"))));
        updater.startUpdater();
        ASSERT_NE(updater.controller(), nullptr);
        settle();
        EXPECT_TRUE(*updater.canCheck);
        updater.checkNow();
        EXPECT_FALSE(updater.controller()->updater().canCheckForUpdates());
        settle();
        const auto& result = updater.controller()->updater().lastResult();
        ASSERT_TRUE(result.has_value());
        if (c.offered) {
            EXPECT_EQ(result->kind, platform::UpdateCheckResult::Kind::found);
            ASSERT_TRUE(updater.controller()->updater().shownUpdate().has_value());
            EXPECT_EQ(updater.controller()->updater().shownUpdate()->versionString, "240");
        } else {
            EXPECT_EQ(result->kind, platform::UpdateCheckResult::Kind::failed);
            EXPECT_FALSE(updater.controller()->updater().shownUpdate().has_value());
        }
        EXPECT_TRUE(*updater.canCheck);
        EXPECT_TRUE(updater.lastChecked->has_value());
    }
    EXPECT_EQ(server_.requests("/3.0.zip"), 0);  // a newer major is never fetched
}

TEST_F(UpdaterTest, AnEnclosureAnnouncedAboveTheCapIsRefusedBeforeItsBodyIsRead) {
    const std::string archive = "the 2.4 archive";
    const std::string signature = platform::base64Encode(keys_.sign(archive));
    const std::string twoGigabytes = std::to_string(2ull << 30);
    // Both announce two gigabytes and send a few bytes.
    server_.put("/feed-says.zip", archive);
    server_.putAnnouncing("/server-says.zip", archive, 2ull << 30);
    server_.put("/right.zip", archive);
    struct Case {
        const char* name;
        std::string path;
        std::string length;  // the feed's length attribute
        std::string reason;  // empty: offered
        int requests;
    };
    const Case cases[] = {
        {"the feed announces it", "/feed-says.zip", twoGigabytes,
         "the update 240 is larger than 536870912 bytes", 0},
        {"the server announces it", "/server-says.zip", "0",
         "the answer is larger than 536870912 bytes", 1},
        {"the length is right", "/right.zip", std::to_string(archive.size()), "", 1},
        {"the length is wrong", "/right.zip", "16", "the download has the wrong length", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.put(
            "/appcast.xml",
            feed("<item><k:version>240</k:version><k:shortVersionString>2.4</k:shortVersionString>"
                 "<enclosure url=\"" +
                 server_.url(c.path) + "\" length=\"" + c.length + "\" k:signature=\"" + signature +
                 "\"/></item>"));
        KestaUpdater updater(makeBundle(configured(server_.url("/appcast.xml"))));
        updater.startUpdater();
        settle();
        updater.checkNow();
        settle();
        const auto& result = updater.controller()->updater().lastResult();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->reason, c.reason);
        EXPECT_EQ(result->kind, c.reason.empty() ? platform::UpdateCheckResult::Kind::found
                                                 : platform::UpdateCheckResult::Kind::failed);
        EXPECT_EQ(server_.requests(c.path), c.requests);
    }
}

TEST_F(UpdaterTest, ScheduledUpdateIsLeftPendingAndItemsOfOtherChannelsAreSkipped) {
    const std::string archive = "2.5 bytes";
    const std::string signature = platform::base64Encode(keys_.sign(archive));
    server_.put("/2.5.zip", archive);
    server_.put("/2.9.zip", archive);
    server_.put("/appcast.xml", feed(feedItem("2.9", "290", "/2.9.zip", signature, "nightly") +
                                     feedItem("2.5", "250", "/2.5.zip", signature, "orrinvel")));
    KestaUpdater updater(makeBundle(configured(server_.url("/appcast.xml"))));
    updater.startUpdater();
    settle();
    EXPECT_TRUE(*updater.checksAutomatically());
    EXPECT_EQ(updater.versionStatus(), "Version 2.3");
    // The schedule: one day later.
    platform::RunLoop::main().advance(86400);
    settle();
    EXPECT_EQ(server_.requests("/2.9.zip"), 0);
    EXPECT_EQ(*updater.pendingVersion, std::optional<std::string>("2.5"));
    EXPECT_FALSE(updater.controller()->updater().shownUpdate().has_value());
    EXPECT_EQ(updater.versionStatus(), "Version 2.3 · an update is ready");
    updater.clearPendingVersion();
    EXPECT_EQ(updater.versionStatus().rfind("Version 2.3 · checked ", 0), 0u) << updater.versionStatus();
}

TEST_F(UpdaterTest, TheAutomaticSwitchReachesTheFrameworkAndBack) {
    KestaUpdater updater(makeBundle(configured(server_.url("/appcast.xml"))));
    updater.startUpdater();
    settle();
    updater.setChecksAutomatically(false);
    EXPECT_FALSE(updater.controller()->updater().automaticallyChecksForUpdates());
    platform::RunLoop::main().advance(3 * 86400);
    settle();
    EXPECT_EQ(server_.requests("/appcast.xml"), 0);
    updater.controller()->updater().setAutomaticallyChecksForUpdates(true);
    settle();
    EXPECT_TRUE(*updater.checksAutomatically());
}

TEST(KestaUpdaterRules, FeedOverrideFollowsTheAddressRules) {
    TemporaryFolder temp;
    platform::Defaults::setStoreFolder(temp.path());
    platform::Defaults::setStandardDomainName("app.quennorbask.kesta");
    struct Case {
        std::optional<std::string> value;
        bool used;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {"https://beta.quennorbask.app/appcast.xml", true},
        {"https://quennorbask.app/appcast.xml", true},
        {"https://Beta.QuennorBask.APP/appcast.xml", true},
        {"http://beta.quennorbask.app/appcast.xml", false},
        {"http://localhost:8080/appcast.xml", true},
        {"https://127.0.0.1/appcast.xml", true},
        {"http://[::1]:8080/appcast.xml", true},
        {"https://example.com/appcast.xml", false},
        {"https://evilquennorbask.app/appcast.xml", false},
        {"https://quennorbask.app.example.com/appcast.xml", false},
        {"https://localhost@example.com/appcast.xml", false},
        {"ftp://localhost/appcast.xml", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(absent)"));
        platform::Defaults defaults = platform::Defaults::standard();
        if (c.value) defaults.set(KestaUpdater::feedURLKey, PlistValue::string(*c.value));
        else defaults.remove(KestaUpdater::feedURLKey);
        EXPECT_EQ(KestaUpdater::overrideFeedURL(defaults), c.used ? c.value : std::nullopt);
    }
    platform::Defaults defaults = platform::Defaults::standard();
    defaults.set(KestaUpdater::feedURLKey, PlistValue::integer(3));
    EXPECT_EQ(KestaUpdater::overrideFeedURL(defaults), std::nullopt);
    platform::Defaults::setStoreFolder(std::nullopt);
}

TEST(KestaUpdaterRules, AppcastParsingKeepsCompleteItemsInOrder) {
    const auto cast = Appcast::parse(
        "<rss><channel><item><x:version xmlns:x='u'>2</x:version><enclosure url='http://a/2'/></item>"
        "<item><title>no enclosure</title><version>3</version></item>"
        "<item><version>4</version><shortVersionString>1.4</shortVersionString>"
        "<enclosure url='http://a/4' length='12' signature='c2ln'/></item></channel></rss>");
    ASSERT_TRUE(cast.hasValue());
    ASSERT_EQ(cast->items.size(), 2u);
    EXPECT_EQ(cast->items[0].displayVersionString, "2");
    EXPECT_EQ(cast->items[1].contentLength, 12);
    EXPECT_EQ(cast->items[1].signature, std::optional<std::string>("c2ln"));
    EXPECT_FALSE(Appcast::parse("<html/>").hasValue());
    EXPECT_FALSE(Appcast::parse("<rss><channel>").hasValue());
}

TEST(KestaUpdaterRules, AFeedThatDeclaresADocumentTypeIsRefused) {
    const std::string item = "<item><version>4</version><enclosure url='http://a/4'/></item>";
    const std::string body = "<rss><channel>" + item +
                             "<item><version>&big;</version>"
                             "<enclosure url='http://a/&big;'/></item></channel></rss>";
    // One entity of 100 KB used 10,000 times: 4 MB of feed, gigabytes once expanded.
    std::string bomb = "<?xml version='1.0'?><!DOCTYPE rss [<!ENTITY big '" +
                       std::string(100 << 10, 'a') + "'>]><rss><channel>" + item;
    for (int i = 0; i < 10000; ++i) bomb += "<title>&big;</title>";
    bomb += "</channel></rss>";
    struct Case {
        const char* name;
        std::string feed;
    };
    const Case cases[] = {
        {"an entity bomb", bomb},
        {"an internal entity", "<!DOCTYPE rss [<!ENTITY big 'x'>]>" + body},
        {"an external entity", "<!DOCTYPE rss [<!ENTITY big SYSTEM 'file:///etc/passwd'>]>" + body},
        {"a parameter entity",
         "<!DOCTYPE rss [<!ENTITY % p 'x'>]><rss><channel>" + item + "</channel></rss>"},
        {"an external document type",
         "<!DOCTYPE rss SYSTEM 'http://127.0.0.1:1/rss.dtd'>"
         "<rss><channel>" +
             item + "</channel></rss>"},
        {"a bare document type", "<!DOCTYPE rss><rss><channel>" + item + "</channel></rss>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cast = Appcast::parse(c.feed);
        ASSERT_FALSE(cast.hasValue());
        EXPECT_EQ(cast.error(), "the feed declares a document type");
    }
    // The same feed without the declaration reads.
    EXPECT_TRUE(Appcast::parse("<rss><channel>" + item + "</channel></rss>").hasValue());
}

}  // namespace
}  // namespace kesta

namespace kesta {
namespace {

TEST(KestaUpdaterRules, RelativeDatesAreNamedWhereTheLanguageNamesThem) {
    platform::sim::SimDesktop::reset()->setLocaleIdentifier("en_US");
    const double now = 800000000;
    struct Case {
        double ago;
        const char* text;
    };
    const Case cases[] = {
        {2 * 3600 + 60, "2 hours ago"},
        {86400 + 3600, "yesterday"},
        {3 * 86400, "3 days ago"},
        {5 * 60, "5 minutes ago"},
        {40 * 86400, "last month"},
    };
    for (const Case& c : cases) EXPECT_EQ(relativeDateText(now - c.ago, now), c.text) << c.ago;
}

}  // namespace
}  // namespace kesta
