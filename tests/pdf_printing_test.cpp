// Printing to PDF documents (a port mapped to pdf:FOLDER), as a user meets it: the printing
// modules print a report, and the documents they leave are read back with poppler's pdfinfo,
// pdffonts and pdftotext.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>

#include "catalogue_fixtures.h"
#include "harness.h"
#include "pdf_reading.h"

namespace kiv::testing {
namespace {

int pages(const std::string& document) { return readPdf(document).pages; }

// The text of each page, the margin and the page's number left out.
std::vector<std::vector<std::string>> text(const std::string& document) { return readPdf(document).pageLines; }

RunOptions spoolerRun(const ScratchDirectory& dir, const std::string& report,
                      std::vector<std::pair<std::string, std::string>> environment) {
  writeStub(dir, "catalog");
  saveScreen(dir, reportTitleBoxScreen(padded("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER", 49)));
  dir.write("setup.dat", "LPT2Y\r\n");
  dir.write("output.prn", report);
  return {.environment = std::move(environment), .keepHistory = true};
}

TEST(PdfPrinting, EachPrintoutIsANewDocumentOfPagesWhoseTextIsThePrintouts) {
  ScratchDirectory dir(false);
  ::mkdir(dir.file("printouts").c_str(), 0777);
  // The title block, 70 entries, a form feed of the report's own, two lines more.
  std::string report = reportTitleBlock(" MANUFACTURERS IN ALPHABETICAL ORDER ");
  for (int i = 1; i <= 70; ++i) report += "ENTRY " + std::to_string(i) + "\r\n";
  report += "\f\r\nAFTER THE FORM FEED\r\nLAST \xB0\xB1\xB2\r\n";
  const std::string bar = repeat("═", 37);
  std::vector<std::vector<std::string>> expected(3);
  expected[0] = {"╔" + bar + "╗", "║ MANUFACTURERS IN ALPHABETICAL ORDER ║", "╚" + bar + "╝", "", "", ""};
  // A run longer than a page goes on over the page's end.
  for (int i = 1; i <= 70; ++i) expected[i <= 60 ? 0 : 1].push_back("ENTRY " + std::to_string(i));
  expected[2] = {"AFTER THE FORM FEED", "LAST ░▒▓"};

  for (int run = 1; run <= 2; ++run) {
    const RunResult result =
        runProgram(dir, "kiv-c", spoolerRun(dir, report, {{"KIV_LPT2", "pdf:" + dir.file("printouts")}}));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(loadScreen(dir).textAt(13, 36, 15), " 100 % Complete");
  }
  // Two documents, named by the date and time, the second beside the first however fast it came.
  const std::vector<std::string> names = namesInFolder(dir.file("printouts"));
  ASSERT_EQ(names.size(), 2u);
  const std::regex named(R"(printout-\d{4}-\d\d-\d\d-\d{6}(-\d+)?\.pdf)");
  for (const std::string& name : names) {
    EXPECT_TRUE(std::regex_match(name, named)) << name;
    const std::string document = dir.file("printouts/" + name);
    EXPECT_EQ(pages(document), 3) << name;
    EXPECT_EQ(text(document), expected) << name;
  }
  EXPECT_EQ(dir.read("output.prn"), report);
}

// A printout killed while its document is written leaves the document's scratch file in the
// PDF folder; the next printout there removes it, and only it: not the one another suite printing
// there at the same moment holds, nor another user's.
TEST(PdfPrinting, WhatAKilledPrintoutLeftInTheFolderGoesWithTheNextPrintout) {
  ScratchDirectory dir(false);
  ::mkdir(dir.file("printouts").c_str(), 0777);
  const std::vector<std::pair<std::string, std::string>> port = {{"KIV_LPT2", "pdf:" + dir.file("printouts")}};
  std::string large;
  for (int i = 1; i <= 20000; ++i) large += "LINE " + std::to_string(i) + " OF A LONG REPORT\r\n";
  std::vector<std::string> left;
  for (int attempt = 0; attempt < 20 && left.empty(); ++attempt) {
    RunningProgram killed(dir, "kiv-c", spoolerRun(dir, large, port));
    // The document's scratch file lives for moments only, while it is written: looked for without
    // a pause, until it comes or the printout is over (then the next attempt).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (temporaryFiles(dir.file("printouts")).empty() && !dir.exists("started.log") &&
           std::chrono::steady_clock::now() < deadline) {
    }
    ::kill(killed.pid(), SIGKILL);
    const int status = killed.finish().exitStatus;
    left = temporaryFiles(dir.file("printouts"));
    // On a busy machine the printout may be over before the kill comes: a whole printout leaves
    // no scratch file, and the next attempt tries again.
    if (status == 0) {
      EXPECT_TRUE(left.empty()) << left[0];
    } else {
      EXPECT_EQ(status, 128 + SIGKILL);
    }
    for (const std::string& name : namesInFolder(dir.file("printouts"))) {
      if (name.ends_with(".pdf")) std::filesystem::remove(dir.file("printouts/" + name));
    }
    std::filesystem::remove(dir.file("started.log"));
  }
  ASSERT_EQ(left.size(), 1u) << "no printout was killed while its document was written";
  EXPECT_TRUE(left[0].starts_with(".printout~kiv-")) << left[0];
  // Another suite's, whose writer is at work, and one of another user.
  dir.write("printouts/.printout~kiv-live01", "%PDF-");
  const int writer = ::open(dir.file("printouts/.printout~kiv-live01").c_str(), O_RDWR | O_CLOEXEC);
  struct flock held = {};
  held.l_type = F_WRLCK;
  held.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &held), 0);
  dir.write("printouts/.printout~kiv-other1", "%PDF-");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.file("printouts/.printout~kiv-other1").c_str(), 65534, 65534), 0);
  }

  const RunResult next = runProgram(dir, "kiv-c", spoolerRun(dir, "ONE LINE\r\n", port));
  ASSERT_EQ(next.exitStatus, 0) << next.standardError;
  ::close(writer);
  std::vector<std::string> names = namesInFolder(dir.file("printouts"));
  ASSERT_EQ(names.size(), 3u);
  EXPECT_TRUE(names[2].ends_with(".pdf")) << names[2];
  names.pop_back();
  EXPECT_EQ(names, (std::vector<std::string>{".printout~kiv-live01", ".printout~kiv-other1"}));
}

