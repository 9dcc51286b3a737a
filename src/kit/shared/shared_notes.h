#pragma once
// The value of the shared "notes" document: quick notes that the user writes in any
// of the maker's apps; the stale-edit rule that keeps an older edit from overwriting
// a newer one; display order and titles; NoteEditing, which keeps an editor's
// selection in place when its text is replaced by a newer version; and the one-time
// import of the sibling apps' notes.
//
// Values without shared state; any thread. Changes reach the document as mutations
// of its update, applied to the stored value under the document's lock.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/kept_json.h"

namespace orrinvel {

// How dates are written in a notes value: seconds since 2001-01-01 (the shared
// document) or internet date-times to the second (the Penmar app's file).
enum class NoteDates { seconds, internet };

struct QuickNote {
    std::string id;  // a UUID, upper case
    std::string text;
    double created = 0;
    double modified = 0;
    bool pinned = false;
    // Members this app does not know, written back as they were (the document's own
    // form only: an import takes none of another app's file).
    KeptJSON kept = {};

    friend bool operator==(const QuickNote&, const QuickNote&) = default;

    // `modified` none: the creation time.
    static QuickNote make(std::string id, std::string text, double created,
                          std::optional<double> modified = std::nullopt, bool pinned = false);

    // Empty once white space and newlines are trimmed from both ends.
    bool isBlank() const;
    // The first line with more than white space, trimmed, and the lines after it (leading
    // blank ones skipped) joined by line feeds and trimmed; no title: an empty body.
    std::pair<std::optional<std::string>, std::string> titleAndBody() const;

    // None without a readable "id"; other members fall back (text empty, a missing date
    // the other one or the distant past, pinned false).
    static std::optional<QuickNote> decode(const nlohmann::json& json, NoteDates dates = NoteDates::seconds);
    nlohmann::json encode() const;
};

struct SharedNotes {
    static constexpr std::string_view documentName = "notes";
    static constexpr std::int64_t currentVersion = 1;

    // Any JSON integer, kept exactly: a newer app's number may lie above INT64_MAX.
    nlohmann::json version = currentVersion;
    std::vector<QuickNote> notes;  // stored order
    // Stored notes that do not decode (or repeat an id) and members this app does
    // not know: written back as they were, never shown.
    KeptJSON kept;

    SharedNotes() = default;
    explicit SharedNotes(std::vector<QuickNote> notes) : notes(std::move(notes)) {}
    friend bool operator==(const SharedNotes&, const SharedNotes&) = default;

    // The document file (the shared folder is made).
    static std::filesystem::path fileURL();

    const QuickNote* note(std::string_view id) const;
    // The notes that are not blank: pinned first, then the latest modified, then by id.
    std::vector<QuickNote> ordered() const;

    // The user typed `text` into note `id` at `editedAt`: applied unless the stored note
    // is newer (see storedIsNewer); a blank text removes the note; a new id appends one.
    void setText(const std::string& text, std::string_view id, double editedAt, double now);
    // Stores a whole note by its id, under the same rule (an older one only pins).
    void upsert(const QuickNote& incoming, double now);
    // Removes every note with that id.
    void remove(std::string_view id);
    // True when `stored` is later than `incoming` and not later than `now`.
    static bool storedIsNewer(double stored, double incoming, double now);

    // Fails only for a value that is not a JSON object; of notes with one id the first
    // is read.
    static std::optional<SharedNotes> decode(const nlohmann::json& json,
                                             NoteDates dates = NoteDates::seconds);
    nlohmann::json encode() const;

    // The import from the sibling apps.

    // One note widget of the Tessel app.
    struct TesselWidget {
        std::string widget;               // the widget's UUID
        std::optional<std::string> note;  // the shared note its "note" option names
        std::string text;
        friend bool operator==(const TesselWidget&, const TesselWidget&) = default;
    };
    // The note widgets of a domain's "widgets" value (refreshed from disk), in order.
    static std::vector<TesselWidget> readTesselWidgets(std::string_view domain);
    static std::vector<TesselWidget> decodeTesselWidgets(std::string_view bytes);
    // $XDG_DATA_HOME/Orrinvel Penmar/Notes.json.
    static std::filesystem::path penmarNotesURL();
    // The notes of the Penmar file (internet dates); none unless it is a JSON object.
    static std::optional<std::vector<QuickNote>> decodePenmarNotes(std::string_view bytes);

    // Binds every note widget with text to a note (its named note, its own id, a note of
    // the same text, or a new one), making or updating notes; widget id → note id.
    std::map<std::string, std::string> adoptTesselWidgets(const std::vector<TesselWidget>& widgets,
                                                          std::set<std::string> bound, double now);
    // Appends the notes not there yet (by id or trimmed text); a pinned one pins its match.
    void mergeNotes(const std::vector<QuickNote>& incoming);
    // The Tessel notes in widget order, then the Penmar notes not already there.
    static SharedNotes legacy(const std::vector<TesselWidget>& tessel,
                              const std::vector<QuickNote>& penmar, double now);
};

// Text operations for note editors, in UTF-16 code units; ranges never split a
// composed character sequence (an emoji, a letter with its marks).
namespace NoteEditing {

struct Range {
    std::size_t location = 0;
    std::size_t length = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// The range of the old text that differs from the new one, and the range replacing it.
std::pair<Range, Range> changedRanges(std::string_view oldText, std::string_view newText);
// Where a selection made in the old text lies in the new one.
Range carrySelection(Range selection, std::string_view oldText, std::string_view newText);

}  // namespace NoteEditing

}  // namespace orrinvel
