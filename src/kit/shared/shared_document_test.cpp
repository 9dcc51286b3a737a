#include "kit/shared/shared_document.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/shared_test_support.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/run_loop.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using testing_support::readFile;
using testing_support::mode;

using nlohmann::json;
using platform::testing_support::TemporaryFolder;
using Document = SharedDocument<json>;

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
}

// Documents in a temporary base folder, posting on a local centre whose posts the
// test counts; every case starts without a scope.
class SharedDocumentTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        SharedDocuments::setBaseFolder(temp_.path());
        SharedDocuments::setScope(std::nullopt);
        platform::Logger::setSink([this](const platform::LogRecord& r) { logged_.push_back(r.message); });
        center_.addObserver(std::string(SharedDocuments::changed), std::nullopt,
                            platform::DeliveryTarget::postingThread(),
                            [this](const platform::Notification& n) {
                                posts_.push_back(n.object.value_or("-"));
                            });
    }
    void TearDown() override {
        SharedDocuments::setFileOperations(std::nullopt);
        platform::Logger::setSink(nullptr);
        SharedDocuments::setBaseFolder(std::nullopt);
        SharedDocuments::setScope(std::nullopt);
    }

    std::filesystem::path folder() const { return temp_.path() / "Orrinvel" / "Shared"; }
    std::shared_ptr<Document> make(std::string name = "notes", Document::Legacy legacy = {}) {
        return Document::create(std::move(name), json::object(), std::move(legacy), &center_);
    }
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static Document::Mutation set(std::string key, json value) {
        return [key, value](json& v) { v[key] = value; };
    }

    TemporaryFolder temp_;
    platform::NotificationCenter center_;
    std::vector<std::string> posts_;
    std::vector<std::string> logged_;
};

TEST_F(SharedDocumentTest, CreationAndFirstWrites) {
    // Fresh: the folder is made, no file, nothing posted.
    auto fresh = make();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->value(), json::object());
    EXPECT_EQ(fresh->revision(), 0);
    EXPECT_EQ(mode(folder()), 0700u);
    EXPECT_EQ(mode(temp_.path() / "Orrinvel"), 0700u);
    EXPECT_TRUE(filesInFolder().empty());
    EXPECT_TRUE(posts_.empty());

    // An unchanged first update still makes the file at revision 1 and posts.
    int changes = 0;
    fresh->onChange = [&](const json&, const json&) { ++changes; };
    EXPECT_TRUE(fresh->update([](json&) {}));
    EXPECT_EQ(readFile(fresh->url()), R"({"revision":1,"value":{}})");
    EXPECT_EQ(posts_, std::vector<std::string>{"notes"});
    EXPECT_EQ(changes, 0);

    // The exact stored form and the modes; observers hear of the assignment first.
    int announced = 0;
    fresh->observeWillChange([&] {
        EXPECT_EQ(fresh->revision(), 1) << "told before the change";
        ++announced;
    });
    EXPECT_TRUE(fresh->update([](json& v) { v = json::parse(R"({"b":"a/b","a":[1]})"); }));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(readFile(fresh->url()), R"({"revision":2,"value":{"a":[1],"b":"a\/b"}})");
    EXPECT_EQ(mode(fresh->url()), 0600u);
    EXPECT_EQ(mode(fresh->lockURL()), 0600u);
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{".notes.lock", "notes.json"}));
    EXPECT_EQ(changes, 1);

    // An update that changes nothing while the file exists writes and posts nothing.
    posts_.clear();
    EXPECT_TRUE(fresh->update([](json&) {}));
    EXPECT_EQ(fresh->revision(), 2);
    EXPECT_TRUE(posts_.empty());
}

