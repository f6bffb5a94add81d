// kiv-j, the product type viewer, as its user meets it: started on the screen kiv-h leaves, with
// the records.hlp and temp.dat kiv-h leaves; then the screens of its key waits, the files it
// leaves, and what reached the printer (a port mapped to a file).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

// A catalogue line of full width with the product types given.
std::string record(const std::string& productTypes) { return catalogueRecord("ACME ENGINEERING LTD", productTypes); }

// "TYPE 01", "TYPE 02", ...: a list with no repeated line.
std::string numberedType(int number) {
  std::string digits = std::to_string(number);
  return "TYPE " + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

std::string numberedList(int lines) {
  std::string out;
  for (int i = 1; i <= lines; ++i) out += helpLine(numberedType(i));
  return out;
}

// The viewing box over kiv-h's erased title box, with the lines of one page and the prompt; the
// hint line says where a key goes from this page.
ScreenFile pageScreen(const std::vector<std::string>& lines, bool last = true) {
  ScreenFile s = helpBuilderScreen(10);
  for (int row = 10; row <= 16; ++row) s.put(row, 16, std::string(52, ' '), 4, 11);
  s.put(7, 20, "╔" + repeat("═", 39) + "╗", 0, 6);
  s.put(8, 20, "║  VIEW PRODUCT TYPES ALPHABETICALLY    ║", 0, 6);
  for (int row = 9; row <= 19; ++row) s.put(row, 20, "║" + std::string(39, ' ') + "║", 0, 6);
  s.put(20, 20, "╚" + repeat("═", 39) + "╝", 0, 6);
  for (int row = 8; row <= 20; ++row) s.put(row, 61, " ", 8, 8);
  s.put(21, 21, std::string(41, ' '), 8, 8);
  int row = 10;
  for (const std::string& line : lines) s.put(row++, 23, line, 1, 6);
  s.put(20, 28, "Press Any Key to Continue", 0, 6);
  putHintLine(s, last ? "THE LAST PAGE : ANY KEY GOES TO THE PRINT QUESTION"
                      : "ANY KEY SHOWS THE NEXT PAGE : ESC GOES TO THE PRINT QUESTION");
  return s;
}

ScreenFile questionScreen(const std::vector<std::string>& lastPage) {
  ScreenFile s = pageScreen(lastPage);
  s.put(12, 26, "╔" + repeat("═", 26) + "╗", 0, 2);
  s.put(13, 26, "║ Print Selected Records ? ║", 0, 2);
  for (int row = 14; row <= 15; ++row) s.put(row, 26, "║" + std::string(26, ' ') + "║", 0, 2);
  s.put(16, 26, "╚" + repeat("═", 26) + "╝", 0, 2);
  for (int row = 13; row <= 16; ++row) s.put(row, 54, " ", 8, 8);
  s.put(17, 27, std::string(28, ' '), 8, 8);
  s.put(15, 30, "Yes               No", 0, 2);
  s.put(15, 30, "Y", 14, 2);
  s.put(15, 48, "N", 14, 2);
  putHintLine(s, "Y PRINTS THE LIST : N GOES BACK TO THE MENU WITHOUT PRINTING");
  return s;
}

ScreenFile pleaseWaitScreen(const std::vector<std::string>& lastPage) {
  ScreenFile s = questionScreen(lastPage);
  s.put(13, 31, "╔" + repeat("═", 16) + "╗", 2, 4);
  s.put(14, 31, "║" + std::string(16, ' ') + "║", 2, 4);
  s.put(15, 31, "╚" + repeat("═", 16) + "╝", 2, 4);
  s.put(14, 33, "Please Wait...", 19, 4);
  s.put(15, 30, "Y", 0, 2);
  putHintLine(s, "");
  return s;
}

// The print panel over the question, empty.
ScreenFile panelScreen(const std::vector<std::string>& lastPage) {
  ScreenFile s = questionScreen(lastPage);
  s.put(12, 22, "╔" + repeat("═", 34) + "╗", 0, 2);
  for (int row = 13; row <= 15; ++row) s.put(row, 22, "║" + std::string(34, ' ') + "║", 0, 2);
  s.put(16, 22, "╚" + repeat("═", 34) + "╝", 0, 2);
  for (int row = 13; row <= 16; ++row) s.put(row, 58, " ", 8, 8);
  s.put(17, 23, std::string(36, ' '), 8, 8);
  return s;
}

// The print panel with "Printing..." and the figure from column 36.
ScreenFile printScreen(const std::vector<std::string>& lastPage, const std::string& figure) {
  ScreenFile s = panelScreen(lastPage);
  s.put(14, 24, "Printing...", 1, 2);
  s.put(14, 36, figure, 0, 2);
  putHintLine(s, "ESC OR X STOPS THE PRINTOUT");
  return s;
}

const std::string kTitleBlock = reportTitleBlock(" PRODUCT TYPES IN ALPHABETICAL ORDER ");

// The number of keys the pages of a list take: one for each page, the empty one included.
std::size_t pagesOf(int lines) { return lines == 0 ? 1 : static_cast<std::size_t>((lines + 9) / 10); }

// Runs kiv-j on kiv-h's screen (unless the test saved one), the ports not given mapped to files
// lpt1.txt ... com2.txt.
ProgramRun view(const ScratchDirectory& dir, const std::string& keys, RunOptions options = {}) {
  writeStub(dir, "catalog");
  if (!dir.exists("screen.txt")) saveScreen(dir, helpBuilderScreen(10));
  options.keys = keys;
  options.keepHistory = true;
  for (const auto& port : printerFiles(dir)) {
    if (std::none_of(options.environment.begin(), options.environment.end(),
                     [&](const auto& entry) { return entry.first == port.first; })) {
      options.environment.push_back(port);
    }
  }
  return runAndLoadScreen(dir, "kiv-j", options);
}

TEST(ProductTypeViewer, AppendsPToZThinsTheListShowsItAndLeavesOnNo) {
  ScratchDirectory dir(false);
  // As kiv-h left them: its groups A to O and the count of its lines.
  dir.write("records.hlp", helpLine("ABRASIVES") + helpLine("ABRASIVES") + helpLine("ADHESIVES"));
  dir.write("temp.dat", " 3 \r\n");
  const std::string cat =
      catalogueFile({record("ZINC"), record("PUMPS"), record("ABRASIVES"), record("PAINTS"), record("PUMPS"),
                     record("pumps"), record("P4 PAPER"), record("tiles"), record("ZA")});
  dir.write("catalog.dat", cat);
  dir.write("output.prn", "AN EARLIER REPORT\r\n");
  const ProgramRun run = view(dir, "kn");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  // P with no second letter first, a lower-case letter with its capital.
  EXPECT_EQ(dir.read("records.hlp"), helpLine("ABRASIVES") + helpLine("ADHESIVES") + helpLine("P4 PAPER") +
                                         helpLine("PAINTS") + helpLine("PUMPS") + helpLine("pumps") +
                                         helpLine("tiles") + helpLine("ZA") + helpLine("ZINC"));
  EXPECT_FALSE(dir.exists("temp.dat"));
  EXPECT_EQ(dir.read("catalog.dat"), cat);
  EXPECT_EQ(dir.read("output.prn"), "AN EARLIER REPORT\r\n");
  EXPECT_FALSE(dir.exists("lpt1.txt"));
  EXPECT_EQ(dir.read("started.log"), "catalog\n");

  const std::vector<std::string> page = {padded("ABRASIVES", 35), padded("ADHESIVES", 35), padded("P4 PAPER", 35),
                                         padded("PAINTS", 35),    padded("PUMPS", 35),     padded("pumps", 35),
                                         padded("tiles", 35),     padded("ZA", 35),        padded("ZINC", 35)};
  EXPECT_EQ(differences(pageScreen(page), historyScreen(dir, 1)), "");
  EXPECT_EQ(differences(questionScreen(page), historyScreen(dir, 2)), "");
  EXPECT_EQ(differences(pleaseWaitScreen(page), run.screen), "");
  EXPECT_EQ(run.screen.waits, 2);
  EXPECT_EQ(run.screen.beeps, 0);
  EXPECT_FALSE(run.screen.cursorShown);
}

TEST(ProductTypeViewer, ShowsTenLinesAPageWithAPromptBetweenPages) {
  const struct {
    const char* label;
    int lines;
    std::vector<int> pages;  // lines on each page
  } cases[] = {
      {"no line: the empty box, then the prompt", 0, {0}},      {"one line", 1, {1}},
      {"exactly ten lines: only the closing prompt", 10, {10}}, {"eleven lines", 11, {10, 1}},
      {"25 lines: pages of 10, 10 and 5", 25, {10, 10, 5}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    // No catalogue and no count from kiv-h: the list is what records.hlp holds.
    if (c.lines > 0) dir.write("records.hlp", numberedList(c.lines));
    const ProgramRun run = view(dir, std::string(c.pages.size(), 'k') + "n");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(run.screen.waits, static_cast<long>(c.pages.size()) + 1) << c.label;
    int number = 1;
    std::vector<std::string> page;
    for (std::size_t p = 0; p < c.pages.size(); ++p) {
      page.clear();
      for (int i = 0; i < c.pages[p]; ++i) page.push_back(padded(numberedType(number++), 35));
      EXPECT_EQ(differences(pageScreen(page, p + 1 == c.pages.size()), historyScreen(dir, static_cast<int>(p) + 1)), "")
          << c.label << ", page " << p + 1;
    }
    EXPECT_EQ(differences(questionScreen(page), historyScreen(dir, static_cast<int>(c.pages.size()) + 1)), "")
        << c.label;
    EXPECT_EQ(dir.read("records.hlp"), numberedList(c.lines)) << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), "") << c.label;
    EXPECT_FALSE(dir.exists("temp.dat")) << c.label;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
  }
}

