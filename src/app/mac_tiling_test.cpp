#include "app/mac_tiling.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/mac_tiling_handover.h"
#include "app/mac_tiling_test_support.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "platform/test_support.h"

namespace kesta {
namespace {

using Values = testing_support::TilingValues;
using Saved = MacTilingSavedValue;
constexpr auto kEdge = MacTilingKey::edgeDrag;
constexpr auto kTop = MacTilingKey::topEdgeDrag;
constexpr auto kOption = MacTilingKey::optionAccelerator;

TEST(MacTilingKeyTest, RawValuesLabelsAndSavedValues) {
    struct Case {
        MacTilingKey key;
        const char* raw;
        const char* label;
    };
    const Case cases[] = {
        {kEdge, "EnableTilingByEdgeDrag", "Drag windows to the left or right edge"},
        {kTop, "EnableTopTilingByEdgeDrag", "Drag windows to the top edge"},
        {kOption, "EnableTilingOptionAccelerator", "Hold Option while dragging"},
    };
    ASSERT_EQ(MacTilingKey::allCases().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].raw);
        EXPECT_EQ(MacTilingKey::allCases()[i], cases[i].key);
        EXPECT_EQ(cases[i].key.rawValue(), cases[i].raw);
        EXPECT_EQ(cases[i].key.label(), cases[i].label);
        EXPECT_EQ(MacTilingKey::parse(cases[i].raw), cases[i].key);
    }
    EXPECT_EQ(MacTilingKey::parse("enableTilingByEdgeDrag"), std::nullopt);

    struct SavedCase {
        std::optional<bool> flag;
        Saved saved;
        const char* raw;
    };
    for (const SavedCase& c :
         {SavedCase{std::nullopt, Saved::unset, "unset"}, SavedCase{true, Saved::on, "on"},
          SavedCase{false, Saved::off, "off"}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Saved::from(c.flag), c.saved);
        EXPECT_EQ(c.saved.flag(), c.flag);
        EXPECT_EQ(c.saved.rawValue(), c.raw);
        EXPECT_EQ(Saved::parse(c.raw), c.saved);
    }
    EXPECT_EQ(Saved::parse("On"), std::nullopt);
    EXPECT_EQ(Saved::parse(""), std::nullopt);
}

