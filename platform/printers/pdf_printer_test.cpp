// The printout as a PDF document, read back with poppler's pdfinfo, pdffonts and pdftotext.
#include "pdf_printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "error.h"
#include "fakes.h"
#include "harness.h"
#include "pdf_reading.h"
#include "scratch_directory.h"

namespace kiv {
namespace {

using testing::commandOutput;
using testing::readPdf;
using testing::ScratchDirectory;

const PaperSize kA4{"a4", 595.276, 841.89};
const PaperSize kLetter{"letter", 612, 792};
constexpr double kLeastMargin = 72 * 1.5 / 2.54;

testing::PdfReading read(const ScratchDirectory& dir, const std::string& document) {
  dir.write("printout.pdf", document);
  return readPdf(dir.file("printout.pdf"));
}

std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "LINE " + std::to_string(i) + "\r\n";
  return text;
}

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
  for (const auto& c : cases) {
    const testing::PdfReading pdf = read(dir, printoutAsPdf(c.printout, kA4));
    EXPECT_EQ(pdf.pages, c.pages) << c.label;
    ASSERT_EQ(pdf.numbers.size(), static_cast<std::size_t>(c.pages)) << c.label;
    for (int p = 1; p <= c.pages; ++p) {
      EXPECT_EQ(pdf.numbers[p - 1], std::to_string(p) + " / " + std::to_string(c.pages)) << c.label;
    }
  }
}

TEST(PdfPrintout, TextCanBeExtractedAsTheGlyphsOfThePrintoutFromEmbeddedFontSubsets) {
  ScratchDirectory dir;
  const std::string printout =
      "\xC9\xCD\xCD\xBB\r\n\xBA \x1B\x01 \xBA  ACME  TOOLS\r\n\xC8\xCD\xCD\xBC\r\n\r\n  \x9C 12 \xAB\r\n\f\r\n";
  const testing::PdfReading pdf = read(dir, printoutAsPdf(printout, kA4));
  const std::vector<std::string> expected = {"╔══╗", "║ ←☺ ║  ACME  TOOLS", "╚══╝", "", "  £ 12 ½"};
  ASSERT_EQ(pdf.pageLines.size(), 1u);
  EXPECT_EQ(pdf.pageLines[0], expected);
  EXPECT_EQ(pdf.complaints, "");
  EXPECT_TRUE(pdf.fontsEmbeddedWithUnicode) << pdf.fonts.size();
  for (const std::string& font : pdf.fonts) EXPECT_NE(font.find("+DejaVuSansMono "), std::string::npos) << font;
}

// The font shrinks for a long line down to 7 points; the page keeps its margins of 1.5 cm.
TEST(PdfPrintout, TheLongestLineFitsWithinTheMarginsOfThePaper) {
  const struct {
    const PaperSize& paper;
    std::size_t width;
    const char* size;
  } cases[] = {
      {kA4, 60, "595.276 x 841.89 pts (A4)"},   {kA4, 98, "595.276 x 841.89 pts (A4)"},
      {kA4, 120, "595.276 x 841.89 pts (A4)"},  {kLetter, 98, "612 x 792 pts (letter)"},
      {kLetter, 124, "612 x 792 pts (letter)"},
  };
  ScratchDirectory dir;
  for (const auto& c : cases) {
    const std::string label = c.paper.name + ", " + std::to_string(c.width) + " characters";
    std::string line;
    while (line.size() < c.width) line += "W" + std::to_string(line.size() / 10) + "XXXXXXXXX";
    line.resize(c.width);
    std::string printout;
    for (int i = 0; i < 66; ++i) printout += line + "\r\n";
    const testing::PdfReading pdf = read(dir, printoutAsPdf(printout, c.paper));
    EXPECT_EQ(pdf.pageSize, c.size) << label;
    EXPECT_EQ(pdf.pages, 1) << label;
    EXPECT_GE(pdf.leastMargin, kLeastMargin - 0.5) << label;
    ASSERT_EQ(pdf.pageLines.size(), 1u) << label;
    EXPECT_EQ(pdf.pageLines[0], std::vector<std::string>(66, line)) << label;
  }
}