// Escape leaves the pages early: the page shown stays under the print question, and Y prints the
// whole list all the same.
TEST(ProductTypeViewer, EscapeGoesStraightToTheQuestionAndYesPrintsTheWholeList) {
  const struct {
    const char* label;
    std::string keys;  // the keys of the pages
    int page;          // the page under the question
  } cases[] = {
      {"on page 1 of 3", "\x1b", 1},
      {"on page 2 of 3", "k\x1b", 2},
      {"at the closing prompt of the last page, where any key goes on", "kk\x1b", 3},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("records.hlp", numberedList(25));
    dir.write("setup.dat", "LPT1Y\r\n");
    const ProgramRun run = view(dir, c.keys + "y");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    std::vector<std::string> page;
    for (int i = (c.page - 1) * 10 + 1; i <= std::min(25, c.page * 10); ++i)
      page.push_back(padded(numberedType(i), 35));
    EXPECT_EQ(differences(questionScreen(page), historyScreen(dir, c.page + 1)), "") << c.label;
    EXPECT_EQ(run.screen.waits, c.page + 1) << c.label;
    EXPECT_EQ(dir.read("lpt1.txt"), kTitleBlock + numberedList(25) + "\f\r\n") << c.label;
    EXPECT_EQ(dir.read("records.hlp"), numberedList(25)) << c.label;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
  }
}

