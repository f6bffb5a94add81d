// A printer that makes each printout a new PDF document in a folder (pdf:FOLDER), for a user who
// has no printer or wants to look at a printout as pages.
#pragma once

#include <string>
#include <string_view>

#include "spooled_printer.h"

namespace kiv {

// The printout as a PDF document: pages of 66 lines in DejaVu Sans Mono, which has every glyph
// of code page 437, each byte shown as its glyph; a new page at each form feed (one right after a
// full page starts no empty page); text that can be selected and extracted. Throws Error when the
// library or the font fails.
std::string printoutAsPdf(std::string_view printout);

class PdfPrinter final : public SpooledPrinter {
 public:
  PdfPrinter(std::string port, std::string folder) : port_(std::move(port)), folder_(std::move(folder)) {}

 private:
  // The folder must exist and take new files.
  void checkDestination() override;
  // Writes the document under a temporary name, then gives it its name by the date and time,
  // never taking the name of a file already there. A failure (a full disk) leaves no document.
  void handOver(std::string_view printout) override;
  std::string subject() const { return port_ + " (PDF folder " + folder_ + ")"; }
  // Throws PrinterFailure, the reason naming the port, the folder and the cause: the one way a
  // failure of the folder leaves this printer.
  [[noreturn]] void fail(std::string_view operation, int errnoValue) const;

  std::string port_;
  std::string folder_;
};

}  // namespace kiv