TEST(PdfPrinting, MissingFolderShowsThePromptAndARetryMakesTheDocument) {
  ScratchDirectory dir(false);
  // The folder named from the working folder, as the hint line then says it.
  RunOptions options = spoolerRun(dir, "ONE LINE\r\n", {{"KIV_LPT2", "pdf:later"}});
  RunningProgram program(dir, "kiv-c", options);
  if (program.waitForWait(1)) {
    ::mkdir(dir.file("later").c_str(), 0777);
    program.type("k");
  }
  const RunResult result = program.finish();
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const ScreenFile prompt = historyScreen(dir, 1);
  EXPECT_EQ(prompt.textAt(14, 18, 47), "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE");
  EXPECT_EQ(prompt.textAt(13, 36, 12), " 0% Complete") << "the folder is checked before the figure runs";
  EXPECT_EQ(hintLineText(prompt), "LPT2 IS THE PDF FOLDER later : NO SUCH FOLDER : KIV_LPT2 CHANGES IT");
  EXPECT_EQ(result.standardError, "");
  const std::vector<std::string> names = namesInFolder(dir.file("later"));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(text(dir.file("later/" + names[0])), std::vector<std::vector<std::string>>{{"ONE LINE"}});
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
}

TEST(PdfPrinting, FullDiskShowsThePromptAndLeavesNoDocument) {
  ScratchDirectory dir(false);
  ::mkdir(dir.file("printouts").c_str(), 0777);
  std::string report;
  for (int i = 1; i <= 2000; ++i) report += "LINE " + std::to_string(i) + " OF THE REPORT\r\n";
  RunOptions options = spoolerRun(dir, report, {{"KIV_LPT2", "pdf:printouts"}});
  // Room for the screen files, not for a document of some thirty pages.
  options.fileSizeLimit = 20000;
  // Each answer at its prompt: X typed ahead would stop the document made again on the retry.
  options.answers = {{1, "k"}, {2, "X"}};
  const RunResult result = runProgram(dir, "kiv-c", options);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(loadScreen(dir).waits, 2);
  EXPECT_EQ(historyScreen(dir, 1).textAt(13, 36, 15), " 100 % Complete");
  EXPECT_EQ(hintLineText(historyScreen(dir, 1)), "LPT2 IS THE PDF FOLDER printouts : THE FILE SIZE LIMIT IS REACHED");
  EXPECT_EQ(result.standardError, "");
  EXPECT_TRUE(namesInFolder(dir.file("printouts")).empty()) << "neither a part of a document nor a temporary file";
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
}

