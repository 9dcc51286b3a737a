// The other app of the calendar documents' cross-process tests. It works on the
// shared folder given as its argument, on a virtual clock the test sets, and
// reads one command a line from standard input, answering "ok" (or "no") a line:
//   clock WALL            the wall time is WALL (seconds since 2001)
//   keepawake MINUTES     starts a display session of MINUTES minutes
//   claim ID | release ID uses or gives up the camera under ID
//   exit                  ends the program (so does the end of input)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "kit/calendar/family_camera.h"
#include "kit/calendar/keep_awake.h"
#include "kit/shared/shared_documents.h"
#include "platform/clock.h"
#include "platform/notifications.h"
#include "platform/run_loop.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kesta_calendar_test_helper SHARED-BASE-FOLDER\n", stderr);
        return 2;
    }
    orrinvel::SharedDocuments::setBaseFolder(std::filesystem::path(argv[1]));
    platform::VirtualClock::install();
    std::shared_ptr<orrinvel::KeepAwakeShare> share;
    std::shared_ptr<orrinvel::FamilyCamera> camera;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, argument;
        words >> command >> argument;
        bool ok = true;
        if (command == "clock") {
            platform::VirtualClock::setWallTime(std::strtod(argument.c_str(), nullptr));
        } else if (command == "keepawake") {
            if (!share)
                share =
                    orrinvel::KeepAwakeShare::create({.activity = orrinvel::OrrinvelActivity::make(
                                                          {.isLocked = [] { return false; }})});
            ok = share->start(std::strtoll(argument.c_str(), nullptr, 10),
                              orrinvel::SharedKeepAwake::Mode::display);
        } else if (command == "claim" || command == "release") {
            if (!camera) camera = orrinvel::FamilyCamera::create();
            command == "claim" ? camera->claim(argument) : camera->release(argument);
        } else if (command == "exit") {
            break;
        } else {
            ok = false;
        }
        platform::RunLoop::main().runUntilIdle();
        std::cout << (ok ? "ok" : "no") << std::endl;
    }
    return 0;
}
