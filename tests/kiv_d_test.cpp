// kiv-d, the date-order catalogue report: the program as its user meets it (a scratch directory,
// a stand-in for kiv-c, KIV_YEAR for the system date; then output.prn byte for byte and the
// screen), and its percentage figure, whose course during a run no saved screen shows, drawn on
// an in-process console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "catalogue_fixtures.h"
#include "fakes.h"
#include "harness.h"
#include "report_percentage.h"
#include "text_console.h"

namespace kiv::testing {
namespace {

// Most tests here go one way round: a test builds catalogue lines, writes them to catalog.dat,
// lets runDateReport run the real program, and compares output.prn with the same lines put in
// order by the test and wrapped by report(). Which program was started next is read from
// started.log, and the screen is checked cell by cell against an expected one built up from
// titleBoxScreen(). The Figure tests start no program: they call the percentage functions
// directly, so they can check values that a finished run has already overwritten. The catalogue
// has to be in place before the run, and each run gets a scratch directory of its own.
const std::string kEnd = "\r\n";

// A record of the standard 98 characters: month nine characters, year four.
std::string record(const std::string& name, const std::string& month, const std::string& year) {
  return distinctRecord(name, month, year);
}

// Builds the whole of output.prn for lines already in report order. The order is the caller's
// business, so a test that passes the lines in the wrong order states a wrong expectation.
std::string report(const std::vector<std::string>& lines) {
  return reportTitleBlock(" MANUFACTURERS CATALOGUES IN DATE ORDER ") + reportEntries(lines);
}

ScreenFile titleBoxScreen() { return reportTitleBoxScreen(" PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER   "); }

ProgramRun runDateReport(const ScratchDirectory& dir, const std::string& year, const std::string& keys = "") {
  writeStub(dir, "kiv-c");
  writeStub(dir, "catalog");
  return runAndLoadScreen(dir, "kiv-d", {.keys = keys, .environment = {{"KIV_YEAR", year}}, .keepHistory = true});
}

TEST(DateReport, WritesTheRecordsInDateOrderAndLeavesItsBoxForThePrintSpooler) {
  ScratchDirectory dir(false);
  const std::vector<std::string> catalogue = dateOrderWorkedExample();
  dir.write("catalog.dat", catalogueFile(catalogue));
  const ProgramRun run = runDateReport(dir, "1993");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("started.log"), "kiv-c\n");
  const auto& c = catalogue;
  // The indices are positions in the catalogue file, so the sixth line of the file is expected
  // first and the seventh last.
  EXPECT_EQ(dir.read("output.prn"), report({c[5], c[2], c[4], c[9], c[7], c[3], c[8], c[0], c[1], c[6]}));
  EXPECT_EQ(dir.read("catalog.dat"), catalogueFile(catalogue));