TEST(MacTilingHandoverTest, TakeOverRecordsSwitchesOffAndGiveBackRestores) {
    struct Case {
        const char* what;
        Values initial;
        MacTilingRecord record;
        int takeOverWrites;  // the options on or unset
        int giveBackWrites;  // the options whose value changed
    };
    const Case cases[] = {
        {"unset, true, false",
         {{kTop, true}, {kOption, false}},
         {{kEdge, Saved::unset}, {kTop, Saved::on}, {kOption, Saved::off}},
         2,
         2},
        {"all unset",
         {},
         {{kEdge, Saved::unset}, {kTop, Saved::unset}, {kOption, Saved::unset}},
         3,
         3},
        {"all off",
         {{kEdge, false}, {kTop, false}, {kOption, false}},
         {{kEdge, Saved::off}, {kTop, Saved::off}, {kOption, Saved::off}},
         0,
         0},
        {"all on",
         {{kEdge, true}, {kTop, true}, {kOption, true}},
         {{kEdge, Saved::on}, {kTop, Saved::on}, {kOption, Saved::on}},
         3,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MacTilingMemoryStore store(c.initial);
        std::optional<MacTilingRecord> record;
        MacTilingHandover::takeOver(store, record);
        EXPECT_EQ(record, c.record);
        EXPECT_EQ(store.values, (Values{{kEdge, false}, {kTop, false}, {kOption, false}}));
        EXPECT_EQ(store.writes, c.takeOverWrites);
        EXPECT_FALSE(isMacTilingOn(store));

        EXPECT_TRUE(MacTilingHandover::giveBack(store, record));
        EXPECT_EQ(record, std::nullopt);
        EXPECT_EQ(store.values, c.initial);
        EXPECT_EQ(store.writes, c.takeOverWrites + c.giveBackWrites);
    }
}

TEST(MacTilingHandoverTest, AnExistingRecordIsNeverReplaced) {
    MacTilingMemoryStore store({{kTop, true}, {kOption, false}});
    std::optional<MacTilingRecord> record;
    MacTilingHandover::takeOver(store, record);
    const auto first = record;
    store.values[kEdge] = true;  // switched on again in the system's settings
    MacTilingHandover::takeOver(store, record);
    EXPECT_EQ(record, first);
    EXPECT_EQ(store.values[kEdge], false);
    MacTilingHandover::giveBack(store, record);
    EXPECT_EQ(store.values, (Values{{kTop, true}, {kOption, false}}));
}

TEST(MacTilingHandoverTest, GivingBackWithoutARecordWritesNothing) {
    MacTilingMemoryStore store({{kEdge, false}});
    std::optional<MacTilingRecord> record;
    EXPECT_FALSE(MacTilingHandover::giveBack(store, record));
    EXPECT_EQ(store.writes, 0);

    // A key missing from a record counts as unset: it is removed.
    record = MacTilingRecord{{kTop, Saved::on}};
    EXPECT_TRUE(MacTilingHandover::giveBack(store, record));
    EXPECT_EQ(store.values, (Values{{kTop, true}}));
}

TEST(MacTilingHandoverTest, TilingIsOnUnlessEveryOptionReadsFalse) {
    struct Case {
        Values values;
        bool on;
    };
    const Case cases[] = {
        {{}, true},
        {{{kEdge, false}, {kTop, false}, {kOption, false}}, false},
        {{{kEdge, false}, {kTop, false}}, true},
        {{{kEdge, false}, {kTop, true}, {kOption, false}}, true},
    };
    for (const Case& c : cases) {
        MacTilingMemoryStore store(c.values);
        EXPECT_EQ(isMacTilingOn(store), c.on);
    }
    MacTilingMemoryStore store;
    store.write(kEdge, true);
    store.write(kEdge, std::nullopt);
    store.write(kTop, std::nullopt);
    EXPECT_EQ(store.writes, 3);
}

// The app's handover on a temporary preference store: the window manager's domain and
// an app domain of the test's own.
class KestaMacTilingTest : public testing::Test {
  protected:
    static constexpr std::string_view kAppDomain = "app.quennorbask.kesta.tilingtests";

    void SetUp() override {
        platform::Defaults::setStoreFolder(folder.path());
        platform::Logger::setSink(
            [this](const platform::LogRecord& r) { logged.push_back(r.message); });
    }
    void TearDown() override {
        platform::Logger::setSink(nullptr);
        platform::Defaults::setStoreFolder(std::nullopt);
    }

    std::unique_ptr<KestaMacTiling> make(
        std::shared_ptr<SynchronizedMacTilingStore> store = nullptr,
        std::function<bool(pid_t)> isLiveCopy = {}) {
        if (!store) store = windowManager;
        return std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store = store,
            .appDefaults = app(),
            .ownPid = 4242,
            .isLiveCopy = isLiveCopy ? isLiveCopy : [](pid_t) { return false; }});
    }
    platform::Defaults app() const { return *platform::Defaults::domain(kAppDomain); }
    void setWindowManager(const Values& values) {
        testing_support::writeTilingValues(*windowManager, values);
        ASSERT_TRUE(windowManager->synchronize());
    }
    Values windowManagerValues() { return testing_support::readTilingValues(*windowManager); }
    // The app domain's stored record keys.
    std::map<std::string, std::string> recordKeys() const {
        return testing_support::tilingRecordKeys(app());
    }
    // A file's bytes and inode: every write replaces the file.
    std::pair<std::string, ino_t> fileState(std::string_view domain) const {
        const auto path = folder.path() / (std::string(domain) + ".plist");
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        struct stat st {};
        return {bytes, ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0};
    }

    platform::testing_support::TemporaryFolder folder;
    std::shared_ptr<PreferencesMacTilingStore> windowManager =
        std::make_shared<PreferencesMacTilingStore>(std::string(kWindowManagerDomain));
    std::vector<std::string> logged;
};

TEST_F(KestaMacTilingTest, HoldRecordsOnceAndGiveBackRestoresTheFirstValues) {
    setWindowManager({{kTop, true}, {kOption, false}});
    auto handover = make();
    handover->hold(true);
    EXPECT_EQ(windowManagerValues(), (Values{{kEdge, false}, {kTop, false}, {kOption, false}}));
    EXPECT_EQ(handover->saved(),
              (MacTilingRecord{{kEdge, Saved::unset}, {kTop, Saved::on}, {kOption, Saved::off}}));
    EXPECT_EQ(app().integerValue("macTiling.owner"), 4242);
    EXPECT_EQ(app().stringValue("macTiling.saved.EnableTilingByEdgeDrag"), "unset");
    EXPECT_EQ(app().boolValue("macTiling.saved"), true);
    EXPECT_FALSE(handover->isOn());

    const auto recorded = fileState(kAppDomain);
    windowManager->write(kEdge, true);  // the user switched it on meanwhile
    handover->hold(true);
    EXPECT_EQ(fileState(kAppDomain), recorded);  // the record is written once
    EXPECT_EQ(windowManagerValues(), (Values{{kEdge, false}, {kTop, false}, {kOption, false}}));

    handover->hold(false);
    EXPECT_EQ(windowManagerValues(), (Values{{kTop, true}, {kOption, false}}));
    EXPECT_EQ(recordKeys(), (std::map<std::string, std::string>{}));
    EXPECT_EQ(handover->saved(), std::nullopt);
    EXPECT_TRUE(handover->isOn());

    handover->hold(true);  // held again after a give-back
    EXPECT_EQ(handover->saved()->at(kTop), Saved::on);
}

