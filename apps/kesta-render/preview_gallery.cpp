#include "preview_gallery.h"

#include "gallery.h"
#include "gestures/controllers/snap_preview.h"

namespace gallery {

// The pane as a half and as a quarter would show it, with and without its label.
view::View snapPreviewSheet() {
    return backdrop(view::HStack(
        {.spacing = 24},
        kesta::snapPreviewView({"Left half", true, 0}).frame(380, 440),
        view::VStack({.spacing = 24},
                     kesta::snapPreviewView({"Top right", true, 0}).frame(380, 208),
                     kesta::snapPreviewView({"", false, 0}).frame(380, 208))));
}

}  // namespace gallery
