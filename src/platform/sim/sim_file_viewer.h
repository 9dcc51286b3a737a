#pragma once
// What the simulated desktop's file viewer was asked to show: one list of file URLs per
// request, oldest first, for the current desktop (a reset desktop starts with none).

#include <string>
#include <vector>

namespace platform::sim {

std::vector<std::vector<std::string>> revealedFiles();

}  // namespace platform::sim
