#include "platform/defaults.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/outside_places_test_support.h"
#include "platform/process.h"
#include "platform/reference_plist_writer.h"
#include "platform/run_loop.h"
#include "platform/test_support.h"

extern char** environ;

namespace platform {
namespace {

using testing_support::TemporaryFolder;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DefaultsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        folder_ = temp_.path() / "preferences";
        Defaults::setStoreFolder(folder_);
        Defaults::setStandardDomainName("app.quennorbask.kesta");
        Defaults::setArguments(0, nullptr);
        changes_ = NotificationCenter::defaultCenter().addObserver(
            Defaults::didChangeNotification, std::nullopt, DeliveryTarget::postingThread(),
            [this](const Notification& n) { changed_.push_back(n.object.value_or("")); });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(changes_);
        Logger::setSink(nullptr);
        Defaults::setStoreFolder(std::nullopt);
    }

    Defaults domain(const char* name = "app.quennorbask.test") { return *Defaults::domain(name); }
    std::filesystem::path fileOf(const std::string& name) { return folder_ / (name + ".plist"); }
    // Another process's write: the file replaced behind this process's back.
    void writeDomainFile(const std::string& name, const PlistValue::Dictionary& values) {
        writeFile(fileOf(name), toXMLPropertyList(PlistValue::dictionary(values)));
    }

    TemporaryFolder temp_;
    std::filesystem::path folder_;
    NotificationToken changes_;
    std::vector<std::string> changed_;
};

TEST_F(DefaultsTest, TypedReadsGiveNoneForAnotherKind) {
    const std::vector<std::pair<const char*, PlistValue>> stored = {
        {"boolean", PlistValue::boolean(true)}, {"integer", PlistValue::integer(7)},
        {"real", PlistValue::real(7.5)},        {"string", PlistValue::string("1")},
        {"data", PlistValue::data({'h', 'i'})}, {"date", PlistValue::date(788918400)},
        {"array", PlistValue::array({})},       {"dictionary", PlistValue::dictionary({})},
    };
    Defaults d = domain();
    for (const auto& [key, value] : stored) d.set(key, value);
    // Read back from the file, not from this process's memory.
    Defaults::setStoreFolder(folder_);
    for (const auto& [key, value] : stored) {
        SCOPED_TRACE(key);
        const std::string k = key;
        EXPECT_EQ(d.object(key), value);
        EXPECT_EQ(d.boolValue(key).has_value(), k == "boolean");
        EXPECT_EQ(d.integerValue(key).has_value(), k == "integer");
        EXPECT_EQ(d.realValue(key).has_value(), k == "real" || k == "integer");
        EXPECT_EQ(d.stringValue(key).has_value(), k == "string");
        EXPECT_EQ(d.dataValue(key).has_value(), k == "data");
        EXPECT_EQ(d.dateValue(key).has_value(), k == "date");
        EXPECT_EQ(d.arrayValue(key).has_value(), k == "array");
        EXPECT_EQ(d.dictionaryValue(key).has_value(), k == "dictionary");
    }
    EXPECT_EQ(d.integerValue("missing"), std::nullopt);
    EXPECT_EQ(d.object("missing"), std::nullopt);
}

