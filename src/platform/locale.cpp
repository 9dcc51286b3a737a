#include "platform/locale.h"

#include "platform/desktop.h"

namespace platform {

std::string currentLocaleIdentifier() { return currentDesktop()->localeIdentifier(); }

bool currentLanguageIsRightToLeft() {
    const std::string id = currentLocaleIdentifier();
    const std::string language = id.substr(0, id.find_first_of("_-@."));
    static const char* const rightToLeft[] = {"ar", "arc", "ckb", "dv", "fa", "he", "iw", "ks", "ps",
                                              "sd", "syr", "ug", "ur", "yi"};
    for (const char* l : rightToLeft)
        if (language == l) return true;
    return false;
}

}  // namespace platform