// A driver that sends one key, waits for the screen and only then sends the next gets the print
// question after a lone Escape on a page: nothing more comes after it to tell it from a key's
// sequence.
TEST(ProductTypeViewer, ALoneEscapeSentByItselfLeavesThePagesAtOnce) {
  ScratchDirectory dir(false);
  writeStub(dir, "catalog");
  saveScreen(dir, helpBuilderScreen(10));
  dir.write("records.hlp", numberedList(25));
  dir.write("setup.dat", "LPT1Y\r\n");
  RunningProgram program(dir, "kiv-j", {.environment = printerFiles(dir), .keepHistory = true});
  const bool asked = program.typeAtEachWait({"k", "\x1b", "n"});
  const RunResult result = program.finish();
  ASSERT_TRUE(asked) << "no screen after the lone Escape";
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  std::vector<std::string> page;
  for (int i = 11; i <= 20; ++i) page.push_back(padded(numberedType(i), 35));
  EXPECT_EQ(differences(questionScreen(page), historyScreen(dir, 3)), "");
  EXPECT_EQ(loadScreen(dir).waits, 3);
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
}

TEST(ProductTypeViewer, ALineLongerThanAFieldStaysInsideTheBox) {
  ScratchDirectory dir(false);
  const std::string longLine = "ABRASIVES, ADHESIVES AND ALL KINDS OF GLUE";
  dir.write("records.hlp", longLine + "\r\n");
  const ProgramRun run = view(dir, "kn");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(differences(pageScreen({longLine.substr(0, 35)}), historyScreen(dir, 1)), "");
  EXPECT_EQ(dir.read("records.hlp"), longLine + "\r\n");
}

