#include "kit/shared/shared_notes.h"

#include <gtest/gtest.h>

#include "kit/shared/shared_document.h"
#include "kit/shared/shared_test_support.h"
#include "platform/test_support.h"

#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_json.h"
#include "platform/internet_date.h"

namespace orrinvel {

void PrintTo(const QuickNote& n, std::ostream* os) {
    *os << n.id << " \"" << n.text << "\" " << n.created << "/" << n.modified << (n.pinned ? " pinned" : "");
}

namespace {

using testing_support::uuid;

using nlohmann::json;
using NoteEditing::Range;

TEST(QuickNote, TitlesAndBodies) {
    struct Case {
        std::string text;
        std::optional<std::string> title;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"\n  \n  Shopping  \nmilk\neggs", "Shopping", "milk\neggs"},
        {"\n \n\t\n", std::nullopt, ""},
        {"one\r\ntwo\r\nthree", "one", "two\n\nthree"},
        {"Title\u2028\u2028  body line  \n\n", "Title", "body line"},
        {"\tLone", "Lone", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuickNote::make(uuid(1), c.text, 0).titleAndBody(), std::make_pair(c.title, c.body));
    }
    EXPECT_TRUE(QuickNote::make(uuid(1), "  \t\n", 0).isBlank());
    EXPECT_TRUE(QuickNote::make(uuid(1), "\u2029", 0).isBlank());
    EXPECT_FALSE(QuickNote::make(uuid(1), " x ", 0).isBlank());
}

TEST(SharedNotes, DecodesLeniently) {
    const double past = ClipboardPins::distantPast;
    const auto value = SharedNotes::decode(json::parse(R"({"notes":[
        {"id":")" + uuid(1) + R"(","text":"first","created":1,"modified":2,"pinned":true},
        {"id":")" + uuid(1) + R"(","text":"repeat"},
        {"text":"no id"},
        5,
        {"id":")" + uuid(2) + R"(","text":7,"modified":9},
        {"id":")" + uuid(3) + R"(","created":4,"pinned":"yes"},
        {"id":")" + uuid(4) + R"(","extra":1}
    ]})"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->version, 1);
    const std::vector<QuickNote> expected = {
        {uuid(1), "first", 1, 2, true},
        {uuid(2), "", 9, 9, false},
        {uuid(3), "", 4, 4, false},
        {uuid(4), "", past, past, false, KeptJSON{{}, {{"extra", 1}}}},
    };
    EXPECT_EQ(value->notes, expected);
    EXPECT_TRUE(SharedNotes::decode(json::parse(R"({"notes":"x","version":"2"})"))->notes.empty());
    // A version above INT64_MAX reads and writes back exactly.
    for (const std::string big : {"9223372036854775808", "18446744073709551615"}) {
        SCOPED_TRACE(big);
        auto high = SharedNotes::decode(json::parse(R"({"notes":[],"version":)" + big + "}"));
        ASSERT_TRUE(high);
        EXPECT_EQ(shared_json::encode(high->encode()), R"({"notes":[],"version":)" + big + "}");
    }
    EXPECT_FALSE(SharedNotes::decode(json::parse("[]")));
    EXPECT_EQ(shared_json::encode(SharedNotes({{uuid(5), "a/b", 1, 2.5, false}}).encode()),
              R"({"notes":[{"created":1,"id":")" + uuid(5) +
                  R"(","modified":2.5,"pinned":false,"text":"a\/b"}],"version":1})");
}

// A stored note this app cannot read (a newer shape, a repeated id) and a member it
// does not know survive an edit of another note, in their place; they are not shown.
TEST(SharedNotes, KeepWhatTheyCannotDecode) {
    const json stranger = {{"body", {{"rich", true}}}};
    const json repeat = {{"id", uuid(1)}, {"text", "repeat"}};
    auto value = SharedNotes::decode(json{
        {"future", {{"sync", 2}}},
        {"notes",
         {stranger,
          {{"id", uuid(1)}, {"text", "a"}, {"created", 1}, {"modified", 1}, {"colour", "blue"}},
          repeat}},
        {"version", 1}});
    ASSERT_TRUE(value);
    ASSERT_EQ(value->notes.size(), 1u);
    value->setText("b", uuid(1), 5, 10);
    const json written = value->encode();
    ASSERT_EQ(written["notes"].size(), 3u);
    EXPECT_EQ(written["notes"][0], stranger);
    EXPECT_EQ(written["notes"][1]["text"], "b");
    EXPECT_EQ(written["notes"][1]["colour"], "blue") << "its unknown member kept";
    EXPECT_EQ(written["notes"][2], repeat);
    EXPECT_EQ(written["future"], (json{{"sync", 2}}));
    EXPECT_EQ(SharedNotes::decode(written)->encode(), written) << "stable through another round";
}

