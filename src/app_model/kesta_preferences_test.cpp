#include "app_model/kesta_preferences.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "app_model/layout_capture.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;
using platform::PlistValue;

constexpr std::string_view kDomain = "app.quennorbask.kesta";
const KeyModifiers kControlOption = KeyModifiers::control | KeyModifiers::option;

// Every published field at once, so that a load is checked as one value.
struct Settings {
    bool isEnabled = true;
    std::map<std::string, std::optional<KeyShortcut>> shortcutOverrides;  // by target id
    double gap = 0;
    RepeatMode repeatMode = RepeatMode::cycleSizes;
    bool animates = true;
    std::vector<std::string> ignoredApps;
    bool snapAreasOn = true;
    SnapAreaLayout landscapeAreas = SnapAreaLayout::defaultLandscape();
    SnapAreaLayout portraitAreas = SnapAreaLayout::defaultPortrait();
    SnapSkipKey skipKey = SnapSkipKey::none;
    bool showsLabel = true;
    std::optional<std::string> todoApp;
    bool todoOn = false;
    TodoStrip todoStrip = TodoStrip::defaultStrip;
    AnywhereSettings anywhere{true, KeyModifiers(3)};
    bool macTilingHandover = false;
    bool welcomeFinished = false;
    PickerGrid pickerGrid{6, 4};
    std::vector<SavedLayout> layouts;

    friend bool operator==(const Settings&, const Settings&) = default;
};

Settings settingsOf(const KestaPreferences& p) {
    Settings s;
    s.isEnabled = p.isEnabled();
    for (const auto& [target, shortcut] : p.shortcutOverrides()) {
        s.shortcutOverrides[target.id()] = shortcut;
    }
    s.gap = p.gap();
    s.repeatMode = p.repeatMode();
    s.animates = p.animates();
    s.ignoredApps = p.ignoredApps();
    s.snapAreasOn = p.snapAreasOn();
    s.landscapeAreas = p.landscapeAreas();
    s.portraitAreas = p.portraitAreas();
    s.skipKey = p.skipKey();
    s.showsLabel = p.showsLabel();
    s.todoApp = p.todoApp();
    s.todoOn = p.todoOn();
    s.todoStrip = p.todoStrip();
    s.anywhere = p.anywhere();
    s.macTilingHandover = p.macTilingHandover();
    s.welcomeFinished = p.welcomeFinished();
    s.pickerGrid = p.pickerGrid();
    s.layouts = p.layouts();
    return s;
}

template <class T>
std::string text(const std::optional<T>& v) {
    if (!v) return "none";
    std::ostringstream os;
    os << *v;
    return os.str();
}

void PrintTo(const Settings& s, std::ostream* os) {
    *os << "{enabled " << s.isEnabled << ", overrides {";
    for (const auto& [id, shortcut] : s.shortcutOverrides)
        *os << id << ": " << text(shortcut) << "; ";
    *os << "}, gap " << s.gap << ", repeat " << s.repeatMode << ", animates " << s.animates
        << ", ignored [";
    for (const auto& id : s.ignoredApps) *os << id << " ";
    *os << "], snap areas " << s.snapAreasOn << " " << s.landscapeAreas << " " << s.portraitAreas
        << ", skip " << s.skipKey << ", label " << s.showsLabel << ", todo " << text(s.todoApp)
        << " on " << s.todoOn << " " << s.todoStrip << ", anywhere " << s.anywhere << ", handover "
        << s.macTilingHandover << ", welcome " << s.welcomeFinished << ", grid " << s.pickerGrid
        << ", layouts " << s.layouts.size() << "}";
}

PlistValue jsonData(std::string_view json) {
    return PlistValue::data(PlistValue::Data(json.begin(), json.end()));
}

std::string dataText(const PlistValue& value) {
    auto data = value.dataValue();
    return data ? std::string(data->begin(), data->end()) : "<not data>";
}

// A stored value as failures show it: data as its text.
std::string form(const std::optional<PlistValue>& value) {
    if (!value) return "<absent>";
    if (value->kind() == platform::PlistKind::data) return "data " + dataText(*value);
    return platform::describe(*value);
}

ShortcutTarget action(WindowAction::Value a) {
    return ShortcutTarget(WindowAction(a));
}

SavedLayout makeLayout(std::string id, std::string displayID, std::string name = "Desk") {
    SavedLayout layout;
    layout.id = std::move(id);
    layout.name = std::move(name);
    layout.display.id = std::move(displayID);
    layout.display.name = "Studio Display";
    layout.display.frame = platform::Rect{{0, 0}, {2560, 1440}};
    layout.display.area = platform::Rect{{0, 0}, {2560, 1415}};
    LayoutWindow window;
    window.bundleID = "com.example.editor";
    window.appName = "Editor";
    window.title = "notes.txt";
    window.frame = platform::Rect{{0, 0}, {1280, 1415}};
    window.order = 0;
    layout.windows = {window};
    layout.savedAt = 789000000;
    return layout;
}

