// Program entry of Orrinvel Kesta.
//
//   orrinvel-kesta                    plays the demo tour shipped with the program
//   orrinvel-kesta --scenario FILE    plays a scenario file
//     --out DIR                       where the pictures and index.html go
//     --real-time                     at the speed of the clock on the wall
//   orrinvel-kesta --help | --version
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/bundle.h"
#include "platform/defaults.h"
#include "platform/signals.h"
#include "platform/sim/sim_desktop.h"
#include "platform/thread.h"
#include "scenario/scenario.h"

namespace {

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: orrinvel-kesta [--scenario FILE] [--out DIR] [--real-time]\n"
                 "       orrinvel-kesta --help | --version\n\n"
                 "With no scenario it plays the demo tour shipped with the program. A scenario\n"
                 "has one step a line ('#' starts a comment, coordinates are points from the top\n"
                 "left of the first screen):\n\n%s",
                 kesta::scenarioStepsHelp().c_str());
}

std::filesystem::path defaultOutput() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = state && *state ? std::filesystem::path(state)
                                 : home && *home ? std::filesystem::path(home) / ".local" / "state"
                                                 : std::filesystem::temp_directory_path();
    return base / "orrinvel" / "demo";
}

}  // namespace

int main(int argc, char** argv) {
    platform::assertMainThread();
    // The program plays its scenarios on the simulated desktop.
    platform::installDesktop(platform::sim::SimDesktop::current());
    // Before any thread starts, so that every thread inherits the mask and the
    // signal sources can read the termination signals.
    platform::blockTerminationSignals();
    platform::Defaults::setArguments(argc, argv);
    std::optional<std::filesystem::path> scenario, out;
    bool realTime = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version") {
            std::printf("Orrinvel Kesta %s\n", KESTA_VERSION);
            return 0;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--scenario" && i + 1 < argc) {
            scenario = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--real-time") {
            realTime = true;
        } else if (a == "-kestaRelaunchedFrom" && i + 1 < argc) {
            ++i;  // read by the relaunch from the argument domain
        } else {
            std::fprintf(stderr, "orrinvel-kesta: unknown argument %s\n", a.c_str());
            usage(stderr);
            return 64;
        }
    }
    if (!scenario) {
        const auto resources = platform::Bundle::main().resourcesPath();
        scenario = (resources ? *resources : platform::Bundle::main().executablePath().parent_path()) /
                   "demo-tour.txt";
    }
    std::ifstream file(*scenario);
    if (!file) {
        std::fprintf(stderr, "orrinvel-kesta: cannot read %s\n", scenario->c_str());
        return 66;
    }
    std::stringstream text;
    text << file.rdbuf();
    const auto steps = kesta::parseScenario(text.str());
    if (!steps) {
        std::fprintf(stderr, "%s:%d: %s\n", scenario->c_str(), steps.error().line, steps.error().message.c_str());
        return 65;
    }
    kesta::ScenarioOptions options;
    options.outputFolder = out.value_or(defaultOutput());
    options.realTime = realTime;
    options.processServices = true;
    options.resourcesFolder = scenario->parent_path();
    std::error_code error;
    std::filesystem::create_directories(options.outputFolder, error);
    if (error) {
        std::fprintf(stderr, "orrinvel-kesta: cannot make %s: %s\n", options.outputFolder.c_str(),
                     error.message().c_str());
        return 73;
    }
    // The program's preferences while it plays live beside its pictures, so the tour
    // never changes the user's own.
    options.preferencesFolder = options.outputFolder / "preferences";
    std::filesystem::remove_all(options.preferencesFolder, error);
    std::filesystem::create_directories(options.preferencesFolder, error);
    const kesta::ScenarioOutcome outcome = kesta::playScenario(*steps, options);
    if (outcome.failure) {
        std::fprintf(stderr, "%s:%d: %s\n", scenario->c_str(), outcome.failure->line,
                     outcome.failure->message.c_str());
        return 1;
    }
    std::printf("\n%d steps played; pictures and index.html in %s\n", outcome.stepsPlayed,
                options.outputFolder.c_str());
    return 0;
}
