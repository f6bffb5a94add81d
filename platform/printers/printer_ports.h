// The four printer ports. LPT1, LPT2, COM1 and COM2 lead where printer_destinations.h says: a
// path, or a destination: cups:QUEUE, cups-text:QUEUE and cups-raw:QUEUE (cups_printers.h),
// pdf:FOLDER (pdf_printer.h).
// What a path is decides how it is opened: an existing character device or named pipe for
// writing, creating nothing and without blocking on open (a pipe with no reader is a printer
// that is off); a terminal gets raw output, its speed left alone; anything else is a plain file,
// created when missing (never under /dev) and appended to.
#pragma once

#include <chrono>
#include <string>

#include "platform_api.h"
#include "print_service.h"
#include "printer_destinations.h"
#include "printer_failure.h"
#include "system_file_system.h"

namespace kiv {

class PathPrinter final : public PrinterDevice {
 public:
  // Every operation on the path goes through the file system given (the printers' part of the
  // process's seam by default).
  PathPrinter(std::string port, std::string path, std::chrono::milliseconds blockedLimit,
              FileSystem& fileSystem = processFileSystem(FilePart::kPrinter));
  ~PathPrinter() override;
  // Tells progress of each line as the device takes its line feed; asks it whether to go on after
  // a write and while the device takes nothing, at the printout's pace.
  void send(std::string_view bytes, PrintoutProgress& progress) override;
  void close() override;
  PrintoutReceipt receipt() const override { return {.destination = destination_}; }

 private:
  void open();
  // Closes the device and throws PrinterFailure with the bytes of this send that went.
  [[noreturn]] void fail(std::string_view operation, int errnoValue, std::size_t accepted);

  std::string port_;
  std::string path_;
  PortDestination destination_;
  std::chrono::milliseconds blockedLimit_;
  FileSystem& fs_;
  int fd_ = -1;
  bool plainFile_ = false;   // what the path was when last opened: neither a device nor a pipe
  bool atLineStart_ = true;  // the last byte it took ended a line, or it took none since opening
};

// The ports as printer_destinations.h leads them: the variables, the user's printer settings
// (read once, when the ports are made), the defaults. A port on its default finds its device, the
// print service's default queue or the PDF folder when the first bytes of a printout are sent,
// and makes that folder then when it is missing.
class DevicePrinterPorts final : public PrinterPorts {
 public:
  // A write that stays blocked for longer than blockedLimit fails, and so does a request to the
  // print service that has no answer within answerLimit.
  explicit DevicePrinterPorts(std::chrono::milliseconds blockedLimit = std::chrono::seconds(5),
                              std::chrono::milliseconds answerLimit = kPrintServiceAnswerLimit);
  std::unique_ptr<PrinterDevice> open(std::string_view port) override;
  std::string settingsProblem() const override { return settings_.problem; }

  // The printer on the destination, as a variable names it.
  std::unique_ptr<PrinterDevice> printerOn(std::string_view port, const std::string& destination) const;

 private:
  std::chrono::milliseconds blockedLimit_;
  std::chrono::milliseconds answerLimit_;
  PrinterSettings settings_;
};

}  // namespace kiv