TEST(ProductTypeViewer, OnlyYOrNAnswersTheQuestionInEitherCase) {
  const struct {
    const char* keys;  // after the one key of the only page
    bool prints;
    long waits;
  } cases[] = {
      {"n", false, 2}, {"N", false, 2}, {"y", true, 2}, {"Y", true, 2}, {"q1 n", false, 5}, {"\rxy", true, 4},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("records.hlp", helpLine("ABRASIVES"));
    dir.write("setup.dat", "LPT1Y\r\n");
    dir.write("output.prn", "AN EARLIER REPORT\r\n");
    const ProgramRun run = view(dir, std::string("k") + c.keys);
    ASSERT_EQ(run.result.exitStatus, 0) << c.keys << ": " << run.result.standardError;
    EXPECT_EQ(run.screen.waits, c.waits) << c.keys;
    EXPECT_EQ(run.screen.beeps, 0) << c.keys;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.keys;
    if (c.prints) {
      EXPECT_EQ(dir.read("output.prn"), kTitleBlock + helpLine("ABRASIVES")) << c.keys;
      EXPECT_EQ(dir.read("lpt1.txt"), kTitleBlock + helpLine("ABRASIVES") + "\f\r\n") << c.keys;
    } else {
      EXPECT_EQ(dir.read("output.prn"), "AN EARLIER REPORT\r\n") << c.keys;
      EXPECT_FALSE(dir.exists("lpt1.txt")) << c.keys;
    }
  }
}

TEST(ProductTypeViewer, PrintsTheListUnderItsTitleOnThePortOfTheSetup) {
  const struct {
    const char* label;
    int lines;
    const char* setup;
    const char* printer;
  } cases[] = {
      {"an empty list", 0, "LPT1Y\r\n", "lpt1.txt"},
      {"94 lines", 94, "LPT1N\r\n", "lpt1.txt"},
      {"COM2 in the setup line", 3, "COM2Y\r\n", "com2.txt"},
      {"the last setup line counts", 1, "COM1Y\r\nLPT2N\r\n", "lpt2.txt"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    if (c.lines > 0) dir.write("records.hlp", numberedList(c.lines));
    dir.write("setup.dat", c.setup);
    const ProgramRun run = view(dir, std::string(pagesOf(c.lines), 'k') + "y");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    const std::string report = kTitleBlock + numberedList(c.lines);
    EXPECT_EQ(dir.read("output.prn"), report) << c.label;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), c.lines + 6) << c.label;
    EXPECT_EQ(dir.read(c.printer), report + "\f\r\n") << c.label;
    for (const char* other : {"lpt1.txt", "lpt2.txt", "com1.txt", "com2.txt"}) {
      if (std::string(other) != c.printer) {
        EXPECT_FALSE(dir.exists(other)) << c.label << ": " << other;
      }
    }
    EXPECT_EQ(dir.read("records.hlp"), numberedList(c.lines)) << c.label;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    std::vector<std::string> lastPage;
    for (int i = (c.lines - 1) / 10 * 10 + 1; i <= c.lines; ++i) lastPage.push_back(padded(numberedType(i), 35));
    EXPECT_EQ(differences(printScreen(lastPage, " 100 % Complete"), run.screen), "") << c.label;
  }
}

