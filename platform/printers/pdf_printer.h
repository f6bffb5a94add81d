// A printer that makes each printout a new PDF document in a folder (pdf:FOLDER), for a user who
// has no printer or wants to look at a printout as pages; the same document goes to a print
// queue as cups:QUEUE.
#pragma once

#include <string>
#include <string_view>

#include "paper_size.h"
#include "spooled_printer.h"

namespace kiv {

// A PDF document made of a printout, and how many pages it has.
struct PdfDocument {
  std::string bytes;
  long long pages = 0;
};

// The printout as a PDF document on the paper, laid out as layOutPages does (printout_pages.h):
// 66 lines a page within margins of at least 1.5 cm, the page's number ("2 / 7") below them in a
// smaller size. Each byte is shown as its code page 437 glyph in one monospace font that has every
// glyph the printout uses (DejaVu Sans Mono where installed, else another that fontconfig finds),
// embedded as a subset with its map to Unicode, so the text can be selected and extracted. The
// font is as tall as a line, so box drawing joins up, and as wide as lets the longest line, and
// 98 characters at least, fit the width; it is never below 7 points, where a longer line runs
// into the margin. The document's title is the one of the printout's title block, when it begins
// with one. Made a page at a time: as each page is made, progress is told of its lines (the line
// feeds of the stream up to its last line) and asked whether to go on. Throws PrintoutStopped when
// not, and Error when no font has the glyphs (naming those missing) or cairo fails. Gives the
// document's bytes and the number of its pages.
PdfDocument printoutAsPdf(std::string_view printout, const PaperSize& paper, PrintoutProgress& progress);
// The same document's bytes, made without a word to anyone.
std::string printoutAsPdf(std::string_view printout, const PaperSize& paper);

// The paper asked for when a printout's pages fit on it: 66 lines of at least 7 points with the
// page's number below them, and 98 columns of a 7-point font, inside the margins of 1.5 cm. Else
// A4, the notice saying that the paper asked for is too small ("PAPER a10 IS TOO SMALL : A4 IS
// USED").
PaperChoice fittedPaper(PaperChoice asked);
// The paper fittedPaper gives, the user told of its notice, if there is one, by progress.
PaperSize fittedPaper(PaperChoice asked, PrintoutProgress& progress);

class PdfPrinter final : public SpooledPrinter {
 public:
  PdfPrinter(std::string port, std::string folder) : port_(std::move(port)), folder_(std::move(folder)) {}

 private:
  // The folder must exist and take new files; the paper is chosen, and the user told when it is
  // not the one the machine names.
  void checkDestination(PrintoutProgress& progress) override;
  bool laysOutPages() const override { return true; }
  // Makes the document on the paper chosen, page by page as progress lets it, and writes it under
  // a temporary name, syncs it, then gives it its name by the date and time, never taking the name
  // of a file already there, and syncs the folder. A failure (a full disk) or a stop leaves no
  // document.
  void handOver(std::string_view printout, PrintoutProgress& progress) override;
  std::string subject() const { return port_ + " (PDF folder " + folder_ + ")"; }
  // Throws PrinterFailure, the reason naming the port, the folder and the cause: the one way a
  // failure of the folder leaves this printer.
  [[noreturn]] void fail(std::string_view operation, int errnoValue) const;

  std::string port_;
  std::string folder_;
  PaperSize paper_;
};

}  // namespace kiv
