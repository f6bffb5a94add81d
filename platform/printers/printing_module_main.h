// The entry point of the modules that print (kiv-c, kiv-g, kiv-j): runModule with the printer
// ports of the machine (printer_ports.h). It lives in the printers' library with the print
// service, PDF and paper code, which the programs that never print do not load.
#pragma once

#include "module_main.h"

namespace kiv {

// Runs the program as runModule does, its printouts going to the ports LPT1 ... COM2.
int runPrintingModule(const ProgramInfo& program, ModuleBody body, int argc, char** argv);

}  // namespace kiv