TEST_F(KestaMacTilingTest, AGiveBackWithoutARecordTouchesNoFile) {
    setWindowManager({{kEdge, false}});
    app().set("kesta.gap", platform::PlistValue::integer(8));
    const auto appBefore = fileState(kAppDomain);
    const auto wmBefore = fileState(kWindowManagerDomain);
    auto handover = make();
    handover->giveBack(false);
    handover->giveBack(true);
    EXPECT_EQ(fileState(kAppDomain), appBefore);
    EXPECT_EQ(fileState(kWindowManagerDomain), wmBefore);
}

TEST_F(KestaMacTilingTest, NoHoldAfterTheFinalGiveBack) {
    setWindowManager({});
    auto handover = make();
    handover->hold(true);
    handover->giveBack(true);
    EXPECT_TRUE(handover->isFinished());
    EXPECT_EQ(windowManagerValues(), Values{});
    handover->hold(true);
    EXPECT_EQ(windowManagerValues(), Values{});
    EXPECT_EQ(handover->saved(), std::nullopt);
}

TEST_F(KestaMacTilingTest, ARecordOfACopyThatIsGoneGetsThisOwnerAndKeepsItsValues) {
    setWindowManager({{kEdge, false}, {kTop, false}, {kOption, false}});  // switched off by it
    struct Case {
        const char* what;
        std::optional<std::int64_t> owner;
        bool ownerIsLiveCopy;
        std::optional<std::int64_t> ownerAfter;
    };
    const Case cases[] = {
        {"a copy that died", 31337, false, 4242},
        {"a copy still running", 31337, true, 31337},
        {"no owner", std::nullopt, false, 4242},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto left = app();
        left.set("macTiling.saved.EnableTilingByEdgeDrag", platform::PlistValue::string("on"));
        left.set("macTiling.saved.EnableTopTilingByEdgeDrag",
                 platform::PlistValue::string("unset"));
        left.set("macTiling.saved.EnableTilingOptionAccelerator",
                 platform::PlistValue::string("off"));
        if (c.owner)
            left.set("macTiling.owner", platform::PlistValue::integer(*c.owner));
        else
            left.remove("macTiling.owner");
        left.set("macTiling.saved", platform::PlistValue::boolean(true));

        auto handover = make(nullptr, [&](pid_t pid) { return c.ownerIsLiveCopy && pid == 31337; });
        handover->hold(true);
        EXPECT_EQ(app().integerValue("macTiling.owner"), c.ownerAfter);
        EXPECT_EQ(
            handover->saved(),
            (MacTilingRecord{{kEdge, Saved::on}, {kTop, Saved::unset}, {kOption, Saved::off}}));
        handover->giveBack(false);
        EXPECT_EQ(windowManagerValues(), (Values{{kEdge, true}, {kOption, false}}));
        setWindowManager({{kEdge, false}, {kTop, false}, {kOption, false}});
    }
}

