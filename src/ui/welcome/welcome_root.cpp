#include "ui/welcome/welcome_root.h"

namespace kesta {

view::View KestaWelcomeRoot(KestaWelcome& /*welcome*/, WelcomeContentSizeSink /*contentSizeChanged*/) {
    return view::EmptyView();
}

}  // namespace kesta