  // Row 13: "Sorting..." in 18-27, the rest of the erased "Searching..." blank, and the figure
  // written over the "0%" from column 53.
  ScreenFile expected = titleBoxScreen();
  // The order of these puts matters. Twelve blanks clear columns 18-29, the ten letters of
  // "Sorting..." fill 18-27, and the colon then lands on column 29, the last of the cleared cells.
  // The text from column 29 has its "0" in column 54, so the figure put at 53 starts on the blank
  // before it and covers 53-58.
  expected.put(13, 18, std::string(12, ' '), 0, 6);
  expected.put(13, 18, "Sorting...", 1, 6);
  expected.put(13, 29, ": Percentage Completed = 0%", 0, 6);
  expected.put(13, 53, " 100 %", 0, 6);
  EXPECT_EQ(differences(expected, run.screen), "");
  EXPECT_EQ(run.screen.textAt(13, 16, 51), "║ Sorting... : Percentage Completed = 100 %       ║");
  EXPECT_EQ(run.screen.waits, 0);
  EXPECT_EQ(run.screen.beeps, 0);
  EXPECT_TRUE(run.screen.cursorShown);
}

TEST(DateReport, OrdersByYearThenMonthWithTheUnknownLast) {
  const struct {
    const char* label;
    const char* year;  // the system year
    std::vector<std::string> catalogue;
    // Positions in the catalogue above, counted from 0. A line that must not be reported is simply
    // left out: {5, 4, 6, 2, 3, 0} of seven lines omits 1, the empty line.
    std::vector<int> report;  // the lines of the catalogue, in report order
    const char* figure;       // columns 53-58 at the end: short of 100 when records were written nowhere
  } cases[] = {
      {"one year and month keep the file order",
       "1994",
       {record("FIRST", "MAY......", "1994"), record("SECOND", "MAY......", "1994"),
        record("THIRD", "MAY......", "1994")},
       {0, 1, 2},
       " 100 %"},
      {"the unknown month after December and before the next year",
       "1993",
       {record("JAN 93", "JANUARY..", "1993"), record("UNKNOWN 92", "?????????", "1992"),
        record("DEC 92", "DECEMBER.", "1992"), record("UNKNOWN 93", "?????????", "1993"),
        record("NOV 92", "NOVEMBER.", "1992")},
       {4, 2, 1, 0, 3},
       " 100 %"},
      {"unknown years last in file order, whatever their month",
       "1990",
       {record("U MARCH", "MARCH....", "????"), record("MAY 90", "MAY......", "1990"),
        record("U lower case", "june.....", "????"), record("U UNKNOWN", "?????????", "????"),
        record("U JUNK", "SOMETIME.", "????")},
       {1, 0, 2, 3, 4},
       " 100 %"},
      {"a hand-edited month goes with the unknown month of its year, in file order",
       "1990",
       {record("LOWER", "march....", "1990"), record("UPPER", "MARCH....", "1990"), record("JUNK", "SOMETIME.", "1990"),
        record("SHORT", "March    ", "1990"), record("UNKNOWN", "?????????", "1990"),
        record("ABBREVIATED", "MAR......", "1990"), record("BLANKS", "         ", "1990"),
        record("DOTS", "MARCH...:", "1990"), record("DECEMBER", "DECEMBER.", "1990"),
        record("NEXT YEAR", "JANUARY..", "1991")},
       {1, 8, 0, 2, 3, 4, 5, 6, 7, 9},
       " 100 %"},
      {"all years before the system year",
       "2026",
       {record("B", "JANUARY..", "1980"), record("A", "FEBRUARY.", "1975")},
       {1, 0},
       " 100 %"},
      // The figure tells the last year: 50 x 1 / 2 for the one record written of two, and
      // 50 x 11 / 10 once the years up to 10 are done (with 2 as the last year it would be 100).
      {"the years run up to the system year", "0010", {record("YEAR 2", "MAY......", "0002"), ""}, {0}, " 80 % "},
      {"a year 9999 comes after the system year",
       "2026",
       {record("1990", "MAY......", "1990"), record("TYPO", "MAY......", "9999"), record("1991", "JANUARY..", "1991")},
       {0, 2, 1},
       " 100 %"},
      {"a year after the system year",
       "2026",
       {record("LATER", "MAY......", "2030"), record("NOW", "JANUARY..", "2026")},
       {1, 0},
       " 100 %"},
      {"an empty line counts and starts the years at 0, blanks and zeros lead a year",
       "1990",
       {record("1990", "JANUARY..", "1990"), "", record("BLANK 992", "MAY......", " 992"),
        record("ZERO 992", "MAY......", "0992"), record("12 THEN LETTERS", "JANUARY..", "12AB"),
        record("NO DIGITS", "JUNE.....", "ABCD"), record("BLANKS 12", "FEBRUARY.", "  12")},
       {5, 4, 6, 2, 3, 0},
       " 93 % "},
      {"past character 98 the year is characters 95-98 in every pass",
       "1994",
       {record("LONG", "MAY......", "1994") + "1990", record("STANDARD", "JANUARY..", "1994"),
        record("LONG ENDING ????", "MAY......", "1994") + "????", record("LONG UNKNOWN", "MAY......", "????") + "1990"},
       {1, 0, 2, 3},
       " 100 %"},
  };
  // An ASSERT that fails leaves the whole test, so a run that ends badly stops the remaining cases
  // too, while a failed EXPECT lets them go on. The label in the messages tells which case it was.
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", catalogueFile(c.catalogue));
    const ProgramRun run = runDateReport(dir, c.year);
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    std::vector<std::string> expected;
    for (int i : c.report) expected.push_back(c.catalogue[static_cast<std::size_t>(i)]);
    EXPECT_EQ(dir.read("output.prn"), report(expected)) << c.label;
    EXPECT_EQ(dir.read("started.log"), "kiv-c\n") << c.label;
    EXPECT_EQ(run.screen.textAt(13, 53, 6), c.figure) << c.label;
  }
}

