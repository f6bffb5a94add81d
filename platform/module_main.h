// The entry point of every program of the suite: it sets up the console (the real terminal, or
// the scripted one when KIV_SCREEN_FILE is set), runs the module's steps, and turns an error
// that nothing caught into the report "<module>: <what failed>: <why>" on standard error, with
// the terminal restored, a non-zero exit status and no program started.
#pragma once

#include "frame.h"

namespace kiv {

using ModuleBody = void (*)(Frame& frame);

int runModule(const char* moduleName, ModuleBody body);

}  // namespace kiv