TEST(PdfPrintout, TheTitleComesFromTheTitleBlockAndTheSuiteIsTheCreator) {
  const struct {
    std::string printout;
    const char* title;
  } cases[] = {
      {"\xC9\xCD\xCD\xCD\xCD\xCD\xBB\r\n\xBA PUMPS \xBA\r\n\xC8\xCD\xCD\xCD\xCD\xCD\xBC\r\n\r\nA\r\n\f\r\n", "PUMPS"},
      {"\xC9\xCD\xCD\xBB\r\n\xBA \x81 \xBA\r\n\xC8\xCD\xCD\xBC\r\n\f\r\n", "ü"},
      {"NO TITLE BLOCK\r\n\f\r\n", "Catalogue printout"},
      {"\f\r\n", "Catalogue printout"},
  };
  ScratchDirectory dir;
  for (const auto& c : cases) {
    const testing::PdfReading pdf = read(dir, printoutAsPdf(c.printout, kA4));
    EXPECT_EQ(pdf.title, c.title);
    EXPECT_EQ(pdf.creator, "Catalogue suite");
    EXPECT_NE(pdf.creationDate, "") << c.title;
  }
}

// The printout made into a document by kiv-test-pdf, a process of its own with the environment
// (fontconfig and libpaper read their configuration once a process): "made", or the failure.
std::string makeDocument(const ScratchDirectory& dir, const std::string& environment, const std::string& printout,
                         const std::string& media = "") {
  dir.write("printout.prn", printout);
  ::unlink(dir.file("printout.pdf").c_str());
  const std::string failure =
      commandOutput(environment + " '" + testing::binDirectory() + "/kiv-test-pdf' " + media + " <'" +
                    dir.file("printout.prn") + "' 2>&1 >'" + dir.file("printout.pdf") + "'");
  return failure.empty() ? "made" : failure;
}

// fontconfig as the user's configuration sets it up (FONTCONFIG_FILE), the fonts in a folder of
// their own; the name of the document's first font, or the failure.
std::string fontOfPrintoutWith(const ScratchDirectory& dir, const std::vector<std::string>& fonts,
                               const std::string& printout) {
  const std::string folder = dir.file("fonts");
  std::system(("rm -rf '" + folder + "' && mkdir '" + folder + "'").c_str());
  for (const std::string& font : fonts) {
    ::symlink(font.c_str(), (folder + "/" + font.substr(font.rfind('/') + 1)).c_str());
  }
  dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + folder + "</dir><cachedir>" +
                              dir.file("font-cache") + "</cachedir></fontconfig>\n");
  const std::string outcome = makeDocument(dir, "FONTCONFIG_FILE='" + dir.file("fonts.conf") + "'", printout);
  if (outcome != "made") return outcome;
  const std::vector<std::string> used = readPdf(dir.file("printout.pdf")).fonts;
  return used.empty() ? "no font" : used[0];
}

TEST(PdfPrintout, AnotherMonospaceFontWithEveryGlyphStandsInForDejaVuSansMono) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  const std::string liberation = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
  // Noto Mono has no box drawing; DejaVu Sans is not monospace.
  const std::string noto = "/usr/share/fonts/truetype/noto/NotoMono-Regular.ttf";
  const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string boxes = "\xC9\xCD\xBB \xB1 ACME\r\n\f\r\n";
  const struct {
    const char* label;
    std::vector<std::string> fonts;
    std::string printout;
    const char* found;
  } cases[] = {
      {"DejaVu Sans Mono first", {noto, liberation, dejavu}, boxes, "+DejaVuSansMono "},
      {"without it the font that has every glyph", {noto, liberation, sans}, boxes, "+LiberationMono "},
      {"a font without box drawing will do for text without it", {noto, sans}, "ACME\r\n\f\r\n", "+NotoMono "},
      {"none has them: the failure names what is missing",
       {noto, sans},
       boxes,
       "kiv-test-pdf: PDF document: no monospace font has every character of the printout: DejaVu Sans Mono is not "
       "installed "
       "(package fonts-dejavu-core), and the closest, Noto Mono, lacks U+2550 ═, U+2554 ╔, U+2557 ╗, U+2592 ▒"},
      {"no monospace font at all",
       {sans},
       "ACME\r\n\f\r\n",
       "kiv-test-pdf: PDF document: no monospace font is installed (DejaVu Sans Mono is in the package "
       "fonts-dejavu-core)"},
  };
  ScratchDirectory dir;
  for (const auto& c : cases) {
    const std::string found = fontOfPrintoutWith(dir, c.fonts, c.printout);
    EXPECT_NE(found.find(c.found), std::string::npos) << c.label << ": " << found;
  }
}