// Paper settings from outside that cannot be used: the papersize file is no plain file (reading
// /dev/zero or a named pipe would never end) or is far too large for one, or the paper is one
// libpaper does not know, or one whose pages would not fit. Each printout is an A4 document, and
// the hint line says why while it is made.
TEST(PdfPrinting, PaperFromOutsideThatCannotBeUsedGivesA4AndTheHintSaysSo) {
  // The stop keys stay named where the hint line has room for them too.
  const std::string stops = " : ESC OR X STOPS THE PRINTOUT";
  const struct {
    const char* label;
    std::pair<std::string, std::string> setting;
    std::string hint;
  } cases[] = {
      {"a device", {"PAPERCONF", "/dev/zero"}, "PAPER FILE /dev/zero IS NO PLAIN FILE : A4 IS USED"},
      // The files named from the working folder, where each case makes them; libpaper takes a
      // name without a slash for no name.
      {"a named pipe", {"PAPERCONF", "./fifo"}, "PAPER FILE ./fifo IS NO PLAIN FILE : A4 IS USED"},
      {"a large file", {"PAPERCONF", "./large"}, "PAPER FILE ./large IS TOO LARGE : A4 IS USED"},
      {"a paper too small", {"PAPERSIZE", "a10"}, "PAPER a10 IS TOO SMALL : A4 IS USED" + stops},
      {"a paper too narrow for a record", {"PAPERSIZE", "a5"}, "PAPER a5 IS TOO SMALL : A4 IS USED" + stops},
      {"an unknown paper", {"PAPERSIZE", "no-such-paper"}, "PAPER no-such-paper IS UNKNOWN : A4 IS USED"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    ::mkdir(dir.file("printouts").c_str(), 0777);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);
    dir.write("large", std::string(100 * 1024, '#') + "\nletter\n");
    const RunResult result =
        runProgram(dir, "kiv-c", spoolerRun(dir, "ONE LINE\r\n", {{"KIV_LPT2", "pdf:printouts"}, c.setting}));
    ASSERT_EQ(result.exitStatus, 0) << c.label << ": " << result.standardError;
    const ScreenFile last = loadScreen(dir);
    EXPECT_EQ(last.waits, 0) << c.label;
    EXPECT_EQ(hintLineText(last), c.hint) << c.label;
    const std::vector<std::string> names = namesInFolder(dir.file("printouts"));
    ASSERT_EQ(names.size(), 1u) << c.label;
    EXPECT_EQ(readPdf(dir.file("printouts/" + names[0])).pageSize, "595.276 x 841.89 pts (A4)") << c.label;
  }
}

// The fonts fontconfig knows are those of a folder of the test's own (FONTCONFIG_FILE). Liberation
// Mono has every glyph of the report and stands in for DejaVu Sans Mono; Noto Mono has no box
// drawing, so with it alone no document can be made: the prompt shows before the figure runs, no
// line laid on a page, X gives up, and no document nor part of one is left.
TEST(PdfPrinting, WithoutDejaVuSansMonoAnotherFontWithEveryGlyphIsTakenAndWithoutAnyThePromptShows) {
  const struct {
    const char* font;
    bool made;
  } cases[] = {
      {"/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf", true},
      {"/usr/share/fonts/truetype/noto/NotoMono-Regular.ttf", false},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    ::mkdir(dir.file("printouts").c_str(), 0777);
    ::mkdir(dir.file("fonts").c_str(), 0777);
    ::symlink(c.font, dir.file("fonts/font.ttf").c_str());
    dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir.file("fonts") + "</dir><cachedir>" +
                                dir.file("font-cache") + "</cachedir></fontconfig>\n");
    RunOptions options =
        spoolerRun(dir, reportTitleBlock(" PUMPS ") + "ACME\r\n",
                   {{"KIV_LPT2", "pdf:" + dir.file("printouts")}, {"FONTCONFIG_FILE", dir.file("fonts.conf")}});
    // X answers the prompt; typed ahead it would stop the printout.
    options.answers = {{1, "X"}};
    const RunResult result = runProgram(dir, "kiv-c", options);
    ASSERT_EQ(result.exitStatus, 0) << c.font << ": " << result.standardError;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.font;
    const std::vector<std::string> names = namesInFolder(dir.file("printouts"));
    if (c.made) {
      EXPECT_EQ(loadScreen(dir).waits, 0) << c.font;
      ASSERT_EQ(names.size(), 1u) << c.font;
      const PdfReading pdf = readPdf(dir.file("printouts/" + names[0]));
      ASSERT_FALSE(pdf.fonts.empty()) << c.font;
      for (const std::string& font : pdf.fonts) EXPECT_NE(font.find("+LiberationMono "), std::string::npos) << font;
      EXPECT_TRUE(pdf.fontsEmbeddedWithUnicode) << c.font;
      EXPECT_EQ(pdf.pageLines,
                (std::vector<std::vector<std::string>>{{"╔═══════╗", "║ PUMPS ║", "╚═══════╝", "", "", "", "ACME"}}))
          << c.font;
    } else {
      const ScreenFile prompt = historyScreen(dir, 1);
      EXPECT_EQ(prompt.textAt(14, 18, 47), "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE") << c.font;
      EXPECT_EQ(prompt.textAt(13, 36, 12), " 0% Complete") << c.font;
      EXPECT_TRUE(names.empty()) << c.font;
    }
  }
}

