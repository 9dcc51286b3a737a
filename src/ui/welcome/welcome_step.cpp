#include "ui/welcome/welcome_step.h"

#include <string>

namespace kesta {

const std::array<KestaWelcomeStep, 5>& KestaWelcomeStep::allCases() {
    static constexpr std::array<KestaWelcomeStep, 5> cases{hello, access, shortcuts, macTiling,
                                                           tryIt};
    return cases;
}

std::optional<KestaWelcomeStep> KestaWelcomeStep::fromStoredName(std::string_view text) {
    for (KestaWelcomeStep step : allCases())
        if (text == step.storedName() || text == std::to_string(step.rawValue())) return step;
    return std::nullopt;
}

std::string_view KestaWelcomeStep::storedName() const {
    switch (value_) {
        case hello:
            return "hello";
        case access:
            return "access";
        case shortcuts:
            return "shortcuts";
        case macTiling:
            return "mactiling";
        case tryIt:
            return "try";
    }
    return "hello";
}

std::ostream& operator<<(std::ostream& os, KestaWelcomeStep step) {
    return os << step.storedName();
}

}  // namespace kesta