TEST_F(SharedDocumentTest, LegacySeedIsWrittenOnlyWhereNoDocumentIs) {
    int calls = 0;
    auto legacy = [&]() -> std::optional<json> {
        ++calls;
        return json{{"old", true}};
    };
    auto seeded = make("notes", legacy);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seeded->revision(), 1);
    EXPECT_EQ(readFile(seeded->url()), R"({"revision":1,"value":{"old":true}})");
    EXPECT_TRUE(posts_.empty()) << "a seed posts nothing";

    // With a readable file the closure is not called.
    auto again = make("notes", legacy);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(again->value(), (json{{"old", true}}));

    // Another app writes between creation's read and the seed: its document is adopted.
    auto raced = make("raced", [&]() -> std::optional<json> {
        writeFile(folder() / "raced.json", R"({"revision":4,"value":{"theirs":1}})");
        return json{{"mine", 1}};
    });
    EXPECT_EQ(raced->revision(), 4);
    EXPECT_EQ(raced->value(), (json{{"theirs", 1}}));
    EXPECT_EQ(readFile(raced->url()), R"({"revision":4,"value":{"theirs":1}})");
}

TEST_F(SharedDocumentTest, ALockFileThatCannotBeOpenedDoesNotStopTheWrite) {
    // A folder in the lock file's place: the seed and the updates are written without it.
    std::filesystem::create_directories(folder() / ".notes.lock");
    auto doc = make("notes", [] { return std::optional<json>(json{{"seed", 1}}); });
    EXPECT_TRUE(doc->seedWritten());
    EXPECT_EQ(doc->revision(), 1);
    posts_.clear();
    EXPECT_TRUE(doc->update(set("a", 1)));
    EXPECT_EQ(readFile(doc->url()), R"({"revision":2,"value":{"a":1,"seed":1}})");
    EXPECT_EQ(posts_, (std::vector<std::string>{"notes"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder() / ".notes.lock")) << "left as it was";

    // Once the lock file can be made, writes take it again.
    std::filesystem::remove(folder() / ".notes.lock");
    EXPECT_TRUE(doc->update(set("a", 2)));
    EXPECT_EQ(mode(folder() / ".notes.lock"), 0600u);
    EXPECT_EQ(readFile(doc->url()), R"({"revision":3,"value":{"a":2,"seed":1}})");
}

TEST_F(SharedDocumentTest, AFailedSeedIsTheBaseOfTheNextWrite) {
    // A seed too large to write stays in memory only.
    const std::string big(SharedDocumentFiles::maxFileBytes, 'x');
    auto doc = make("notes", [&] { return std::optional<json>(json{{"seed", big}, {"keep", 1}}); });
    EXPECT_FALSE(doc->seedWritten());
    EXPECT_EQ(doc->revision(), 0);
    EXPECT_EQ(doc->value(), (json{{"seed", big}, {"keep", 1}}));
    EXPECT_FALSE(std::filesystem::exists(doc->url()));

    EXPECT_TRUE(doc->update(set("seed", 1)));
    EXPECT_EQ(readFile(doc->url()), R"({"revision":1,"value":{"keep":1,"seed":1}})");
}

TEST_F(SharedDocumentTest, UpdatesApplyToTheStoredDocument) {
    auto doc = make();
    ASSERT_TRUE(doc->update(set("a", 0)));
    // Another app wrote revision 5; its notification has not arrived.
    writeFile(doc->url(), R"({"revision":5,"value":{"a":0,"b":1},"extra":"dropped"})");
    std::vector<std::pair<json, json>> changes;
    doc->onChange = [&](const json& o, const json& n) { changes.emplace_back(o, n); };
    ASSERT_TRUE(doc->update(set("a", 1)));
    EXPECT_EQ(doc->revision(), 6);
    EXPECT_EQ(readFile(doc->url()), R"({"revision":6,"value":{"a":1,"b":1}})");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, (json{{"a", 1}, {"b", 1}}));

    // An unchanged update adopts another app's value, with onChange, writing nothing.
    writeFile(doc->url(), R"({"revision":7,"value":{"a":1,"b":2}})");
    posts_.clear();
    ASSERT_TRUE(doc->update([](json&) {}));
    EXPECT_EQ(doc->revision(), 7);
    EXPECT_EQ(doc->value(), (json{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_TRUE(posts_.empty());
}

TEST_F(SharedDocumentTest, UndecodableFilesAreSetAsideNeverOverwritten) {
    platform::VirtualClock::setWallTime(1000.5);  // Unix time 978308200.5
    const std::string aside = "notes (unreadable 978308200).json";
    const std::vector<std::string> bad = {
        R"({"value":{}})",
        R"({"revision":"1","value":{}})",
        R"({"revision":1.5,"value":{}})",
        R"({"revision":1})",
        R"([1,2])",
        "not json",
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder());
        writeFile(folder() / "notes.json", text);
        int calls = 0;
        auto doc = make("notes", [&] {
            ++calls;
            return std::optional<json>(json{{"legacy", 1}});
        });
        EXPECT_EQ(calls, 1) << "the legacy closure runs again";
        EXPECT_EQ(readFile(folder() / aside), text);
        EXPECT_EQ(readFile(doc->url()), R"({"revision":1,"value":{"legacy":1}})");
    }

    // 1.0 reads as revision 1.
    writeFile(folder() / "notes.json", R"({"revision":1.0,"value":{"x":1}})");
    EXPECT_EQ(make()->revision(), 1);

    // Two corruptions in one second: the second takes the next free name.
    std::filesystem::remove_all(folder());
    auto doc = make();
    for (int i = 0; i < 2; ++i) {
        writeFile(doc->url(), "{broken " + std::to_string(i));
        doc->reload();
        EXPECT_EQ(readFile(doc->url()), "{broken " + std::to_string(i)) << "reload leaves it";
        ASSERT_TRUE(doc->update(set("n", i)));
        EXPECT_EQ(doc->revision(), 1);
    }
    EXPECT_EQ(readFile(folder() / aside), "{broken 0");
    EXPECT_EQ(readFile(folder() / "notes (unreadable 978308200) 2.json"), "{broken 1");
}

TEST_F(SharedDocumentTest, FilesThatCannotBeReadFailTheWrite) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases = {
        {"a link to itself", [](const std::filesystem::path& f) {
             std::filesystem::create_symlink("notes.json", f / "notes.json");
         }},
        {"a folder", [](const std::filesystem::path& f) {
             std::filesystem::create_directories(f / "notes.json" / "inner");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder());
        c.make(folder());
        int calls = 0;
        auto doc = make("notes", [&] {
            ++calls;
            return std::optional<json>(json{{"legacy", 1}});
        });
        EXPECT_EQ(calls, 0) << "no import over a file that exists";
        posts_.clear();
        EXPECT_FALSE(doc->update(set("a", 1)));
        EXPECT_EQ(doc->revision(), 0);
        EXPECT_EQ(doc->value(), json::object());
        EXPECT_TRUE(posts_.empty());
        EXPECT_EQ(filesInFolder(), (std::vector<std::string>{".notes.lock", "notes.json"}));
    }
    // Logged once per reason, never the content.
    logged_.clear();
    auto doc = make();
    EXPECT_FALSE(doc->update(set("secret", "hunter2")));
    EXPECT_FALSE(doc->update(set("secret", "hunter2")));
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_EQ(logged_[0].find("hunter2"), std::string::npos);
    EXPECT_NE(logged_[0].find("cannot be read"), std::string::npos);
}

// What another program or a broken home may hold in the document's place: nothing
// of it blocks, is read whole or is changed; what cannot be a document but is a
// regular file is set aside, the rest is left alone and not written over.
TEST_F(SharedDocumentTest, EveryKindOfPlaceIsReadBoundedAndNeverBlocks) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        bool setAside;  // else left alone, and writes fail
    };
    const std::vector<Case> cases = {
        {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         false},
        {"socket",
         [](const std::filesystem::path& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(s);
         },
         false},
        {"device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
         false},
        {"symlink loop",
         [](const std::filesystem::path& p) {
             std::filesystem::create_symlink("loop.json", p);
             std::filesystem::create_symlink(p.filename(), p.parent_path() / "loop.json");
         },
         false},
        {"empty", [](const std::filesystem::path& p) { writeFile(p, ""); }, true},
        {"huge sparse",
         [](const std::filesystem::path& p) {
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);
             ::close(fd);
         },
         true},
        {"one byte over the cap",
         [](const std::filesystem::path& p) {
             writeFile(p, std::string(SharedDocumentFiles::maxFileBytes + 1, ' '));
         },
         true},
    };
    platform::VirtualClock::setWallTime(1000.5);  // Unix time 978308200.5
    const auto aside = folder() / "notes (unreadable 978308200).json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder());
        const auto path = folder() / "notes.json";
        c.make(path);
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);

        int calls = 0;
        auto doc = make("notes", [&] {
            ++calls;
            return std::optional<json>(json{{"legacy", 1}});
        });
        ASSERT_TRUE(doc);
        // Where the file was is now either the same thing, or it lies aside whole.
        struct stat after {};
        ASSERT_EQ(::lstat((c.setAside ? aside : path).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (c.setAside) {
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(readFile(doc->url()), R"({"revision":1,"value":{"legacy":1}})");
            EXPECT_TRUE(doc->update(set("a", 1)));
        } else {
            EXPECT_EQ(calls, 0) << "no import over a file that exists";
            EXPECT_EQ(doc->value(), json::object());
            EXPECT_FALSE(doc->update(set("a", 1)));
            EXPECT_FALSE(doc->readStored());
            doc->reload();
            EXPECT_EQ(doc->revision(), 0);
        }
    }
}

