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
    // A name of blanks goes nowhere; a lower-case initial with its capital; the rest into 0.d.
    if (line.substr(0, 35).find_first_not_of(' ') == std::string::npos) continue;
    const char initial = line[0];
    const bool lower = initial >= 'a' && initial <= 'z';
    letters[isCapital(initial) ? static_cast<char>(initial - 'A' + 'a') : lower ? initial : '0'] += line + kEnd;
  }
  dir.write("catalog.dat", all);
  for (const auto& [file, lines] : letters) dir.write(std::string(1, file) + ".d", lines);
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

// The whole list as the menu starts it: kiv-a splits the catalogue, kiv-b writes the report
// (kiv-c is a stand-in).
ProgramRun runAlphabeticalList(const ScratchDirectory& dir, const std::vector<std::string>& catalogue) {
  std::string all;
  for (const std::string& line : catalogue) all += line + kEnd;
  dir.write("catalog.dat", all);
  writeStub(dir, "kiv-c");
  writeStub(dir, "catalog");
  return runAndLoadScreen(dir, "kiv-a");
}

TEST(AlphabeticalList, ListsEveryNamedLineOnceInOrder) {
  const auto r = record;
  const struct {
    const char* label;
    std::vector<std::string> catalogue;
    std::vector<std::string> report;  // written out by hand
  } cases[] = {
      {"names that do not begin with three capitals",
       {r("Acme"), r("ABC LTD"), r("3M"), r("AB LTD"), r("AARDVARK"), r("A1 TOOLS"), r("3D PRINTWORKS"), r("ABACUS"),
        r("A & B")},
       {r("3M"), r("3D PRINTWORKS"), r("A1 TOOLS"), r("A & B"), r("AARDVARK"), r("AB LTD"), r("ABACUS"), r("ABC LTD"),
        r("Acme")}},
      {"ABACUS (key BA) before ABC LTD (key BC)", {r("ABC LTD"), r("ABACUS")}, {r("ABACUS"), r("ABC LTD")}},
      {"one key keeps the file order", {r("ABC ZETA"), r("ABC ALPHA")}, {r("ABC ZETA"), r("ABC ALPHA")}},
      {"key X keeps the file order", {r("AXLE"), r("AXE BROS")}, {r("AXLE"), r("AXE BROS")}},
      {"a two-letter word and a blank before the longer names of its letters",
       {r("ABLE"), r("AT HOME"), r("AB LTD"), r("ATLAS")},
       {r("AB LTD"), r("ABLE"), r("AT HOME"), r("ATLAS")}},
      {"X, Y and Z second come after WZ, whatever the third",
       {r("AZ 9"), r("AY LTD"), r("AX-RAY"), r("AXa"), r("AYE"), r("AWZ"), r("AW")},
       {r("AW"), r("AWZ"), r("AX-RAY"), r("AXa"), r("AY LTD"), r("AYE"), r("AZ 9")}},
      {"lower case orders as its capital and ties keep the file order",
       {r("acme"), r("ACME"), r("Abacus"), r("ACme"), r("ab ltd")},
       {r("ab ltd"), r("Abacus"), r("acme"), r("ACME"), r("ACme")}},
      {"digits and punctuation in second or third place come first",
       {r("A1B"), r("AB1"), r("A-B"), r("ABB"), r("A.B."), r("AB.")},
       {r("A1B"), r("A-B"), r("A.B."), r("AB1"), r("AB."), r("ABB")}},
      {"the letters follow each other from A to Z",
       {r("ZEBRA"), r("BOLT"), r("ANVIL"), r("MAX"), r("ACME")},
       {r("ACME"), r("ANVIL"), r("BOLT"), r("MAX"), r("ZEBRA")}},
      {"a digit, a blank, a code page 437 letter first, in file order before A",
       {r("BOLT"), r("9 LIVES"), r("\x8EUMLAUT"), r(" BOLT"), r("A\x8E"), r("!BANG")},
       {r("9 LIVES"), r("\x8EUMLAUT"), r(" BOLT"), r("!BANG"), r("A\x8E"), r("BOLT")}},
      {"an empty line or a name of blanks is no manufacturer",
       {"", r("BOLT"), catalogueRecord("", "PUMPS"), std::string(40, ' '), r("ACME")},
       {r("ACME"), r("BOLT")}},
      {"lower-case and digit names only",
       {r("zeta works"), r("10 DOWNING"), r("alpha"), r("1st choice"), r("beta ltd"), r("a")},
       {r("10 DOWNING"), r("1st choice"), r("a"), r("alpha"), r("beta ltd"), r("zeta works")}},
      {"short lines give short entries", {"ABC", "AX", "A", "AB", "7"}, {"7", "A", "AB", "ABC", "AX"}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    const ProgramRun run = runAlphabeticalList(dir, c.catalogue);
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("output.prn"), report(c.report)) << c.label;
    EXPECT_EQ(dir.read("started.log"), "kiv-c\n") << c.label;
    EXPECT_FALSE(anyLetterFile(dir)) << c.label;
  }
}