// The document is made a page at a time: the lines of each page are told as it is made, every
// line of the printout once and the form feed's line end as none; a stop between two pages ends
// the making.
TEST(PdfPrintout, EachPageTellsItsLinesAndAStopBetweenPagesEndsTheMaking) {
  // Three pages, the second begun by a form feed of the report's own, which is a line of it.
  const std::string printout = lines(70) + "\f\r\n" + lines(3) + "\f\r\n";
  testing::RecordingProgress whole;
  static_cast<void>(printoutAsPdf(printout, kA4, whole));
  EXPECT_EQ(whole.lines, 74);
  EXPECT_GE(whole.asked, 3) << "asked at least once a page";

  testing::RecordingProgress stopped;
  stopped.stopAtAsk = whole.asked - 1;
  EXPECT_THROW(static_cast<void>(printoutAsPdf(printout, kA4, stopped)), PrintoutStopped);
  EXPECT_LT(stopped.lines, 74);
}

// A paper is kept when 66 lines of 7 points and 98 columns of a 7-point font fit inside its
// margins, the page's number below; else A4, and the user is told.
TEST(PdfPrintout, APaperTooSmallForThePagesGivesA4) {
  const struct {
    PaperSize paper;
    bool kept;
  } cases[] = {
      {kA4, true},
      {kLetter, true},
      {{"b5", 498.898, 708.661}, true},   // room for 98 columns, just
      {{"a5", 419.528, 595.276}, false},  // tall enough, but a record would run off the paper
      {{"short", 612, 550}, false},       // wide enough, but 66 lines would be below 7 points
      {{"a10", 73.7008, 104.882}, false},
  };
  for (const auto& c : cases) {
    const PaperChoice chosen = fittedPaper({c.paper, ""});
    EXPECT_EQ(chosen.paper.name, c.kept ? c.paper.name : "a4") << c.paper.name;
    EXPECT_EQ(chosen.notice, c.kept ? "" : "PAPER " + c.paper.name + " IS TOO SMALL : A4 IS USED") << c.paper.name;
  }
  // What the machine asked for and was told of goes on when the paper is kept.
  EXPECT_EQ(fittedPaper({kA4, "PAPER x IS UNKNOWN : A4 IS USED"}).notice, "PAPER x IS UNKNOWN : A4 IS USED");
}

// The machine's paper as libpaper finds it (PAPERSIZE, else the file PAPERCONF or /etc/papersize
// names), else as the locale's LC_PAPER gives it; a queue's paper by its media name.
TEST(PdfPrintout, PagesAreOnThePaperTheMachineOrTheQueueNames) {
  ScratchDirectory dir;
  dir.write("papersize", "letter\n");
  const std::string noSetting = "env -u PAPERSIZE PAPERCONF='" + dir.file("missing") + "'";
  const struct {
    std::string environment;
    std::string media;
    const char* size;
  } cases[] = {
      {"PAPERSIZE=a4", "", "595.276 x 841.89 pts (A4)"},
      {"PAPERSIZE=letter", "", "612 x 792 pts (letter)"},
      {"PAPERSIZE=Letter", "", "612 x 792 pts (letter)"},
      {"PAPERSIZE=a3", "", "841.89 x 1190.55 pts (A3)"},
      {"env -u PAPERSIZE PAPERCONF='" + dir.file("papersize") + "'", "", "612 x 792 pts (letter)"},
      {"PAPERSIZE=no-such-paper LC_ALL=C", "", "595.276 x 841.89 pts (A4)"},
      {noSetting + " LC_ALL=C.UTF-8", "", "595.276 x 841.89 pts (A4)"},
      {"PAPERSIZE=a4", "na_letter_8.5x11in", "612 x 792 pts (letter)"},
      {"PAPERSIZE=letter", "iso_a4_210x297mm", "595.276 x 841.89 pts (A4)"},
  };
  for (const auto& c : cases) {
    const std::string label = c.environment + " " + c.media;
    ASSERT_EQ(makeDocument(dir, c.environment, "A\r\n\f\r\n", c.media), "made") << label;
    const testing::PdfReading pdf = readPdf(dir.file("printout.pdf"));
    EXPECT_EQ(pdf.pageSize, c.size) << label;
    EXPECT_GE(pdf.leastMargin, kLeastMargin - 0.5) << label;
  }
}

}  // namespace
}  // namespace kiv