TEST_F(SharedDocumentTest, ValuesLargerThanAReaderTakesAreNotWritten) {
    auto doc = make();
    ASSERT_TRUE(doc->update(set("a", 1)));
    EXPECT_FALSE(doc->update(set("big", std::string(SharedDocumentFiles::maxFileBytes, 'x'))));
    EXPECT_EQ(readFile(doc->url()), R"({"revision":1,"value":{"a":1}})");
    EXPECT_EQ(doc->value(), (json{{"a", 1}}));
}

TEST_F(SharedDocumentTest, ValuesThatCannotBeWrittenChangeNothing) {
    auto doc = make();
    ASSERT_TRUE(doc->update(set("a", 1)));
    int changes = 0;
    doc->onChange = [&](const json&, const json&) { ++changes; };
    posts_.clear();
    EXPECT_FALSE(doc->update(set("x", std::nan(""))));
    EXPECT_FALSE(doc->update(set("x", std::string("\xff"))));
    EXPECT_EQ(doc->value(), (json{{"a", 1}}));
    EXPECT_EQ(doc->revision(), 1);
    EXPECT_EQ(readFile(doc->url()), R"({"revision":1,"value":{"a":1}})");
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(posts_.empty());

    // The largest revision cannot grow.
    writeFile(doc->url(), R"({"revision":9223372036854775807,"value":{"a":1}})");
    EXPECT_FALSE(doc->update(set("a", 2)));
    EXPECT_EQ(readFile(doc->url()), R"({"revision":9223372036854775807,"value":{"a":1}})");
}

