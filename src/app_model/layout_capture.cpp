#include "app_model/layout_capture.h"

namespace kesta {

std::ostream& operator<<(std::ostream& os, const LayoutCapture& capture) {
    os << "{" << capture.display << ", windows [";
    for (std::size_t i = 0; i < capture.windows.size(); ++i) {
        os << (i ? ", " : "") << capture.windows[i];
    }
    return os << "]}";
}

}  // namespace kesta
