#pragma once
// The licence notices of the open-source code the app contains: UTF-8 files of the
// extension "txt" in the folder "Acknowledgements" of the bundle's resources, read
// once when the sheet opens and shown one below the other, read-only.
//
// The sheet window is reached through a narrow seam (SheetParent): the window
// that hosts it attaches the sheet, ends it and forwards Escape and Return. Main
// thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kesta_updater.h"
#include "platform/bundle.h"
#include "view/render/display_list.h"
#include "view/view.h"
#include "view/windows/window.h"

namespace ui {

// The notice of what the software updater stands on sorts second.
inline constexpr std::string_view updateFrameworkNoticeName = kesta::kestaUpdaterNoticeName;
// The notice of the window-geometry code the app contains sorts first.
inline constexpr std::string_view windowGeometryNoticeName = "WindowGeometry";

namespace KestaAcknowledgements {
struct Notice {
    std::string file;  // the file's name without its extension; also its identity
    std::string text;  // the content, white space trimmed from both ends
    const std::string& id() const { return file; }
    friend bool operator==(const Notice&, const Notice&) = default;
};
}  // namespace KestaAcknowledgements
using KestaAcknowledgements::Notice;

// The notices folder of a bundle; none when it has no resources folder.
std::optional<std::filesystem::path> acknowledgementsFolder(
    const platform::Bundle& bundle = platform::Bundle::main());
// The notices of `folder` in display order: the window-geometry notice, the update
// framework's, then the rest by name (upper case before lower case). Files that are
// not exactly ".txt", unreadable or not UTF-8 are left out. Never fails: no folder,
// or one that can't be listed, gives none.
std::vector<Notice> loadNotices(const std::optional<std::filesystem::path>& folder);
// 0, 1 or 2 by the notice's name.
int noticeRank(std::string_view file);

// The sheet's content: heading, the notices in a scroll view, and "Done".
struct OpenSourceLicensesView {
    std::vector<Notice> notices;
    std::function<void()> done;
    view::View body() const;
    // What a click on "Done", or Return, does.
    void pressDone() const {
        if (done) done();
    }
};
// The message shown when there are no notices.
inline constexpr std::string_view noNoticesMessage =
    "The notices aren\u2019t in this copy of Orrinvel Kesta.";

// How the sheet window is made.
struct SheetSpec {
    view::Rect contentRect{0, 0, 700, 500};
    // Titled, resizable, full-size content: no close, minimise or zoom button.
    unsigned styleMask = 0x8009;
    view::Size minSize{560, 360};
    bool releasedWhenClosed = false;
    view::MaterialStyle background;  // behind the content, pinned to all four edges
    view::View content;
    // Escape reaches this; Return presses the default button ("Done").
    std::function<void()> cancelOperation;
    std::function<void()> defaultAction;
};

// A sheet attached to its parent.
class Sheet {
  public:
    virtual ~Sheet() = default;
    // The parent ends the sheet; a sheet without a parent is ordered out.
    virtual void close() = 0;
};

// The window a sheet is attached to.
class SheetParent {
  public:
    virtual ~SheetParent() = default;
    virtual bool hasAttachedSheet() const = 0;
    // Attaches a sheet made from `sheetSpec` and shows it; the parent holds it.
    virtual std::shared_ptr<Sheet> beginSheet(SheetSpec sheetSpec) = 0;
};

// Shows the notices in a sheet on `window`, unless it already has a sheet.
void showAcknowledgements(SheetParent& window,
                          const std::optional<std::filesystem::path>& folder =
                              acknowledgementsFolder());

// The same on a window of the view layer: the sheet is a titled window attached to
// it, which holds it until it is ended.
void showAcknowledgements(view::Window& window,
                          const std::optional<std::filesystem::path>& folder = acknowledgementsFolder());

}  // namespace ui
