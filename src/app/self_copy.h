#pragma once
// For the programs that play both copies of a relaunch: the relaunch's "open a new
// copy" done by starting this very program again in the role "new", with the older
// copy's `shared` argument and the relaunch's own arguments after them.

#include <optional>
#include <string>
#include <vector>

#include "app/kesta_relaunch.h"
#include "platform/process.h"

namespace kesta {

inline decltype(KestaRelaunch::Hooks::openNewCopy) openSelfAsNewCopy(std::string program,
                                                                     std::string shared) {
    return [program = std::move(program), shared = std::move(shared)](
               std::vector<std::string> arguments, bool, auto completion) {
        platform::SpawnOptions options;
        options.executable = "/proc/self/exe";
        options.arguments = {program, "new", shared};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = platform::currentEnvironment();
        auto child = platform::ChildProcess::spawn(options);
        if (!child) return completion(platform::Unexpected<std::string>{child.error().reason});
        completion(std::optional<pid_t>(child->release()));
    };
}

}  // namespace kesta