TEST_F(DefaultsTest, WritesMakePrivateFilesAndRemoveKeys) {
    Defaults d = domain();
    d.set("kesta.gap", PlistValue::real(8));
    d.set("kesta.enabled", PlistValue::boolean(false));
    d.remove("kesta.gap");
    d.remove("never.there");

    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(fileOf(d.name()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(parsePropertyList(fileBytes(fileOf(d.name()))),
              PlistValue::dictionary({{"kesta.enabled", PlistValue::boolean(false)}}));
    // Only the domain file and its lock: no temporary file is left behind.
    EXPECT_EQ(folderEntries(folder_), (std::vector<std::string>{".app.quennorbask.test.lock",
                                                                "app.quennorbask.test.plist"}));
}

TEST_F(DefaultsTest, WritesMergeWithWhatOtherProcessesStored) {
    Defaults d = domain();
    d.set("mine", PlistValue::integer(1));
    d.set("shared", PlistValue::integer(1));
    writeDomainFile(d.name(), {{"mine", PlistValue::integer(1)},
                               {"shared", PlistValue::integer(2)},
                               {"theirs", PlistValue::string("x")}});
    EXPECT_EQ(d.object("theirs"), std::nullopt)
        << "other processes' changes wait for a write or sync";

    d.set("mine", PlistValue::integer(5));
    const PlistValue::Dictionary expected = {{"mine", PlistValue::integer(5)},
                                             {"shared", PlistValue::integer(2)},
                                             {"theirs", PlistValue::string("x")}};
    EXPECT_EQ(d.dictionaryRepresentation(), expected);
    EXPECT_EQ(parsePropertyList(fileBytes(fileOf(d.name()))), PlistValue::dictionary(expected));
}

TEST_F(DefaultsTest, SynchronizeAdoptsOtherProcessesChangesAndPosts) {
    Defaults d = Defaults::standard();
    d.set("kesta.animates", PlistValue::boolean(true));
    d.set("kesta.animates", PlistValue::boolean(true));  // same value: no second post
    EXPECT_EQ(changed_, (std::vector<std::string>{"app.quennorbask.kesta"}));

    changed_.clear();
    ASSERT_TRUE(d.synchronize());
    EXPECT_TRUE(changed_.empty()) << "nothing changed on disk";

    writeDomainFile(d.name(), {{"showsMenuBarIcon", PlistValue::boolean(false)}});
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(d.boolValue("showsMenuBarIcon"), false);
    EXPECT_EQ(d.object("kesta.animates"), std::nullopt) << "removed by the other process";
    EXPECT_EQ(changed_, (std::vector<std::string>{"app.quennorbask.kesta"}));
}

TEST_F(DefaultsTest, FileWatchNoticesAnotherProcessesWrite) {
    Defaults d = Defaults::standard();
    d.set("showsMenuBarIcon", PlistValue::boolean(true));
    auto watch = d.watchFile();
    ASSERT_TRUE(watch);
    RunLoop::main().runUntilIdle();  // this process's own write changes nothing
    changed_.clear();

    // Another program's domain in the same folder is not this domain's business.
    writeDomainFile("com.apple.dock", {{"orientation", PlistValue::string("left")}});
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(changed_.empty());

    // Another process replaces the file, as every writer does.
    const auto tmp = folder_ / ".incoming";
    writeFile(tmp, toXMLPropertyList(
                       PlistValue::dictionary({{"showsMenuBarIcon", PlistValue::boolean(false)}})));
    std::filesystem::rename(tmp, fileOf(d.name()));
    EXPECT_EQ(d.boolValue("showsMenuBarIcon"), true);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(d.boolValue("showsMenuBarIcon"), false);
    EXPECT_EQ(changed_, (std::vector<std::string>{"app.quennorbask.kesta"}));

    watch.reset();
    writeDomainFile(d.name(), {});
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(d.boolValue("showsMenuBarIcon"), false) << "no watch, no sync";
}

TEST_F(DefaultsTest, FileWatchRereadsWhenItsEventsOverflow) {
    Defaults d = Defaults::standard();
    d.set("showsMenuBarIcon", PlistValue::boolean(true));
    auto watch = d.watchFile();
    ASSERT_TRUE(watch);
    RunLoop::main().runUntilIdle();
    changed_.clear();

    // More events than the kernel queues, then the write that matters: its event is lost.
    long limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    for (long i = 0; i <= limit; ++i) {
        int fd = ::open((folder_ / ("flood-" + std::to_string(i))).c_str(),
                        O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const auto tmp = folder_ / ".incoming";
    writeFile(tmp, toXMLPropertyList(
                       PlistValue::dictionary({{"showsMenuBarIcon", PlistValue::boolean(false)}})));
    std::filesystem::rename(tmp, fileOf(d.name()));

    RunLoop::main().runUntilIdle();
    EXPECT_EQ(d.boolValue("showsMenuBarIcon"), false);
    EXPECT_EQ(changed_, (std::vector<std::string>{"app.quennorbask.kesta"}));
}

TEST_F(DefaultsTest, CorruptFileIsSetAsideAndTheDomainReadsEmpty) {
    std::vector<std::string> logged;
    Logger::setSink([&](const LogRecord& r) { logged.push_back(r.message); });
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);  // as made here
    const std::string garbage = "<?xml version=\"1.0\"?><plist><dict><key>half";
    writeFile(fileOf("com.apple.dock"), garbage);

    Defaults dock = domain("com.apple.dock");
    EXPECT_EQ(dock.dictionaryRepresentation(), PlistValue::Dictionary{});
    EXPECT_EQ(dock.stringValue("orientation"), std::nullopt);
    ASSERT_EQ(logged.size(), 1u);

    // 2026-01-01 00:00:00 UTC on the virtual clock.
    const auto aside = folder_ / "com.apple.dock (unreadable 1767225600).plist";
    EXPECT_EQ(fileBytes(aside), garbage);

    // A second corrupt file at the same second gets its own name.
    writeFile(fileOf("com.apple.dock"), "also garbage");
    ASSERT_TRUE(dock.synchronize());
    EXPECT_EQ(fileBytes(aside), garbage);
    EXPECT_EQ(fileBytes(folder_ / "com.apple.dock (unreadable 1767225600 1).plist"),
              "also garbage");

    dock.set("orientation", PlistValue::string("left"));
    EXPECT_EQ(parsePropertyList(fileBytes(fileOf("com.apple.dock"))),
              PlistValue::dictionary({{"orientation", PlistValue::string("left")}}));
    EXPECT_EQ(fileBytes(aside), garbage);
}

TEST_F(DefaultsTest, FileThatCannotBeReadIsNeverWrittenOver) {
    Logger::setSink([](const LogRecord&) {});
    std::filesystem::create_directories(fileOf("app.quennorbask.test") / "inside");
    Defaults d = domain();
    d.set("k", PlistValue::integer(1));
    EXPECT_EQ(d.integerValue("k"), 1) << "kept in memory, pending";
    auto status = d.synchronize();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), DefaultsError::unreadableFile);
    EXPECT_TRUE(std::filesystem::exists(fileOf("app.quennorbask.test") / "inside"));
}

TEST_F(DefaultsTest, StandardReadsSearchTheArgumentDomainFirst) {
    const char* argv[] = {
        "orrinvel-kesta", "-kestaRelaunchedFrom", "4242", "stray", "-flag", "YES", "-", "x",
        "-last"};
    Defaults::setArguments(9, argv);
    EXPECT_EQ(Defaults::argumentDomain(),
              (PlistValue::Dictionary{{"kestaRelaunchedFrom", PlistValue::string("4242")},
                                      {"flag", PlistValue::string("YES")}}));
    Defaults standard = Defaults::standard();
    standard.set("kestaRelaunchedFrom", PlistValue::integer(1));
    EXPECT_EQ(standard.object("kestaRelaunchedFrom"), PlistValue::string("4242"));
    EXPECT_EQ(standard.integerValue("kestaRelaunchedFrom"), std::nullopt);
    // The same domain opened by name has no argument domain in front.
    EXPECT_EQ(Defaults::domain("app.quennorbask.kesta")->integerValue("kestaRelaunchedFrom"), 1);
}

TEST_F(DefaultsTest, NamesThatAreNoDomainAreRefused) {
    for (const char* name :
         {"", ".hidden", "../escape", "a/b", "a b", "a..b", "com.apple.dock\n"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Defaults::domain(name).has_value());
    }
    for (const char* name : {"com.apple.WindowManager", "app.quennorbask.tessel", "kesta_tests-2"})
        EXPECT_TRUE(Defaults::domain(name).has_value()) << name;
}

TEST_F(DefaultsTest, TwoProcessesWritingOneDomainKeepEveryKey) {
    constexpr int kWrites = 1000;
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    std::vector<pid_t> writers;
    for (const char* prefix : {"left", "right"}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, gate[0], 0);
        const std::string helper = testing_support::helperPath();
        const std::string folder = folder_.string();
        const std::string count = std::to_string(kWrites);
        const char* argv[] = {
            helper.c_str(), "defaults-writer", folder.c_str(), "app.quennorbask.test",
            prefix,         count.c_str(),     nullptr};
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, helper.c_str(), &actions, nullptr,
                                const_cast<char* const*>(argv), environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        writers.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // both writers start now
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    PlistValue::Dictionary expected;
    for (const char* prefix : {"left", "right"})
        for (int k = 0; k < 10; ++k)
            expected[std::string(prefix) + "." + std::to_string(k)] =
                PlistValue::integer(kWrites - 10 + k);
    EXPECT_EQ(parsePropertyList(fileBytes(fileOf("app.quennorbask.test"))),
              PlistValue::dictionary(expected));
    Defaults d = domain();
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(d.dictionaryRepresentation(), expected);
}

TEST_F(DefaultsTest, OtherProgramsFilesKeepEveryValueThroughAnUnrelatedWrite) {
    for (const auto& file : testing_support::referenceFiles()) {
        SCOPED_TRACE(file.name);
        Defaults::setStoreFolder(folder_);  // forgets the copy loaded by the last round
        std::filesystem::create_directories(folder_);
        writeFile(fileOf("com.other.app"), file.bytes);
        Defaults d = domain("com.other.app");
        EXPECT_EQ(d.dictionaryRepresentation(), file.values);

        d.set("unrelated", PlistValue::boolean(true));
        PlistValue::Dictionary expected = file.values;
        expected["unrelated"] = PlistValue::boolean(true);
        EXPECT_EQ(parsePropertyList(fileBytes(fileOf("com.other.app"))),
                  PlistValue::dictionary(expected));
        Defaults::setStoreFolder(folder_);
        EXPECT_EQ(domain("com.other.app").dictionaryRepresentation(), expected);
    }
}

// Binary files that Python's plistlib wrote (see testdata/README.md): every value
// reads, an unrelated write keeps the binary form and every value exactly, and
// plistlib reads the result back as what it wrote plus the new key.
TEST_F(DefaultsTest, BinaryFilesOfPythonKeepTheirFormAndEveryValueThroughAnUnrelatedWrite) {
    const std::filesystem::path testdata = KESTA_PLATFORM_TESTDATA;
    struct Case {
        const char* file;
        std::vector<std::pair<const char*, PlistValue>> values;  // some it must hold
    };
    const std::vector<Case> cases = {
        {"plistlib-binary-domain.plist",
         {{"uid", PlistValue::uid(7)},
          {"uids", PlistValue::array({PlistValue::uid(0), PlistValue::uid(255),
                                      PlistValue::uid(256), PlistValue::uid(70000)})},
          {"reference", PlistValue::date(0)},
          {"justBefore2001", PlistValue::date(-0.3)},
          {"lastMicrosecondBefore2001", PlistValue::date(-1e-6)},
          {"lastSecondOf9999", PlistValue::date(252423993599)},
          {"withinLastSecondOf9999", PlistValue::date(252423993599.5)},
          {"big", PlistValue::unsignedInteger((std::uint64_t(1) << 63) + 5)},
          {"umax", PlistValue::unsignedInteger(UINT64_MAX)},
          {"min", PlistValue::integer(INT64_MIN)}}},
        {"plistlib-binary-plain.plist",
         {{"name", PlistValue::string("Kesta")}, {"count", PlistValue::integer(3)}}},
        {"plistlib-keyed-archive.plist",
         {{"$top", PlistValue::dictionary({{"root", PlistValue::uid(1)}})}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Defaults::setStoreFolder(folder_);  // forgets the copy loaded by the last round
        std::filesystem::create_directories(folder_);
        const std::string original = fileBytes(testdata / c.file);
        ASSERT_EQ(original.rfind("bplist00", 0), 0u);
        writeFile(fileOf("com.other.app"), original);
        Defaults d = domain("com.other.app");
        const PlistValue::Dictionary before = d.dictionaryRepresentation();
        ASSERT_FALSE(before.empty()) << "read, not set aside";
        for (const auto& [key, value] : c.values) {
            SCOPED_TRACE(key);
            EXPECT_EQ(d.object(key), value);
        }

        d.set("unrelated", PlistValue::boolean(true));
        const std::string written = fileBytes(fileOf("com.other.app"));
        EXPECT_EQ(written.rfind("bplist00", 0), 0u) << "still binary";
        PlistValue::Dictionary expected = before;
        expected["unrelated"] = PlistValue::boolean(true);
        EXPECT_EQ(parsePropertyList(written), PlistValue::dictionary(expected));
        EXPECT_EQ(folderEntries(folder_),
                  (std::vector<std::string>{".com.other.app.lock", "com.other.app.plist"}));

        if (::access("/usr/bin/python3", X_OK) != 0) continue;  // scripts/deps.txt installs it
        const std::string check =
            "import plistlib, sys\n"
            "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "b = plistlib.load(open(sys.argv[2], 'rb'))\n"
            "a['unrelated'] = True\n"
            "print('same' if a == b else 'differs: %r\\n%r' % (a, b))\n";
        auto run = runAndCapture({.executable = "/usr/bin/python3",
                                  .arguments = {"python3", "-c", check, (testdata / c.file).string(),
                                                fileOf("com.other.app").string()},
                                  .standardInput = StandardStream::null()},
                                 1 << 20, 60);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->output, "same\n");
    }
}

// A file this store wrote in XML holds only what strict readers take.
TEST_F(DefaultsTest, XMLFilesHoldOnlyDatesStrictReadersTake) {
    Defaults d = domain("com.other.app");
    d.set("whole", PlistValue::date(0));
    EXPECT_EQ(fileBytes(fileOf("com.other.app")).rfind("<?xml", 0), 0u);
    d.set("fraction", PlistValue::date(1235865599.123456));  // 2040-02-29T23:59:59.123456Z
    const std::string written = fileBytes(fileOf("com.other.app"));
    EXPECT_EQ(written.rfind("bplist00", 0), 0u) << "a fraction goes binary";
    EXPECT_EQ(parsePropertyList(written),
              PlistValue::dictionary({{"whole", PlistValue::date(0)},
                                      {"fraction", PlistValue::date(1235865599.123456)}}));
}

TEST_F(DefaultsTest, DeepOrHugeFilesAreSetAsideByteForByteAndTheDomainWorksAgain) {
    std::vector<std::string> logged;
    Logger::setSink([&](const LogRecord& r) { logged.push_back(r.message); });
    std::string deep = "<plist>";
    for (int i = 0; i < 1000000; ++i) deep += "<array>";
    for (int i = 0; i < 1000000; ++i) deep += "</array>";
    deep += "</plist>";
    const std::string huge = "<plist><string>" + std::string(50 << 20, 'x') + "</string></plist>";
    struct Case {
        std::string domain, bytes, reason;
    };
    const std::vector<Case> cases = {
        {"com.deep.app", deep, "is not a property list"},
        {"com.huge.app", huge, "is larger than 16 MB"},
    };
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        logged.clear();
        writeFile(fileOf(c.domain), c.bytes);
        Defaults d = domain(c.domain.c_str());
        EXPECT_EQ(d.dictionaryRepresentation(), PlistValue::Dictionary{});
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(c.reason), std::string::npos) << logged[0];
        // 2026-01-01 00:00:00 UTC on the virtual clock.
        EXPECT_TRUE(fileBytes(folder_ / (c.domain + " (unreadable 1767225600).plist")) == c.bytes);

        d.set("k", PlistValue::integer(1));
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(parsePropertyList(fileBytes(fileOf(c.domain))),
                  PlistValue::dictionary({{"k", PlistValue::integer(1)}}));
    }
}

