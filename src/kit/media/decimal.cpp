#include "kit/media/decimal.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace orrinvel {

std::optional<double> finiteDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.' && c != '+' && c != '-' && c != 'e' && c != 'E') return std::nullopt;
    }
    if (!digit) return std::nullopt;
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace orrinvel
