// kiv-c, the print spooler, as its user meets it: the report is sent through the real port
// layer to a file standing in for the printer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

// Spans columns 16 to 66, both walls of the box included (1 + 49 + 1), so putting it at column 16
// wipes a whole row of the box and keeps its sides. Text goes on after it, because a later put
// covers an earlier one.
const std::string kBlankRow = "║" + std::string(49, ' ') + "║";

// The screen a report leaves: the panel, the title box with its shadow and its status rows.
ScreenFile reportScreen() {
  ScreenFile s = reportTitleBoxScreen("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER  ");
  // Rows 13 and 14 start out filled on purpose: a spooler that wrote over them without clearing
  // them first would leave pieces of this text and fail the screen comparisons.
  s.put(13, 18, "Sorting...", 1, 6);
  s.put(14, 18, ": Percentage Completed = 100%", 0, 6);
  s.cursorShown = false;
  return s;
}

// The screen must be saved before the run, since kiv-c draws into the box it finds. setup.dat and
// output.prn are left to each test, so that either can be missing or bad.
ProgramRun spool(const ScratchDirectory& dir, const std::string& keys = "") {
  writeStub(dir, "catalog");
  saveScreen(dir, reportScreen());
  return runAndLoadScreen(dir, "kiv-c", {.keys = keys, .environment = printerFiles(dir), .keepHistory = true});
}

TEST(PrintSpooler, PrintsTheReportIntoTheBoxItFindsAndGoesBackToTheMenu) {
  ScratchDirectory dir(false);
  dir.write("setup.dat", "LPT1Y\r\n");
  // Box-drawing bytes, trailing blanks and an empty line have to come through unchanged. The last
  // line has no end, so the printer file must show one added before the form feed, which is itself
  // followed by CR LF.
  const std::string report = "\xC9\xCD\xBB\r\nLINE TWO   \r\n\r\nLAST";
  dir.write("output.prn", report);
  const ProgramRun run = spool(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("lpt1.txt"), "\xC9\xCD\xBB\r\nLINE TWO   \r\n\r\nLAST\r\n\f\r\n");
  EXPECT_EQ(dir.read("output.prn"), report);
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  ScreenFile expected = reportScreen();
  expected.put(13, 16, kBlankRow, 0, 6);
  expected.put(14, 16, kBlankRow, 0, 6);
  expected.put(13, 18, "Printing...", 1, 6);
  expected.put(13, 37, "100 % Complete", 0, 6);
  putHintLine(expected, "ESC OR X STOPS THE PRINTOUT");
  EXPECT_EQ(differences(expected, run.screen), "");
  EXPECT_EQ(run.screen.waits, 0);
}

TEST(PrintSpooler, TheSetupLineChoosesThePort) {
  // The first four characters name the port: Y, N, nothing or further text after them makes no
  // difference. With two lines the later one counts, so COM1Y followed by LPT2Y prints on LPT2.
  const struct {
    const char* setup;
    const char* printer;
  } cases[] = {{"COM2N\r\n", "com2.txt"}, {"LPT2\r\n", "lpt2.txt"}, {"COM1Y\r\nLPT2Y\r\n", "lpt2.txt"},
               {"LPT1 AND MORE\r\n", "lpt1.txt"}};
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("setup.dat", c.setup);
    dir.write("output.prn", "A\r\n");
    const ProgramRun run = spool(dir);
    ASSERT_EQ(run.result.exitStatus, 0) << c.setup << run.result.standardError;
    EXPECT_EQ(dir.read(c.printer), "A\r\n\f\r\n") << c.setup;
    for (const char* other : {"lpt1.txt", "lpt2.txt", "com1.txt", "com2.txt"}) {
      // Compared as std::string because two const char pointers would compare addresses, not text.
      if (std::string(other) != c.printer) {
        EXPECT_FALSE(dir.exists(other)) << c.setup << ": " << other;
      }
    }
  }
}

TEST(PrintSpooler, EmptyReportSendsOnlyTheFormFeed) {
  ScratchDirectory dir(false);
  dir.write("setup.dat", "LPT1Y\r\n");
  dir.write("output.prn", "");
  const ProgramRun run = spool(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("lpt1.txt"), "\f\r\n");
  // With no lines to count the percentage must still end at 100. The window begins one column
  // before the text, at 36, to show that the blank there stays.
  EXPECT_EQ(run.screen.textAt(13, 36, 15), " 100 % Complete");
}

TEST(PrintSpooler, MissingReportIsSaidPlainly) {
  ScratchDirectory dir(false);
  // The setup is good, so the missing report is the sole cause of the failure. Unlike a printer or
  // setup problem, it ends with status 1 and does not go back to the menu.
  dir.write("setup.dat", "LPT1Y\r\n");
  const ProgramRun run = spool(dir);
  EXPECT_EQ(run.result.exitStatus, 1);
  EXPECT_EQ(run.result.standardError, "kiv-c: output.prn: there is no report to print\n");
  EXPECT_FALSE(dir.exists("lpt1.txt"));
  EXPECT_FALSE(dir.exists("started.log"));
}