// The position of a word is its rank within a year, 0 for January to 11 for December, with the
// unknown month at 12 so that it sorts behind December. Each word fills the nine characters of the
// month field.
const char* const kMonthWords[] = {"JANUARY..", "FEBRUARY.", "MARCH....", "APRIL....", "MAY......",
                                   "JUNE.....", "JULY.....", "AUGUST...", "SEPTEMBER", "OCTOBER..",
                                   "NOVEMBER.", "DECEMBER.", "?????????"};

// Computes the expected order a second way, with a stable sort in memory, and compares it with the
// report of the program. The system year is 1990 while the known years run from 1985 to 1996, so
// records fall on both sides of it.
TEST(DateReport, EveryRecordIsWrittenExactlyOnceInItsYearAndMonth) {
  // A scrambled catalogue of known and unknown years, month words and other month fields.
  struct Line {
    std::string text;
    int year;   // -1 unknown
    int month;  // 0-12
  };
  std::vector<Line> lines;
  // A fixed start value gives the same catalogue on each run, so a failure can be repeated.
  // Changing it, or the order of the draws below, changes the whole catalogue.
  std::uint32_t state = 12345;
  // Gives a number from 0 to below - 1, so below must not be 0. The 32-bit product wraps round,
  // which is well defined for unsigned numbers. The upper 16 bits are used because the low bits of
  // such a generator repeat after short periods.
  const auto next = [&state](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % below;
  };
  for (int i = 0; i < 600; ++i) {
    // About one record in ten has no known year. The second draw is made only for the others,
    // which yields 1985 to 1996.
    const int year = next(10) == 0 ? -1 : 1985 + static_cast<int>(next(12));
    const std::uint32_t pick = next(15);
    // A month field that is no month word is the unknown month.
    const int month = pick < 13 ? static_cast<int>(pick) : 12;
    // Draws 0-12 give a word of the table, 12 being the question marks themselves. Draw 13 gives a
    // lower-case word and 14 a word that is no month; both were ranked 12 above, so they must mix
    // with the question marks in file order.
    const std::string monthField = pick < 13 ? kMonthWords[month] : (pick == 13 ? "july....." : "LATER....");
    lines.push_back(
        {record("MAKER " + std::to_string(i), monthField, year < 0 ? "????" : std::to_string(year)), year, month});
  }
  // Records of unknown year are kept out of the sort: their -1 would put them in front, and their
  // month would reorder them, whereas the report wants them last and in file order.
  std::vector<Line> known;
  std::vector<std::string> expected;
  for (const Line& line : lines) {
    if (line.year >= 0) known.push_back(line);
  }
  // The sort has to be stable. Records with the same year and month compare equal, and they must
  // stay in the order of the file.
  std::stable_sort(known.begin(), known.end(), [](const Line& a, const Line& b) {
    return std::pair(a.year, a.month) < std::pair(b.year, b.month);
  });
  for (const Line& line : known) expected.push_back(line.text);
  for (const Line& line : lines) {
    if (line.year < 0) expected.push_back(line.text);
  }
  std::string catalogue;
  for (const Line& line : lines) catalogue += line.text + kEnd;

  ScratchDirectory dir(false);
  dir.write("catalog.dat", catalogue);
  const ProgramRun run = runDateReport(dir, "1990");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  // The comparison goes through EXPECT_TRUE, so a mismatch is reported without printing two
  // reports of 600 records.
  EXPECT_TRUE(dir.read("output.prn") == report(expected));
}