// The demo's printouts as the menu's entries D, E, F and H make them, each chain run from its
// first module to a stand-in menu, the printer on pdf:.
struct DemoPrintout {
  const char* entry;
  const char* program;
  const char* keys;
};
const DemoPrintout kDemoPrintouts[] = {
    {"D, a search for S, Escape, then Yes", "kiv-g", "s\r\x1bY"},
    {"E, the alphabetical list", "kiv-a", ""},
    {"F, the date order", "kiv-d", ""},
    {"H, the product types, Escape, then yes", "kiv-h", "\x1by"},
};

// The document of the printout, which the chain also left in output.prn.
std::string printDemo(const ScratchDirectory& dir, const DemoPrintout& printout, const std::string& catalogue,
                      std::vector<std::pair<std::string, std::string>> environment) {
  writeMenuStubKeepingKeys(dir);
  dir.write("catalog.dat", catalogue);
  dir.write("setup.dat", "LPT1Y\r\n");
  ::mkdir(dir.file("printouts").c_str(), 0777);
  environment.emplace_back("KIV_LPT1", "pdf:" + dir.file("printouts"));
  environment.emplace_back("KIV_YEAR", "2026");
  const RunResult result = runProgram(dir, printout.program, {.keys = printout.keys, .environment = environment});
  EXPECT_EQ(result.exitStatus, 0) << printout.entry << ": " << result.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n") << printout.entry;
  const std::vector<std::string> names = namesInFolder(dir.file("printouts"));
  EXPECT_EQ(names.size(), 1u) << printout.entry;
  return names.empty() ? "" : dir.file("printouts/" + names[0]);
}

// What every document must show: fonts embedded as subsets with a map to Unicode, no complaint
// of poppler's tools, the printout's lines on its pages with every entry on one page, the pages
// numbered, the paper's size, margins of 1.5 cm and the title of its title block.
void expectDocumentOfPrintout(const std::string& document, const std::string& printout, const std::string& size,
                              const std::string& label) {
  const PdfReading pdf = readPdf(document);
  const std::vector<std::string> lines = printoutLines(printout);
  EXPECT_TRUE(pdf.fontsEmbeddedWithUnicode) << label;
  EXPECT_EQ(pdf.complaints, "") << label;
  EXPECT_GE(pdf.pages, 1) << label;
  EXPECT_EQ(pagesHoldLines(pdf, lines), "") << label;
  EXPECT_EQ(pdf.pageSize, size) << label;
  EXPECT_GE(pdf.leastMargin, 72 * 1.5 / 2.54 - 0.5) << label;
  ASSERT_GE(lines.size(), 2u) << label;
  std::string title = lines[1];
  title = title.substr(title.find_first_not_of("║ "));
  title.erase(title.find_last_not_of("║ ") + 1);
  EXPECT_EQ(pdf.title, title) << label;
  EXPECT_EQ(pdf.creator, "Catalogue suite") << label;
}

TEST(PdfPrinting, TheDemoListsArePagesOfTheirLinesOnTheMachinesPaperEachEntryOnOnePage) {
  const std::string catalogue = readWholeFile(std::string(KIV_SOURCE_DIR) + "/demo-data/catalog.dat");
  const struct {
    const char* paper;
    const char* size;
  } papers[] = {{"a4", "595.276 x 841.89 pts (A4)"}, {"letter", "612 x 792 pts (letter)"}};
  for (const auto& paper : papers) {
    for (const DemoPrintout& printout : kDemoPrintouts) {
      const std::string label = std::string(printout.entry) + " on " + paper.paper;
      ScratchDirectory dir(false);
      const std::string document = printDemo(dir, printout, catalogue, {{"PAPERSIZE", paper.paper}});
      if (document.empty()) continue;
      expectDocumentOfPrintout(document, dir.file("output.prn"), paper.size, label);
    }
  }
}

// The largest catalogue: 32,767 records, some 2,500 pages of entries of five lines.
TEST(PdfPrinting, ADateListOfTheLargestCatalogueKeepsEveryEntryOnOnePage) {
  static const char* const kMonths[] = {"JANUARY..", "FEBRUARY.", "MARCH....", "APRIL....", "MAY......", "JUNE.....",
                                        "JULY.....", "AUGUST...", "SEPTEMBER", "OCTOBER..", "NOVEMBER.", "DECEMBER."};
  std::vector<std::string> records;
  for (int i = 0; i < 32767; ++i) {
    records.push_back(distinctRecord("MAKER " + std::to_string(i), kMonths[i % 12], std::to_string(2000 + i % 25)));
  }
  ScratchDirectory dir(false);
  const std::string document = printDemo(dir, kDemoPrintouts[2], catalogueFile(records), {{"PAPERSIZE", "a4"}});
  ASSERT_FALSE(document.empty());
  expectDocumentOfPrintout(document, dir.file("output.prn"), "595.276 x 841.89 pts (A4)", "32,767 records");
}

}  // namespace
}  // namespace kiv::testing
