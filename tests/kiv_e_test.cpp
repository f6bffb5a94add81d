// kiv-e, the record counter, as its user meets it: the built program in a scratch directory,
// keys on standard input, the screen file and the files it left.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "harness.h"

namespace kiv::testing {
namespace {

const std::string kRecord =
    "ACME ENGINEERING LTD               VALVES, PUMPS                      0121 496 0000  MARCH....1994";

std::string lines(int count, const std::string& line = kRecord) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line + "\r\n";
  return out;
}

ProgramRun runCounter(const ScratchDirectory& dir, const std::string& keys = "k") {
  writeStub(dir, "catalog");
  return runAndLoadScreen(dir, "kiv-e", {.keys = keys});
}

// The count line of the box: "║  =", the figure from column 33, the right edge in column 50.
std::string countLine(const ScreenFile& screen) { return screen.textAt(13, 28, 23); }

TEST(RecordCounter, DrawsTheBoxOverTheMenuAndGoesBackToTheMenu) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", lines(3));
  const ProgramRun run = runCounter(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  EXPECT_EQ(run.result.standardOutput, "");
  const ScreenFile& s = run.screen;
  EXPECT_EQ(s.row(8), "   ║  A   CREATE NEW REFERENCE                                             ║    ");
  EXPECT_EQ(s.coloursAt(8, 4, 73), "1/2");
  EXPECT_EQ(s.textAt(10, 28, 23), "╔═════════════════════╗");
  EXPECT_EQ(s.textAt(11, 28, 23), "║  NUMBER OF RECORDS  ║");
  EXPECT_EQ(s.textAt(12, 28, 23), "║                     ║");
  EXPECT_EQ(countLine(s), "║  =  3               ║");
  EXPECT_EQ(s.textAt(14, 28, 23), "║                     ║");
  EXPECT_EQ(s.textAt(15, 28, 23), "╚════Press Any Key════╝");
  EXPECT_EQ(s.coloursAt(10, 28, 23), "0/6");
  EXPECT_EQ(s.coloursAt(13, 28, 5), "0/6");
  EXPECT_EQ(s.coloursAt(13, 33, 3), "1/6");
  EXPECT_EQ(s.coloursAt(13, 36, 15), "0/6");
  EXPECT_EQ(s.coloursAt(15, 28, 23), "0/6");
  // The shadow: column 51 on rows 11-15, row 16 from 29 to 51, black blanks over the menu.
  for (int row = 11; row <= 15; ++row) EXPECT_EQ(s.coloursAt(row, 51, 1), "8/0") << row;
  EXPECT_EQ(s.coloursAt(16, 29, 23), "8/0");
  EXPECT_EQ(s.textAt(16, 29, 23), std::string(23, ' '));
  EXPECT_EQ(s.coloursAt(10, 51, 1), "1/2");
  EXPECT_EQ(s.coloursAt(16, 28, 1), "1/2");
  EXPECT_FALSE(s.cursorShown);
  EXPECT_EQ(s.waits, 1);
  EXPECT_EQ(s.beeps, 0);
}

TEST(RecordCounter, CountsEveryLine) {
  const struct {
    const char* label;
    std::string catalogue;
    const char* figure;  // columns 33-39 of the count line
  } cases[] = {
      {"empty catalogue", "", "0      "},
      {"one record", lines(1), " 1     "},
      {"twelve lines, two of them empty", lines(5) + "\r\n" + lines(5) + "\r\n", " 12    "},
      {"last line without its end", lines(2) + kRecord, " 3     "},
      {"short and odd lines", "A\r\n\r\nlower case\r\n" + std::string(120, 'X') + "\r\n", " 4     "},
      {"the largest catalogue of the design", lines(32767), " 32767 "},
      {"past the design's 16 bits", lines(40000, "X"), " 40000 "},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", c.catalogue);
    const ProgramRun run = runCounter(dir);
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(run.screen.textAt(13, 33, 7), c.figure) << c.label;
    EXPECT_EQ(run.screen.textAt(13, 50, 1), "║") << c.label;
    EXPECT_EQ(run.screen.textAt(15, 33, 13), "Press Any Key") << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), c.catalogue) << c.label << ": the catalogue must not change";
  }
}

