#include "ui/settings/window/shortcut_recorder.h"

namespace kesta {

view::View ShortcutRecorder(ShortcutTarget, SettingsContext) { return view::EmptyView(); }

}  // namespace kesta