// Where a name of three capitals stands among the 601 keys of its letter as the list has always
// ordered them: "AA" ... "WZ", then "X", "Y", "Z".
int threeCapitalsKey(const std::string& line) {
  if (line[1] >= 'X') return 598 + (line[1] - 'X');
  return (line[1] - 'A') * 26 + (line[2] - 'A');
}

// Where any line stands: not a letter first, then by letter; within a letter, second character
// not a letter, then for A to W the third character not a letter before A to Z, then X, Y, Z.
std::pair<int, int> listKey(const std::string& line) {
  const auto rank = [&](std::size_t i) {
    if (i >= line.size()) return 0;
    const char c = line[i];
    return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : c >= 'a' && c <= 'z' ? c - 'a' + 1 : 0;
  };
  if (rank(0) == 0) return {0, 0};
  if (rank(1) == 0) return {rank(0), 0};
  if (rank(1) >= 24) return {rank(0), 1000 + rank(1)};
  return {rank(0), rank(1) * 27 + rank(2)};
}

std::vector<std::string> scrambledNames(const std::string& characters, const std::string& firsts) {
  std::vector<std::string> names;
  for (char first : firsts) {
    for (char second : characters) {
      for (char third : characters) names.push_back(std::string{first, second, third} + " CO");
    }
  }
  std::vector<std::string> catalogue;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t pick = (i * 7919) % names.size();
    catalogue.push_back(record(names[pick] + " " + std::to_string(i)));
  }
  return catalogue;
}

TEST(AlphabeticalList, NamesOfThreeCapitalsKeepTheirOrderAndBytes) {
  // Every pairing of second and third capitals for three letters, scrambled: the report is the
  // one of the 601 keys, byte for byte.
  std::vector<std::string> expected = scrambledNames("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "AMZ");
  const std::vector<std::string> catalogue = expected;
  std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::pair(a[0], threeCapitalsKey(a)) < std::pair(b[0], threeCapitalsKey(b));
  });
  ScratchDirectory dir(false);
  const ProgramRun run = runAlphabeticalList(dir, catalogue);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_TRUE(dir.read("output.prn") == report(expected));
}

TEST(AlphabeticalList, EveryNamedLineIsWrittenExactlyOnce) {
  // Capitals, lower case, a blank, a digit and a code page 437 letter in first, second and third
  // place, scrambled.
  const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZaqxz 1\x99";
  const std::vector<std::string> catalogue = scrambledNames(characters, "AbMz9 \x99");
  std::vector<std::string> expected = catalogue;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const std::string& a, const std::string& b) { return listKey(a) < listKey(b); });
  ScratchDirectory dir(false);
  const ProgramRun run = runAlphabeticalList(dir, catalogue);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_TRUE(dir.read("output.prn") == report(expected));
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

TEST(SecondSort, WithoutANamedLineTheReportIsTheTitleBlockAlone) {
  ScratchDirectory dir(false);
  afterFirstSort(dir, {"", std::string(35, ' '), catalogueRecord("", "PUMPS")});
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
