// kiv-a, the first sort of the alphabetical list, as its user meets it: the built program in a
// scratch directory with stand-ins for kiv-b and the menu, then the letter files and the screen it
// left for kiv-b.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

// A record of the standard 98 characters.
std::string record(const std::string& name) { return catalogueRecord(name, "VALVES, PUMPS"); }

// The letter files in the directory, whatever the case of their names.
std::set<std::string> letterFiles(const ScratchDirectory& dir) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 3 && std::isalnum(static_cast<unsigned char>(name[0])) && (name[1] == '.') &&
        (name[2] == 'd' || name[2] == 'D')) {
      found.insert(name);
    }
  }
  return found;
}

// The report title box of the alphabetical list on its panel, with "Searching..." in it.
ScreenFile titleBoxScreen() {
  ScreenFile s = reportTitleBoxScreen(" PRINT MANUFACTURER'S CATALOGUES ALPHABETICALLY  ");
  s.put(13, 18, "Searching...", 1, 6);
  return s;
}

ProgramRun runFirstSort(const ScratchDirectory& dir, const std::string& keys = "") {
  writeStub(dir, "kiv-b");
  writeStub(dir, "catalog");
  return runAndLoadScreen(dir, "kiv-a", {.keys = keys, .keepHistory = true});
}

TEST(FirstSort, SplitsTheRecordsByFirstLetterAndLeavesTheScaleForTheSecondSort) {
  ScratchDirectory dir(false);
  const std::string acme = record("ACME ENGINEERING LTD");
  const std::string bolt = record("BOLT & NUT CO");
  const std::string anvil = record("ANVIL WORKS");
  dir.write("catalog.dat", catalogueFile({acme, bolt, anvil}));
  const ProgramRun run = runFirstSort(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("started.log"), "kiv-b\n");
  EXPECT_EQ(dir.read("a.d"), catalogueFile({acme, anvil}));
  EXPECT_EQ(dir.read("b.d"), catalogueFile({bolt}));
  EXPECT_EQ(letterFiles(dir), (std::set<std::string>{"a.d", "b.d"}));
  EXPECT_EQ(dir.read("catalog.dat"), catalogueFile({acme, bolt, anvil}));

  // Row 13 as kiv-b finds it: "Second Sort..." in 18-31, "0%" in 33-34, 26 blank columns for the
  // bar and "100%" in 61-64.
  ScreenFile expected = titleBoxScreen();
  expected.put(13, 17, std::string(13, ' '), 0, 6);
  expected.put(13, 18, "Second Sort...", 1, 6);
  expected.put(13, 32, " 0%" + std::string(26, ' ') + "100%", 0, 6);
  EXPECT_EQ(differences(expected, run.screen), "");
  EXPECT_EQ(run.screen.textAt(13, 16, 51), "║ Second Sort... 0%                          100% ║");
  EXPECT_EQ(run.screen.coloursAt(13, 17, 1), "0/6");
  EXPECT_EQ(run.screen.coloursAt(13, 18, 14), "1/6");
  EXPECT_EQ(run.screen.coloursAt(13, 32, 35), "0/6");
  EXPECT_EQ(run.screen.waits, 0);
  EXPECT_EQ(run.screen.beeps, 0);
  // The cursor stays shown, as the program before left it.
  EXPECT_TRUE(run.screen.cursorShown);
}

TEST(FirstSort, LinesAreCopiedUnchangedInTheirOrderIntoTheFileOfTheirInitial) {
  ScratchDirectory dir(false);
  // A lower-case initial goes with its capital; a digit, a blank, a control character and a code
  // page 437 letter at the start go into 0.d; only the empty line reaches no file.
  const std::string catalogue =
      "ZETA\r\nacme\r\n9 LIVES\r\n BLANK FIRST\r\n\r\n\x1B"
      "ESC\r\n\x8E"
      "UMLAUT\r\n"
      "Z2  trailing blanks   \r\n"
      "ZULU ended by a line feed alone\n"
      "ALPHA \xC9\xCD\xBB box bytes\r\n"
      "ZZ last line without its end";
  dir.write("catalog.dat", catalogue);
  const ProgramRun run = runFirstSort(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("started.log"), "kiv-b\n");
  EXPECT_EQ(dir.read("a.d"), "acme\r\nALPHA \xC9\xCD\xBB box bytes\r\n");
  EXPECT_EQ(dir.read("z.d"),
            "ZETA\r\nZ2  trailing blanks   \r\nZULU ended by a line feed alone\r\nZZ last line without its end\r\n");
  EXPECT_EQ(dir.read("0.d"),
            "9 LIVES\r\n BLANK FIRST\r\n\x1B"
            "ESC\r\n\x8E"
            "UMLAUT\r\n");
  EXPECT_EQ(letterFiles(dir), (std::set<std::string>{"0.d", "a.d", "z.d"}));
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
}

