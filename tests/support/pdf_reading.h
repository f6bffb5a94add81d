// A PDF document read back with poppler's tools (pdfinfo, pdffonts, pdftotext), as a reader of
// the document meets it.
#pragma once

#include <string>
#include <vector>

namespace kiv::testing {

struct PdfReading {
  int pages = -1;
  std::string pageSize;  // pdfinfo's words for the first page, "595.276 x 841.89 pts (A4)"
  std::string title;
  std::string creator;
  std::string creationDate;
  // pdffonts' rows, and whether every font is embedded, as a subset, with a map to Unicode.
  std::vector<std::string> fonts;
  bool fontsEmbeddedWithUnicode = false;
  // The least distance of any text from an edge of its page, in points.
  double leastMargin = -1;
  // What the three tools wrote to standard error: warnings, errors.
  std::string complaints;
  // The text of each page as pdftotext lays it out, each line's trailing blanks taken off, the
  // page's last text line (its number) taken off into numbers, and the empty lines after the
  // last text gone.
  std::vector<std::vector<std::string>> pageLines;
  std::vector<std::string> numbers;  // each page's foot line, without blanks around it
};

PdfReading readPdf(const std::string& path);

// The file's lines (ended by CR LF or LF), in code page 437, as UTF-8 without trailing blanks.
std::vector<std::string> printoutLines(const std::string& path);

// "" when the pages hold the lines in order, none lost and none twice (empty lines at a page's
// top or end aside), every page numbered "n / total", and no run of at most 66 non-empty lines
// crossing from one page to the next; otherwise what is wrong, first.
std::string pagesHoldLines(const PdfReading& pdf, const std::vector<std::string>& lines);

}  // namespace kiv::testing