TEST_F(DefaultsTest, WritesLargerThanTheLimitAreRefused) {
    std::vector<std::string> logged;
    Logger::setSink([&](const LogRecord& r) { logged.push_back(r.message); });
    Defaults d = domain();
    d.set("small", PlistValue::integer(1));
    d.set("blob", PlistValue::data(PlistValue::Data(Defaults::maxFileBytes + 1)));
    auto status = d.synchronize();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), DefaultsError::writeFailed);
    EXPECT_EQ(parsePropertyList(fileBytes(fileOf("app.quennorbask.test"))),
              PlistValue::dictionary({{"small", PlistValue::integer(1)}}));
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("larger than 16 MB"), std::string::npos) << logged.back();

    d.remove("blob");
    EXPECT_TRUE(d.synchronize());
}

// The lock cannot be opened (a folder stands in its place): every write and synchronize
// after the first meets the same failure, which is logged once until a write succeeds.
TEST_F(DefaultsTest, AWriteFailureIsLoggedOnceUntilAWriteSucceeds) {
    std::vector<std::string> logged;
    Logger::setSink([&](const LogRecord& r) { logged.push_back(r.message); });
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(folder_ / ".app.quennorbask.test.lock");
    Defaults d = domain();
    d.set("a", PlistValue::integer(1));
    EXPECT_FALSE(d.synchronize());
    d.set("b", PlistValue::integer(2));
    EXPECT_FALSE(d.synchronize());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("cannot open the lock of app.quennorbask.test"), std::string::npos)
        << logged[0];
    EXPECT_EQ(d.integerValue("b"), 2);  // kept in memory, pending

    std::filesystem::remove(folder_ / ".app.quennorbask.test.lock");
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(parsePropertyList(fileBytes(fileOf("app.quennorbask.test"))),
              PlistValue::dictionary({{"a", PlistValue::integer(1)}, {"b", PlistValue::integer(2)}}));
    std::filesystem::remove(folder_ / ".app.quennorbask.test.lock");
    std::filesystem::create_directories(folder_ / ".app.quennorbask.test.lock");
    d.set("c", PlistValue::integer(3));
    EXPECT_EQ(logged.size(), 2u) << "met again after a write that succeeded";
}

