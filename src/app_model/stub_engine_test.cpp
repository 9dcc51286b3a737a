#include "app_model/stub_engine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app_model/kesta_preferences.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace kesta {
namespace {

// The text of a log line after its time stamp.
std::string textOf(const std::string& line) {
    const auto blank = line.find(' ');
    return blank == std::string::npos ? line : line.substr(blank + 1);
}

std::vector<std::string> texts(const KestaStubEngine& engine) {
    std::vector<std::string> out;
    for (const auto& line : engine.log()) out.push_back(textOf(line));
    return out;
}

KestaDisplay display(std::string uuid) {
    KestaDisplay d;
    d.uuid = std::move(uuid);
    return d;
}

TEST(StubEngineTest, EveryCallIsLoggedAsTheOneLineItStandsFor) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kesta-stub-" + std::to_string(::getpid()));
    platform::Defaults::setStoreFolder(folder);
    KestaPreferences preferences(*platform::Defaults::domain("app.quennorbask.kesta"),
                                 platform::LoginItem("app.quennorbask.kesta", "", ""));
    auto engine = std::make_shared<KestaStubEngine>();
    KestaWindowEngine& e = *engine;
    SavedLayout layout;
    layout.name = "Desk";

    e.stop();
    e.setActive(false, std::nullopt);
    e.setActive(false, KestaPause::locked);
    e.setActive(true, std::nullopt);
    e.preferencesChanged(KestaPreferenceChange::sizePicker, preferences);
    e.displaysChanged({display("A-1"), display("B-2")});
    e.displaysChanged({});
    e.todo(TodoCommand::reflowTodo);
    e.openSizePicker();
    e.captureLayout("A-1", {});
    e.captureLayout(std::nullopt, {});
    e.restore(layout, std::nullopt, "asked");
    e.setShortcutsSuspended(true);
    e.setShortcutsSuspended(false);
    e.remakeEventTap();

    EXPECT_EQ(texts(*engine), (std::vector<std::string>{
                                  "stop",
                                  "active false",
                                  "active false, paused: locked",
                                  "active true",
                                  "preferences changed: sizePicker",
                                  R"(displays changed: ["A-1", "B-2"])",
                                  "displays changed: []",
                                  "todo reflowTodo",
                                  "size picker",
                                  "capture layout on A-1",
                                  "capture layout on the front window's screen",
                                  "restore Desk (asked)",
                                  "shortcuts suspended",
                                  "shortcuts back",
                                  "event tap made again",
                              }));
    EXPECT_TRUE(engine->isActive());
    EXPECT_FALSE(std::filesystem::exists(folder / "app.quennorbask.kesta.plist"))
        << "the stub wrote the preferences";
    platform::Defaults::setStoreFolder(std::nullopt);
    std::filesystem::remove_all(folder);
}

TEST(StubEngineTest, LogLinesStartWithTheTimeInISO8601) {
    platform::VirtualClock::setWallTime(789000000.25);
    KestaStubEngine engine;
    engine.stop();
    ASSERT_EQ(engine.log().size(), 1u);
    EXPECT_EQ(engine.log().front(), platform::formatISO8601(789000000.25) + " stop");
}

TEST(StubEngineTest, AnInactiveStubRefusesActions) {
    KestaStubEngine engine;
    int changes = 0;
    engine.setOnReportChange([&] { ++changes; });
    engine.perform(WindowAction::leftHalf);
    EXPECT_EQ(texts(engine), std::vector<std::string>{"leftHalf ignored: not active"});
    EXPECT_EQ(engine.report(), KestaEngineReport{});
    EXPECT_EQ(changes, 0);
}

TEST(StubEngineTest, AnActiveStubRecordsTheLastActionAndReportsOnlyChanges) {
    KestaStubEngine engine;
    int changes = 0;
    engine.setOnReportChange([&] { ++changes; });
    engine.setActive(true, std::nullopt);

    engine.perform(WindowAction::maximize);
    KestaEngineReport expected;
    expected.lastAction = WindowAction::maximize;
    EXPECT_EQ(engine.report(), expected);
    EXPECT_EQ(changes, 1);

    engine.perform(WindowAction::maximize);
    EXPECT_EQ(changes, 1) << "the same action again changes nothing in the report";
    EXPECT_EQ(texts(engine).back(), "perform maximize");

    KestaEngineReport taken = expected;
    taken.shortcutsTaken = {ShortcutTarget(WindowAction(WindowAction::center))};
    engine.setReport(taken);
    engine.setReport(taken);
    EXPECT_EQ(changes, 2);
    engine.perform(WindowAction::center);
    taken.lastAction = WindowAction::center;
    EXPECT_EQ(engine.report(), taken) << "the other fields are kept";
}

TEST(StubEngineTest, TheLogKeepsTheLast40Lines) {
    KestaStubEngine engine;
    for (int i = 0; i < 41; ++i) engine.todo(i == 0 ? TodoCommand::toggleTodo : TodoCommand::reflowTodo);
    ASSERT_EQ(engine.log().size(), 40u);
    EXPECT_EQ(textOf(engine.log().front()), "todo reflowTodo") << "the first line was dropped";
    for (int i = 0; i < 30; ++i) engine.stop();
    EXPECT_EQ(engine.log().size(), 40u);
    EXPECT_EQ(textOf(engine.log()[9]), "todo reflowTodo");
    EXPECT_EQ(textOf(engine.log()[10]), "stop");
}

TEST(StubEngineTest, ACaptureCompletesAtOnceWithNone) {
    KestaStubEngine engine;
    int calls = 0;
    std::optional<LayoutCapture> got = LayoutCapture{};
    engine.captureLayout("A-1", [&](std::optional<LayoutCapture> capture) {
        ++calls;
        got = std::move(capture);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, std::nullopt);
}

TEST(StubEngineTest, TheCallbacksAndTheFilterAreKept) {
    KestaStubEngine engine;
    EXPECT_FALSE(engine.shortcutFilter());
    EXPECT_FALSE(engine.onToggleTodo());
    engine.setShortcutFilter([](const ShortcutTarget& t) { return t == ShortcutTarget::sizePicker(); });
    ASSERT_TRUE(engine.shortcutFilter());
    EXPECT_TRUE(engine.shortcutFilter()(ShortcutTarget::sizePicker()));
    EXPECT_FALSE(engine.shortcutFilter()(ShortcutTarget(WindowAction(WindowAction::center))));
    engine.setShortcutFilter(nullptr);
    EXPECT_FALSE(engine.shortcutFilter());
}

TEST(EngineValuesTest, PausesParseOnlyTheirRawTexts) {
    for (KestaPause pause : KestaPause::allCases()) {
        SCOPED_TRACE(pause.rawValue());
        EXPECT_EQ(KestaPause::parse(pause.rawValue()), pause);
    }
    EXPECT_EQ(KestaPause::parse("Locked"), std::nullopt);
    EXPECT_EQ(KestaPause::parse(""), std::nullopt);
}

}  // namespace
}  // namespace kesta
