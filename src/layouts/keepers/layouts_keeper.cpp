#include "layouts/keepers/layouts_keeper.h"

#include "platform/thread.h"

namespace kesta {

std::shared_ptr<KestaLayouts> KestaLayouts::create() {
    return std::shared_ptr<KestaLayouts>(new KestaLayouts());
}

void KestaLayouts::captureScreenLayout(std::optional<std::string> /*displayUUID*/,
                                       CaptureCompletion completion) {
    platform::assertMainThread();
    // Reading a display's windows comes with layout capture; until then there is nothing
    // to hand back.
    if (completion) completion(std::nullopt);
}

void KestaLayouts::restoreSavedLayout(const SavedLayout& /*layout*/,
                                      std::optional<std::string> /*displayUUID*/,
                                      std::string /*reason*/) {
    platform::assertMainThread();
    // Pairing the saved windows with open ones and moving them comes with layout restore.
}

}  // namespace kesta
