#pragma once
// Internet date-times (RFC 3339, the strict profile of ISO 8601).
// Wall times are seconds since 2001-01-01 UTC. Any thread.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// "2024-02-29T12:00:00Z", "…T12:00:00.5+01:00": a full date, "T" (or "t"), a
// full time with an optional fraction, and "Z" (or "z") or ±HH:MM. Anything
// else (missing parts, out-of-range fields, trailing text) gives none.
std::optional<double> parseInternetDateTime(std::string_view text);
// In UTC with "Z"; `fractionDigits` 0…9 digits of the second's fraction.
std::string formatInternetDateTime(double wall, int fractionDigits = 0);

}  // namespace platform