// A store on a fresh domain in a temporary folder, with its own autostart folder.
class PreferencesTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kesta-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        platform::Defaults::setStoreFolder(folder_ / "preferences");
        platform::Logger::setSink([this](const platform::LogRecord& r) { logged_.push_back(r); });
    }
    void TearDown() override {
        platform::Logger::setSink(nullptr);
        platform::Defaults::setStoreFolder(std::nullopt);
        fs::remove_all(folder_);
    }

    platform::Defaults domain() const { return *platform::Defaults::domain(kDomain); }
    platform::LoginItem loginItem() const {
        return platform::LoginItem(std::string(kDomain), "/usr/bin/orrinvel-kesta",
                                   folder_ / "autostart");
    }
    std::unique_ptr<KestaPreferences> load() const {
        return std::make_unique<KestaPreferences>(domain(), loginItem());
    }
    // Drops the process's copy of the domain, so the next load reads the file.
    void reloadFromDisk() const { platform::Defaults::setStoreFolder(folder_ / "preferences"); }

    void store(std::string_view key, PlistValue value) const {
        domain().set(key, std::move(value));
    }
    std::optional<PlistValue> stored(std::string_view key) const {
        auto all = domain().dictionaryRepresentation();
        auto it = all.find(std::string(key));
        if (it == all.end()) return std::nullopt;
        return it->second;
    }

    fs::path file() const { return folder_ / "preferences" / (std::string(kDomain) + ".plist"); }
    // The file's bytes and inode: a write replaces the file, so the inode tells any write.
    std::pair<std::string, ino_t> fileState() const {
        std::ifstream in(file(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        struct stat st {};
        ino_t inode = ::stat(file().c_str(), &st) == 0 ? st.st_ino : 0;
        return {bytes, inode};
    }

    // The keys whose stored values differ between two snapshots of the domain.
    static std::set<std::string> changedKeys(const PlistValue::Dictionary& before,
                                             const PlistValue::Dictionary& after) {
        std::set<std::string> keys;
        for (const auto& [k, v] : before) {
            auto it = after.find(k);
            if (it == after.end() || !(it->second == v)) keys.insert(k);
        }
        for (const auto& [k, v] : after) {
            if (!before.contains(k)) keys.insert(k);
        }
        return keys;
    }

    fs::path folder_;
    std::vector<platform::LogRecord> logged_;
};

// MARK: Loading

TEST_F(PreferencesTest, AnEmptyDomainGivesEveryDefault) {
    auto prefs = load();
    EXPECT_EQ(settingsOf(*prefs), Settings{});
    EXPECT_EQ(prefs->activeTodoStrip(), std::nullopt);
    EXPECT_FALSE(fs::exists(file())) << "loading wrote the domain";
}

TEST_F(PreferencesTest, StoredValuesOfTheWrongKindOutOfRangeOrUnknownGiveTheDocumentedValues) {
    struct Case {
        std::string name;
        std::string_view key;
        PlistValue value;
        std::function<void(Settings&)> expect;
    };
    const std::vector<Case> cases = {
        {"gap 7.5 rounds up", PreferenceKey::gap, PlistValue::real(7.5),
         [](Settings& s) { s.gap = 8; }},
        {"gap 2.5 rounds away from zero", PreferenceKey::gap, PlistValue::real(2.5),
         [](Settings& s) { s.gap = 3; }},
        {"gap 30 is clamped", PreferenceKey::gap, PlistValue::real(30),
         [](Settings& s) { s.gap = 24; }},
        {"gap -3 is clamped", PreferenceKey::gap, PlistValue::real(-3),
         [](Settings& s) { s.gap = 0; }},
        {"gap as text", PreferenceKey::gap, PlistValue::string("12"), [](Settings&) {}},
        {"gap as integer", PreferenceKey::gap, PlistValue::integer(12),
         [](Settings& s) { s.gap = 12; }},
        {"gap not a number", PreferenceKey::gap, PlistValue::real(std::nan("")), [](Settings&) {}},
        {"enabled as text", PreferenceKey::enabled, PlistValue::string("NO"), [](Settings&) {}},
        {"enabled false", PreferenceKey::enabled, PlistValue::boolean(false),
         [](Settings& s) { s.isEnabled = false; }},
        {"animates as integer", PreferenceKey::animates, PlistValue::integer(0), [](Settings&) {}},
        {"repeat mode unknown", PreferenceKey::repeatMode, PlistValue::string("sideways"),
         [](Settings&) {}},
        {"repeat mode known", PreferenceKey::repeatMode, PlistValue::string("acrossAndCycle"),
         [](Settings& s) { s.repeatMode = RepeatMode::acrossAndCycle; }},
        {"repeat mode as data", PreferenceKey::repeatMode, jsonData("off"), [](Settings&) {}},
        {"ignored apps with a number", PreferenceKey::ignoredApps,
         PlistValue::array({PlistValue::string("com.a"), PlistValue::integer(4)}),
         [](Settings&) {}},
        {"ignored apps", PreferenceKey::ignoredApps,
         PlistValue::array({PlistValue::string("com.a"), PlistValue::string("com.b")}),
         [](Settings& s) {
             s.ignoredApps = {"com.a", "com.b"};
         }},
        {"landscape areas not JSON", PreferenceKey::landscapeAreas, jsonData("{top"),
         [](Settings&) {}},
        {"portrait areas as text", PreferenceKey::portraitAreas, PlistValue::string("{}"),
         [](Settings&) {}},
        {"landscape areas", PreferenceKey::landscapeAreas, jsonData(R"({"top":"action:leftHalf"})"),
         [](Settings& s) {
             s.landscapeAreas = SnapAreaLayout{};
             s.landscapeAreas.setChoice(SnapAreaChoice::action(WindowAction::leftHalf),
                                        SnapDirectional::top);
         }},
        {"skip key unknown", PreferenceKey::skipKey, PlistValue::string("fn"), [](Settings&) {}},
        {"skip key known", PreferenceKey::skipKey, PlistValue::string("shift"),
         [](Settings& s) { s.skipKey = SnapSkipKey::shift; }},
        {"todo app empty", PreferenceKey::todoApp, PlistValue::string(""), [](Settings&) {}},
        {"todo app", PreferenceKey::todoApp, PlistValue::string("com.todo"),
         [](Settings& s) { s.todoApp = "com.todo"; }},
        {"todo strip not decodable", PreferenceKey::todoStrip, jsonData(R"({"side":"up"})"),
         [](Settings&) {}},
        {"todo strip", PreferenceKey::todoStrip, jsonData(R"({"side":"left","width":0.3})"),
         [](Settings& s) {
             s.todoStrip = TodoStrip{TodoStrip::Side::left, 0.3};
         }},
        {"anywhere modifiers 0", PreferenceKey::anywhereModifiers, PlistValue::integer(0),
         [](Settings&) {}},
        {"anywhere modifiers as real", PreferenceKey::anywhereModifiers, PlistValue::real(8),
         [](Settings&) {}},
        {"anywhere modifiers", PreferenceKey::anywhereModifiers, PlistValue::integer(8),
         [](Settings& s) { s.anywhere.modifiers = KeyModifiers::command; }},
        {"picker grid unparsable", PreferenceKey::pickerGrid, PlistValue::string("6 by 4"),
         [](Settings&) {}},
        {"picker grid", PreferenceKey::pickerGrid, PlistValue::string("8x6"),
         [](Settings& s) {
             s.pickerGrid = PickerGrid{8, 6};
         }},
        {"shortcuts not JSON", PreferenceKey::shortcuts, jsonData("[1"), [](Settings&) {}},
        {"shortcuts with a bad value", PreferenceKey::shortcuts,
         jsonData(R"({"leftHalf":null,"rightHalf":{"key":"x"}})"), [](Settings&) {}},
        {"shortcuts with an unknown target", PreferenceKey::shortcuts,
         jsonData(R"({"leftHalf":null,"sideways":{"key":1,"modifiers":8}})"),
         [](Settings& s) { s.shortcutOverrides["leftHalf"] = std::nullopt; }},
        {"layouts not an array", PreferenceKey::layouts, jsonData(R"({"id":"a"})"),
         [](Settings&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Defaults::setStoreFolder(folder_ / c.name);
        store(c.key, c.value);
        const auto before = fileState();
        Settings expected;
        c.expect(expected);
        EXPECT_EQ(settingsOf(*load()), expected);
        EXPECT_EQ(fileState(), before) << "loading changed the domain file";
    }
}

TEST_F(PreferencesTest, TodoOnWithoutATodoAppLoadsOnButNoStripIsActive) {
    store(PreferenceKey::todoApp, PlistValue::string(""));
    store(PreferenceKey::todoOn, PlistValue::boolean(true));
    auto prefs = load();
    EXPECT_EQ(prefs->todoApp(), std::nullopt);
    EXPECT_TRUE(prefs->todoOn());
    EXPECT_EQ(prefs->activeTodoStrip(), std::nullopt);
}

TEST_F(PreferencesTest, WhatTheSettersWriteLoadsBackTheSame) {
    auto prefs = load();
    prefs->setEnabled(false);
    prefs->setShortcut(KeyShortcut{KeyCode::h, kControlOption}, action(WindowAction::center));
    prefs->setShortcut(std::nullopt, action(WindowAction::leftHalf));
    prefs->setGap(11);
    prefs->setRepeatMode(RepeatMode::off);
    prefs->setAnimates(false);
    prefs->setIgnored("com.a", true);
    prefs->setSnapAreasOn(false);
    prefs->setSnapArea(SnapAreaChoice::compound(CompoundSnapArea::thirds), SnapDirectional::bottom,
                       false);
    prefs->setSnapArea(SnapAreaChoice::action(WindowAction::center), SnapDirectional::top, true);
    prefs->setSkipKey(SnapSkipKey::option);
    prefs->setShowsLabel(false);
    prefs->setTodoApp("com.todo");
    prefs->setTodoOn(true);
    prefs->setTodoStrip(TodoStrip::Side::left, 320);
    prefs->setAnywhere(false, KeyModifiers::command | KeyModifiers::shift);
    prefs->setMacTilingHandover(true);
    prefs->setWelcomeFinished(true);
    prefs->setPickerGrid(12, 8);
    prefs->addLayout(makeLayout("A", "display-1"));
    prefs->setLayoutShortcut("A", KeyShortcut{KeyCode::l, kControlOption});

    reloadFromDisk();
    EXPECT_EQ(settingsOf(*load()), settingsOf(*prefs));
}

// MARK: Setters write only their own keys, and nothing when unchanged

TEST_F(PreferencesTest, EachSetterWritesOnlyItsOwnKeysAndNothingWhenUnchanged) {
    using Action = std::function<void(KestaPreferences&)>;
    struct Case {
        std::string name;
        Action arrange;
        Action act;
        std::set<std::string> keys;
    };
    const Action nothing = [](KestaPreferences&) {};
    const auto k = [](std::string_view key) { return std::string(key); };
    const std::vector<Case> cases = {
        {"enabled", nothing, [](auto& p) { p.setEnabled(false); }, {k(PreferenceKey::enabled)}},
        {"ignored",
         nothing,
         [](auto& p) { p.setIgnored("com.a", true); },
         {k(PreferenceKey::ignoredApps)}},
        {"unignored",
         [](auto& p) { p.setIgnored("com.a", true); },
         [](auto& p) { p.setIgnored("com.a", false); },
         {k(PreferenceKey::ignoredApps)}},
        {"shortcut",
         nothing,
         [](auto& p) {
             p.setShortcut(KeyShortcut{KeyCode::h, kControlOption}, action(WindowAction::center));
         },
         {k(PreferenceKey::shortcuts)}},
        {"shortcut cleared",
         nothing,
         [](auto& p) { p.setShortcut(std::nullopt, action(WindowAction::leftHalf)); },
         {k(PreferenceKey::shortcuts)}},
        {"shortcuts reset",
         [](auto& p) { p.setShortcut(std::nullopt, action(WindowAction::leftHalf)); },
         [](auto& p) { p.resetShortcuts(); },
         {k(PreferenceKey::shortcuts)}},
        {"gap", nothing, [](auto& p) { p.setGap(7.5); }, {k(PreferenceKey::gap)}},
        {"repeat mode",
         nothing,
         [](auto& p) { p.setRepeatMode(RepeatMode::acrossDisplays); },
         {k(PreferenceKey::repeatMode)}},
        {"animates", nothing, [](auto& p) { p.setAnimates(false); }, {k(PreferenceKey::animates)}},
        {"snap areas on",
         nothing,
         [](auto& p) { p.setSnapAreasOn(false); },
         {k(PreferenceKey::snapAreas)}},
        {"landscape area",
         nothing,
         [](auto& p) { p.setSnapArea(SnapAreaChoice::none(), SnapDirectional::top, false); },
         {k(PreferenceKey::landscapeAreas)}},
        {"portrait area",
         nothing,
         [](auto& p) {
             p.setSnapArea(SnapAreaChoice::action(WindowAction::maximize), SnapDirectional::left,
                           true);
         },
         {k(PreferenceKey::portraitAreas)}},
        {"portrait areas reset",
         [](auto& p) {
             p.setSnapArea(SnapAreaChoice::action(WindowAction::maximize), SnapDirectional::left,
                           true);
         },
         [](auto& p) { p.resetSnapAreas(true); },
         {k(PreferenceKey::portraitAreas)}},
        {"skip key",
         nothing,
         [](auto& p) { p.setSkipKey(SnapSkipKey::control); },
         {k(PreferenceKey::skipKey)}},
        {"label",
         nothing,
         [](auto& p) { p.setShowsLabel(false); },
         {k(PreferenceKey::previewLabel)}},
        {"todo app",
         nothing,
         [](auto& p) { p.setTodoApp("com.todo"); },
         {k(PreferenceKey::todoApp)}},
        {"todo on",
         [](auto& p) { p.setTodoApp("com.todo"); },
         [](auto& p) { p.setTodoOn(true); },
         {k(PreferenceKey::todoOn)}},
        {"todo app cleared while on",
         [](auto& p) {
             p.setTodoApp("com.todo");
             p.setTodoOn(true);
         },
         [](auto& p) { p.setTodoApp(std::nullopt); },
         {k(PreferenceKey::todoApp), k(PreferenceKey::todoOn)}},
        {"todo strip",
         nothing,
         [](auto& p) { p.setTodoStrip(TodoStrip::Side::left, 300); },
         {k(PreferenceKey::todoStrip)}},
        {"picker grid",
         nothing,
         [](auto& p) { p.setPickerGrid(8, 6); },
         {k(PreferenceKey::pickerGrid)}},
        {"anywhere",
         nothing,
         [](auto& p) { p.setAnywhere(false, KeyModifiers::command); },
         {k(PreferenceKey::anywhere), k(PreferenceKey::anywhereModifiers)}},
        {"handover",
         nothing,
         [](auto& p) { p.setMacTilingHandover(true); },
         {k(PreferenceKey::macTilingHandover)}},
        {"welcome",
         nothing,
         [](auto& p) { p.setWelcomeFinished(true); },
         {k(PreferenceKey::welcomeFinished)}},
        {"layout added",
         nothing,
         [](auto& p) { p.addLayout(makeLayout("A", "d1")); },
         {k(PreferenceKey::layouts)}},
        {"layout renamed",
         [](auto& p) { p.addLayout(makeLayout("A", "d1")); },
         [](auto& p) { p.setLayoutName("A", "Office"); },
         {k(PreferenceKey::layouts)}},
        {"layout restores",
         [](auto& p) { p.addLayout(makeLayout("A", "d1")); },
         [](auto& p) { p.setRestoresOnConnect("A", true); },
         {k(PreferenceKey::layouts)}},
        {"layout takes an action's keys",
         [](auto& p) { p.addLayout(makeLayout("A", "d1")); },
         [](auto& p) {
             p.setShortcut(WindowAction(WindowAction::maximize).defaultShortcut(),
                           ShortcutTarget::layout("A"));
         },
         {k(PreferenceKey::shortcuts), k(PreferenceKey::layouts)}},
        {"last layout deleted",
         [](auto& p) { p.addLayout(makeLayout("A", "d1")); },
         [](auto& p) { p.deleteLayout("A"); },
         {k(PreferenceKey::layouts)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Defaults::setStoreFolder(folder_ / c.name);
        store("other.setting", PlistValue::string("kept"));
        auto prefs = load();
        c.arrange(*prefs);
        const auto before = domain().dictionaryRepresentation();
        c.act(*prefs);
        EXPECT_EQ(changedKeys(before, domain().dictionaryRepresentation()), c.keys);

        const auto written = fileState();
        int notified = 0;
        prefs->observeWillChange([&] { ++notified; });
        c.act(*prefs);
        EXPECT_EQ(fileState(), written) << "the unchanged value was written again";
        EXPECT_EQ(notified, 0);
    }
}

TEST_F(PreferencesTest, ObserversHearOfAChangeBeforeItIsMade) {
    auto prefs = load();
    std::vector<double> seen;
    prefs->observeWillChange([&] { seen.push_back(prefs->gap()); });
    prefs->setGap(4);
    prefs->setGap(4.2);
    prefs->setGap(9);
    EXPECT_EQ(seen, (std::vector<double>{0, 4}));
}

TEST_F(PreferencesTest, GapIsRoundedAndClampedAndARepeatWritesNothing) {
    auto prefs = load();
    prefs->setGap(7.5);
    EXPECT_EQ(form(stored(PreferenceKey::gap)), form(PlistValue::real(8)));
    const auto written = fileState();
    prefs->setGap(8.2);
    EXPECT_EQ(fileState(), written);
    prefs->setGap(99);
    EXPECT_EQ(form(stored(PreferenceKey::gap)), form(PlistValue::real(24)));
    prefs->setGap(-0.4);
    EXPECT_EQ(prefs->gap(), 0);
}

TEST_F(PreferencesTest, SettersRefuseWhatTheirFieldCannotHold) {
    auto prefs = load();
    prefs->setIgnored("", true);
    prefs->setIgnored("com.a", true);
    prefs->setIgnored("com.a", true);
    EXPECT_EQ(prefs->ignoredApps(), (std::vector<std::string>{"com.a"}));

    prefs->setAnywhere(false, KeyModifiers{});
    EXPECT_EQ(prefs->anywhere(), (AnywhereSettings{true, KeyModifiers(3)}));

    prefs->setTodoOn(true);
    EXPECT_FALSE(prefs->todoOn()) << "Todo stays off without a Todo app";
    prefs->setTodoApp("");
    EXPECT_EQ(prefs->todoApp(), std::nullopt);

    prefs->setTodoStrip(TodoStrip::Side::left, std::nan(""));
    EXPECT_EQ(prefs->todoStrip(), TodoStrip::defaultStrip);

    prefs->setPickerGrid(0, 40);
    EXPECT_EQ(prefs->pickerGrid(), (PickerGrid{1, 24}));
    EXPECT_EQ(form(stored(PreferenceKey::pickerGrid)), form(PlistValue::string("1x24")));

    EXPECT_EQ(form(stored(PreferenceKey::todoOn)), "<absent>");
    EXPECT_EQ(form(stored(PreferenceKey::todoApp)), "<absent>");
    EXPECT_EQ(form(stored(PreferenceKey::anywhere)), "<absent>");
    EXPECT_EQ(form(stored(PreferenceKey::todoStrip)), "<absent>");
}

TEST_F(PreferencesTest, ClearingTheTodoAppWhileOnTurnsTodoOff) {
    auto prefs = load();
    prefs->setTodoApp("com.todo");
    prefs->setTodoOn(true);
    EXPECT_EQ(prefs->activeTodoStrip(), TodoStrip::defaultStrip);
    prefs->setTodoApp(std::nullopt);
    EXPECT_FALSE(prefs->todoOn());
    EXPECT_EQ(form(stored(PreferenceKey::todoApp)), "<absent>");
    EXPECT_EQ(form(stored(PreferenceKey::todoOn)), form(PlistValue::boolean(false)));
    EXPECT_EQ(prefs->activeTodoStrip(), std::nullopt);
}

TEST_F(PreferencesTest, ResettingSnapAreasGoesBackToTheDefaultAndRemovesTheKey) {
    auto prefs = load();
    prefs->setSnapArea(SnapAreaChoice::none(), SnapDirectional::top, false);
    ASSERT_NE(prefs->landscapeAreas(), SnapAreaLayout::defaultLandscape());
    EXPECT_EQ(prefs->snapAreaLayout(false).choice(SnapDirectional::top), SnapAreaChoice::none());
    prefs->resetSnapAreas(false);
    EXPECT_EQ(prefs->landscapeAreas(), SnapAreaLayout::defaultLandscape());
    EXPECT_EQ(form(stored(PreferenceKey::landscapeAreas)), "<absent>");
}

// MARK: Shortcut model

class ShortcutModelTest : public PreferencesTest {
  protected:
    static KeyShortcut builtIn(WindowAction::Value a) { return *WindowAction(a).defaultShortcut(); }
    // The stored overrides as JSON text.
    std::string storedShortcuts() const {
        auto value = stored(PreferenceKey::shortcuts);
        return value ? dataText(*value) : "<absent>";
    }
};

TEST_F(ShortcutModelTest, TakingAnotherTargetsBuiltInShortcutSwitchesItOffThere) {
    auto prefs = load();
    // center has ⌃⌥C built in; give it leftHalf's ⌃⌥←.
    prefs->setShortcut(builtIn(WindowAction::leftHalf), action(WindowAction::center));
    EXPECT_EQ(prefs->effectiveShortcut(action(WindowAction::center)),
              builtIn(WindowAction::leftHalf));
    EXPECT_EQ(prefs->effectiveShortcut(action(WindowAction::leftHalf)), std::nullopt);
    EXPECT_FALSE(prefs->usesDefaultShortcut(action(WindowAction::leftHalf)));
    EXPECT_EQ(storedShortcuts(), R"({"leftHalf":null,"center":{"key":123,"modifiers":3}})");

    // Giving leftHalf its own built-in back takes it from center, which then has none
    // (center's own built-in stays switched off until reset), and removes leftHalf's entry.
    prefs->setShortcut(builtIn(WindowAction::leftHalf), action(WindowAction::leftHalf));
    EXPECT_TRUE(prefs->usesDefaultShortcut(action(WindowAction::leftHalf)));
    EXPECT_EQ(prefs->effectiveShortcut(action(WindowAction::leftHalf)),
              builtIn(WindowAction::leftHalf));
    EXPECT_EQ(prefs->effectiveShortcut(action(WindowAction::center)), std::nullopt);
    EXPECT_EQ(storedShortcuts(), R"({"center":null})");
}

TEST_F(ShortcutModelTest, ATargetWithoutABuiltInThatLosesItsKeysHasNoEntryLeft) {
    auto prefs = load();
    const KeyShortcut keys{KeyCode::h, kControlOption};
    prefs->setShortcut(keys, action(WindowAction::centerHalf));  // no built-in
    prefs->setShortcut(keys, action(WindowAction::moveLeft));    // no built-in either
    EXPECT_EQ(prefs->shortcutOverrides(),
              (ShortcutOverrides{{action(WindowAction::moveLeft), keys}}));
    EXPECT_EQ(prefs->shortcutHolder(keys, std::nullopt), action(WindowAction::moveLeft));
    EXPECT_EQ(prefs->shortcutHolder(keys, action(WindowAction::moveLeft)), std::nullopt);
}

TEST_F(ShortcutModelTest, ClearingKeepsABuiltInOffAcrossAReloadAndDropsOtherEntries) {
    auto prefs = load();
    prefs->setShortcut(KeyShortcut{KeyCode::h, kControlOption}, action(WindowAction::centerHalf));
    prefs->setShortcut(std::nullopt, action(WindowAction::centerHalf));
    prefs->setShortcut(std::nullopt, action(WindowAction::maximize));
    EXPECT_EQ(prefs->shortcutOverrides(),
              (ShortcutOverrides{{action(WindowAction::maximize), std::nullopt}}));

    reloadFromDisk();
    auto again = load();
    EXPECT_EQ(again->effectiveShortcut(action(WindowAction::maximize)), std::nullopt);
    EXPECT_FALSE(again->effectiveShortcuts().contains(action(WindowAction::maximize)));
    EXPECT_EQ(again->actionShortcut(WindowAction::rightHalf), builtIn(WindowAction::rightHalf));
}

TEST_F(ShortcutModelTest, ALayoutTakingAnActionsKeysWritesBothKeys) {
    auto prefs = load();
    prefs->addLayout(makeLayout("A", "d1"));
    const auto layoutTarget = ShortcutTarget::layout("A");
    EXPECT_TRUE(prefs->usesDefaultShortcut(layoutTarget));

    prefs->setShortcut(builtIn(WindowAction::maximize), layoutTarget);
    EXPECT_EQ(prefs->effectiveShortcut(layoutTarget), builtIn(WindowAction::maximize));
    EXPECT_EQ(prefs->actionShortcut(WindowAction::maximize), std::nullopt);
    EXPECT_EQ(prefs->savedLayout("A")->shortcut, builtIn(WindowAction::maximize));
    EXPECT_EQ(storedShortcuts(), R"({"maximize":null})");
    EXPECT_FALSE(prefs->shortcutOverrides().contains(layoutTarget))
        << "layout shortcuts live in the layouts";

    // The action takes them back: the layout loses them.
    prefs->setShortcut(builtIn(WindowAction::maximize), action(WindowAction::maximize));
    EXPECT_EQ(prefs->savedLayout("A")->shortcut, std::nullopt);
    EXPECT_TRUE(prefs->usesDefaultShortcut(action(WindowAction::maximize)));

    const auto all = prefs->allShortcutTargets();
    EXPECT_EQ(all.size(), ShortcutTarget::all().size() + 1);
    EXPECT_EQ(all.back(), layoutTarget);
}

TEST_F(ShortcutModelTest, ResetKeepsOnlyLayoutShortcutsThatAreNoBuiltIn) {
    auto prefs = load();
    prefs->addLayout(makeLayout("A", "d1"));
    prefs->addLayout(makeLayout("B", "d2"));
    const KeyShortcut own{KeyCode::l, kControlOption};
    prefs->setShortcut(builtIn(WindowAction::topLeft), ShortcutTarget::layout("A"));
    prefs->setShortcut(own, ShortcutTarget::layout("B"));
    prefs->setShortcut(KeyShortcut{KeyCode::h, kControlOption}, action(WindowAction::center));

    prefs->resetShortcuts();
    EXPECT_TRUE(prefs->shortcutOverrides().empty());
    EXPECT_EQ(form(stored(PreferenceKey::shortcuts)), "<absent>");
    EXPECT_EQ(prefs->savedLayout("A")->shortcut, std::nullopt);
    EXPECT_EQ(prefs->savedLayout("B")->shortcut, own);
    EXPECT_EQ(prefs->actionShortcut(WindowAction::topLeft), builtIn(WindowAction::topLeft));

    reloadFromDisk();
    auto again = load();
    EXPECT_EQ(again->savedLayout("A")->shortcut, std::nullopt);
    EXPECT_EQ(again->savedLayout("B")->shortcut, own);
}

TEST_F(ShortcutModelTest, EffectiveShortcutsCoverEveryTargetThatHasOne) {
    auto prefs = load();
    prefs->addLayout(makeLayout("A", "d1"));
    prefs->setLayoutShortcut("A", KeyShortcut{KeyCode::l, kControlOption});
    prefs->setShortcut(std::nullopt, action(WindowAction::leftHalf));

    std::unordered_map<ShortcutTarget, KeyShortcut> expected;
    for (const ShortcutTarget& target : ShortcutTarget::all()) {
        if (auto s = target.defaultShortcut(); s && target != action(WindowAction::leftHalf)) {
            expected.emplace(target, *s);
        }
    }
    expected.emplace(ShortcutTarget::layout("A"), KeyShortcut{KeyCode::l, kControlOption});
    EXPECT_EQ(prefs->effectiveShortcuts(), expected);

    prefs->deleteLayout("A");
    EXPECT_EQ(prefs->effectiveShortcut(ShortcutTarget::layout("A")), std::nullopt);
    EXPECT_TRUE(prefs->usesDefaultShortcut(ShortcutTarget::layout("A")));
}

TEST_F(ShortcutModelTest, TodoTargetsAreAllowedOnlyWithATodoApp) {
    auto prefs = load();
    const ShortcutTarget toggle{TodoCommand(TodoCommand::toggleTodo)};
    const ShortcutTarget reflow{TodoCommand(TodoCommand::reflowTodo)};
    EXPECT_FALSE(prefs->allowsShortcutTarget(toggle));
    EXPECT_FALSE(prefs->allowsShortcutTarget(reflow));
    EXPECT_TRUE(prefs->allowsShortcutTarget(ShortcutTarget::sizePicker()));
    prefs->setTodoApp("com.todo");
    EXPECT_TRUE(prefs->allowsShortcutTarget(toggle));
    EXPECT_FALSE(prefs->allowsShortcutTarget(reflow));
    prefs->setTodoOn(true);
    EXPECT_TRUE(prefs->allowsShortcutTarget(reflow));
}

// MARK: Layouts

TEST_F(PreferencesTest, OnlyOneLayoutPerDisplayRestoresOnConnect) {
    auto prefs = load();
    prefs->addLayout(makeLayout("A", "d1"));
    prefs->addLayout(makeLayout("B", "d1"));
    prefs->addLayout(makeLayout("C", "d2"));
    prefs->setRestoresOnConnect("A", true);
    prefs->setRestoresOnConnect("C", true);
    prefs->setRestoresOnConnect("B", true);

    const auto flags = [&] {
        std::vector<bool> f;
        for (const auto& l : prefs->layouts()) f.push_back(l.restoresOnConnect);
        return f;
    };
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(prefs->layoutRestoredOnConnect("d1")->id, "B");
    EXPECT_EQ(prefs->layoutRestoredOnConnect("d2")->id, "C");
    EXPECT_EQ(prefs->layoutRestoredOnConnect("d3"), std::nullopt);

    prefs->setLayoutName("B", "Evening");
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, true}));
}

TEST_F(PreferencesTest, EditsOfLayoutsThatChangeNothingWriteNothing) {
    auto prefs = load();
    prefs->addLayout(makeLayout("A", "d1", "Desk"));
    const auto written = fileState();
    prefs->setLayoutName("A", "Desk");
    prefs->setLayoutName("missing", "Other");
    prefs->deleteLayout("missing");
    prefs->setRestoresOnConnect("missing", true);
    EXPECT_EQ(fileState(), written);

    prefs->deleteLayout("A");
    EXPECT_EQ(form(stored(PreferenceKey::layouts)), "<absent>");
    EXPECT_TRUE(prefs->layouts().empty());
}

TEST_F(PreferencesTest, AddingALayoutReplacesOneWithTheSameIdAtTheEnd) {
    auto prefs = load();
    prefs->addLayout(makeLayout("A", "d1", "First"));
    prefs->addLayout(makeLayout("B", "d1"));
    prefs->addLayout(makeLayout("A", "d1", "Again"));
    ASSERT_EQ(prefs->layouts().size(), 2u);
    EXPECT_EQ(prefs->layouts()[0].id, "B");
    EXPECT_EQ(prefs->layouts()[1], makeLayout("A", "d1", "Again"));
}

TEST_F(PreferencesTest, ACaptureFromAnotherDisplayStopsRestoringOnConnect) {
    auto prefs = load();
    prefs->addLayout(makeLayout("A", "d1"));
    prefs->addLayout(makeLayout("B", "d1"));
    prefs->setRestoresOnConnect("A", true);
    prefs->setRestoresOnConnect("B", true);  // A off, B on

    LayoutCapture sameDisplay{makeLayout("x", "d1").display, {}};
    platform::VirtualClock::setWallTime(800000000);
    prefs->setLayoutCapture("B", sameDisplay);
    EXPECT_TRUE(prefs->savedLayout("B")->restoresOnConnect);
    EXPECT_EQ(prefs->savedLayout("B")->savedAt, 800000000);
    EXPECT_TRUE(prefs->savedLayout("B")->windows.empty());

    LayoutCapture otherDisplay = sameDisplay;
    otherDisplay.display.id = "d2";
    platform::VirtualClock::setWallTime(800000100);
    prefs->setLayoutCapture("B", otherDisplay);
    const SavedLayout b = *prefs->savedLayout("B");
    EXPECT_FALSE(b.restoresOnConnect);
    EXPECT_EQ(b.display.id, "d2");
    EXPECT_EQ(b.savedAt, 800000100);
    EXPECT_EQ(b.name, "Desk");
}

// MARK: Unreadable data is kept

TEST_F(PreferencesTest, UndecodableShortcutsAreSetAsideBeforeTheFirstWrite) {
    const PlistValue original = jsonData(R"({"leftHalf":{"key":"left"}})");
    store(PreferenceKey::shortcuts, original);
    auto prefs = load();
    EXPECT_TRUE(prefs->shortcutOverrides().empty());
    EXPECT_EQ(form(stored("kesta.shortcuts.unreadable")), "<absent>") << "loading never writes";

    prefs->setShortcut(std::nullopt, action(WindowAction::rightHalf));
    EXPECT_EQ(form(stored("kesta.shortcuts.unreadable")), form(original));
    EXPECT_EQ(form(stored(PreferenceKey::shortcuts)), R"(data {"rightHalf":null})");

    prefs->setShortcut(std::nullopt, action(WindowAction::topHalf));
    EXPECT_EQ(form(stored("kesta.shortcuts.unreadable")), form(original));
    const auto notices = std::count_if(logged_.begin(), logged_.end(), [](const auto& r) {
        return r.message.find("kesta.shortcuts.unreadable") != std::string::npos;
    });
    EXPECT_EQ(notices, 1);
}

TEST_F(PreferencesTest, ShortcutsForUnknownTargetsAreSetAsideBeforeTheyAreDropped) {
    const PlistValue original =
        jsonData(R"({"leftHalf":null,"tileEverything":{"key":1,"modifiers":8}})");
    store(PreferenceKey::shortcuts, original);
    auto prefs = load();
    EXPECT_EQ(prefs->shortcutOverrides(),
              (ShortcutOverrides{{action(WindowAction::leftHalf), std::nullopt}}));
    prefs->resetShortcuts();
    EXPECT_EQ(form(stored(PreferenceKey::shortcuts)), "<absent>");
    EXPECT_EQ(form(stored("kesta.shortcuts.unreadable")), form(original));
}

TEST_F(PreferencesTest, OneBadLayoutCostsOnlyItselfAndIsKeptAside) {
    auto seed = load();
    seed->addLayout(makeLayout("A", "d1", "Good"));
    seed->addLayout(makeLayout("B", "d2", "Also good"));
    const auto seeded = stored(PreferenceKey::layouts);
    ASSERT_TRUE(seeded.has_value());
    std::string json = dataText(*seeded);
    // Break the second layout: its name becomes a number.
    const auto at = json.find("\"Also good\"");
    ASSERT_NE(at, std::string::npos);
    json.replace(at, std::string("\"Also good\"").size(), "42");
    const PlistValue original = jsonData(json);
    store(PreferenceKey::layouts, original);

    const auto before = fileState();
    auto prefs = load();
    ASSERT_EQ(prefs->layouts().size(), 1u);
    EXPECT_EQ(prefs->layouts()[0], makeLayout("A", "d1", "Good"));
    EXPECT_EQ(fileState(), before);

    prefs->setLayoutName("A", "Renamed");
    EXPECT_EQ(form(stored("kesta.layouts.unreadable")), form(original));
    reloadFromDisk();
    auto again = load();
    ASSERT_EQ(again->layouts().size(), 1u);
    EXPECT_EQ(again->layouts()[0].name, "Renamed");
}

TEST_F(PreferencesTest, UndecodableLayoutsAreSetAsideBeforeTheKeyIsRemoved) {
    const PlistValue original = PlistValue::string("not layouts");
    store(PreferenceKey::layouts, original);
    auto prefs = load();
    prefs->addLayout(makeLayout("A", "d1"));
    prefs->deleteLayout("A");
    EXPECT_EQ(form(stored(PreferenceKey::layouts)), "<absent>");
    EXPECT_EQ(form(stored("kesta.layouts.unreadable")), form(original));
}

// A backup never replaces an earlier one: it takes the next free name, and the log says
// which.
TEST_F(PreferencesTest, ASecondBackupOfAKeyTakesTheNextFreeName) {
    const PlistValue earlier = jsonData(R"({"leftHalf":"kept from an earlier run"})");
    store("kesta.shortcuts.unreadable", earlier);
    store("kesta.shortcuts.unreadable.2", earlier);
    const PlistValue original = jsonData(R"({"leftHalf":{"key":"left"}})");
    store(PreferenceKey::shortcuts, original);
    auto prefs = load();
    prefs->setShortcut(std::nullopt, action(WindowAction::rightHalf));
    EXPECT_EQ(form(stored("kesta.shortcuts.unreadable")), form(earlier));
    EXPECT_EQ(form(stored("kesta.shortcuts.unreadable.2")), form(earlier));
    EXPECT_EQ(form(stored("kesta.shortcuts.unreadable.3")), form(original));
    EXPECT_TRUE(std::any_of(logged_.begin(), logged_.end(), [](const auto& r) {
        return r.message.find("kept in kesta.shortcuts.unreadable.3") != std::string::npos;
    }));
}

// A stored snap-area layout with a member that is no string is no layout: the orientation's
// default is used, and the stored value is set aside before the first write over it.
TEST_F(PreferencesTest, SnapAreaLayoutsThatDoNotDecodeGiveTheDefaultAndAreKeptAside) {
    struct Case {
        const char* name;
        PlistValue value;
    };
    const Case cases[] = {
        {"a null member", jsonData(R"({"top":null})")},
        {"a number beside a good choice", jsonData(R"({"left":"action:leftHalf","top":3})")},
        {"no JSON", jsonData(R"({"top":)")},
        {"text instead of data", PlistValue::string(R"({"top":"action:maximize"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        domain().remove("kesta.snapAreas.portrait.unreadable");
        store(PreferenceKey::portraitAreas, c.value);
        auto prefs = load();
        EXPECT_EQ(prefs->snapAreaLayout(true), SnapAreaLayout::defaultPortrait());
        EXPECT_EQ(prefs->snapAreaLayout(false), SnapAreaLayout::defaultLandscape());
        EXPECT_EQ(form(stored("kesta.snapAreas.portrait.unreadable")), "<absent>");
        prefs->setSnapArea(SnapAreaChoice::action(WindowAction::center), SnapDirectional::top,
                           true);
        EXPECT_EQ(form(stored("kesta.snapAreas.portrait.unreadable")), form(c.value));
    }
}

// A stored layout that decodes but names an edge or a choice this version does not know
// keeps its other choices; what it left out is kept aside before the first write.
TEST_F(PreferencesTest, SnapAreaMembersLeftOutAreKeptAside) {
    const PlistValue original =
        jsonData(R"({"top":"action:maximize","middle":"action:center","left":"compound:nope"})");
    store(PreferenceKey::landscapeAreas, original);
    auto prefs = load();
    SnapAreaLayout expected;
    expected.setChoice(SnapAreaChoice::action(WindowAction::maximize), SnapDirectional::top);
    EXPECT_EQ(prefs->snapAreaLayout(false), expected);
    prefs->setSnapArea(SnapAreaChoice::action(WindowAction::center), SnapDirectional::bottom,
                       false);
    EXPECT_EQ(form(stored("kesta.snapAreas.landscape.unreadable")), form(original));
}

// MARK: Login item

TEST_F(PreferencesTest, TheLoginItemIsRegisteredOnceOnTheFirstRunOnly) {
    auto prefs = load();
    EXPECT_EQ(prefs->loginItem().status(), platform::LoginItemStatus::notRegistered);
    prefs->setUpLoginItemOnce();
    EXPECT_EQ(prefs->loginItem().status(), platform::LoginItemStatus::enabled);
    EXPECT_EQ(form(stored(PreferenceKey::loginItemSetUp)), form(PlistValue::boolean(true)));

    prefs->setLoginItem(false);
    EXPECT_EQ(prefs->loginItem().status(), platform::LoginItemStatus::notRegistered);
    prefs->setUpLoginItemOnce();
    EXPECT_EQ(prefs->loginItem().status(), platform::LoginItemStatus::notRegistered)
        << "a later launch does not register it again";
    prefs->setLoginItem(true);
    EXPECT_EQ(prefs->loginItem().status(), platform::LoginItemStatus::enabled);
}

TEST_F(PreferencesTest, AFailedFirstRegistrationIsNotRetried) {
    auto prefs = std::make_unique<KestaPreferences>(
        domain(), platform::LoginItem(std::string(kDomain), "", folder_ / "autostart"));
    prefs->setUpLoginItemOnce();
    EXPECT_EQ(form(stored(PreferenceKey::loginItemSetUp)), form(PlistValue::boolean(true)));
    EXPECT_EQ(prefs->loginItem().status(), platform::LoginItemStatus::notFound);
}

TEST_F(PreferencesTest, TheSettingsSwitchMarksTheLoginItemAsSetUp) {
    auto prefs = load();
    prefs->setLoginItem(false);
    EXPECT_EQ(form(stored(PreferenceKey::loginItemSetUp)), form(PlistValue::boolean(true)));
    prefs->setUpLoginItemOnce();
    EXPECT_EQ(prefs->loginItem().status(), platform::LoginItemStatus::notRegistered);
}

TEST_F(PreferencesTest, TheDefaultLoginItemIsTheAutostartEntryOfTheConfigFolder) {
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1), 0);
    KestaPreferences prefs(domain());
    prefs.setLoginItem(true);
    EXPECT_EQ(prefs.loginItem().status(), platform::LoginItemStatus::enabled);
    EXPECT_TRUE(fs::exists(folder_ / "config" / "autostart" / "app.quennorbask.kesta.desktop"));
    prefs.setLoginItem(false);
    EXPECT_EQ(prefs.loginItem().status(), platform::LoginItemStatus::notRegistered);
}

}  // namespace
}  // namespace kesta