TEST(RecordCounter, MissingCatalogueIsCreatedEmptyAndCountsZero) {
  ScratchDirectory dir(false);
  const ProgramRun run = runCounter(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(countLine(run.screen), "║  = 0                ║");
  EXPECT_TRUE(dir.exists("catalog.dat"));
  EXPECT_EQ(dir.read("catalog.dat"), "");
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
}

TEST(RecordCounter, CatalogueNameMatchesWithoutRegardToCase) {
  ScratchDirectory dir(false);
  dir.write("CATALOG.DAT", lines(2));
  const ProgramRun run = runCounter(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(run.screen.textAt(13, 33, 3), " 2 ");
  EXPECT_FALSE(dir.exists("catalog.dat"));
}

TEST(RecordCounter, KeyTypedWhileCountingEndsTheWaitAndLaterKeysStayForTheMenu) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", lines(32767));
  // A stand-in menu that reads the rest of standard input: the keys kiv-e did not take.
  dir.write("catalog", "#!/bin/sh\ncat > menu-keys.txt\n");
  ::chmod(dir.file("catalog").c_str(), 0755);
  const RunResult result = runProgram(dir, "kiv-e", {.keys = "xyz"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(dir.read("menu-keys.txt"), "yz");
  EXPECT_EQ(loadScreen(dir).waits, 1);
}

TEST(RecordCounter, EndOfInputAtTheWaitIsReportedAndStartsNothing) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", lines(2));
  const ProgramRun run = runCounter(dir, "");
  EXPECT_NE(run.result.exitStatus, 0);
  EXPECT_EQ(run.result.standardError, "kiv-e: no more keys\n");
  EXPECT_FALSE(dir.exists("started.log"));
  // The screen was kept as it stood at the wait.
  EXPECT_EQ(run.screen.textAt(15, 33, 13), "Press Any Key");
}

TEST(RecordCounter, FatalErrorIsReportedAndStartsNothing) {
  ScratchDirectory dir(false);
  ASSERT_EQ(::mkdir(dir.file("catalog.dat").c_str(), 0777), 0);
  const ProgramRun run = runCounter(dir);
  EXPECT_EQ(run.result.exitStatus, 1);
  EXPECT_EQ(run.result.standardError, "kiv-e: catalog.dat: cannot open: it is a folder, not a plain file\n");
  EXPECT_FALSE(dir.exists("started.log"));
}

// The figure runs as the file is read: a line too long to be a record ends the count with the
// figure of the lines before it on the screen, drawn whole, the cursor after its last digit
// written (after the trailing blank when the last line gave the figure a digit more), whether
// the line lies in the first block of the file or further on.
TEST(RecordCounter, LineTooLongEndsTheCountShowingTheLinesBeforeIt) {
  const struct {
    int records;
    const char* figure;  // columns 33-39 of the count line
    int cursorColumn;
  } cases[] = {{1, " 1     ", 36}, {65, " 65    ", 36}, {1000, " 1000  ", 39}, {1234, " 1234  ", 38}};
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", lines(c.records) + std::string(1024 * 1024 + 1, 'X') + "\r\n" + lines(2));
    const ProgramRun run = runCounter(dir);
    EXPECT_EQ(run.result.exitStatus, 1) << c.records;
    EXPECT_EQ(run.result.standardError, "kiv-e: catalog.dat: cannot read line " + std::to_string(c.records + 1) +
                                            ": longer than 1048576 characters\n");
    EXPECT_EQ(run.screen.textAt(13, 33, 7), c.figure) << c.records;
    EXPECT_EQ(run.screen.coloursAt(13, 33, static_cast<int>(std::to_string(c.records).size()) + 2), "1/6") << c.records;
    EXPECT_EQ(run.screen.cursorRow, 13) << c.records;
    EXPECT_EQ(run.screen.cursorColumn, c.cursorColumn) << c.records;
    EXPECT_FALSE(dir.exists("started.log")) << c.records;
  }
}

TEST(RecordCounter, MissingMenuProgramIsReported) {
  ScratchDirectory dir(false);
  // Run from a folder of its own, so that the menu program beside the built one is not found.
  const RunResult result = runProgram(dir, "kiv-e", {.keys = "k", .runCopy = true});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.standardError.find("kiv-e: catalog: cannot start"), std::string::npos) << result.standardError;
}

TEST(RecordCounter, WithoutATerminalOrAScreenFileItSaysSo) {
  ScratchDirectory dir(false);
  writeStub(dir, "catalog");
  const RunResult result = runProgram(dir, "kiv-e", {.keys = "k", .scripted = false});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "kiv-e: standard input is not a terminal (for a scripted console, set KIV_SCREEN_FILE)\n");
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_FALSE(dir.exists("catalog.dat"));
}

TEST(RecordCounter, ScreenOfThePreviousProgramStaysOutsideTheBox) {
  ScratchDirectory dir(false);
  writeStub(dir, "catalog");
  // A first run leaves its screen; a blinking mark is put into the file where kiv-e draws
  // nothing, and the next run must keep it, blink and all.
  ASSERT_EQ(runProgram(dir, "kiv-e", {.keys = "k"}).exitStatus, 0);
  std::string file = dir.read("screen.txt");
  const std::size_t textStart = file.find("text\n") + 5;
  // Row 3 (all blanks so far) gets "MARK" from column 1.
  std::size_t rowStart = textStart;
  for (int row = 1; row < 3; ++row) rowStart = file.find('\n', rowStart) + 1;
  file.replace(rowStart, 4, "MARK");
  const std::size_t backStart = file.find("background\n") + 11;
  file.replace(backStart + 2 * 81, 4, "cccc");  // row 3: red background, blinking
  dir.write("screen.txt", file);
  ASSERT_EQ(runProgram(dir, "kiv-e", {.keys = "k"}).exitStatus, 0);
  const ScreenFile s = loadScreen(dir);
  EXPECT_EQ(s.textAt(3, 1, 5), "MARK ");
  EXPECT_EQ(s.coloursAt(3, 1, 4), "23/4");
  EXPECT_EQ(s.waits, 2);
}

}  // namespace
}  // namespace kiv::testing
