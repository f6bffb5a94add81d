// What each printer port leads to, without opening it: the path or destination that LPT1, LPT2,
// COM1 and COM2 stand for (/dev/lp0, /dev/lp1, /dev/ttyS0, /dev/ttyS1, or what KIV_LPT1 ...
// KIV_COM2 name instead) and the words that tell the user where that is. The setup shows them
// on its hint line; the printers (printer_ports.h) say them when a printout fails. No print
// service, PDF or paper library stands behind these, so a program that never prints names its
// ports without loading one.
#pragma once

#include <string>
#include <string_view>

#include "platform_api.h"

namespace kiv {

// The path or destination a port name stands for, after the environment's overrides; empty for
// a name that is no port.
std::string printerPortPath(std::string_view port);

// The words for what a destination as a port variable names it leads to: "THE PRINT QUEUE office"
// for cups:office, "THE DEFAULT PRINT QUEUE" for cups:, "THE PDF FOLDER printouts" for
// pdf:printouts, the path itself for a path; names as screen text (code page 437).
PortDestination destinationOf(std::string_view destination);

// What the port leads to, in the user's words (destinationOf its path).
inline PortDestination describePrinterPort(std::string_view port) { return destinationOf(printerPortPath(port)); }

}  // namespace kiv
