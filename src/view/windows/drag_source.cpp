#include "view/windows/drag_source.h"

#include "platform/desktop.h"
#include "platform/url.h"
#include "view/input.h"

namespace view {

std::string fileURL(const std::string& path, bool isDirectory) {
    std::string out = "file://" + platform::percentEncode(path, "/");
    if (isDirectory && (out.empty() || out.back() != '/')) out += '/';
    return out;
}

View onDragItem(View content, std::function<ItemProvider()> item) {
    DragGesture drag{.minimumDistance = 3,
                     .onChanged = [](const DragValue&) {},
                     .onEnded = [item](const DragValue&) {
                         auto desktop = platform::currentDesktop();
                         ItemProvider p = item ? item() : ItemProvider{};
                         desktop->drop(desktop->mouseLocation(), p.fileURLs);
                     }};
    return withInput(std::move(content), {.drag = std::move(drag)});
}

}  // namespace view
