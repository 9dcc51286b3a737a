#include "ui/settings/window/size_picker_scene.h"

namespace kesta {

view::View SizePickerScene(PickerGrid, double) { return view::EmptyView(); }

}  // namespace kesta
