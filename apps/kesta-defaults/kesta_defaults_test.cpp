#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bundle.h"
#include "platform/defaults.h"
#include "platform/notifications.h"
#include "platform/process.h"
#include "platform/reference_plist_writer.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing_support::TemporaryFolder;

using testing_support::ToolRun;

// Runs the tool on a store in a temporary home, as the watcher script would.
class KestaDefaultsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        Defaults::setStoreFolder(temp_.path() / "config" / "orrinvel" / "preferences");
    }
    void TearDown() override { Defaults::setStoreFolder(std::nullopt); }

    ToolRun tool(std::vector<std::string> args) {
        args.insert(args.begin(), "kesta-defaults");
        auto run = testing_support::runTool(
            {.executable = KESTA_DEFAULTS_TOOL,
             .arguments = args,
             .environment = {"PATH=/usr/bin:/bin", "HOME=" + (temp_.path() / "home").string(),
                             "XDG_CONFIG_HOME=" + (temp_.path() / "config").string()},
             .standardInput = StandardStream::null()},
            temp_.path(), 30);
        EXPECT_TRUE(run);
        return run.value_or(ToolRun{});
    }

    std::filesystem::path folder() const {
        return temp_.path() / "config" / "orrinvel" / "preferences";
    }
    static void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string fileBytes(const std::filesystem::path& path) {
        std::stringstream s;
        s << std::ifstream(path, std::ios::binary).rdbuf();
        return s.str();
    }

    TemporaryFolder temp_;
};

TEST_F(KestaDefaultsTest, WrittenValuesReadBackInTheirDisplayForm) {
    struct Case {
        std::vector<std::string> write;
        std::string printed;
        PlistValue stored;
    };
    const std::vector<Case> cases = {
        {{"-bool", "true"}, "1\n", PlistValue::boolean(true)},
        {{"-bool", "YES"}, "1\n", PlistValue::boolean(true)},
        {{"-bool", "false"}, "0\n", PlistValue::boolean(false)},
        {{"-bool", "NO"}, "0\n", PlistValue::boolean(false)},
        {{"-int", "-42"}, "-42\n", PlistValue::integer(-42)},
        {{"-int", "-9223372036854775808"},
         "-9223372036854775808\n",
         PlistValue::integer(INT64_MIN)},
        {{"-int", "9223372036854775813"},
         "9223372036854775813\n",
         PlistValue::unsignedInteger((std::uint64_t(1) << 63) + 5)},
        {{"-int", "18446744073709551615"},
         "18446744073709551615\n",
         PlistValue::unsignedInteger(UINT64_MAX)},
        {{"-float", "2.5"}, "2.5\n", PlistValue::real(2.5)},
        {{"-float", "-0.5"}, "-0.5\n", PlistValue::real(-0.5)},
        {{"-float", "1e3"}, "1000\n", PlistValue::real(1000)},
        {{"-float", "7"}, "7\n", PlistValue::real(7)},
        {{"-string", "on"}, "on\n", PlistValue::string("on")},
        {{"-string", "two words"}, "two words\n", PlistValue::string("two words")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write[0] + " " + c.write[1]);
        std::vector<std::string> args = {"write", "com.apple.WindowManager",
                                         "EnableTilingByEdgeDrag"};
        args.insert(args.end(), c.write.begin(), c.write.end());
        EXPECT_EQ(tool(args).status, ExitStatus::exited(0));
        auto read = tool({"read", "com.apple.WindowManager", "EnableTilingByEdgeDrag"});
        EXPECT_EQ(read.status, ExitStatus::exited(0));
        EXPECT_EQ(read.out, c.printed);
        auto domain = Defaults::domain("com.apple.WindowManager");
        ASSERT_TRUE(domain->synchronize());
        EXPECT_EQ(domain->object("EnableTilingByEdgeDrag"), c.stored);
    }
}

TEST_F(KestaDefaultsTest, MissingKeysExitOne) {
    auto read = tool({"read", "app.quennorbask.kesta", "macTiling.saved"});
    EXPECT_EQ(read.status, ExitStatus::exited(1));
    EXPECT_EQ(read.out, "");
    EXPECT_NE(read.err.find("macTiling.saved"), std::string::npos) << read.err;
    EXPECT_EQ(tool({"delete", "app.quennorbask.kesta", "macTiling.saved"}).status,
              ExitStatus::exited(1));

    ASSERT_EQ(tool({"write", "app.quennorbask.kesta", "macTiling.owner", "-int", "77"}).status,
              ExitStatus::exited(0));
    EXPECT_EQ(tool({"delete", "app.quennorbask.kesta", "macTiling.owner"}).status,
              ExitStatus::exited(0));
    EXPECT_EQ(tool({"read", "app.quennorbask.kesta", "macTiling.owner"}).status,
              ExitStatus::exited(1));
}

