/*
 * Builds the exceptions that report a printer's failed system call, pairing systemError's text
 * with either a filled-in reason or an empty one.
 */
#include "printer_failure.h"

#include "error.h"
#include "printer_destinations.h"

namespace kiv {

void throwPrinterFailure(std::string_view subject, std::string_view port, PortDestination destination,
                         std::string_view operation, int errnoValue, std::size_t accepted, PrinterResume resume) {
  // A bare path has an empty kind: /dev/lp0 counts as a device here, pdf:/dev/x does not.
  const bool device = destination.kind.empty() && destination.name.starts_with("/dev/");
  // This moves destination away, so device has to be worked out before it.
  PrinterReason reason{std::string(port), std::move(destination),
                       systemCause(errnoValue, device ? CauseWords::kPlainOfDevice : CauseWords::kPlain),
                       portVariableSet(port)};
  throw PrinterFailure(systemError(subject, operation, errnoValue, ErrorKind::kPrinter), std::move(reason), accepted,
                       resume);
}

void throwPrinterFailureInItsWords(std::string_view subject, std::string_view operation, int errnoValue) {
  throw PrinterFailure(systemError(subject, operation, errnoValue, ErrorKind::kPrinter), PrinterReason{});
}

}  // namespace kiv