TEST(FirstSort, NamesWithoutACapitalInitialAreRecordsAndOnlyBlankNamesAreLeftOut) {
  ScratchDirectory dir(false);
  // A line whose name field is all blanks names no manufacturer, whatever follows it.
  const std::string noName = catalogueRecord("", "PUMPS");
  dir.write("catalog.dat", catalogueFile({record("acme engineering"), record("3M UK PLC"), "", noName, record(" BLANK"),
                                          std::string(35, ' ')}));
  const ProgramRun run = runFirstSort(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("started.log"), "kiv-b\n");
  EXPECT_EQ(dir.read("a.d"), catalogueFile({record("acme engineering")}));
  EXPECT_EQ(dir.read("0.d"), catalogueFile({record("3M UK PLC"), record(" BLANK")}));
  EXPECT_EQ(letterFiles(dir), (std::set<std::string>{"0.d", "a.d"}));
  EXPECT_EQ(run.screen.textAt(13, 18, 14), "Second Sort...");
  EXPECT_EQ(run.screen.beeps, 0);
}

TEST(FirstSort, LetterFilesOfAnEarlierRunAreRemovedFirst) {
  ScratchDirectory dir(false);
  dir.write("a.d", catalogueFile({record("AN OLD LINE")}));
  dir.write("Q.D", catalogueFile({record("QUITE OLD")}));
  dir.write("z.d", "");
  dir.write("0.d", catalogueFile({record("0 OLD")}));
  dir.write("notes.d", "kept");
  dir.write("catalog.dat", catalogueFile({record("ACME"), record("acme")}));
  const ProgramRun run = runFirstSort(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("a.d"), catalogueFile({record("ACME"), record("acme")}));
  EXPECT_EQ(letterFiles(dir), std::set<std::string>{"a.d"});
  EXPECT_EQ(dir.read("notes.d"), "kept");
}

TEST(FirstSort, NoRecordsGivesTheAlertAndGoesBackToTheMenuWithTheLetterFilesUntouched) {
  const struct {
    const char* label;
    std::optional<std::string> catalogue;
  } cases[] = {{"missing catalogue", std::nullopt}, {"empty catalogue", ""}, {"only an end mark", "\x1A"}};
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    if (c.catalogue) dir.write("catalog.dat", *c.catalogue);
    dir.write("c.d", "LEFT BEHIND\r\n");
    const ProgramRun run = runFirstSort(dir, "k");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), c.catalogue.value_or("")) << c.label;
    EXPECT_EQ(dir.read("c.d"), "LEFT BEHIND\r\n") << c.label;
    EXPECT_EQ(letterFiles(dir), std::set<std::string>{"c.d"}) << c.label;
    // "Searching..." stays on row 13; the alert blinks below it.
    ScreenFile expected = titleBoxScreen();
    expected.put(14, 18, "NO RECORDS FOUND : PRESS ANY KEY", 18, 6);
    putHintLine(expected, "ANY KEY GOES BACK TO THE MENU");
    EXPECT_EQ(differences(expected, run.screen), "") << c.label;
    EXPECT_EQ(run.screen.beeps, 1) << c.label;
    EXPECT_EQ(run.screen.waits, 1) << c.label;
    // The alert was on the screen at the wait, with the bell already sounded.
    const ScreenFile atWait = loadScreen(dir, "history/0001.screen");
    EXPECT_EQ(atWait.textAt(14, 18, 32), "NO RECORDS FOUND : PRESS ANY KEY") << c.label;
    EXPECT_EQ(atWait.beeps, 1) << c.label;
  }
}

TEST(FirstSort, MoreLinesThanTheOld16BitCountAreSortedLikeAnyOther) {
  ScratchDirectory dir(false);
  std::string catalogue, more, less;
  for (int i = 0; i < 40000; ++i) {
    const std::string line = (i % 2 == 0 ? "MORE " : "LESS ") + std::to_string(i) + "\r\n";
    catalogue += line;
    (i % 2 == 0 ? more : less) += line;
  }
  dir.write("catalog.dat", catalogue);
  const ProgramRun run = runFirstSort(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("started.log"), "kiv-b\n");
  EXPECT_EQ(dir.read("m.d"), more);
  EXPECT_EQ(dir.read("l.d"), less);
}

TEST(FirstSort, AFailureEndsTheProgramWithAReportAndStartsNothing) {
  const struct {
    const char* label;
    bool folderInTheWay;            // a folder where the letter file of A should go
    std::optional<long> diskSpace;  // bytes a file may grow to
    const char* report;
  } cases[] = {
      {"a folder named a.d", true, std::nullopt, "kiv-a: a.d: cannot delete: Is a directory\n"},
      {"a full disk", false, 8000, "kiv-a: a.d: cannot write: File too large\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    std::string catalogue;
    for (int i = 0; i < 200; ++i) catalogue += record("ACME " + std::to_string(i)) + "\r\n";
    dir.write("catalog.dat", catalogue);
    if (c.folderInTheWay) {
      ASSERT_EQ(::mkdir(dir.file("a.d").c_str(), 0777), 0);
    }
    writeStub(dir, "kiv-b");
    const RunResult result = runProgram(dir, "kiv-a", {.fileSizeLimit = c.diskSpace});
    EXPECT_EQ(result.exitStatus, 1) << c.label;
    EXPECT_EQ(result.standardError, c.report) << c.label;
    EXPECT_FALSE(dir.exists("started.log")) << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), catalogue) << c.label;
  }
}

}  // namespace
}  // namespace kiv::testing
