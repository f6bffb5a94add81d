/*
 * Buffers a printout between two hooks; state changes only after a hook returns, so a throw leaves
 * the bytes and checked_ as they were.
 */
#include "spooled_printer.h"

namespace kiv {

void SpooledPrinter::send(std::string_view bytes) {
  if (!checked_) {
    checkDestination();
    checked_ = true;
  }
  printout_.append(bytes);
}

void SpooledPrinter::finishPrintout() {
  handOver(printout_);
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