TEST_F(KestaDefaultsTest, AnythingElseIsAUsageError) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"read", "app.quennorbask.kesta"},
        {"frob", "app.quennorbask.kesta", "k"},
        {"read", "app.quennorbask.kesta", "k", "extra"},
        {"write", "app.quennorbask.kesta", "k"},
        {"write", "app.quennorbask.kesta", "k", "-bool", "maybe"},
        {"write", "app.quennorbask.kesta", "k", "-int", "12x"},
        {"write", "app.quennorbask.kesta", "k", "-int", "99999999999999999999"},
        {"write", "app.quennorbask.kesta", "k", "-int", "18446744073709551616"},
        {"write", "app.quennorbask.kesta", "k", "-int", "-9223372036854775809"},
        {"write", "app.quennorbask.kesta", "k", "-int", "+5"},
        {"write", "app.quennorbask.kesta", "k", "-float", "nan"},
        {"write", "app.quennorbask.kesta", "k", "-float", "inf"},
        {"write", "app.quennorbask.kesta", "k", "-float", "0x1p3"},
        {"write", "app.quennorbask.kesta", "k", "-float", " 2.5"},
        {"write", "app.quennorbask.kesta", "k", "-float", "2.5 "},
        {"write", "app.quennorbask.kesta", "k", "-float", "1e999"},
        {"write", "app.quennorbask.kesta", "k", "-float", ""},
        {"write", "app.quennorbask.kesta", "k", "-data", "00"},
        {"write", "../../etc", "k", "-int", "1"},
        {"read", "app.quennorbask.kesta", ""},
    };
    for (const auto& args : cases) {
        std::string label;
        for (const auto& a : args) label += a + " ";
        SCOPED_TRACE(label);
        auto run = tool(args);
        EXPECT_EQ(run.status, ExitStatus::exited(2));
        EXPECT_NE(run.err.find("usage: kesta-defaults"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "config" / "orrinvel" / "preferences" /
                                         "app.quennorbask.kesta.plist"));
}

TEST_F(KestaDefaultsTest, StoreNamesTheFolderToWorkOn) {
    const auto elsewhere = temp_.path() / "out" / "preferences";
    ASSERT_EQ(tool({"--store", elsewhere.string(), "write", "app.x", "k", "-int", "7"}).status,
              ExitStatus::exited(0));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "app.x.plist"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "app.x.plist"));
    auto read = tool({"--store", elsewhere.string(), "read", "app.x", "k"});
    EXPECT_EQ(read.status, ExitStatus::exited(0));
    EXPECT_EQ(read.out, "7\n");
    EXPECT_EQ(tool({"read", "app.x", "k"}).status, ExitStatus::exited(1));
    EXPECT_EQ(tool({"--store", elsewhere.string(), "delete", "app.x", "k"}).status,
              ExitStatus::exited(0));
    EXPECT_EQ(tool({"--store", elsewhere.string(), "read", "app.x", "k"}).status,
              ExitStatus::exited(1));
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--store"}, {"--store", ""}, {"--store", elsewhere.string()}}) {
        SCOPED_TRACE(args.size());
        EXPECT_EQ(tool(args).status, ExitStatus::exited(2));
    }
}

