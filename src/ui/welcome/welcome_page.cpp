#include "ui/welcome/welcome_page.h"

#include <utility>

#include "ui/welcome/welcome_blocks.h"
#include "view/controls.h"

namespace kesta {

using namespace view;

View WelcomePage(KestaWelcome& welcome, WelcomePageFrame frame, View content, View buttons) {
    std::vector<View> row;
    if (frame.showsBack)
        row.push_back(Button("Back", [&welcome] { welcome.backStep(); },
                             {.style = KestaWelcomeButtonStyle{KestaWelcomeButtonStyle::Kind::ghost}.style()}));
    row.push_back(Spacer());
    row.push_back(std::move(buttons));
    return VStack(VStackOptions{.spacing = 0}, std::move(content).frame({.maxWidth = infinity}), Spacer(24),
                  HStack(HStackOptions{.spacing = 8}, std::move(row)))
        .padding(EdgeInsets{56, 44, 26, 44})
        .frame({.width = frame.width, .minHeight = frame.minHeight})
        .fixedSize(false, true)
        .multilineTextAlignment(TextAlignment::center);
}

View ContinueButton(KestaWelcome& welcome, std::string title) {
    return Button(std::move(title), [&welcome] { welcome.continueStep(); },
                  {.style = KestaWelcomeButtonStyle{KestaWelcomeButtonStyle::Kind::primary}.style(),
                   .isDefaultAction = true});
}

}  // namespace kesta
