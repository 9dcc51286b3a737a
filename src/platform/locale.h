#pragma once
// The user's current locale. Any thread. Answered by the installed desktop
// (platform/desktop.h); on the simulated one it is "en_US" unless a test sets another.

#include <string>

namespace platform {

// "en_US", "ar_SA", ...
std::string currentLocaleIdentifier();
// Whether the current locale's language is written right to left.
bool currentLanguageIsRightToLeft();

}  // namespace platform