TEST(DateReport, NoRecordsGivesTheAlertAndLeavesAnEarlierReportAlone) {
  const struct {
    const char* label;
    std::optional<std::string> catalogue;
  } cases[] = {{"missing catalogue", std::nullopt}, {"empty catalogue", ""}};
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    // With no value the file is not written at all, which is what sets the missing catalogue apart
    // from the empty one.
    if (c.catalogue) dir.write("catalog.dat", *c.catalogue);
    dir.write("output.prn", "AN EARLIER REPORT\r\n");
    const ProgramRun run = runDateReport(dir, "1993", "k");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), "") << c.label;
    EXPECT_EQ(dir.read("output.prn"), "AN EARLIER REPORT\r\n") << c.label;
    ScreenFile expected = titleBoxScreen();
    // Blanks in columns 18-29 stand for the erased "Searching...". The alert goes on the row
    // below, so row 13 must end up without the sorting text and without a figure.
    expected.put(13, 18, std::string(12, ' '), 0, 6);
    expected.put(14, 18, "NO RECORDS FOUND : PRESS ANY KEY", 18, 6);
    putHintLine(expected, "ANY KEY GOES BACK TO THE MENU");
    EXPECT_EQ(differences(expected, run.screen), "") << c.label;
    EXPECT_EQ(run.screen.beeps, 1) << c.label;
    EXPECT_EQ(run.screen.waits, 1) << c.label;
    // The first kept screen is the one at the key wait. Checking it as well shows that the alert
    // was up while the program waited and not just at the end.
    EXPECT_EQ(loadScreen(dir, "history/0001.screen").textAt(14, 18, 32), "NO RECORDS FOUND : PRESS ANY KEY") << c.label;
  }
}

TEST(DateReport, AnEarlierReportIsReplaced) {
  ScratchDirectory dir(false);
  const std::string line = record("ONLY", "MAY......", "1993");
  dir.write("catalog.dat", line + kEnd);
  // The old file is 100 lines of 44 bytes, far longer than a report of one record. If the new
  // report were written over it without cutting the file, the old tail would remain and the exact
  // comparison would fail.
  dir.write("output.prn", repeat("AN EARLIER REPORT, LONGER THAN THE NEW ONE\r\n", 100));
  const ProgramRun run = runDateReport(dir, "1993");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("output.prn"), report({line}));
}

TEST(DateReport, EveryRecordOfUnknownYearGivesASoundFigure) {
  ScratchDirectory dir(false);
  const std::vector<std::string> catalogue = {record("FIRST", "MAY......", "????"),
                                              record("SECOND", "?????????", "????"),
                                              record("THIRD", "march....", "????")};
  dir.write("catalog.dat", catalogueFile(catalogue));
  const ProgramRun run = runDateReport(dir, "2026");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  // With no known year nothing is reordered, whatever the month fields say, so the expected report
  // is the catalogue as it stands.
  EXPECT_EQ(dir.read("output.prn"), report(catalogue));
  EXPECT_EQ(run.screen.textAt(13, 29, 30), ": Percentage Completed = 100 %");
}

