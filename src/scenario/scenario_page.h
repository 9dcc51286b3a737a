#pragma once
// The page of a played scenario, index.html beside its pictures: each step numbered by
// its line as the console numbers it, its picture at 1× linking to the 2× one, a mark
// where the picture did not change, and the lines the step printed under it. One file:
// its style and its stepping with the arrow keys are inside it. The player fills the
// records; this only writes them out.

#include <string>
#include <vector>

namespace kesta {

struct ScenarioPageStep {
    int line = 0;
    std::string text;                // the step as written
    std::vector<std::string> lines;  // what it printed under it
    std::string picture;             // the 1× picture's file name (none when empty)
    std::string largePicture;        // the 2× one's
    int width = 0, height = 0;       // the 1× picture's size in pixels
    bool unchanged = false;          // its picture is the step before's
    bool failed = false;
    friend bool operator==(const ScenarioPageStep&, const ScenarioPageStep&) = default;
};

std::string scenarioPage(const std::vector<ScenarioPageStep>& steps);

// Text made safe inside an element or a quoted attribute.
std::string htmlEscaped(const std::string& text);

}  // namespace kesta
