// kiv-b, the alphabetical manufacturer report, as its user meets it: started on the letter files
// and the screen that kiv-a leaves, with a stand-in for kiv-c; then output.prn byte for byte, the
// bar on the screen and the files left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

const std::string kEnd = "\r\n";

// A record of the standard 98 characters whose other fields tell it apart too.
std::string record(const std::string& name) { return distinctRecord(name); }

std::string titleBlock() { return reportTitleBlock(" MANUFACTURERS IN ALPHABETICAL ORDER "); }

std::string report(const std::vector<std::string>& lines) { return titleBlock() + reportEntries(lines); }

// The screen kiv-a leaves: the title box with "Second Sort..." and the empty scale of the bar.
ScreenFile firstSortScreen() {
  ScreenFile s = reportTitleBoxScreen(" PRINT MANUFACTURER'S CATALOGUES ALPHABETICALLY  ");
  s.put(13, 18, "Second Sort...", 1, 6);
  s.put(13, 32, " 0%" + std::string(26, ' ') + "100%", 0, 6);
  s.cursorRow = 14;
  s.cursorColumn = 1;
  return s;
}

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

// catalog.dat, the letter files and the screen as kiv-a leaves them.
void afterFirstSort(const ScratchDirectory& dir, const std::vector<std::string>& catalogue) {
  std::string all;
  std::map<char, std::string> letters;
  for (const std::string& line : catalogue) {
    all += line + kEnd;
    if (!line.empty() && isCapital(line[0])) letters[line[0]] += line + kEnd;
  }
  dir.write("catalog.dat", all);
  for (const auto& [capital, lines] : letters)
    dir.write(std::string(1, static_cast<char>(capital - 'A' + 'a')) + ".d", lines);
  saveScreen(dir, firstSortScreen());
}

bool anyLetterFile(const ScratchDirectory& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 3 && name.substr(1) == ".d") return true;
  }
  return false;
}

ProgramRun runSecondSort(const ScratchDirectory& dir) {
  writeStub(dir, "kiv-c");
  return runAndLoadScreen(dir, "kiv-b");
}

TEST(SecondSort, OrdersEachLetterByItsSecondAndThirdCharacters) {
  const auto r = record;
  const struct {
    const char* label;
    std::vector<std::string> catalogue;
    std::vector<std::string> report;
  } cases[] = {
      {"ABACUS (key BA) before ABC LTD (key BC)", {r("ABC LTD"), r("ABACUS")}, {r("ABACUS"), r("ABC LTD")}},
      {"one key keeps the file order", {r("ABC ZETA"), r("ABC ALPHA")}, {r("ABC ZETA"), r("ABC ALPHA")}},
      {"key X keeps the file order", {r("AXLE"), r("AXE BROS")}, {r("AXLE"), r("AXE BROS")}},
      {"a two-letter word and a blank is left out", {r("AB LTD"), r("ABLE"), r("AT HOME")}, {r("ABLE")}},
      {"X, Y and Z second come after WZ, whatever the third",
       {r("AZ 9"), r("AY LTD"), r("AX-RAY"), r("AXa"), r("AYE"), r("AWZ")},
       {r("AWZ"), r("AX-RAY"), r("AXa"), r("AY LTD"), r("AYE"), r("AZ 9")}},
      {"lower case after the first letter is left out", {r("Acme"), r("ACme"), r("ACME")}, {r("ACME")}},
      {"digits and punctuation in second or third place are left out",
       {r("A1B"), r("AB1"), r("A-B"), r("A.B."), r("ABB")},
       {r("ABB")}},
      {"the letters follow each other from A to Z",
       {r("ZEBRA"), r("BOLT"), r("ANVIL"), r("MAX"), r("ACME")},
       {r("ACME"), r("ANVIL"), r("BOLT"), r("MAX"), r("ZEBRA")}},
      {"lines without a capital initial are in no letter file",
       {r("acme"), r("9 LIVES"), "", r(" BOLT"), r("BOLT")},
       {r("BOLT")}},
      {"short lines give short entries", {"A", "AB", "AX", "ABC"}, {"ABC", "AX"}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    afterFirstSort(dir, c.catalogue);
    const ProgramRun run = runSecondSort(dir);
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("output.prn"), report(c.report)) << c.label;
    EXPECT_EQ(dir.read("started.log"), "kiv-c\n") << c.label;
    EXPECT_FALSE(anyLetterFile(dir)) << c.label;
  }
}

// Where the line stands among the 601 keys of its letter, or nothing when it matches none.
std::optional<int> keyOrder(const std::string& line) {
  if (line.size() < 2 || !isCapital(line[1])) return std::nullopt;
  if (line[1] >= 'X') return 598 + (line[1] - 'X');
  if (line.size() < 3 || !isCapital(line[2])) return std::nullopt;
  return (line[1] - 'A') * 26 + (line[2] - 'A');
}