TEST_F(DefaultsTest, LinkedDomainFileIsUnreadableWithItsReasonLoggedOnce) {
    std::vector<std::string> logged;
    Logger::setSink([&](const LogRecord& r) { logged.push_back(r.message); });
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    const auto target = temp_.path() / "elsewhere.plist";
    const std::string stored =
        toXMLPropertyList(PlistValue::dictionary({{"k", PlistValue::integer(1)}}));
    writeFile(target, stored);
    std::filesystem::create_symlink(target, fileOf("app.quennorbask.test"));

    Defaults d = domain();
    EXPECT_EQ(d.object("k"), std::nullopt);
    const auto reason = d.unreadableReason();
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, std::strerror(ELOOP));
    d.set("j", PlistValue::integer(2));
    auto status = d.synchronize();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), DefaultsError::unreadableFile);
    EXPECT_EQ(logged.size(), 1u) << "one error, however often it is met";
    EXPECT_TRUE(std::filesystem::is_symlink(fileOf("app.quennorbask.test")));
    EXPECT_EQ(fileBytes(target), stored);

    std::filesystem::remove(fileOf("app.quennorbask.test"));
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(d.unreadableReason(), std::nullopt);
}

TEST_F(DefaultsTest, WhatIsNoFileIsUnreadableWithoutHanging) {
    Logger::setSink([](const LogRecord&) {});
    std::filesystem::create_directories(folder_);
    struct Case {
        std::string domain;
        std::function<void(const std::filesystem::path&)> make;
        std::string reason = "not a regular file";
    };
    std::vector<Case> cases = {
        {"com.fifo.app", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"com.folder.app", [](const auto& p) { std::filesystem::create_directory(p); }},
    };
    for (const auto& place : testing_support::hostilePlaces()) {
        const std::string name = place.name;
        // The device is a link to one, and links are never followed.
        if (name == "socket")
            cases.push_back({"com.socket.app", place.make});
        else if (name == "device" || name == "symlink loop")
            cases.push_back({"com." + name.substr(0, name.find(' ')) + ".app", place.make,
                             std::strerror(ELOOP)});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        c.make(fileOf(c.domain));
        Defaults d = domain(c.domain.c_str());
        EXPECT_EQ(d.object("k"), std::nullopt);  // a FIFO would block an open for reading
        EXPECT_EQ(d.unreadableReason(), c.reason);
        d.set("k", PlistValue::integer(1));
        EXPECT_FALSE(d.synchronize());
        std::error_code ec;
        EXPECT_FALSE(std::filesystem::is_regular_file(fileOf(c.domain), ec));
    }
}