TEST(SharedNotes, DisplayOrder) {
    SharedNotes value({
        {uuid(3), "today b", 0, 200, false},
        {uuid(1), "   \n", 0, 999, true},
        {uuid(2), "today a", 0, 200, false},
        {uuid(4), "pinned yesterday", 0, 100, true},
        {uuid(5), "older", 0, 50, false},
    });
    std::vector<std::string> ids;
    for (const auto& n : value.ordered()) ids.push_back(n.id);
    EXPECT_EQ(ids, (std::vector<std::string>{uuid(4), uuid(2), uuid(3), uuid(5)}));
}

TEST(SharedNotes, StaleEditsNeverOverwriteNewerOnes) {
    const double t10_00 = 36000, t10_05 = 36300, t10_06 = 36360, t10_07 = 36420;
    struct Case {
        const char* what;
        double stored;
        std::string text;
        std::string expectedText;
        double expectedModified;
    };
    const std::vector<Case> cases = {
        {"stored newer and not in the future: unchanged", t10_05, "edit", "stored", t10_05},
        {"stored in the future: applied", t10_07, "edit", "edit", t10_00},
        {"same text: the time stays", t10_00 - 60, "stored", "stored", t10_00 - 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharedNotes value({{uuid(1), "stored", 0, c.stored, false}});
        value.setText(c.text, uuid(1), t10_00, t10_06);
        ASSERT_EQ(value.notes.size(), 1u);
        EXPECT_EQ(value.notes[0].text, c.expectedText);
        EXPECT_EQ(value.notes[0].modified, c.expectedModified);
    }

    SharedNotes value({{uuid(1), "stored", 0, 10, false}});
    value.setText("  \t\n", uuid(1), 20, 30);
    EXPECT_TRUE(value.notes.empty()) << "a blank text removes the note";
    value.setText(" ", uuid(2), 20, 30);
    EXPECT_TRUE(value.notes.empty());
    value.setText("new", uuid(2), 20, 30);
    EXPECT_EQ(value.notes, (std::vector<QuickNote>{{uuid(2), "new", 20, 20, false}}));

    // An older pinned copy only pins; a newer one replaces text, time and pin.
    value.upsert({uuid(2), "older", 5, 10, true}, 30);
    EXPECT_EQ(value.notes, (std::vector<QuickNote>{{uuid(2), "new", 20, 20, true}}));
    value.upsert({uuid(2), "newer", 5, 25, false}, 30);
    EXPECT_EQ(value.notes, (std::vector<QuickNote>{{uuid(2), "newer", 20, 25, false}}));
    value.upsert({uuid(3), "", 5, 25, false}, 30);
    EXPECT_EQ(value.notes.size(), 1u);
    value.upsert({uuid(2), " ", 5, 26, false}, 30);
    EXPECT_TRUE(value.notes.empty());

    SharedNotes twice({{uuid(1), "a", 0, 0, false}, {uuid(2), "b", 0, 0, false}, {uuid(1), "c", 0, 0, false}});
    twice.remove(uuid(1));
    EXPECT_EQ(twice.notes.size(), 1u);
    twice.remove(uuid(9));
    EXPECT_EQ(twice.notes.size(), 1u);
}

TEST(NoteEditing, ChangedRangesKeepCharactersWhole) {
    struct Case {
        std::string oldText, newText;
        Range oldRange, newRange;
    };
    const std::vector<Case> cases = {
        {"abc", "abxc", {2, 0}, {2, 1}},
        {"abc", "abc", {3, 0}, {3, 0}},
        {"aaa", "aa", {2, 1}, {2, 0}},
        {"a\U0001F600b", "a\U0001F60Eb", {1, 2}, {1, 2}},
        {"e\xcc\x81x", "e\xcc\x82x", {0, 2}, {0, 2}},   // a letter with another mark
        {"", "new", {0, 0}, {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oldText + " -> " + c.newText);
        EXPECT_EQ(NoteEditing::changedRanges(c.oldText, c.newText), std::make_pair(c.oldRange, c.newRange));
    }
}

TEST(NoteEditing, SelectionsFollowTheText) {
    struct Case {
        const char* what;
        Range selection;
        std::string oldText, newText;
        Range carried;
    };
    const std::vector<Case> cases = {
        {"caret at the end, six inserted in the middle", {11, 0}, "hello world", "hello there world",
         {17, 0}},
        {"caret inside a replaced word", {8, 0}, "the old word", "the new phrase", {14, 0}},
        {"caret before the change", {2, 0}, "the old word", "the new phrase", {2, 0}},
        {"caret at the start of the change", {4, 0}, "the old word", "the new phrase", {4, 0}},
        {"a selection over the change", {2, 6}, "the old word", "the new phrase", {2, 12}},
        {"a text cut short", {10, 2}, "hello world", "hello", {5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NoteEditing::carrySelection(c.selection, c.oldText, c.newText), c.carried);
    }
}

TEST(SharedNotesImport, TesselWidgetsBecomeNotes) {
    const std::string named = uuid(50);
    auto widget = [](int id, const std::string& text, std::optional<std::string> note = std::nullopt) {
        json options = {{"text", text}};
        if (note) options["note"] = *note;
        return json{{"id", uuid(id)}, {"kind", "note"}, {"options", options}};
    };
    const json list = json::array({
        widget(1, "same"),
        widget(2, "same"),
        widget(3, "  \n"),
        widget(4, "named", named),
        widget(5, "named", named),
        widget(6, "bad option", "not-a-uuid"),
        {{"id", uuid(7)}, {"kind", "clock"}, {"options", {{"text", "clock"}}}},
        {{"id", uuid(8)}, {"kind", "note"}, {"options", {{"text", "x"}, {"n", 1}}}},
    });
    const auto widgets = SharedNotes::decodeTesselWidgets(list.dump());
    ASSERT_EQ(widgets.size(), 7u);
    EXPECT_EQ(widgets[5].note, std::nullopt);
    EXPECT_EQ(widgets[6].text, "");

    const double now = 1000;
    SharedNotes value;
    const auto binding = value.adoptTesselWidgets(widgets, {}, now);
    ASSERT_EQ(value.notes.size(), 5u);
    const std::vector<std::pair<std::string, double>> first = {
        {uuid(1), now}, {uuid(2), now - 1}, {named, now - 3}, {"", now - 4}, {uuid(6), now - 5}};
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        if (!first[i].first.empty()) {
            EXPECT_EQ(value.notes[i].id, first[i].first);
        }
        EXPECT_EQ(value.notes[i].created, first[i].second);
        EXPECT_EQ(value.notes[i].modified, first[i].second);
    }
    EXPECT_NE(value.notes[3].id, named) << "a second widget naming the note gets a new id";
    EXPECT_TRUE(shared_json::canonicalUUID(value.notes[3].id));
    EXPECT_EQ(binding.size(), 5u);
    EXPECT_EQ(binding.at(uuid(5)), value.notes[3].id);
    EXPECT_EQ(binding.count(uuid(3)), 0u);
}

TEST(SharedNotesImport, AdoptingUpdatesOnlyNeverEditedNotes) {
    const std::vector<SharedNotes::TesselWidget> widgets = {{uuid(1), std::nullopt, "changed"}};
    SharedNotes fresh({{uuid(1), "old", 500, 500, false}});
    (void)fresh.adoptTesselWidgets(widgets, {}, 1000);
    EXPECT_EQ(fresh.notes, (std::vector<QuickNote>{{uuid(1), "changed", 500, 1000, false}}));
    SharedNotes future({{uuid(1), "old", 2000, 2000, false}});
    (void)future.adoptTesselWidgets(widgets, {}, 1000);
    EXPECT_EQ(future.notes[0].modified, 2000) << "the later of creation and the widget's time";

    SharedNotes edited({{uuid(1), "old", 500, 600, false}, {uuid(2), " changed ", 0, 0, false}});
    const auto binding = edited.adoptTesselWidgets(widgets, {}, 1000);
    EXPECT_EQ(binding.at(uuid(1)), uuid(2)) << "bound to the note of the same text";
    EXPECT_EQ(edited.notes[0].text, "old");

    SharedNotes alone({{uuid(1), "old", 500, 600, false}});
    (void)alone.adoptTesselWidgets(widgets, {}, 1000);
    ASSERT_EQ(alone.notes.size(), 2u);
    EXPECT_EQ(alone.notes[0].text, "old");
    EXPECT_NE(alone.notes[1].id, uuid(1));
    EXPECT_EQ(alone.notes[1].text, "changed");
}

TEST(SharedNotesImport, PenmarNotesJoinOnce) {
    const auto penmar = SharedNotes::decodePenmarNotes(R"({"version":1,"notes":[
        {"id":")" + uuid(1) + R"(","text":"same id","created":"2024-05-01T09:30:00Z","modified":"2024-05-01T11:30:00+02:00","pinned":true},
        {"id":")" + uuid(2) + R"(","text":"  tessel text ","created":"2024-05-01T09:30:00Z","pinned":true},
        {"id":")" + uuid(3) + R"(","text":"new","created":5,"modified":"2024-05-01T09:30:00.5Z"},
        {"id":")" + uuid(4) + R"(","text":"dated","created":5,"modified":"2024-05-01T09:30:00Z"}
    ]})");
    ASSERT_TRUE(penmar);
    ASSERT_EQ(penmar->size(), 4u);
    const double may1 = *platform::parseInternetDateTime("2024-05-01T09:30:00Z");
    EXPECT_EQ((*penmar)[0].created, may1);
    EXPECT_EQ((*penmar)[0].modified, may1);
    EXPECT_EQ((*penmar)[2].created, ClipboardPins::distantPast) << "numbers are no dates there";
    EXPECT_EQ((*penmar)[3].created, may1);
    EXPECT_FALSE(SharedNotes::decodePenmarNotes("[]"));

    const std::vector<SharedNotes::TesselWidget> tessel = {{uuid(1), std::nullopt, "from tessel"},
                                                           {uuid(9), std::nullopt, "tessel text"}};
    const auto value = SharedNotes::legacy(tessel, *penmar, 1000);
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& n : value.notes) got.emplace_back(n.text, n.pinned);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{
                       {"from tessel", true}, {"tessel text", true}, {"new", false}, {"dated", false}}));
    EXPECT_EQ(SharedNotes::legacy({}, {}, 0), SharedNotes());
}