TEST_F(KestaMacTilingTest, EveryOptionIsSwitchedOffOnlyOnceTheWholeRecordIsStored) {
    setWindowManager({{kTop, true}, {kOption, false}});
    // Read fresh from disk, as a watcher would after the process died at that write.
    const auto storedRecord = [this] {
        platform::Defaults::setStoreFolder(folder.path());  // forgets what memory holds
        auto fresh = platform::Defaults::domain(kAppDomain);
        return testing_support::tilingRecordKeys(*fresh);
    };
    std::vector<Values> optionsAtEachWrite;
    std::vector<std::map<std::string, std::string>> recordAtEachWrite;
    auto handover = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
        .store = windowManager,
        .appDefaults = app(),
        .ownPid = 4242,
        .isLiveCopy = [](pid_t) { return false; },
        .beforeWrite =
            [&] {
                optionsAtEachWrite.push_back(windowManagerValues());
                recordAtEachWrite.push_back(storedRecord());
            }});
    handover->hold(true);
    const auto whole = storedRecord();
    EXPECT_EQ(whole.size(), 5u);
    ASSERT_EQ(optionsAtEachWrite.size(), 7u);  // five record keys, then two options
    for (std::size_t i = 0; i < optionsAtEachWrite.size(); ++i) {
        SCOPED_TRACE("write " + std::to_string(i + 1));
        if (optionsAtEachWrite[i] != Values{{kTop, true}, {kOption, false}}) {
            EXPECT_EQ(recordAtEachWrite[i], whole);
        }
        // Before the flag is written no record exists for a watcher to restore, and
        // nothing needs restoring.
        if (recordAtEachWrite[i].count("macTiling.saved") == 0) {
            EXPECT_EQ(optionsAtEachWrite[i], (Values{{kTop, true}, {kOption, false}}));
        }
    }
    EXPECT_EQ(recordAtEachWrite[5], whole);  // the first option write
    EXPECT_EQ(windowManagerValues(), (Values{{kEdge, false}, {kTop, false}, {kOption, false}}));
}

// An app domain that cannot be written: its store folder lies under a regular file.
TEST_F(KestaMacTilingTest, NothingIsSwitchedOffWhenTheRecordCannotBeStored) {
    auto store = std::make_shared<testing_support::MemoryTilingStore>();
    store->memory.values = {{kTop, true}};
    std::ofstream(folder.path() / "a-file") << "x";
    platform::Defaults::setStoreFolder(folder.path() / "a-file" / "preferences");
    auto handover = make(store);
    handover->hold(true);
    EXPECT_EQ(store->memory.values, (Values{{kTop, true}}));
    EXPECT_EQ(store->memory.writes, 0);
    handover->hold(true);  // the record pending in memory is still not stored
    EXPECT_EQ(store->memory.writes, 0);
}

// A store whose writes of one option do not take.
class StubbornStore final : public SynchronizedMacTilingStore {
  public:
    std::optional<bool> read(MacTilingKey key) override { return memory.read(key); }
    void write(MacTilingKey key, std::optional<bool> value) override {
        if (key != stuck) memory.write(key, value);
    }
    bool synchronize() override { return true; }
    MacTilingMemoryStore memory;
    std::optional<MacTilingKey> stuck;
};

TEST_F(KestaMacTilingTest, AGiveBackThatDoesNotTakeKeepsTheRecord) {
    auto store = std::make_shared<StubbornStore>();
    store->memory.values = {{kTop, true}};
    auto handover = make(store);
    handover->hold(true);
    store->stuck = kTop;
    handover->giveBack(false);
    EXPECT_EQ(handover->saved(),
              (MacTilingRecord{{kEdge, Saved::unset}, {kTop, Saved::on}, {kOption, Saved::unset}}));
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("EnableTopTilingByEdgeDrag"), std::string::npos) << logged.back();

    store->stuck.reset();
    handover->giveBack(true);
    EXPECT_EQ(handover->saved(), std::nullopt);
    EXPECT_EQ(store->memory.values, (Values{{kTop, true}}));
}

TEST_F(KestaMacTilingTest, UnknownSavedTextsCountAsUnsetAndNonBooleansAsMissing) {
    auto left = app();
    left.set("macTiling.saved.EnableTilingByEdgeDrag", platform::PlistValue::string("sometimes"));
    left.set("macTiling.saved.EnableTopTilingByEdgeDrag", platform::PlistValue::integer(1));
    left.set("macTiling.saved", platform::PlistValue::boolean(true));
    EXPECT_EQ(
        make()->saved(),
        (MacTilingRecord{{kEdge, Saved::unset}, {kTop, Saved::unset}, {kOption, Saved::unset}}));
    left.set("macTiling.saved", platform::PlistValue::string("yes"));
    EXPECT_EQ(make()->saved(), std::nullopt);

    auto wm = *platform::Defaults::domain(kWindowManagerDomain);
    wm.set("EnableTilingByEdgeDrag", platform::PlistValue::string("false"));
    wm.set("EnableTopTilingByEdgeDrag", platform::PlistValue::integer(0));
    wm.set("EnableTilingOptionAccelerator", platform::PlistValue::integer(1));
    EXPECT_EQ(windowManager->read(kEdge), std::nullopt);
    EXPECT_EQ(windowManager->read(kTop), false);
    EXPECT_EQ(windowManager->read(kOption), true);
}

}  // namespace
}  // namespace kesta