TEST(DateReport, MoreLinesThanTheOld16BitCountAreReportedLikeAnyOther) {
  ScratchDirectory dir(false);
  std::vector<std::string> lines;
  // 40000 lines are more than the 32767 a signed 16-bit count can hold. All share one month and
  // year, so the report must keep them in file order from first to last.
  for (int i = 0; i < 40000; ++i) lines.push_back(record("MAKER " + std::to_string(i), "MAY......", "2026"));
  dir.write("catalog.dat", catalogueFile(lines));
  const ProgramRun run = runDateReport(dir, "2026");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_TRUE(dir.read("output.prn") == report(lines));
  EXPECT_EQ(run.screen.textAt(13, 53, 6), " 100 %");
}

TEST(DateReport, AFullDiskEndsTheProgramWithAReportAndStartsNothing) {
  ScratchDirectory dir(false);
  std::vector<std::string> catalogue;
  for (int i = 0; i < 200; ++i) catalogue.push_back(record("MAKER " + std::to_string(i), "MAY......", "1993"));
  dir.write("catalog.dat", catalogueFile(catalogue));
  writeStub(dir, "kiv-c");
  // The limit of 8000 bytes applies to the files the program writes. The 200 records come to 19600
  // characters before line ends, so output.prn fails part of the way through.
  const RunResult result = runProgram(dir, "kiv-d", {.environment = {{"KIV_YEAR", "1993"}}, .fileSizeLimit = 8000});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "kiv-d: output.prn: cannot write: File too large\n");
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_EQ(dir.read("catalog.dat"), catalogueFile(catalogue));
}

// The figure on an in-process console, as kiv-d draws it after ": Percentage Completed = 0%".
class Figure : public ::testing::Test {
 protected:
  Figure() : console(display, keyboard) {
    console.setColour(0, 6);
    console.moveCursor(13, 29);
    console.writeLine(": Percentage Completed = 0%");
  }
  // Reads back 32 columns, 29 to 60, two more than the widest figure can reach, so that anything
  // written too far to the right shows up. The text in this range is plain ASCII, which makes the
  // narrowing to char lossless.
  std::string row13() const {
    std::string text;
    for (int column = 29; column <= 60; ++column)
      text.push_back(static_cast<char>(console.screen().at(13, column).character));
    return text;
  }

  // The display and the keyboard must stay declared before the console: members are constructed in
  // the order of their declaration, and the console is built from both.
  FakeDisplay display;
  FakeKeyboard keyboard;
  TextConsole console;
};

TEST_F(Figure, TheWorkedExampleShows46AfterTheFirstRecord90AfterTheEighthAnd100AfterTheLast) {
  // Ten records, two each of 1990 to 1993 and two of unknown year, system year 1993: the figure
  // after each record, and after each year gone through (uncapped).
  const DateReportCounts counts{.records = 10, .unknownYears = 2, .lastYear = 1993};
  std::vector<long long> figures;
  long written = 0;
  // Each known year gives three figures: one after each of its two records, then one with the year
  // already moved on, which stands for a year gone through. The loop ends with the year at 1994,
  // the value used for the two records of unknown year.
  for (int year = 1990; year <= 1993;) {
    for (int k = 0; k < 2; ++k) figures.push_back(dateReportPercentage(counts, year, ++written, true));
    ++year;
    figures.push_back(dateReportPercentage(counts, year, written, false));
  }
  for (int k = 0; k < 2; ++k) figures.push_back(dateReportPercentage(counts, 1994, ++written, true));
  // The list agrees with 50 x year / last year, plus 50 x written / records of known year, less 50
  // x unknown / records, rounded. The first is 49.92 + 6.25 - 10 = 46.17, shown as 46. The ninth
  // is 50 + 37.5 - 10 = 77.5, shown as 78. The last comes to 102.5 and is held at 100, as it is a
  // figure after a record.
  EXPECT_EQ(figures, (std::vector<long long>{46, 52, 52, 59, 65, 65, 71, 77, 78, 84, 90, 90, 96, 100}));
}