// A copy that wrote the file itself, and that no one watches, changes its own value: each
// update lands as it would through a copy of the value, and a failed one leaves it as stored.
TEST_F(SharedDocumentTest, UpdatesOfAnUnwatchedCopyLandAsTheyWouldThroughACopy) {
    auto doc = make();
    ASSERT_TRUE(doc->update(set("a", 1)));
    struct Case {
        const char* name;
        Document::Mutation mutation;
        bool succeeds;
        bool posted;
        std::int64_t revision;
        std::string file;
    };
    const Case cases[] = {
        {"a change", set("b", json::array({1, 2})), true, true, 2,
         R"({"revision":2,"value":{"a":1,"b":[1,2]}})"},
        {"nothing changed", [](json&) {}, true, false, 2,
         R"({"revision":2,"value":{"a":1,"b":[1,2]}})"},
        {"the same value again", set("a", 1), true, false, 2,
         R"({"revision":2,"value":{"a":1,"b":[1,2]}})"},
        {"not a number", set("x", std::nan("")), false, false, 2,
         R"({"revision":2,"value":{"a":1,"b":[1,2]}})"},
        {"not UTF-8", set("x", std::string("\xff")), false, false, 2,
         R"({"revision":2,"value":{"a":1,"b":[1,2]}})"},
        {"too large", set("x", std::string(SharedDocumentFiles::maxFileBytes, 'x')), false, false,
         2, R"({"revision":2,"value":{"a":1,"b":[1,2]}})"},
        {"a key removed", [](json& v) { v.erase("b"); }, true, true, 3,
         R"({"revision":3,"value":{"a":1}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        posts_.clear();
        EXPECT_EQ(doc->update(c.mutation), c.succeeds);
        EXPECT_EQ(doc->revision(), c.revision);
        EXPECT_EQ(readFile(doc->url()), c.file);
        EXPECT_EQ(doc->value(), shared_json::parse(c.file)->at("value"));
        EXPECT_EQ(posts_.size(), c.posted ? 1u : 0u);
    }
}

TEST_F(SharedDocumentTest, ReloadAdoptsEveryOtherRevisionOrValue) {
    auto doc = make();
    ASSERT_TRUE(doc->update(set("a", 1)));
    std::vector<json> seen;
    doc->onChange = [&](const json&, const json& n) { seen.push_back(n); };
    struct Case {
        const char* what;
        std::string stored;
        std::int64_t revision;
        json value;
        std::size_t changes;
    };
    const std::vector<Case> cases = {
        {"own revision: nothing", R"({"revision":1,"value":{"a":1}})", 1, {{"a", 1}}, 0},
        {"newer revision", R"({"revision":3,"value":{"a":3}})", 3, {{"a", 3}}, 1},
        {"lower revision after a restart", R"({"revision":1,"value":{"a":9}})", 1, {{"a", 9}}, 2},
        {"equal revision, other value", R"({"revision":1,"value":{"a":10}})", 1, {{"a", 10}}, 3},
        {"other revision, same value", R"({"revision":8,"value":{"a":10}})", 8, {{"a", 10}}, 3},
        {"undecodable: left", "junk", 8, {{"a", 10}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(doc->url(), c.stored);
        doc->reload();
        EXPECT_EQ(doc->revision(), c.revision);
        EXPECT_EQ(doc->value(), c.value);
        EXPECT_EQ(seen.size(), c.changes);
    }
    EXPECT_EQ(readFile(doc->url()), "junk");
}

TEST_F(SharedDocumentTest, NotificationsReachOnlyTheirKey) {
    auto plain = make();
    auto plainTwin = make();
    SharedDocuments::setScope("s1");
    auto scoped = make();
    SharedDocuments::setScope(std::nullopt);
    EXPECT_EQ(scoped->key(), "s1/notes");
    EXPECT_EQ(scoped->url(), folder() / "s1" / "notes.json");
    EXPECT_EQ(mode(folder() / "s1"), 0700u);

    std::vector<std::string> heard;
    plain->onChange = [&](const json&, const json&) { heard.push_back("plain"); };
    plainTwin->onChange = [&](const json&, const json&) { heard.push_back("twin"); };
    scoped->onChange = [&](const json&, const json&) { heard.push_back("scoped"); };

    ASSERT_TRUE(plain->update(set("a", 1)));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"plain", "twin"}));

    heard.clear();
    ASSERT_TRUE(scoped->update(set("a", 2)));
    center_.post(std::string(SharedDocuments::changed));  // no object: ignored
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"scoped"}));
    EXPECT_EQ(posts_, (std::vector<std::string>{"notes", "s1/notes", "-"}));

    // A notification after the document is gone does nothing.
    plainTwin.reset();
    ASSERT_TRUE(plain->update(set("a", 3)));
    platform::RunLoop::main().runUntilIdle();
}

