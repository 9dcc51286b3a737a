#pragma once
// The kit's runner of the user's shell commands, as far as its owners set it up: whether
// the shell it starts reads the user's start-up files. Main thread.

#include "kit/services/kit_values.h"

namespace orrinvel {

struct ShellCommandRunner {
    bool readsStartupFiles = kit::initial::shellReadsStartupFiles;
};

}  // namespace orrinvel
