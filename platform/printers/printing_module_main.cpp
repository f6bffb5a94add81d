/*
 * Holds the machine's printer ports as a local, so they outlive the runModule call that borrows
 * them.
 */
#include "printing_module_main.h"

#include "printer_ports.h"

namespace kiv {

int runPrintingModule(const ProgramInfo& program, ModuleBody body, int argc, char** argv) {
  DevicePrinterPorts printers;
  return runModule(program, body, argc, argv, printers);
}

}  // namespace kiv
