/*
 * Gathers a printout in memory, checking its destination before the first bytes are taken and
 * handing it all over at the end.
 */
#include "spooled_printer.h"

#include <algorithm>

namespace kiv {

void SpooledPrinter::send(std::string_view bytes, PrintoutProgress& progress) {
  if (!checked_) {
    checkDestination(progress);
    checked_ = true;
  }
  printout_.append(bytes);
  if (!laysOutPages()) progress.tookLines(std::count(bytes.begin(), bytes.end(), '\n'));
}

void SpooledPrinter::finishPrintout(PrintoutProgress& progress) {
  // An exception leaves before the two resets, which is what keeps the bytes for another try.
  handOver(printout_, progress);
  printout_.clear();
  checked_ = false;
}

bool SpooledPrinter::dropPrintout() noexcept {
  printout_.clear();
  checked_ = false;
  abandon();
  return true;
}

void SpooledPrinter::close() { dropPrintout(); }

}  // namespace kiv
