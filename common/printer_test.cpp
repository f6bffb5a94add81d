#include "printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "catalogue.h"
#include "fakes.h"
#include "fault_injecting_file_system.h"
#include "menu_notice.h"
#include "numbers.h"
#include "product_type_panel.h"
#include "scratch_directory.h"
#include "screen_kit.h"
#include "search_panel.h"
#include "spooler_panel.h"
#include "system_file_system.h"

namespace kiv {
namespace {

using testing::FakePlatform;
using testing::ProgramStarted;
using testing::ScratchDirectory;

std::string textOf(const Screen& screen, int row, int column, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c) out.push_back(static_cast<char>(screen.at(row, c).character));
  return out;
}

bool shows(const Screen& screen, int row, int column, int length, Colours colours) {
  for (int c = column; c < column + length; ++c) {
    if (!(screen.at(row, c) == styledCell(screen.at(row, c).character, colours))) return false;
  }
  return true;
}

// Prints output.prn as kiv-c does: the port, the printer-error handling, the printout. Returns
// the program started at the end ("" when printTextFile returned).
std::string printOutput(Frame& module, const PrintPanel& panel = kSpoolerPanel) {
  try {
    openPrinterPort(module, panel);
    armPrinterErrorHandling(module, panel);
    printTextFile(module, "output.prn", panel);
    return "";
  } catch (const ProgramStarted& started) {
    return started.name;
  }
}

// A module that prints as kiv-c does, on the fake machine.
class PrintingTest : public ::testing::Test {
 protected:
  ScratchDirectory dir;
  FakePlatform fake;
  Frame frame{"kiv-c", fake.platform()};

