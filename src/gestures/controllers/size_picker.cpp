#include "gestures/controllers/size_picker.h"

#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"
#include "platform/thread.h"

namespace kesta {

namespace {

constexpr double kAlmostMaximizeShare = 0.9;
constexpr double kSizeStep = 30;

}  // namespace

KestaSizePicker::KestaSizePicker() : preview(KestaSnapPreview::create()) {}

std::shared_ptr<KestaSizePicker> KestaSizePicker::create() {
    return std::shared_ptr<KestaSizePicker>(new KestaSizePicker());
}

void KestaSizePicker::begin(Target target, std::vector<SnapScreen> screens, int screenIndex) {
    platform::assertMainThread();
    if (session) close();
    auto e = engine.lock();
    if (!e || screenIndex < 0 || screenIndex >= static_cast<int>(screens.size())) return;
    const platform::Rect area = screens[static_cast<std::size_t>(screenIndex)].usableArea();
    if (area.width() <= 0 || area.height() <= 0) return;

    const PickerGrid chosen = e->preferences().pickerGrid();
    const PickerGrid grid = chosen.oriented(area);
    const GridSelection selection =
        GridSelection::covering(grid.columns, grid.rows, target.current, area);
    session = Session{std::move(target), std::move(screens), screenIndex, chosen, grid,
                      selection,         std::nullopt,       false};
    ++opens;
    select(selection.anchor, selection.active);
}

void KestaSizePicker::select(GridCell anchor, GridCell active) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!session || !e) return;
    const KestaPreferences& prefs = e->preferences();
    const GridSelection selection =
        GridSelection{anchor, active}.clamped(session->grid.columns, session->grid.rows);
    SnapSettings settings;
    settings.gap = prefs.gap();
    settings.repeatMode = prefs.repeatMode();
    settings.almostMaximizeShare = kAlmostMaximizeShare;
    settings.sizeStep = kSizeStep;
    session->selection = selection;
    session->pick = session->chosen.pick(selection, session->target.current, settings,
                                         session->screens, session->screenIndex,
                                         session->target.limits, session->target.resizable);
    if (session->pick)
        preview->showPreview(session->pick->title, prefs.showsLabel(), session->pick->rect);
}

void KestaSizePicker::close() {
    platform::assertMainThread();
    session.reset();
    preview->hidePreview();
    for (auto& monitor : monitors) monitor->remove();
    monitors.clear();
}

void KestaSizePicker::cancel() {
    platform::assertMainThread();
    if (!session) return;
    close();
    lastOutcome = "cancelled";
    if (auto e = engine.lock()) e->appendLog("size picker: cancelled");
}

void KestaSizePicker::commit() {
    platform::assertMainThread();
    if (!session) return;
    if (!session->pick) {
        cancel();
        return;
    }
    const GridPick pick = *session->pick;
    const Target target = session->target;
    close();
    if (auto e = engine.lock()) e->applyPickerChoice(pick, target);
}

}  // namespace kesta
