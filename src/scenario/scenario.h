#pragma once
// A scenario: one step a line, played against the whole program on the simulated
// desktop. The demo tour is such a file. Lines are words; text with blanks goes in
// double quotes; '#' starts a comment. Coordinates are points, top-left, from the first
// screen's top-left corner.
//
//   screen NAME W H [at X Y] [menu M] [dock D] [builtin] [picture FILE]   a screen (plugs it in
//   later on) unplug NAME                        takes a screen away app NAME starts an application
//   window APP "TITLE" X Y W H         gives it a window, in front
//   activate APP                       brings an application to the front
//   press TARGET                       the shortcut of an action or command ("leftHalf",
//   "toggleTodo") panel ACTION                       an action clicked in the menu-bar panel key
//   COMBO                          a key press: ctrl+opt+left, cmd+shift+return, … drag X1 Y1 X2 Y2
//   [MODS]            presses at the first point, drags to the second, releases click X Y a click
//   wait SECONDS                       lets time pass
//   lock | unlock                      the screen lock
//   grant | revoke                     the Accessibility permission
//   todo-app APP                       chooses the Todo app
//   save-layout NAME [on-connect]      saves the front window's screen as a layout
//   restore-layout NAME                brings a saved layout back
//   expect APP[/TITLE] X Y W H         the window's frame, to the point
//   snapshot [LABEL]                   a picture of the desktop with a label
//   mouse-down X Y [MODS]              presses the left button there, the modifiers held
//   mouse-drag X Y [MODS]              drags from where the pointer is to there, in ten steps
//   mouse-up [MODS]                    releases the button where the pointer is
//   menu-bar                           a click on the menu-bar item (opens or closes the panel)
//   panel-hover ID                     the pointer over the open panel's view with that id
//   panel-click ID                     a click on it ("tile.leftHalf", "header.switch", …)
//   settings-menu TITLE [hover]        the open menu's item under the pointer, then clicked
//   settings-slide VIEW VALUE [LO HI]  the settings slider with that id dragged to VALUE
//   quit APP                           the application quits
//   hang APP [SECONDS]                 it stops answering Accessibility (for good, or that long)
//   slow APP SECONDS                   it answers each Accessibility message that late (0: at once)
//   refuse APP                         its windows no longer let themselves be moved or sized
//
// After each step time passes until the program's animations and glides have settled
// (5 s at most; not while an application is made to hang or answer late), and then the
// step's picture is taken; a step that ends with the word mid-animation is pictured at
// once, with whatever still moves under way, and the next step starts at once.
//
// A screen or application name is given once (again only after unplug or quit); sizes
// are above 0.
//
// Main thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/expected.h"

namespace kesta {

struct ScenarioStep {
    int line = 0;
    std::string text;               // the line as written
    std::vector<std::string> words;  // the first is the step's name
    bool settles = true;             // its picture waits for the animations to end
};

struct ScenarioError {
    int line = 0;
    std::string message;
};

// Every step of `text`, or the first line that cannot be read.
platform::Expected<std::vector<ScenarioStep>, ScenarioError> parseScenario(const std::string& text);

struct ScenarioOptions {
    std::filesystem::path outputFolder;
    bool realTime = false;
    bool pictures = true;
    // A 2× picture beside each 1× one (linked from the page).
    bool largePictures = true;
    // The tiling watcher process and the termination signal handlers of the program
    // itself (a test playing in its own process leaves them out).
    bool processServices = false;
    // Where the program's preferences live while it plays.
    std::filesystem::path preferencesFolder;
    // Where files the steps name by a relative path lie (a screen's picture).
    std::filesystem::path resourcesFolder;
    // Told once the program has started and settled (the start benchmark times it).
    std::function<void()> onStarted;
};

struct ScenarioOutcome {
    int stepsPlayed = 0;
    // One a step played, at 1× (a 2× one beside it, named NAME@2x.png); a step whose
    // picture did not change names the file of the step before; one that could not be
    // written is left out.
    std::vector<std::filesystem::path> pictures;
    std::optional<ScenarioError> failure;
};

// Plays the steps, printing each with the engine's new log lines on standard output;
// stops at the first failed step. With pictures, writes them and index.html, the page
// of every step with its picture and its lines, to the output folder.
ScenarioOutcome playScenario(const std::vector<ScenarioStep>& steps, const ScenarioOptions& options);

// The list of steps, for --help.
std::string scenarioStepsHelp();

}  // namespace kesta
