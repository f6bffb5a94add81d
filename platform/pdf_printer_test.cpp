// The printout as a PDF document, read back with poppler's pdfinfo and pdftotext.
#include "pdf_printer.h"

#include <gtest/gtest.h>


#include "harness.h"
#include "scratch_directory.h"

namespace kiv {
namespace {

using testing::commandOutput;
using testing::ScratchDirectory;

// Returns -1 when pdfinfo prints no "Pages:" line, a value that no case expects, so an unreadable
// document fails the comparison.
int pagesOf(const ScratchDirectory& dir, const std::string& document) {
  dir.write("printout.pdf", document);
  const std::string info = commandOutput("pdfinfo '" + dir.file("printout.pdf") + "' 2>/dev/null");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Numbers the lines from 1 and adds no form feed, so 66 fill a page exactly.
std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "LINE " + std::to_string(i) + "\r\n";
  return text;
}

// A form feed only marks a break, and the next line opens the page, so the closing one adds none.
// With two in a row, the second opens page 2 and marks another break, which puts the next line on
// page 3.
TEST(PdfPrintout, PagesOfSixtySixLinesAndANewPageAtEachFormFeed) {
  const struct {
    const char* label;
    std::string printout;
    int pages;
  } cases[] = {
      {"an empty printout", "\f\r\n", 1},
      {"one line", "A\r\n\f\r\n", 1},
      {"a full page", lines(66) + "\f\r\n", 1},
      {"one line more than a page", lines(67) + "\f\r\n", 2},
      {"a form feed inside", lines(3) + "\f\r\n" + lines(3) + "\f\r\n", 2},
      {"a form feed right after a full page", lines(66) + "\f\r\n" + lines(1) + "\f\r\n", 2},
      {"two form feeds leave a page empty", lines(1) + "\f\r\n\f\r\n" + lines(1) + "\f\r\n", 3},
      {"a form feed inside a line", "BEFORE\fAFTER\r\n\f\r\n", 2},
  };
  ScratchDirectory dir;
  for (const auto& c : cases) EXPECT_EQ(pagesOf(dir, printoutAsPdf(c.printout)), c.pages) << c.label;
}

TEST(PdfPrintout, TextCanBeExtractedAsTheGlyphsOfThePrintout) {
  ScratchDirectory dir;
  const std::string printout =
      "\xC9\xCD\xCD\xBB\r\n\xBA \x1B\x01 \xBA  ACME  TOOLS\r\n\xC8\xCD\xCD\xBC\r\n\r\n  \x9C 12 \xAB\r\n\f\r\n";
  dir.write("printout.pdf", printoutAsPdf(printout));
  // With the width of a character given, pdftotext keeps every column; the margin is nine.
  const std::string text = commandOutput("pdftotext -fixed 5.9 '" + dir.file("printout.pdf") + "' - 2>/dev/null");
  // The left margin of 54 points divided by 5.9 a character is about 9.15, hence nine columns.
  const std::string margin(9, ' ');
  // The empty line draws no text but still takes a row. The last form feed is pdftotext's own page
  // end.
  EXPECT_EQ(text, margin + "╔══╗\n" + margin + "║ ←☺ ║  ACME  TOOLS\n" + margin + "╚══╝\n\n" + margin +
                      "  £ 12 ½\n\f");
}

}  // namespace
}  // namespace kiv
