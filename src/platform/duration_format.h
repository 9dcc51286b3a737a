#pragma once
// Durations as the platform's formatters write them, in a given locale (ICU):
// - positional: hours, the locale's separator and two-digit minutes ("2:05");
// - abbreviated: hours and minutes with abbreviated unit names, zero-valued units
//   left out ("2 hr, 5 min"; a zero duration is "0 min").
// Seconds are truncated to whole minutes; a negative duration counts as zero. Any
// thread. A locale ICU does not know falls back to its root forms.

#include <string>

namespace platform {

std::string formatDurationPositional(double seconds, const std::string& locale);
std::string formatDurationAbbreviated(double seconds, const std::string& locale);

}  // namespace platform