TEST_F(DefaultsTest, StoreFolderOthersMayEnterIsNarrowed) {
    Logger::setSink([](const LogRecord&) {});
    std::filesystem::create_directories(folder_);
    ::chmod(folder_.c_str(), 0755);
    domain().set("k", PlistValue::integer(1));
    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DefaultsTest, NextWriteRemovesTemporaryFilesOfInterruptedWrites) {
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    Logger::setSink([](const LogRecord&) {});
    writeFile(folder_ / ".app.quennorbask.test.plist.Ab12Cd", "half a file");
    writeFile(folder_ / ".com.other.plist.Ab12Cd", "another domain's");
    Defaults d = domain();
    EXPECT_EQ(d.object("k"), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(folder_ / ".app.quennorbask.test.plist.Ab12Cd"))
        << "only a write, under the lock, removes it";
    d.set("k", PlistValue::integer(1));
    EXPECT_EQ(folderEntries(folder_),
              (std::vector<std::string>{".app.quennorbask.test.lock", ".com.other.plist.Ab12Cd",
                                        "app.quennorbask.test.plist"}));
}

TEST_F(DefaultsTest, WritersKilledMidWriteLoseNoAcknowledgedKey) {
    constexpr int kRounds = 50;
    const std::string name = "app.quennorbask.test";
    std::set<int> acknowledged;
    int next = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        auto output = makePipe();
        ASSERT_TRUE(output);
        auto writer = ChildProcess::spawn(
            {.executable = testing_support::helperPath(),
             .arguments = {testing_support::helperPath(), "defaults-acker", folder_.string(), name,
                           std::to_string(next)},
             .environment = {},
             .standardInput = StandardStream::null(),
             .standardOutput = StandardStream::descriptor(output->writeEnd.get())});
        ASSERT_TRUE(writer) << writer.error();
        output->writeEnd.reset();
        // A few acknowledged writes, then the kill lands in the middle of the next ones.
        for (int k = 0; k <= round % 2; ++k) {
            auto line = testing_support::readLine(output->readEnd.get());
            ASSERT_TRUE(line);
            acknowledged.insert(std::stoi(*line));
        }
        ASSERT_EQ(::kill(writer->pid(), SIGKILL), 0);
        EXPECT_EQ(writer->waitFor(30), ExitStatus::signalled(SIGKILL));
        while (auto line = testing_support::readLine(output->readEnd.get()))
            acknowledged.insert(std::stoi(*line));
        next = *acknowledged.rbegin() + 1;

        auto stored = parsePropertyList(fileBytes(fileOf(name)));
        ASSERT_TRUE(stored && stored->dictionaryValue()) << "the file always decodes";
        for (int i : acknowledged) {
            const PlistValue* value = stored->find("key." + std::to_string(i));
            ASSERT_TRUE(value) << "acknowledged key " << i << " lost";
            EXPECT_EQ(value->stringValue().value_or("").rfind("value " + std::to_string(i), 0), 0u);
        }
    }
    domain().set("final", PlistValue::boolean(true));
    for (const auto& entry : folderEntries(folder_))
        EXPECT_NE(entry.rfind("." + name + ".plist.", 0), 0u) << entry << " left behind";
}

}  // namespace
}  // namespace platform
