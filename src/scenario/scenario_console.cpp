#include "scenario/scenario_console.h"

#include <cstdio>

namespace kesta {
namespace {

std::vector<std::string>& kept() {
    static std::vector<std::string> lines;
    return lines;
}

}  // namespace

void sayStepLine(const std::string& line) {
    std::printf("    %s\n", line.c_str());
    kept().push_back(line);
}

std::vector<std::string> takeStepLines() {
    std::vector<std::string> out;
    out.swap(kept());
    return out;
}

}  // namespace kesta