TEST(SecondSort, EveryRecordWithAKeyIsWrittenExactlyOnceInKeyOrder) {
  // Every pairing of second and third characters from capitals, lower case, a blank and a digit,
  // for three letters, in a scrambled order.
  const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZa 1";
  std::vector<std::string> names;
  for (char first : {'A', 'M', 'Z'}) {
    for (char second : characters) {
      for (char third : characters) names.push_back(std::string{first, second, third} + " CO");
    }
  }
  std::vector<std::string> catalogue;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t pick = (i * 7919) % names.size();
    catalogue.push_back(record(names[pick] + " " + std::to_string(i)));
  }
  std::vector<std::string> expected;
  for (const std::string& line : catalogue) {
    if (keyOrder(line)) expected.push_back(line);
  }
  std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::pair(a[0], *keyOrder(a)) < std::pair(b[0], *keyOrder(b));
  });
  ASSERT_EQ(expected.size(), 3u * (23 * 26 + 3 * 29));

  ScratchDirectory dir(false);
  afterFirstSort(dir, catalogue);
  const ProgramRun run = runSecondSort(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_TRUE(dir.read("output.prn") == report(expected));
  EXPECT_FALSE(anyLetterFile(dir));
}

TEST(SecondSort, TheBarFillsKivAsScaleOneCellPerLetter) {
  ScratchDirectory dir(false);
  afterFirstSort(dir, {record("MAX"), record("acme")});
  const ProgramRun run = runSecondSort(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  ScreenFile expected = firstSortScreen();
  expected.put(13, 35, repeat("░", 26), 1, 6);
  EXPECT_EQ(differences(expected, run.screen), "");
  EXPECT_EQ(run.screen.textAt(13, 16, 51), "║ Second Sort... 0%░░░░░░░░░░░░░░░░░░░░░░░░░░100% ║");
  EXPECT_EQ(run.screen.waits, 0);
}

TEST(SecondSort, LettersWithoutRecordsAdvanceTheBarToo) {
  // The letter file of D is missing: the run fails there, with A, B and C done, two of them
  // without any record, and shows how far the bar had grown.
  ScratchDirectory dir(false);
  afterFirstSort(dir, {record("ACME"), record("DELTA")});
  std::filesystem::remove(dir.file("d.d"));
  const ProgramRun run = runSecondSort(dir);
  EXPECT_EQ(run.result.exitStatus, 1);
  EXPECT_EQ(run.result.standardError, "kiv-b: d.d: cannot open for reading: No such file or directory\n");
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_EQ(run.screen.textAt(13, 32, 33), " 0%░░░                       100%");
  EXPECT_EQ(run.screen.coloursAt(13, 35, 3), "1/6");
}

TEST(SecondSort, WithoutACapitalInitialTheReportIsTheTitleBlockAlone) {
  ScratchDirectory dir(false);
  afterFirstSort(dir, {record("acme"), record("3M"), ""});
  const ProgramRun run = runSecondSort(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("output.prn"), titleBlock());
  EXPECT_EQ(run.screen.textAt(13, 35, 26), repeat("░", 26));
  EXPECT_EQ(dir.read("started.log"), "kiv-c\n");
}

TEST(SecondSort, AnEarlierReportIsReplacedAndNoLetterFileIsLeft) {
  ScratchDirectory dir(false);
  afterFirstSort(dir, {record("BOLT")});
  dir.write("output.prn", repeat("AN EARLIER REPORT, LONGER THAN THE NEW ONE\r\n", 100));
  // A letter file of a letter that no record begins with goes as well.
  dir.write("q.d", record("QUITE OLD") + kEnd);
  const ProgramRun run = runSecondSort(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("output.prn"), report({record("BOLT")}));
  EXPECT_FALSE(anyLetterFile(dir));
  EXPECT_EQ(dir.read("catalog.dat"), record("BOLT") + kEnd);
}

TEST(SecondSort, AFullDiskEndsTheProgramWithAReportAndStartsNothing) {
  ScratchDirectory dir(false);
  std::vector<std::string> catalogue;
  for (int i = 0; i < 200; ++i) catalogue.push_back(record("BOLT " + std::to_string(i)));
  afterFirstSort(dir, catalogue);
  writeStub(dir, "kiv-c");
  const RunResult result = runProgram(dir, "kiv-b", {.fileSizeLimit = 8000});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "kiv-b: output.prn: cannot write: File too large\n");
  EXPECT_FALSE(dir.exists("started.log"));
}

}  // namespace
}  // namespace kiv::testing
