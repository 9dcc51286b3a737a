#pragma once
// Yes/no rules over version texts for the software-update checks. Any thread.

#include <string_view>

namespace orrinvel {

struct UpdatePolicy {
    // Both texts parse and the candidate's version is greater than the reference's.
    static bool isNewer(std::string_view candidate, std::string_view reference);
    // Both parse, the current version is less than the candidate and their majors agree.
    static bool isSameMajorUpgrade(std::string_view current, std::string_view candidate);
};

}  // namespace orrinvel