// The printer file is filled up to the file size limit but for the first lines of the report,
// so that the next line fails: the prompt then shows the figure of the lines sent.
TEST(ProductTypeViewer, TheFigureCountsTheSixTitleLinesOfAnEmptyList) {
  const long kLimit = 64 * 1024;
  const std::string report = kTitleBlock;
  const struct {
    int fit;  // lines that reach the printer
    const char* figure;
  } cases[] = {{1, " 17 % Complete"}, {2, " 33 % Complete"}, {3, " 50 % Complete"},
               {4, " 67 % Complete"}, {5, " 83 % Complete"}, {6, " 100 % Complete"}};
  for (const auto& c : cases) {
    std::size_t fits = 0;
    for (int i = 0; i < c.fit; ++i) fits = report.find('\n', fits) + 1;
    ScratchDirectory dir(false);
    dir.write("setup.dat", "LPT1Y\r\n");
    dir.write("lpt1.txt", std::string(static_cast<std::size_t>(kLimit) - fits, '.'));
    const ProgramRun run = view(dir, "ky", {.fileSizeLimit = kLimit, .answers = {{3, "x"}}});
    ASSERT_EQ(run.result.exitStatus, 0) << c.fit << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("output.prn"), report) << c.fit;
    EXPECT_EQ(dir.read("lpt1.txt").substr(static_cast<std::size_t>(kLimit) - fits), report.substr(0, fits)) << c.fit;
    EXPECT_EQ(run.screen.waits, 3) << c.fit;
    EXPECT_EQ(run.screen.textAt(14, 36, 15), std::string(c.figure) + (c.fit == 6 ? "" : " ")) << c.fit;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.fit;
  }
}

