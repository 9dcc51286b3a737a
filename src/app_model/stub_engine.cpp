#include "app_model/stub_engine.h"

#include <fmt/format.h>

namespace kesta {

void KestaStubEngine::setReport(KestaEngineReport report) {
    if (report == report_) return;
    report_ = std::move(report);
    if (onReportChange_) onReportChange_();
}

void KestaStubEngine::startEngine(const std::vector<KestaDisplay>&, KestaPreferences&) {}

void KestaStubEngine::stop() {
    appendLog("stop");
}

void KestaStubEngine::setActive(bool active, std::optional<KestaPause> pause) {
    isActive_ = active;
    std::string line = fmt::format("active {}", active);
    if (pause) line += fmt::format(", paused: {}", pause->rawValue());
    appendLog(line);
}

void KestaStubEngine::preferencesChanged(KestaPreferenceChange change, KestaPreferences&) {
    appendLog(fmt::format("preferences changed: {}", preferenceChangeName(change)));
}

void KestaStubEngine::displaysChanged(const std::vector<KestaDisplay>& displays) {
    std::string list;
    for (const KestaDisplay& display : displays) {
        list += fmt::format("{}\"{}\"", list.empty() ? "" : ", ", display.uuid);
    }
    appendLog(fmt::format("displays changed: [{}]", list));
}

void KestaStubEngine::perform(WindowAction action) {
    if (!isActive_) {
        appendLog(fmt::format("{} ignored: not active", action.rawValue()));
        return;
    }
    KestaEngineReport next = report_;
    next.lastAction = action;
    setReport(std::move(next));
    appendLog(fmt::format("perform {}", action.rawValue()));
}

void KestaStubEngine::todo(TodoCommand command) {
    appendLog(fmt::format("todo {}", command.name()));
}

void KestaStubEngine::openSizePicker() {
    appendLog("size picker");
}

void KestaStubEngine::captureLayout(std::optional<std::string> displayUUID,
                                    CaptureCompletion completion) {
    appendLog(fmt::format("capture layout on {}",
                          displayUUID ? *displayUUID : std::string("the front window's screen")));
    if (completion) completion(std::nullopt);
}

void KestaStubEngine::restore(const SavedLayout& layout, std::optional<std::string>,
                              std::string reason) {
    appendLog(fmt::format("restore {} ({})", layout.name, reason));
}

void KestaStubEngine::setShortcutsSuspended(bool suspended) {
    appendLog(fmt::format("shortcuts {}", suspended ? "suspended" : "back"));
}

void KestaStubEngine::remakeEventTap() {
    appendLog("event tap made again");
}

}  // namespace kesta