  // Prints output.prn; returns the program started at the end ("" when printTextFile returned).
  std::string print(const std::string& setup, const std::string& report, const PrintPanel& panel = kSpoolerPanel) {
    dir.write("setup.dat", setup);
    dir.write("output.prn", report);
    return printOutput(frame, panel);
  }
  const Screen& screen() { return frame.console().screen(); }
};

TEST_F(PrintingTest, LinesGoOutWithCrLfThenAFormFeedAndTheFigureCountsUp) {
  fake.display.keepEveryChange = true;
  EXPECT_EQ(print("LPT2Y\r\n", "ONE\r\nTWO\r\nTHREE"), "");
  EXPECT_EQ(fake.printers.lastPort, "LPT2");
  EXPECT_EQ(fake.printers.received, "ONE\r\nTWO\r\nTHREE\r\n\f\r\n");
  std::vector<std::string> figures;
  for (const Screen& s : fake.display.changes) {
    const std::string figure = textOf(s, 13, 36, 15);
    if (figures.empty() || figures.back() != figure) figures.push_back(figure);
  }
  const std::vector<std::string> expected = {" 33 % Complete ", " 67 % Complete ", " 100 % Complete"};
  EXPECT_EQ(figures, expected);
  EXPECT_TRUE(shows(screen(), 13, 37, 14, colours::kFrame));
  EXPECT_TRUE(frame.files().exists("output.prn"));
}

TEST_F(PrintingTest, EmptyFileSendsOnlyTheFormFeed) {
  fake.display.keepEveryChange = true;
  EXPECT_EQ(print("COM1\r\n", ""), "");
  EXPECT_EQ(fake.printers.lastPort, "COM1");
  EXPECT_EQ(fake.printers.received, "\f\r\n");
  EXPECT_EQ(textOf(screen(), 13, 36, 15), " 100 % Complete");
  EXPECT_EQ(fake.display.changes.size(), 1u);  // straight to the end phase
}

TEST_F(PrintingTest, PrinterOffDuringTheFifthLineSendsItAgainInFullOnce) {
  fake.printers.failingSends = {5};
  fake.keyboard.type("k");
  EXPECT_EQ(print("LPT1\r\n", "1\r\n2\r\n3\r\n4\r\nFIFTH\r\n6\r\n7\r\n8\r\n"), "");
  EXPECT_EQ(fake.printers.received, "1\r\n2\r\n3\r\n4\r\nFIFTH\r\n6\r\n7\r\n8\r\n\f\r\n");
  ASSERT_EQ(fake.display.waits.size(), 1u);
  const Screen& prompt = fake.display.waits[0];
  EXPECT_EQ(textOf(prompt, 14, 18, 47), "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE");
  EXPECT_TRUE(shows(prompt, 14, 18, 47, colours::kAlert));
  EXPECT_EQ(textOf(prompt, 13, 36, 14), " 50 % Complete");  // four of eight sent
  EXPECT_EQ(prompt.beeps, 1);
  // After the retry the prompt row is the blank frame row again, edges included.
  EXPECT_EQ(textOf(screen(), 14, 16, 51), frameBlank(51));
  EXPECT_TRUE(shows(screen(), 14, 16, 51, colours::kFrame));
}

TEST_F(PrintingTest, LongReportGoesInRunsAndAFailureInARunResendsOnlyTheLineItFailedIn) {
  std::string report;
  for (int i = 0; i < 3000; ++i) report += "LINE " + std::to_string(i) + "\r\n";
  fake.printers.failingSends = {40};
  fake.printers.takenBeforeFailing = 10;
  fake.keyboard.type("k");
  fake.display.keepEveryChange = true;
  EXPECT_EQ(print("LPT1\r\n", report), "");
  EXPECT_LT(fake.printers.sends, 150) << "one send for each change of the figure, not one for each line";
  // The bytes before the failure stay printed; the line the printer failed in comes again whole.
  const std::string& got = fake.printers.received;
  std::size_t failedAt = 0;
  while (got.compare(0, failedAt + 1, report, 0, failedAt + 1) == 0) ++failedAt;
  const std::size_t lineStart = report.rfind('\n', failedAt - 1) + 1;
  EXPECT_EQ(got, report.substr(0, failedAt) + report.substr(lineStart) + "\f\r\n");
  EXPECT_NE(failedAt, lineStart) << "the failure fell inside a line";
  // At the prompt the figure stands for the lines that had gone whole.
  ASSERT_EQ(fake.display.waits.size(), 1u);
  const long long linesBefore = std::count(report.begin(), report.begin() + static_cast<long>(lineStart), '\n');
  const std::string figure = formatNumber(roundedShare(linesBefore, 3000, 100)) + "% Complete";
  EXPECT_EQ(textOf(fake.display.waits[0], 13, 36, static_cast<int>(figure.size())), figure);
}

TEST_F(PrintingTest, ARetryTakesUpTheFailedSendWhereThePrinterSays) {
  const std::string report = "1\r\n2\r\n3\r\n4\r\nFIFTH\r\n6\r\n7\r\n8\r\n";
  const std::string stream = report + "\f\r\n";
  const std::string beforeFifth = "1\r\n2\r\n3\r\n4\r\n";
  const struct {
    const char* label;
    PrinterResume resume;
    std::string received;
    int timesFirstFigure;  // how often the figure of the first line is drawn
    int failingSend = 5;   // each line is a send of its own here, the form feed the ninth
  } cases[] = {
      // The printer stayed open and holds "FI": the rest follows, every byte once.
      {"stalled", PrinterResume::kFromNextByte, stream, 1},
      // The printer was switched off: the line it failed in comes again in full.
      {"switched off", PrinterResume::kFromLine, beforeFifth + "FI" + "FIFTH\r\n6\r\n7\r\n8\r\n\f\r\n", 1},
      // The printer lost what it had taken: the whole printout again, the figure from the start.
      {"printout lost", PrinterResume::kFromStart, beforeFifth + "FI" + stream, 2},
      // Lost with the form feed: the whole printout again too, its form feed once at its end.
      {"lost at the form feed", PrinterResume::kFromStart, report + "\f\r" + stream, 2, 9},
  };
  for (const auto& c : cases) {
    ScratchDirectory caseDir;
    FakePlatform machine;
    Frame module("kiv-c", machine.platform());
    machine.printers.failingSends = {c.failingSend};
    machine.printers.takenBeforeFailing = 2;
    machine.printers.resume = c.resume;
    machine.display.keepEveryChange = true;
    machine.keyboard.type("k");
    caseDir.write("setup.dat", "LPT1\r\n");
    caseDir.write("output.prn", report);
    openPrinterPort(module, kSpoolerPanel);
    armPrinterErrorHandling(module, kSpoolerPanel);
    printTextFile(module, "output.prn", kSpoolerPanel);
    EXPECT_EQ(machine.printers.received, c.received) << c.label;
    EXPECT_EQ(machine.display.waits.size(), 1u) << c.label;
    int firstFigures = 0;
    std::string previous;
    for (const Screen& s : machine.display.changes) {
      const std::string figure = textOf(s, 13, 36, 15);
      if (figure != previous && figure == " 12 % Complete ") ++firstFigures;
      previous = figure;
    }
    EXPECT_EQ(firstFigures, c.timesFirstFigure) << c.label;
    EXPECT_EQ(textOf(module.console().screen(), 13, 36, 15), " 100 % Complete") << c.label;
  }
}

TEST_F(PrintingTest, AFailedHandOverIsDoneAgainWithTheFormFeedSentOnce) {
  fake.printers.handOversToFail = 1;
  fake.keyboard.type("k");
  EXPECT_EQ(print("LPT1\r\n", "A\r\nB\r\n"), "");
  EXPECT_EQ(fake.printers.handedOver, std::vector<std::string>{"A\r\nB\r\n\f\r\n"});
  ASSERT_EQ(fake.display.waits.size(), 1u);
  EXPECT_EQ(textOf(fake.display.waits[0], 13, 36, 15), " 100 % Complete");
}

TEST_F(PrintingTest, XAtThePromptGivesUpAndStartsTheMenu) {
  const struct {
    const char* label;
    std::string setup;
    std::vector<int> failing;
    std::string keys;
    std::string received;
    std::size_t prompts;
    std::string notice = "NOTHING WAS PRINTED";  // for the menu
  } cases[] = {
      {"printer off before the first line", "LPT1\r\n", {1}, "X", "", 1},
      {"lower-case x", "LPT1\r\n", {1}, "x", "", 1},
      {"off during the form feed", "LPT1\r\n", {3}, "X", "A\r\nB\r\n", 1, "ONLY 2 LINES WENT TO LPT1"},
      {"a port that is none of the four", "PRN1Y\r\n", {}, "abX", "", 3},
      {"lower-case lpt1 is no port", "lpt1\r\n", {}, "X", "", 1},
  };
  for (const auto& c : cases) {
    ScratchDirectory caseDir;
    FakePlatform machine;
    Frame module("kiv-c", machine.platform());
    machine.printers.failingSends = c.failing;
    machine.keyboard.type(c.keys);
    caseDir.write("setup.dat", c.setup);
    caseDir.write("output.prn", "A\r\nB\r\n");
    const std::string started = printOutput(module);
    EXPECT_EQ(started, "catalog") << c.label;
    EXPECT_EQ(machine.launcher.notice, c.notice) << c.label;
    EXPECT_EQ(machine.printers.received, c.received) << c.label;
    EXPECT_EQ(machine.display.waits.size(), c.prompts) << c.label;
    EXPECT_TRUE(machine.keyboard.keys.empty()) << c.label;
    EXPECT_EQ(caseDir.read("output.prn"), "A\r\nB\r\n") << c.label;
  }
}

// Escape or X typed while the lines go out stops the printout after the run of lines being sent
// (one line here: each changes the figure): the printer gets the form feed after it, and the
// menu program is started with the notice. Any other key is left for later, and the printout
// goes on to its end.
TEST_F(PrintingTest, EscapeOrXTypedDuringThePrintoutStopsItAfterTheLinesSent) {
  const struct {
    const char* label;
    std::uint8_t key;
    std::string received;
    const char* started;
    std::string notice;
  } cases[] = {
      {"Escape", 27, "A\r\n\f\r\n", "catalog", "THE PRINTOUT WAS STOPPED"},
      {"X", 'X', "A\r\n\f\r\n", "catalog", "THE PRINTOUT WAS STOPPED"},
      {"x", 'x', "A\r\n\f\r\n", "catalog", "THE PRINTOUT WAS STOPPED"},
      {"another key", 'k', "A\r\nB\r\nC\r\n\f\r\n", "", "PRINTOUT WENT TO LPT1 : 3 LINES"},
  };
  for (const auto& c : cases) {
    ScratchDirectory caseDir;
    FakePlatform machine;
    Frame module("kiv-c", machine.platform());
    machine.keyboard.keys.push_back(Key{true, c.key});
    machine.keyboard.typedAhead = 1;
    caseDir.write("setup.dat", "LPT1Y\r\n");
    caseDir.write("output.prn", "A\r\nB\r\nC\r\n");
    const std::string started = printOutput(module);
    EXPECT_EQ(started, c.started) << c.label;
    EXPECT_EQ(machine.printers.received, c.received) << c.label;
    EXPECT_EQ(machine.launcher.notice, c.notice) << c.label;
    EXPECT_EQ(machine.keyboard.keys.size(), c.started[0] == '\0' ? 1u : 0u) << c.label;
    EXPECT_TRUE(machine.display.waits.empty()) << c.label << ": no key wait, no prompt";
  }
}

TEST_F(PrintingTest, BadSetupScreensOfTheThreePanels) {
  struct Row {
    int row, column;
    std::string text;
    Colours colours;
  };
  const struct {
    const char* label;
    const PrintPanel* panel;
    std::vector<Row> rows;
  } cases[] = {
      {"kiv-c",
       &kSpoolerPanel,
       {{12, 16, "\xBA ", colours::kFrame},
        {12, 43, std::string(23, ' ') + "\xBA", colours::kFrame},
        {12, 18, "BAD OR MISSING SETUP FILE", colours::kAlert},
        {13, 18, "TO RESTORE SELECT SETUP FROM MAIN MENU", colours::kAlert},
        {14, 18, "PRESS ANY KEY TO CONTINUE", colours::kAlert},
        {14, 43, std::string(23, ' ') + "\xBA", colours::kFrame}}},
      {"kiv-g",
       &kSearchPanel,
       {{14, 16, frameTop(50), colours::kFrame},
        {15, 16, "\xBA ", colours::kFrame},
        {15, 19, "BAD OR MISSING SETUP FILE", colours::kAlert},
        {16, 19, "TO RESTORE SELECT SETUP FROM THE MAIN MENU", colours::kAlert},
        {17, 19, "PRESS ANY KEY TO CONTINUE", colours::kAlert},
        {17, 65, "\xBA", colours::kFrame},
        {18, 16, frameBottom(50), colours::kFrame},
        {19, 17, " ", Colours{7, 0}}}},
      {"kiv-j",
       &kProductTypePanel,
       {{12, 22, frameTop(36), colours::kGreenFrame},
        {13, 24, "BAD OR MISSING SETUP FILE", colours::kGreenAlert},
        {14, 24, "TO RESTORE SELECT MAIN MENU SETUP", colours::kGreenAlert},
        {15, 24, "PRESS ANY KEY TO CONTINUE", colours::kGreenAlert},
        {15, 49, std::string(8, ' ') + "\xBA", colours::kGreenFrame},
        {16, 22, frameBottom(36), colours::kGreenFrame},
        {13, 58, " ", colours::kShadow},
        {16, 58, " ", colours::kShadow},
        {17, 23, std::string(36, ' '), colours::kShadow}}},
  };
  for (const std::string setup : {"", "LPT1\r\n\r\n"}) {
    for (const auto& c : cases) {
      ScratchDirectory caseDir;
      FakePlatform machine;
      Frame module("kiv-x", machine.platform());
      machine.keyboard.type("k");
      if (!setup.empty()) caseDir.write("setup.dat", setup);
      try {
        openPrinterPort(module, *c.panel);
        FAIL() << c.label << ": returned";
      } catch (const ProgramStarted& started) {
        EXPECT_EQ(started.name, "catalog");
      }
      ASSERT_EQ(machine.display.waits.size(), 1u) << c.label;
      const Screen& s = machine.display.waits[0];
      EXPECT_EQ(s.beeps, 1) << c.label;
      for (const Row& r : c.rows) {
        EXPECT_EQ(textOf(s, r.row, r.column, static_cast<int>(r.text.size())), r.text) << c.label << " row " << r.row;
        EXPECT_TRUE(shows(s, r.row, r.column, static_cast<int>(r.text.size()), r.colours))
            << c.label << " colours at row " << r.row << " column " << r.column;
      }
      EXPECT_TRUE(caseDir.exists("setup.dat")) << c.label;
      EXPECT_EQ(machine.printers.lastPort, "") << c.label << ": no port opened";
    }
  }
}

TEST_F(PrintingTest, XLeavesEvenWhenAFileCannotBeWrittenAnyMore) {
  // Armed, with a file whose buffered lines cannot reach the disk: its close fails too, and X
  // must still leave instead of bringing the prompt back.
  FaultInjectingFileSystem fullDisk(systemFileSystem(), 2, ENOSPC, {}, true);
  Frame onFullDisk{"kiv-c", fake.platform(), fullDisk};
  armPrinterErrorHandling(onFullDisk, kSpoolerPanel);
  fake.keyboard.type("kX");
  LineWriter out = testing::appendingWriter(onFullDisk.files(), "full.dat");
  out.writeLine("LINE");
  try {
    out.flush();
    FAIL() << "returned";
  } catch (const ProgramStarted& started) {
    EXPECT_EQ(started.name, "catalog");
  }
  EXPECT_EQ(fake.display.waits.size(), 2u);  // one retry, then X
}

// The printer's reason on the hint line: what changes the port (its variable where that is set,
// else the menu's printers screen) where room allows,
// then the plain line, then the name shortened from its front; a reason without a port is its
// cause alone; a failure without a reason says its own words.
TEST(PrinterReason, SaysThePortWhatItLeadsToAndWhyInTheRoomThereIs) {
  const std::string longPath = "/home/somebody/catalogue/printouts/of/this/year/printer-lpt1.txt";
  const struct {
    PrinterReason reason;
    std::string line;
  } cases[] = {
      {{"LPT1", {"", "/dev/lp0"}, "NO SUCH DEVICE"}, "LPT1 IS /dev/lp0 : NO SUCH DEVICE : P IN THE MENU CHANGES IT"},
      {{"COM2", {"", "/dev/ttyS1"}, "NO SUCH DEVICE", "KIV_COM2"},
       "COM2 IS /dev/ttyS1 : NO SUCH DEVICE : KIV_COM2 CHANGES IT"},
      {{"LPT1", {"THE PRINT QUEUE", "nosuch"}, "THE PRINT SERVICE HAS NO SUCH QUEUE"},
       "LPT1 IS THE PRINT QUEUE nosuch : THE PRINT SERVICE HAS NO SUCH QUEUE"},
      {{"LPT2", {"THE PDF FOLDER", "printouts"}, "NO SPACE LEFT ON THE DISK"},
       "LPT2 IS THE PDF FOLDER printouts : NO SPACE LEFT ON THE DISK"},
      {{"COM1", {"THE DEFAULT PRINT QUEUE", ""}, "THE PRINT SERVICE CANNOT BE REACHED"},
       "COM1 IS THE DEFAULT PRINT QUEUE : THE PRINT SERVICE CANNOT BE REACHED"},
      {{"COM2", {"", longPath}, "NO RIGHT TO WRITE THERE", "KIV_COM2"},
       "COM2 IS ..." + longPath.substr(longPath.size() - 34) + " : NO RIGHT TO WRITE THERE"},
      {{"", {}, "setup.dat NAMES NO PORT (\"PRN\") : I IN THE MENU CHOOSES ONE"},
       "setup.dat NAMES NO PORT (\"PRN\") : I IN THE MENU CHOOSES ONE"},
  };
  // A port set by its variable for this run (KIV_COM2) is changed there.
  for (const auto& c : cases) {
    const std::string line = printerReasonLine(c.reason);
    EXPECT_EQ(line, c.line);
    EXPECT_LE(line.size(), kHintLineWidth) << line;
    EXPECT_EQ(printerErrorHint(PrinterFailure(Error(ErrorKind::kPrinter, "what"), c.reason)), c.line);
  }
  EXPECT_EQ(printerErrorHint(Error(ErrorKind::kFile, "output.prn", "write", "No space left on device")),
            "output.prn: cannot write: No space left on device");
  EXPECT_EQ(printerErrorHint(PrinterFailure(Error(ErrorKind::kPrinter, "LPT1", "write", "printer off"), {})),
            "LPT1: cannot write: printer off");
}

TEST(TitleBlock, FramedHeadingThenThreeEmptyLines) {
  ScratchDirectory dir;
  Files files(systemFileSystem());
  ReplacementFile out = files.startAfresh("output.prn");
  writeTitleBlock(out, " SELECTED RECORDS ");
  out.commit();
  const std::string bar(18, '\xCD');
  EXPECT_EQ(dir.read("output.prn"),
            "\xC9" + bar + "\xBB\r\n\xBA SELECTED RECORDS \xBA\r\n\xC8" + bar + "\xBC\r\n\r\n\r\n\r\n");
}

// The menu's word of a printout fits its prompt line: the place's name gives way from its front,
// then "WENT ", then the place itself; what was printed and how much always stand whole.
TEST(PrintoutNotice, SaysWhatWhereAndHowMuchWithinTheLine) {
  const std::string department(40, 'q');
  const struct {
    const char* what;
    const char* port;
    PrintoutReceipt receipt;
    long long lines;
    std::string notice;
  } cases[] = {
      {"DATE ORDER LIST",
       "LPT1",
       {{"", "printer-lpt1.txt"}, "", 0, 0},
       4120,
       "DATE ORDER LIST WENT TO LPT1 = printer-lpt1.txt : 4,120 LINES"},
      {"DATE ORDER LIST", "LPT1", {{"", "/dev/lp0"}, "", 0, 0}, 1, "DATE ORDER LIST WENT TO LPT1 = /dev/lp0 : 1 LINE"},
      {"DATE ORDER LIST",
       "LPT1",
       {{"THE PRINT QUEUE", "Office_Laser"}, "", 4, 17},
       200,
       "DATE ORDER LIST WENT TO LPT1 = QUEUE Office_Laser : 4 PAGES : JOB 17"},
      {"SELECTED RECORDS",
       "COM1",
       {{"THE PRINT QUEUE FOR RAW BYTES", "plotter"}, "", 0, 3},
       21,
       "SELECTED RECORDS WENT TO COM1 = RAW QUEUE plotter : 21 LINES : JOB 3"},
      {"DATE ORDER LIST",
       "LPT1",
       {{"THE PDF FOLDER", "printouts"}, "printout-2027-01-04-101200.pdf", 2521, 0},
       163000,
       "DATE ORDER LIST WENT TO LPT1 = ...t-2027-01-04-101200.pdf : 2,521 PAGES"},
      {"DATE ORDER LIST",
       "COM2",
       {{"THE PRINT QUEUE FOR TEXT", department}, "", 0, 123},
       32767,
       "DATE ORDER LIST TO COM2 = TEXT QUEUE ...qqqqqq : 32,767 LINES : JOB 123"},
      {"PRODUCT TYPE LIST",
       "COM2",
       {{"THE PRINT QUEUE FOR RAW BYTES", department}, "", 0, 1234567},
       1234567,
       "PRODUCT TYPE LIST : 1,234,567 LINES : JOB 1234567"},
      {"PRINTOUT", "LPT2", {}, 2, "PRINTOUT WENT TO LPT2 : 2 LINES"},
  };
  for (const auto& c : cases) {
    const std::string notice = printoutNotice(c.what, c.port, c.receipt, c.lines);
    EXPECT_EQ(notice, c.notice) << c.what;
    EXPECT_LE(notice.size(), kHintLineWidth) << c.notice;
  }
  EXPECT_EQ(printoutName(kDateOrderListTitle), "DATE ORDER LIST");
  EXPECT_EQ(printoutName(kProductTypesTitle), "PRODUCT TYPE LIST");
  EXPECT_EQ(printoutName(" SOMETHING ELSE "), "PRINTOUT");
}

}  // namespace
}  // namespace kiv
