// How a printer of any port says it failed, so that the hint line tells every printer's failure in
// the same plain words.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform_api.h"

namespace kiv {

// Throws PrinterFailure, of kind kPrinter, in the words systemError gives the failure, e.g.
// "LPT1 (/dev/lp0): cannot open: No such device", with the reason for the user: the port, what
// it leads to and the cause in plain words from errno ("NO SUCH DEVICE"). The one place a
// printer's errno becomes its reason.
[[noreturn]] void throwPrinterFailure(std::string_view subject, std::string_view port, PortDestination destination,
                                      std::string_view operation, int errnoValue, std::size_t accepted = 0,
                                      PrinterResume resume = PrinterResume::kFromLine);
// The same without a reason of its own, where the system's words say more than a plain cause
// could (a close that failed, a document whose folder could not be written to the disk after it
// was named): the hint line gives these words, shortened from the front.
[[noreturn]] void throwPrinterFailureInItsWords(std::string_view subject, std::string_view operation, int errnoValue);

}  // namespace kiv
