// The entry point of every program of the suite: it sets up the console (the real terminal, or
// the scripted one when KIV_SCREEN_FILE is set), runs the module's steps, and turns an error
// that nothing caught into the report "<module>: <what failed>: <why>" on standard error, with
// the terminal restored, a non-zero exit status and no program started.
#pragma once

#include "frame.h"

namespace kiv {

using ModuleBody = void (*)(Frame& frame);

// What a program of the suite says of itself when asked with --help.
struct ProgramInfo {
  const char* name;   // "kiv-e"
  const char* about;  // what it does and which program starts it, in lines ended by line feeds
};

// Runs the program. With no arguments, the module's steps as above; its exit status is 0, or 1
// after an error. "--help" or "--version" prints that text on standard output and ends with
// status 0, the console never started; any other argument is refused with a short message on
// standard error and status 1. The program prints nothing: a module that prints starts with
// runPrintingModule (printing_module_main.h), so that only those load the printers' libraries.
int runModule(const ProgramInfo& program, ModuleBody body, int argc, char** argv);
// The same, the module printing on these ports.
int runModule(const ProgramInfo& program, ModuleBody body, int argc, char** argv, PrinterPorts& printers);
// The same for a program that takes no arguments at all and prints nothing (the test tools).
int runModule(const char* moduleName, ModuleBody body);

}  // namespace kiv