// Two processes type into different notes of one document at once; both keep theirs.
TEST(SharedNotesDocument, ConcurrentWritersOfDifferentNotesBothKeepTheirs) {
    platform::testing_support::TemporaryFolder temp;
    SharedDocuments::setBaseFolder(temp.path());
    const auto codes = testing_support::runProcessesAtOnce(2, [&](int index) {
        const int writer = index + 1;
        platform::NotificationCenter center;
        auto doc = SharedDocument<SharedNotes>::create(std::string(SharedNotes::documentName),
                                                       SharedNotes(), {}, &center);
        bool ok = doc != nullptr;
        for (int i = 1; ok && i <= 200; ++i) {
            ok = doc->update([&](SharedNotes& v) {
                v.setText("writer " + std::to_string(writer) + " edit " + std::to_string(i),
                          uuid(writer), i, 1000);
            });
        }
        return ok ? 0 : 1;
    });
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    platform::NotificationCenter center;
    auto doc = SharedDocument<SharedNotes>::create(std::string(SharedNotes::documentName),
                                                   SharedNotes(), {}, &center);
    EXPECT_EQ(doc->revision(), 400);
    ASSERT_TRUE(doc->value().note(uuid(1)) && doc->value().note(uuid(2)));
    EXPECT_EQ(doc->value().note(uuid(1))->text, "writer 1 edit 200");
    EXPECT_EQ(doc->value().note(uuid(2))->text, "writer 2 edit 200");
    SharedDocuments::setBaseFolder(std::nullopt);
}

}  // namespace
}  // namespace orrinvel
