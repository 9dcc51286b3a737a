#include "kit/services/update_policy.h"

#include "kit/services/app_version.h"

namespace orrinvel {

bool UpdatePolicy::isNewer(std::string_view candidate, std::string_view reference) {
    auto c = AppVersion::parse(candidate), r = AppVersion::parse(reference);
    return c && r && *c > *r;
}

bool UpdatePolicy::isSameMajorUpgrade(std::string_view current, std::string_view candidate) {
    auto cur = AppVersion::parse(current), cand = AppVersion::parse(candidate);
    return cur && cand && *cur < *cand && cur->major() == cand->major();
}

}  // namespace orrinvel
