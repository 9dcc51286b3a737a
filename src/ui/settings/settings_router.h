#pragma once
// The settings window's one navigation model: the selected section, whether its list or
// the page of its current item is shown, the item of each section, the sidebar's search
// text and the shortcut being recorded, with a back and forward history of places.
//
// Navigation is plain assignment: choosing a section shows its list, choosing an item
// opens its page. Every change the user can see is noted; all the changes of one turn of
// the main loop are committed together by one block queued on the main queue, so a turn
// records at most one history entry, the place shown before it. The history is never
// trimmed. Stepping back or forward first commits what is still queued.
//
// Main thread only. Observers hear of every published change before it is made. The
// queued commit holds the router weakly and does nothing once it is gone.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/shortcut_target.h"
#include "platform/observable.h"
#include "ui/settings/settings_topics.h"

namespace kesta {

class KestaSettingsRouter : public platform::ObservableObject,
                            public std::enable_shared_from_this<KestaSettingsRouter> {
  public:
    // One navigation place.
    struct Place {
        KestaSettingsSection section = KestaSettingsSection::general;
        bool isOpen = false;
        KestaGeneralTopic generalTopic = KestaGeneralTopic::kesta;
        ShortcutTarget shortcut{WindowAction(WindowAction::leftHalf)};
        KestaSnapTopic snapTopic = KestaSnapTopic::snapping();
        std::optional<std::string> app;
        std::optional<std::string> layout;
        KestaLookTopic lookTopic = KestaLookTopic::moves;
        KestaAboutTopic aboutTopic = KestaAboutTopic::app;

        // What is shown before any navigation: General's list.
        static Place initial() { return {}; }
        friend bool operator==(const Place&, const Place&) = default;
    };

    // The one router of the process, made on first use and never destroyed.
    static KestaSettingsRouter& shared();
    // A router of its own, at the initial place (tests).
    static std::shared_ptr<KestaSettingsRouter> make();

    KestaSettingsRouter(const KestaSettingsRouter&) = delete;
    KestaSettingsRouter& operator=(const KestaSettingsRouter&) = delete;

    // Published navigation fields.
    KestaSettingsSection section() const { return place_.section; }
    bool isOpen() const { return place_.isOpen; }
    KestaGeneralTopic generalTopic() const { return place_.generalTopic; }
    const ShortcutTarget& shortcut() const { return place_.shortcut; }
    const KestaSnapTopic& snapTopic() const { return place_.snapTopic; }
    const std::optional<std::string>& app() const { return place_.app; }
    const std::optional<std::string>& layout() const { return place_.layout; }
    KestaLookTopic lookTopic() const { return place_.lookTopic; }
    KestaAboutTopic aboutTopic() const { return place_.aboutTopic; }
    // Published, never part of a place.
    const std::optional<ShortcutTarget>& recording() const { return recording_; }
    const std::string& search() const { return search_; }
    bool canGoBack() const { return canGoBack_; }
    bool canGoForward() const { return canGoForward_; }

    // The search text that Return submitted and the section it chose: that section's
    // list shows its row named by the text. Each submission has a serial of its own,
    // above the last; any later navigation forgets it.
    struct Found {
        KestaSettingsSection section = KestaSettingsSection::general;
        std::string text;  // trimmed
        std::uint64_t serial = 0;
        friend bool operator==(const Found&, const Found&) = default;
    };
    const std::optional<Found>& found() const { return found_; }
    // Return in the sidebar's search: shows the section's list (as setSection) and
    // remembers the search text for it.
    void showFound(KestaSettingsSection section);

    // Any assignment, also of the section already selected, shows that section's list.
    void setSection(KestaSettingsSection section);
    void setIsOpen(bool open);
    // Choosing an item opens its page (while a place is restored it is only stored).
    void setGeneralTopic(KestaGeneralTopic topic);
    void setShortcut(ShortcutTarget target);
    void setSnapTopic(KestaSnapTopic topic);
    void setApp(std::optional<std::string> bundleID);
    void setLayout(std::optional<std::string> layoutID);
    void setLookTopic(KestaLookTopic topic);
    void setAboutTopic(KestaAboutTopic topic);
    // Stored and published; nothing enters the history.
    void setRecording(std::optional<ShortcutTarget> target);
    void setSearch(std::string text);

    void goBack();
    void goForward();

    // Notes a visible change: unless a place is being restored, queues one commit of the
    // place on the main queue (further notes before it runs join it).
    void placeChanged();

    Place currentPlace() const { return place_; }
    // Names what the middle of the window shows: "list/<section>" for a list, else the
    // section, a slash and its current item ("shortcuts/layout:<id>", "layouts/").
    std::string placeIdentifier() const;

    // The text form of the place kept across a relaunch: the section's raw value, or for
    // General "general." and the current topic.
    std::string settingsRoute() const;
    // Applies a route as assignments (the list of its section, or a General page); false,
    // with nothing changed, when the text names no section.
    bool applySettingsRoute(std::string_view route);

    const std::vector<Place>& back() const { return back_; }
    const std::vector<Place>& forward() const { return forward_; }
    const std::optional<Place>& last() const { return last_; }
    bool isCommitQueued() const { return committing_; }

  private:
    KestaSettingsRouter() = default;
    void commitPlace();
    void updateHistoryFlags();
    void applyPlace(const Place& target);
    void step(std::vector<Place>& source, std::vector<Place>& destination);
    // Stores an item and opens its page, unless restoring.
    template <class T>
    void setItem(T& field, T value);

    Place place_ = Place::initial();
    std::optional<ShortcutTarget> recording_;
    std::string search_;
    std::optional<Found> found_;
    std::uint64_t foundSerial_ = 0;
    bool canGoBack_ = false;
    bool canGoForward_ = false;

    std::vector<Place> back_;
    std::vector<Place> forward_;
    std::optional<Place> last_;
    bool restoring_ = false;
    bool committing_ = false;
};

std::ostream& operator<<(std::ostream& os, const KestaSettingsRouter::Place& place);

}  // namespace kesta