TEST_F(KestaDefaultsTest, HelpPrintsTheUsage) {
    for (const char* flag : {"--help", "-h", "help"}) {
        SCOPED_TRACE(flag);
        auto run = tool({flag});
        EXPECT_EQ(run.status, ExitStatus::exited(0));
        EXPECT_EQ(run.out.rfind("usage: kesta-defaults read DOMAIN KEY\n", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(KestaDefaultsTest, OtherProgramsFilesRoundTripThroughTheTool) {
    struct Read {
        std::string key, printed;
    };
    const std::vector<Read> reads = {
        {"min", "-9223372036854775808\n"}, {"max", "9223372036854775807\n"},
        {"big", "9223372036854775813\n"},  {"umax", "18446744073709551615\n"},
        {"nul", std::string("a\0b\n", 4)}, {"dateFraction", "2001-01-01T00:00:00.125Z\n"},
    };
    for (const auto& file : testing_support::referenceFiles()) {
        SCOPED_TRACE(file.name);
        std::filesystem::create_directories(folder());
        writeFileBytes(folder() / "com.other.app.plist", file.bytes);
        for (const auto& r : reads) {
            SCOPED_TRACE(r.key);
            auto run = tool({"read", "com.other.app", r.key});
            EXPECT_EQ(run.status, ExitStatus::exited(0)) << run.err;
            EXPECT_EQ(run.out, r.printed);
        }
        ASSERT_EQ(tool({"write", "com.other.app", "unrelated", "-bool", "YES"}).status,
                  ExitStatus::exited(0));
        PlistValue::Dictionary expected = file.values;
        expected["unrelated"] = PlistValue::boolean(true);
        EXPECT_EQ(parsePropertyList(fileBytes(folder() / "com.other.app.plist")),
                  PlistValue::dictionary(expected));
    }
}

TEST_F(KestaDefaultsTest, DeepOrHugeFilesAreSetAsideAndTheDomainWorksAgain) {
    std::string deep = "<plist>";
    for (int i = 0; i < 1000000; ++i) deep += "<dict><key>k</key>";
    deep += "</plist>";
    const std::string huge = "<plist><data>" + std::string(50 << 20, 'A') + "</data></plist>";
    for (const auto& [domain, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"com.deep.app", deep}, {"com.huge.app", huge}}) {
        SCOPED_TRACE(domain);
        std::filesystem::create_directories(folder());
        writeFileBytes(folder() / (domain + ".plist"), bytes);
        auto read = tool({"read", domain, "k"});
        EXPECT_EQ(read.status, ExitStatus::exited(1));
        EXPECT_NE(read.err.find("set aside"), std::string::npos) << read.err;
        bool keptAside = false;
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            if (e.path().filename().string().rfind(domain + " (unreadable ", 0) == 0)
                keptAside = fileBytes(e.path()) == bytes;
        EXPECT_TRUE(keptAside);
        EXPECT_EQ(tool({"write", domain, "k", "-int", "5"}).status, ExitStatus::exited(0));
        EXPECT_EQ(tool({"read", domain, "k"}).out, "5\n");
    }
}

TEST_F(KestaDefaultsTest, UnreadableDomainSaysWhyAndIsLoggedOnce) {
    std::filesystem::create_directories(folder());
    const auto target = temp_.path() / "elsewhere.plist";
    writeFileBytes(target,
                   toXMLPropertyList(PlistValue::dictionary({{"k", PlistValue::integer(1)}})));
    std::filesystem::create_symlink(target, folder() / "com.linked.app.plist");

    auto read = tool({"read", "com.linked.app", "k"});
    EXPECT_EQ(read.status, ExitStatus::exited(1));
    EXPECT_NE(read.err.find(std::strerror(ELOOP)), std::string::npos) << read.err;
    EXPECT_EQ(read.err.find("does not exist"), std::string::npos) << read.err;

    auto write = tool({"write", "com.linked.app", "j", "-int", "2"});
    EXPECT_EQ(write.status, ExitStatus::exited(1));
    std::size_t logged = 0;
    for (std::size_t at = 0; (at = write.err.find("defaults> error:", at)) != std::string::npos;
         ++at)
        ++logged;
    EXPECT_EQ(logged, 1u) << write.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder() / "com.linked.app.plist"));
}

TEST_F(KestaDefaultsTest, TheAppSeesTheToolsWriteAfterSynchronize) {
    Defaults app = *Defaults::domain("app.quennorbask.kesta");
    app.set("kesta.enabled", PlistValue::boolean(true));
    app.set("macTiling.saved", PlistValue::boolean(true));
    std::vector<std::string> changes;
    auto token = NotificationCenter::defaultCenter().addObserver(
        Defaults::didChangeNotification, std::nullopt, {},
        [&](const Notification& n) { changes.push_back(*n.object); });

    ASSERT_EQ(tool({"write", "app.quennorbask.kesta", "showsMenuBarIcon", "-bool", "NO"}).status,
              ExitStatus::exited(0));
    ASSERT_EQ(tool({"delete", "app.quennorbask.kesta", "macTiling.saved"}).status,
              ExitStatus::exited(0));
    EXPECT_EQ(app.boolValue("showsMenuBarIcon"), std::nullopt);
    ASSERT_TRUE(app.synchronize());
    EXPECT_EQ(app.dictionaryRepresentation(),
              (PlistValue::Dictionary{{"kesta.enabled", PlistValue::boolean(true)},
                                      {"showsMenuBarIcon", PlistValue::boolean(false)}}));
    EXPECT_EQ(changes, std::vector<std::string>{"app.quennorbask.kesta"});
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(KestaDefaultsBundleTest, ToolShipsInTheProgramsBundle) {
    const Bundle b = Bundle::forExecutable(KESTA_DEFAULTS_TOOL);
    ASSERT_TRUE(b.isApplicationBundle());
    EXPECT_EQ(b.bundlePath().filename(), "OrrinvelKesta.app");
    EXPECT_EQ(b.pathExtension(), "app");
    EXPECT_EQ(b.bundleIdentifier(), KESTA_EXPECTED_IDENTIFIER);
    EXPECT_EQ(b.shortVersionString(), KESTA_EXPECTED_VERSION);
    EXPECT_TRUE(b.version().has_value());
    EXPECT_TRUE(b.resourcesPath().has_value());
    EXPECT_EQ(b.pathForAuxiliaryExecutable("kesta-defaults"),
              std::filesystem::path(KESTA_DEFAULTS_TOOL));
    EXPECT_TRUE(b.pathForAuxiliaryExecutable("orrinvel-kesta").has_value());
}

}  // namespace
}  // namespace platform