TEST(PrintSpooler, BadOrMissingSetupShowsTheMessageAndPrintsNothing) {
  // The report is present in each case, so the setup alone is at fault. An entry without a setup
  // value stands for a missing setup.dat, which must not be created by the run: reading it back is
  // expected to give an empty string.
  for (const BadSetup& c : kBadSetups) {
    ScratchDirectory dir(false);
    if (c.setup) dir.write("setup.dat", *c.setup);
    dir.write("output.prn", "A\r\n");
    const ProgramRun run = spool(dir, "k");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << run.result.standardError;
    ScreenFile expected = reportScreen();
    // The message takes three rows, so row 12 is cleared as well as the two that printing uses.
    for (int row = 12; row <= 14; ++row) expected.put(row, 16, kBlankRow, 0, 6);
    expected.put(12, 18, "BAD OR MISSING SETUP FILE", 18, 6);
    expected.put(13, 18, "TO RESTORE SELECT SETUP FROM MAIN MENU", 18, 6);
    expected.put(14, 18, "PRESS ANY KEY TO CONTINUE", 18, 6);
    putHintLine(expected, c.hint);
    EXPECT_EQ(differences(expected, run.screen), "") << c.label;
    EXPECT_EQ(run.screen.beeps, 1) << c.label;
    EXPECT_EQ(run.screen.waits, 1) << c.label;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    EXPECT_FALSE(dir.exists("lpt1.txt")) << c.label;
    EXPECT_EQ(dir.read("setup.dat"), c.setup.value_or("")) << c.label;
  }
}

// Every failure shows the prompt in the box, the screen above the hint line as before, and the
// hint line names the port, what it leads to and why; nothing goes to standard error.
TEST(PrintSpooler, PrinterThatIsOffOrMissingShowsThePromptUntilXWithItsReason) {
  // Each key answers one prompt: any key but X tries again and X in either case gives up, so
  // prompts equals the length of keys. "kkx" fails, is retried twice and stops at the third
  // prompt.
  const struct {
    const char* label;
    std::string setup;
    std::vector<std::pair<std::string, std::string>> ports;
    std::string keys;
    long prompts;
    const char* reason;
  } cases[] = {
      {"a folder that does not exist",
       "LPT1Y\r\n",
       {{"KIV_LPT1", "/nonexistent/printer.txt"}},
       "X",
       1,
       "LPT1 IS /nonexistent/printer.txt : NO SUCH FOLDER : KIV_LPT1 CHANGES IT"},
      {"a device that is not there",
       "LPT1Y\r\n",
       {{"KIV_LPT1", "/dev/kiv-no-such-printer"}},
       "X",
       1,
       "LPT1 IS /dev/kiv-no-such-printer : NO SUCH DEVICE : KIV_LPT1 CHANGES IT"},
      {"a folder that may not be written",
       "LPT2Y\r\n",
       {{"KIV_LPT2", "locked/printer.txt"}},
       "X",
       1,
       "LPT2 IS locked/printer.txt : NO RIGHT TO WRITE THERE"},
      {"a named pipe with no reader",
       "LPT1Y\r\n",
       {{"KIV_LPT1", "pipe"}},
       "kkx",
       3,
       "LPT1 IS pipe : THE PRINTER IS OFF OR NOTHING READS FROM IT"},
      {"a full disk",
       "COM1Y\r\n",
       {{"KIV_COM1", "/dev/full"}},
       "kX",
       2,
       "COM1 IS /dev/full : NO SPACE LEFT ON THE DISK : KIV_COM1 CHANGES IT"},
      {"a port that is none of the four",
       "PRN\r\n",
       {},
       "abX",
       3,
       "setup.dat NAMES NO PORT (\"PRN\") : I IN THE MENU CHOOSES ONE"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    // Made so whatever the umask, for the user the program runs as.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
    // mkfifo's mode is cut by the umask: 022 would leave 0644, and another user would be refused
    // for lack of rights instead of for want of a reader. A blocking open for writing would wait
    // here until a reader came, so the case also shows that the program does not hang.
    ASSERT_EQ(::chmod(dir.file("pipe").c_str(), 0666), 0);
    // Mode 0555 lets the folder be entered but nothing be created in it.
    ASSERT_EQ(::mkdir(dir.file("locked").c_str(), 0555), 0);
    writeStub(dir, "catalog");
    saveScreen(dir, reportScreen());
    dir.write("setup.dat", c.setup);
    dir.write("output.prn", "A\r\nB\r\n");
    // Run without privileges because root passes over permission bits and could write into the
    // locked folder. spool is not used, as each case needs its own ports.
    const RunResult result =
        runProgram(dir, "kiv-c", {.keys = c.keys, .environment = c.ports, .keepHistory = true, .unprivileged = true});
    ASSERT_EQ(result.exitStatus, 0) << c.label << result.standardError;
    EXPECT_EQ(result.standardError, "") << c.label;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    const ScreenFile last = loadScreen(dir);
    EXPECT_EQ(last.waits, c.prompts) << c.label;
    ScreenFile expected = reportScreen();
    expected.put(13, 16, kBlankRow, 0, 6);
    expected.put(13, 18, "Printing...", 1, 6);
    // The count stays at 0 even for /dev/full, which can be opened and refuses only the writing.
    expected.put(13, 37, "0% Complete", 0, 6);
    expected.put(14, 16, kBlankRow, 0, 6);
    expected.put(14, 18, "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE", 18, 6);
    putHintLine(expected, c.reason);
    // The same screen is expected at each wait: a retry that fails must leave neither leftovers
    // nor a changed percentage.
    for (int wait = 1; wait <= c.prompts; ++wait) {
      EXPECT_EQ(differences(expected, historyScreen(dir, wait)), "") << c.label << ", wait " << wait;
    }
    EXPECT_EQ(dir.read("output.prn"), "A\r\nB\r\n") << c.label;
  }
}

}  // namespace
}  // namespace kiv::testing