TEST(ProductTypeViewer, APrinterFailureShowsThePromptOfThePanelUntilX) {
  const struct {
    const char* label;
    const char* setup;
    std::string printer;  // "pipe": a named pipe of the directory that nobody reads
    std::string keys;     // after the page and the answer
    long prompts;
    const char* reason;  // on the hint line
  } cases[] = {
      {"a folder that does not exist", "LPT1Y\r\n", "/nonexistent/printer.txt", "X", 1,
       "LPT1 IS /nonexistent/printer.txt : NO SUCH FOLDER : KIV_LPT1 CHANGES IT"},
      {"a named pipe with no reader", "LPT1Y\r\n", "pipe", "k x", 3,
       "LPT1 IS pipe : THE PRINTER IS OFF OR NOTHING READS FROM IT"},
      {"a port that is none of the four", "PRN1Y\r\n", "", "abX", 3,
       "setup.dat NAMES NO PORT (\"PRN1\") : I IN THE MENU CHOOSES ONE"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    if (c.printer == "pipe") {
      ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
    }
    dir.write("records.hlp", helpLine("ABRASIVES"));
    dir.write("setup.dat", c.setup);
    RunOptions options;
    if (!c.printer.empty()) options.environment.emplace_back("KIV_LPT1", c.printer);
    const ProgramRun run = view(dir, "ky" + c.keys, options);
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(run.screen.waits, 2 + c.prompts) << c.label;
    EXPECT_EQ(run.screen.beeps, c.prompts) << c.label;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    EXPECT_EQ(dir.read("output.prn"), kTitleBlock + helpLine("ABRASIVES")) << c.label;
    ScreenFile expected = printScreen({padded("ABRASIVES", 35)}, " 0% Complete");
    expected.put(15, 22, "║" + std::string(34, ' ') + "║", 0, 2);
    expected.put(15, 24, "ERROR : X-EXIT : ANY KEY-CONTINUE", 16, 2);
    putHintLine(expected, c.reason);
    for (int wait = 3; wait <= 2 + c.prompts; ++wait) {
      EXPECT_EQ(differences(expected, historyScreen(dir, wait)), "") << c.label << ", wait " << wait;
    }
  }
}

TEST(ProductTypeViewer, ASetupFileThatCannotBeReadGetsThePromptSinceItIsArmedFirst) {
  ScratchDirectory dir(false);
  dir.write("records.hlp", helpLine("ABRASIVES"));
  ASSERT_EQ(::mkdir(dir.file("setup.dat").c_str(), 0777), 0);
  const ProgramRun run = view(dir, "kykx");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(run.screen.waits, 4);
  EXPECT_EQ(run.screen.textAt(15, 24, 33), "ERROR : X-EXIT : ANY KEY-CONTINUE");
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  EXPECT_FALSE(dir.exists("lpt1.txt"));
}

TEST(ProductTypeViewer, BadOrMissingSetupShowsThePanelsMessageAndPrintsNothing) {
  for (const BadSetup& c : kBadSetups) {
    ScratchDirectory dir(false);
    dir.write("records.hlp", helpLine("ABRASIVES"));
    if (c.setup) dir.write("setup.dat", *c.setup);
    const ProgramRun run = view(dir, "kyk");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    ScreenFile expected = panelScreen({padded("ABRASIVES", 35)});
    expected.put(13, 24, "BAD OR MISSING SETUP FILE", 16, 2);
    expected.put(14, 24, "TO RESTORE SELECT MAIN MENU SETUP", 16, 2);
    expected.put(15, 24, "PRESS ANY KEY TO CONTINUE", 16, 2);
    putHintLine(expected, c.hint);
    EXPECT_EQ(differences(expected, run.screen), "") << c.label;
    EXPECT_EQ(run.screen.waits, 3) << c.label;
    EXPECT_EQ(run.screen.beeps, 1) << c.label;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    EXPECT_EQ(dir.read("setup.dat"), c.setup.value_or("")) << c.label;
    EXPECT_EQ(dir.read("output.prn"), kTitleBlock + helpLine("ABRASIVES")) << c.label;
    EXPECT_FALSE(dir.exists("lpt1.txt")) << c.label;
  }
}

TEST(ProductTypeViewer, AFullDiskWhileWritingTheReportEndsWithAReport) {
  ScratchDirectory dir(false);
  // records.hlp and its thinned copies fit under the limit; output.prn, six lines longer, does not.
  const std::string list = numberedList(540);
  dir.write("records.hlp", list);
  dir.write("setup.dat", "LPT1Y\r\n");
  const ProgramRun run = view(dir, std::string(54, 'k') + "y", {.fileSizeLimit = static_cast<long>(list.size()) + 20});
  EXPECT_EQ(run.result.exitStatus, 1);
  EXPECT_EQ(run.result.standardError, "kiv-j: output.prn: cannot write: File too large\n");
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_FALSE(dir.exists("lpt1.txt"));
  EXPECT_EQ(dir.read("records.hlp"), list);
}

// The bar is only on the screen while no key is awaited; a build that fails when records.hlp is
// closed after the last letter shows it as the redraws left it.
TEST(ProductTypeViewer, TheBarCarriesOnFromTheCountKivHLeft) {
  const struct {
    const char* label;
    std::optional<std::string> handoff;
    int before;  // cells kiv-h left
    int after;
  } cases[] = {
      // T = 100: 57 lines A to O, 20 with PA, 23 with ZZ; after Y, (57 + 20) / 100 of 29 = 22.33.
      {"temp.dat holding 57", " 57 \r\n", 17, 22},
      // 20 / 100 of 29 = 5.8.
      {"no temp.dat", std::nullopt, 0, 6},
      {"an empty temp.dat", "", 0, 6},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines(57, record("ABRASIVES"));
    for (int i = 0; i < 20; ++i) lines.push_back(record("PAINTS"));
    for (int i = 0; i < 23; ++i) lines.push_back(record("ZZ TOP"));
    ScratchDirectory dir(false);
    dir.write("catalog.dat", catalogueFile(lines));
    if (c.handoff) dir.write("temp.dat", *c.handoff);
    const long limit = 16 * 1024;
    dir.write("records.hlp", std::string(static_cast<std::size_t>(limit), 'A'));
    saveScreen(dir, helpBuilderScreen(c.before));
    const ProgramRun run = view(dir, "", {.fileSizeLimit = limit});
    EXPECT_EQ(run.result.exitStatus, 1) << c.label;
    EXPECT_EQ(run.result.standardError, "kiv-j: records.hlp: cannot write: File too large\n") << c.label;
    EXPECT_FALSE(dir.exists("started.log")) << c.label;
    EXPECT_FALSE(dir.exists("temp.dat")) << c.label;
    EXPECT_EQ(differences(helpBuilderScreen(c.after), run.screen), "") << c.label;
    EXPECT_EQ(run.screen.waits, 0) << c.label;
  }
}

}  // namespace
}  // namespace kiv::testing
