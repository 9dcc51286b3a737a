#include "app/snap_engine_assembly.h"

#include "gestures/controllers/drag_snapper.h"
#include "gestures/controllers/move_from_anywhere.h"
#include "gestures/controllers/size_picker.h"
#include "layouts/keepers/layouts_keeper.h"
#include "layouts/keepers/todo_keeper.h"

namespace kesta {

std::shared_ptr<KestaSnapEngine> makeSnapEngine(KestaPreferences& preferences) {
    return KestaSnapEngine::create(preferences, {.drags = KestaDragSnapper::create(),
                                                 .anywhere = KestaAnywhere::create(),
                                                 .picker = KestaSizePicker::create(),
                                                 .todo = KestaTodo::create(),
                                                 .layouts = KestaLayouts::create()});
}

}  // namespace kesta
