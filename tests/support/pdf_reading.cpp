/*
 * Reads a PDF back with poppler's command-line tools and compares its text with the lines of a
 * printout. readPdf works in steps that feed each other: pdfinfo gives the page size, the word
 * boxes give the margins and the width of a column, and that width lets a second pdftotext call
 * keep the columns, from which the page texts are cut. printoutLines brings the printout into the
 * same form, UTF-8 lines without trailing blanks, so that pagesHoldLines can compare the two line
 * by line.
 */
#include "pdf_reading.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "harness.h"
#include "scratch_directory.h"

namespace kiv::testing {
namespace {

// For the shell: blanks in the path are kept, but the path itself must hold no single quote.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Looks for the name right after a line break and up to its colon, so the text must begin with a
// line break for its first line to be found. "" when the name is missing.
std::string field(const std::string& info, const std::string& name) {
  const std::size_t at = info.find("\n" + name + ":");
  if (at == std::string::npos) return "";
  std::size_t begin = info.find_first_not_of(' ', at + name.size() + 2);
  const std::size_t end = info.find('\n', begin);
  return info.substr(begin, end - begin);
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The CR goes first, as blanks before it would not be at the line's end otherwise.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  return begin == std::string::npos ? "" : text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

}  // namespace

PdfReading readPdf(const std::string& path) {
  PdfReading pdf;
  ScratchDirectory scratch;
  const std::string complaints = scratch.file("complaints");
  // The line break in front lets field find pdfinfo's first line as well. All the tools append to
  // the one complaints file.
  const std::string info = "\n" + commandOutput("pdfinfo " + quoted(path) + " 2>>" + quoted(complaints));
  const std::string pages = field(info, "Pages");
  pdf.pages = pages.empty() ? -1 : std::stoi(pages);
  pdf.pageSize = field(info, "Page size");
  pdf.title = field(info, "Title");
  pdf.creator = field(info, "Creator");
  pdf.creationDate = field(info, "CreationDate");

  const std::vector<std::string> fonts =
      splitLines(commandOutput("pdffonts " + quoted(path) + " 2>>" + quoted(complaints)));
  // pdffonts heads its table with two lines, so only a third line means a font; a document without
  // fonts gives false.
  pdf.fontsEmbeddedWithUnicode = fonts.size() > 2;
  for (std::size_t i = 2; i < fonts.size(); ++i) {
    pdf.fonts.push_back(fonts[i]);
    // The columns emb, sub and uni stand before the object's number and generation.
    std::istringstream words(fonts[i]);
    std::vector<std::string> word;
    for (std::string w; words >> w;) word.push_back(w);
    const std::size_t n = word.size();
    // Counted from the end, since a font's type may be several words: in "ABCDEF+Mono CID TrueType
    // Identity-H yes yes yes 5 0" n is 9, and words 4, 5 and 6 are the flags.
    if (n < 6 || word[n - 5] != "yes" || word[n - 4] != "yes" || word[n - 3] != "yes") {
      pdf.fontsEmbeddedWithUnicode = false;
    }
  }

  // Each word's box: level page paragraph block line word left top width height conf text.
  std::istringstream boxes(commandOutput("pdftotext -tsv " + quoted(path) + " - 2>>" + quoted(complaints)));
  std::string header;
  std::getline(boxes, header);
  const std::size_t x = pdf.pageSize.find(" x ");
  // stod stops where the number ends: "595.276 x 841.89 pts (A4)" gives 595.276, and from x + 3 on
  // 841.89. The first page's size serves for every page.
  const double pageWidth = x == std::string::npos ? 0 : std::stod(pdf.pageSize);
  const double pageHeight = x == std::string::npos ? 0 : std::stod(pdf.pageSize.substr(x + 3));
  std::size_t longestWord = 0;
  double columnWidth = 6;
  for (std::string row; std::getline(boxes, row);) {
    std::istringstream cells(row);
    int level = 0;
    double skip, left, top, width, height;
    cells >> level >> skip >> skip >> skip >> skip >> skip >> left >> top >> width >> height;
    std::string skipConf, word;
    cells >> skipConf >> word;
    // Only rows of level 5 are words; a row too short to fill every column fails the stream and is
    // passed over.
    if (!cells || level != 5) continue;
    // A column's width: the font is monospace.
    const std::size_t characters = decodeUtf8Text(word).size();
    // The longest word measures best, as an error in its width is shared among the most
    // characters: 72 points over 12 characters make 6.
    if (characters >= longestWord && characters > 0) {
      longestWord = characters;
      columnWidth = width / static_cast<double>(characters);
    }
    for (const double margin : {left, top, pageWidth - left - width, pageHeight - top - height}) {
      if (pdf.leastMargin < 0 || margin < pdf.leastMargin) pdf.leastMargin = margin;
    }
  }
  // The text with every column kept, the width of a column given, then the left margin's
  // columns taken off.
  char width[32];
  std::snprintf(width, sizeof width, "%.4f", columnWidth);
  const std::string text =
      commandOutput("pdftotext -fixed " + std::string(width) + " " + quoted(path) + " - 2>>" + quoted(complaints));
  // The smallest indentation over all pages, not per page, so that a page whose lines are all
  // indented keeps its indentation.
  std::size_t margin = std::string::npos;
  std::size_t begin = 0;
  // pdftotext ends each page with a form feed, so the loop runs once a page, also for an empty
  // one.
  for (std::size_t end; (end = text.find('\f', begin)) != std::string::npos; begin = end + 1) {
    std::vector<std::string> lines = splitLines(text.substr(begin, end - begin));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // An empty page gets "" here, which keeps numbers and pageLines at one entry a page.
    pdf.numbers.push_back(lines.empty() ? "" : trimmed(lines.back()));
    if (!lines.empty()) lines.pop_back();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    for (const std::string& line : lines) {
      if (!line.empty()) margin = std::min(margin, line.find_first_not_of(' '));
    }
    pdf.pageLines.push_back(std::move(lines));
  }
  for (auto& lines : pdf.pageLines) {
    // With lines indented by 10 and 14 columns the margin is 10, and they keep 0 and 4. Empty
    // lines are shorter than the margin.
    for (std::string& line : lines) line.erase(0, std::min(margin, line.size()));
  }
  pdf.complaints = readWholeFile(complaints);
  return pdf;
}

std::vector<std::string> printoutLines(const std::string& path) {
  return splitLines(commandOutput("iconv -f CP437 -t UTF-8 " + quoted(path)));
}

std::string pagesHoldLines(const PdfReading& pdf, const std::vector<std::string>& lines) {
  // Checked first, as the loop below relies on one entry a page.
  if (static_cast<int>(pdf.pageLines.size()) != pdf.pages) {
    return "pdftotext gives " + std::to_string(pdf.pageLines.size()) + " pages of " + std::to_string(pdf.pages);
  }
  std::size_t next = 0;
  for (std::size_t p = 0; p < pdf.pageLines.size(); ++p) {
    const std::string page = "page " + std::to_string(p + 1);
    if (pdf.numbers[p] != std::to_string(p + 1) + " / " + std::to_string(pdf.pages)) {
      return page + " is numbered \"" + pdf.numbers[p] + "\"";
    }
    const std::vector<std::string>& on = pdf.pageLines[p];
    // pdftotext starts a page at its first text: empty lines that ended the page before or began
    // this one are not told apart.
    while (next < lines.size() && lines[next].empty()) ++next;
    // No empty line was skipped and the line before is not empty, so one run of lines lies on both
    // sides of the page break. Its bounds are sought in both directions: with next at 80 and the
    // run from 60 up to 100, it has 40 lines and should have stayed together.
    if (!on.empty() && next > 0 && !lines[next - 1].empty()) {
      std::size_t first = next - 1;
      while (first > 0 && !lines[first - 1].empty()) --first;
      std::size_t last = next;
      while (last < lines.size() && !lines[last].empty()) ++last;
      if (last - first <= 66) {
        return "a run of " + std::to_string(last - first) + " lines from line " + std::to_string(first + 1) +
               " crosses from " + page + " back";
      }
    }
    // Within a page empty lines count too: each must stand where the printout has it.
    for (std::size_t i = 0; i < on.size(); ++i, ++next) {
      if (next >= lines.size()) return page + " holds a line more than the printout: \"" + on[i] + "\"";
      if (on[i] != lines[next]) {
        return page + ", its line " + std::to_string(i + 1) + ": \"" + on[i] + "\" where the printout's line " +
               std::to_string(next + 1) + " is \"" + lines[next] + "\"";
      }
    }
  }
  // After the last page only empty lines may be left over.
  for (; next < lines.size(); ++next) {
    if (!lines[next].empty()) return "the printout's line " + std::to_string(next + 1) + " is on no page";
  }
  return "";
}

}  // namespace kiv::testing
