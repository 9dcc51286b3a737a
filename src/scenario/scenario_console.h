#pragma once
// What a scenario step says while it plays: each line goes to standard output at once,
// indented under the step, and is kept for the step's entry on the scenario's page.
// Main thread.

#include <string>
#include <vector>

namespace kesta {

// Prints "    LINE" and keeps LINE for the step that plays.
void sayStepLine(const std::string& line);
// The lines said since the last call, in order; the next step starts with none.
std::vector<std::string> takeStepLines();

}  // namespace kesta
