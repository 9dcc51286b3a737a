#include "ui/settings/todo_summary.h"

#include <gtest/gtest.h>

#include "app_model/kesta_preferences.h"
#include "platform/defaults.h"
#include "platform/test_support.h"

namespace kesta {
namespace {

TEST(TodoSummaryTest, SaysWhetherAndWhereTodoKeepsItsApp) {
    platform::testing_support::TemporaryFolder folder;
    platform::Defaults::setStoreFolder(folder.path());
    struct Case {
        std::optional<std::string> app;
        bool on;
        TodoStrip::Side side;
        std::string summary;
    };
    const Case cases[] = {
        {std::nullopt, true, TodoStrip::Side::right, "Not set up"},
        {"com.example.notes", false, TodoStrip::Side::right, "Off"},
        {"com.example.notes", true, TodoStrip::Side::left, "Notes on the left"},
        {"com.example.notes", true, TodoStrip::Side::right, "Notes on the right"},
    };
    const AppNameLookup names = [](std::string_view id) {
        return id == "com.example.notes" ? std::string("Notes") : std::string(id);
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        KestaPreferences preferences(
            *platform::Defaults::domain("app.quennorbask.kesta.todosummary" + std::to_string(n++)));
        preferences.setTodoApp(c.app);
        preferences.setTodoOn(c.on);
        preferences.setTodoStrip(c.side, 400);
        EXPECT_EQ(todoSummary(preferences, names), c.summary);
    }
    platform::Defaults::setStoreFolder(std::nullopt);
}

}  // namespace
}  // namespace kesta