TEST_F(SharedDocumentTest, WritesRepairTheirSurroundings) {
    auto doc = make();
    ASSERT_TRUE(doc->update(set("a", 1)));
    // A writer that died left its temporary file; the folder is later removed as a whole.
    writeFile(folder() / ".notes.json.Ab12Cd", "half");
    writeFile(folder() / ".notes.json.keep", "not a temporary");
    ASSERT_TRUE(doc->update(set("a", 2)));
    EXPECT_EQ(filesInFolder(),
              (std::vector<std::string>{".notes.json.keep", ".notes.lock", "notes.json"}));

    std::filesystem::remove_all(temp_.path() / "Orrinvel");
    ASSERT_TRUE(doc->update(set("a", 3)));
    EXPECT_EQ(mode(folder()), 0700u);
    EXPECT_EQ(readFile(doc->url()), R"({"revision":1,"value":{"a":3}})");
}

// The bytes reach the disk before the name does, and the name before the write
// counts as done; a step that fails leaves the old file and no temporary.
TEST_F(SharedDocumentTest, WritesSyncTheFileThenRenameThenSyncTheFolder) {
    auto doc = make();
    ASSERT_TRUE(doc->update(set("a", 1)));
    std::vector<std::string> steps;
    std::map<int, std::string> opened;  // descriptor: what it is
    std::string failing;
    const auto real = SharedDocuments::systemFileOperations();
    const auto name = [&](const std::filesystem::path& p) {
        const auto n = p.filename().string();
        return n.rfind(".notes.json.", 0) == 0 ? std::string("temporary") : n;
    };
    const auto step = [&](std::string what) {
        steps.push_back(what);
        return what == failing;
    };
    SharedDocuments::setFileOperations(SharedDocuments::FileOperations{
        .makeTemporary = [&](char* t) {
            const int fd = real.makeTemporary(t);
            opened[fd] = "temporary";
            return step("make temporary") ? (errno = EIO, -1) : fd;
        },
        .write = [&](int fd, const void* b, std::size_t n) -> ssize_t {
            if (step("write " + opened[fd])) return errno = ENOSPC, -1;
            return real.write(fd, b, n);
        },
        .fsync = [&](int fd) { return step("fsync " + opened[fd]) ? (errno = EIO, -1) : real.fsync(fd); },
        .rename = [&](const char* from, const char* to) {
            if (step("rename " + name(from) + " to " + name(to))) return errno = EIO, -1;
            return real.rename(from, to);
        },
        .openFolder = [&](const char* f) {
            const int fd = real.openFolder(f);
            opened[fd] = "folder";
            return fd;
        },
    });
    ASSERT_TRUE(doc->update(set("a", 2)));
    EXPECT_EQ(steps, (std::vector<std::string>{"make temporary", "write temporary", "fsync temporary",
                                               "rename temporary to notes.json", "fsync folder"}));
    for (const std::string step : {"write temporary", "fsync temporary",
                                   "rename temporary to notes.json"}) {
        SCOPED_TRACE(step);
        failing = step;
        steps.clear();
        EXPECT_FALSE(doc->update(set("a", 3)));
        EXPECT_EQ(steps.back(), step) << "nothing after the failed step";
        EXPECT_EQ(readFile(doc->url()), R"({"revision":2,"value":{"a":2}})");
        EXPECT_EQ(filesInFolder(), (std::vector<std::string>{".notes.lock", "notes.json"}));
    }
    SharedDocuments::setFileOperations(std::nullopt);
    EXPECT_TRUE(doc->update(set("a", 3)));
}

TEST_F(SharedDocumentTest, NamesAndScopesArePlainComponents) {
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", std::string("a\0b", 3), std::string(201, 'x')}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(make(bad));
        EXPECT_FALSE(SharedDocuments::setScope(bad));
    }
    EXPECT_TRUE(SharedDocuments::setScope("team one"));
    EXPECT_EQ(SharedDocuments::scope(), "team one");
    EXPECT_TRUE(make("clipboard-pins"));
}

}  // namespace
}  // namespace orrinvel