TEST_F(Figure, IsWrittenOverTheOneBeforeWithoutClearing) {
  const struct {
    long long figure;
    const char* row;  // columns 29-60
    int cursorRow;
    int cursorColumn;
  } steps[] = {
      {0, ": Percentage Completed = 0%     ", 13, 53}, {-3, ": Percentage Completed = 1 %    ", 13, 53},
      {46, ": Percentage Completed = 46 %   ", 14, 1}, {100, ": Percentage Completed = 100 %  ", 14, 1},
      {7, ": Percentage Completed = 7 % %  ", 14, 1},
  };
  // The steps share one console and build on each other, so their order is part of the test. After
  // 100 the "%" stands in column 58; 7 then rewrites only columns 53-56, which leaves that old "%"
  // behind and gives "7 % %".
  for (const auto& step : steps) {
    showDateReportPercentage(console, step.figure);
    EXPECT_EQ(row13(), std::string(step.row).substr(0, 32)) << step.figure;
    EXPECT_EQ(console.screen().cursorRow, step.cursorRow) << step.figure;
    EXPECT_EQ(console.screen().cursorColumn, step.cursorColumn) << step.figure;
  }
  // Columns 29 to 58 reach to the end of " 100 %", the widest figure, so a figure drawn in another
  // colour would be caught.
  for (int column = 29; column <= 58; ++column) {
    const Cell& cell = console.screen().at(13, column);
    EXPECT_EQ(cell.foreground, 0) << column;
    EXPECT_EQ(cell.background, 6) << column;
  }
}

TEST_F(Figure, StaysSoundWhereTheFormulaWouldDivideByZero) {
  // Every record of unknown year: the figure stands at 50 once the one report year is done and
  // climbs to 100 with the last record.
  const DateReportCounts unknown{.records = 3, .unknownYears = 3, .lastYear = 2026};
  // With all three records of unknown year there are no known ones to divide by. The expected
  // values then go by all the records: 50, then 50 x 1 / 3 more for each one written, which gives
  // 67, 83 and 100.
  EXPECT_EQ(dateReportPercentage(unknown, 2027, 0, false), 50);
  EXPECT_EQ(dateReportPercentage(unknown, 2027, 1, true), 67);
  EXPECT_EQ(dateReportPercentage(unknown, 2027, 2, true), 83);
  EXPECT_EQ(dateReportPercentage(unknown, 2027, 3, true), 100);
  // A clock at year 0 and no later record.
  const DateReportCounts yearZero{.records = 2, .unknownYears = 0, .lastYear = 0};
  // With 0 as the last year the share of the years cannot be a quotient. It counts as 0 while year
  // 0 is in hand, leaving 50 x 1 / 2 = 25 for the first record, and as the full 50 once the year
  // has moved on.
  EXPECT_EQ(dateReportPercentage(yearZero, 0, 1, true), 25);
  EXPECT_EQ(dateReportPercentage(yearZero, 1, 2, false), 100);
}

TEST_F(Figure, IsNegativeWhileTheEarlyYearsOfAnEmptyLineGoBy) {
  // An empty line starts the years at 0: with unknown years in the catalogue the figure is below
  // 0 at first, and shows as "1 %".
  const DateReportCounts counts{.records = 10, .unknownYears = 2, .lastYear = 2026};
  // Two unknown of ten records take off 10, and year 1 of 2026 adds next to nothing. The sign
  // changes between 384 and 385: 50 x 384 / 2026 is 9.48, so -0.52 rounds to -1, while 385 gives
  // 9.502 and -0.498 rounds to 0.
  EXPECT_EQ(dateReportPercentage(counts, 1, 0, false), -10);
  EXPECT_EQ(dateReportPercentage(counts, 384, 0, false), -1);
  EXPECT_EQ(dateReportPercentage(counts, 385, 0, false), 0);
  EXPECT_EQ(dateReportPercentage(counts, 2027, 8, false), 90);
}

}  // namespace
}  // namespace kiv::testing
