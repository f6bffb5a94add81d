// The menu program and its record editor, as the user meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

const std::string kAcme =
    "ACME ENGINEERING LTD               VALVES, PUMPS                      0121 496 0000  MARCH....1994";
const std::string kBolt =
    "BOLT & NUT CO                      FASTENERS                          01632 960 111  ?????????????";

std::string record(const std::string& name, const std::string& types, const std::string& phone,
                   const std::string& month, const std::string& year) {
  return catalogueRecord(name, types, phone, month, year);
}

// Runs the menu with the keys; a stand-in kiv-e shows that the menu went on working.
ProgramRun runMenu(const ScratchDirectory& dir, const std::string& keys, std::optional<long> fileSizeLimit = {}) {
  writeStub(dir, "kiv-e");
  return runAndLoadScreen(dir, "catalog", {.keys = keys + "G", .keepHistory = true, .fileSizeLimit = fileSizeLimit});
}

TEST(MainMenu, KeysStartTheirModulesAndOthersBeep) {
  const struct {
    std::string key;
    const char* started;
  } cases[] = {{"D", "kiv-g"}, {"e", "kiv-a"}, {"F", "kiv-d"}, {"g", "kiv-e"},
               {"H", "kiv-h"}, {"i", "kiv-i"}, {"x", "kiv-f"}};
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    writeStub(dir, c.started);
    const RunResult result = runProgram(dir, "catalog", {.keys = "Q7\x1b" + c.key});
    ASSERT_EQ(result.exitStatus, 0) << c.key << result.standardError;
    EXPECT_EQ(dir.read("started.log"), std::string(c.started) + "\n") << c.key;
    const ScreenFile s = loadScreen(dir);
    EXPECT_EQ(s.beeps, 3) << c.key;
    EXPECT_EQ(s.textAt(8, 4, 27), "║  A   CREATE NEW REFERENCE") << c.key;
    EXPECT_EQ(s.coloursAt(8, 4, 73), "1/2") << c.key;
  }
}

TEST(RecordEditor, CreateAppendsOneRecordOfNinetyEightCharacters) {
  const std::string longName(40, 'n');
  const struct {
    const char* label;
    std::string keys;
    std::string record;
    long beeps;
  } cases[] = {
      {"lower case stored in capitals", "acme ltd\rvalves\r0121 496\rmarch\r1994\r",
       record("ACME LTD", "VALVES", "0121 496", "MARCH....", "1994"), 0},
      {"fields at their widths and beyond", longName + "\r" + std::string(36, 't') + "\r" + std::string(16, '9') + "\r\r\r",
       record(std::string(35, 'N'), std::string(35, 'T'), std::string(15, '9'), "?????????", "????"), 5 + 1 + 1},
      {"month by number, question marks for the year", "A\rB\rC\r12\r????\r", record("A", "B", "C", "DECEMBER.", "????"), 0},
      {"a month word in full", "A\rB\rC\rseptember\r2001\r", record("A", "B", "C", "SEPTEMBER", "2001"), 0},
      {"a month that is ambiguous, then one that is not", "A\rB\rC\rju\rjul\r2001\r",
       record("A", "B", "C", "JULY.....", "2001"), 1},
      {"a month of question marks", "A\rB\rC\r?????????\r2001\r", record("A", "B", "C", "?????????", "2001"), 0},
      {"a year of letters is refused", "A\rB\rC\rmay\rabcd\r19\r1999\r", record("A", "B", "C", "MAY......", "1999"), 2},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kAcme + "\r\n");
    const ProgramRun run = runMenu(dir, "a" + c.keys);
    ASSERT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << run.result.standardError;
    EXPECT_EQ(dir.read("catalog.dat"), kAcme + "\r\n" + c.record + "\r\n") << c.label;
    EXPECT_EQ(c.record.size(), 98u) << c.label;
    EXPECT_EQ(run.screen.beeps, c.beeps) << c.label;
  }
}

TEST(RecordEditor, EveryMonthWordCanBeChosen) {
  const char* words[] = {"JANUARY..", "FEBRUARY.", "MARCH....", "APRIL....", "MAY......", "JUNE.....",
                         "JULY.....", "AUGUST...", "SEPTEMBER", "OCTOBER..", "NOVEMBER.", "DECEMBER."};
  for (int month = 1; month <= 12; ++month) {
    ScratchDirectory dir(false);
    const ProgramRun run = runMenu(dir, "AX\rY\rZ\r" + std::string(words[month - 1]).substr(0, 3) + "\r2020\r");
    EXPECT_EQ(dir.read("catalog.dat"), record("X", "Y", "Z", words[month - 1], "2020") + "\r\n") << month;
  }
}

TEST(RecordEditor, OddLinesStayByteForByteWhenARecordIsAdded) {
  ScratchDirectory dir(false);
  const std::string odd = "SHORT\r\n\r\nlower case line\nno line end at the end";
  dir.write("catalog.dat", odd);
  const ProgramRun run = runMenu(dir, "ANEW\rT\rP\r1\r2000\r");
  EXPECT_EQ(dir.read("catalog.dat"), odd + "\r\n" + record("NEW", "T", "P", "JANUARY..", "2000") + "\r\n");
}

TEST(RecordEditor, EscapeAndNoLeaveTheCatalogueUnchanged) {
  const struct {
    const char* label;
    std::string keys;
  } cases[] = {
      {"escape in the first field", "Aacme\x1b"},
      {"escape in the year", "Aacme\rb\rc\rmay\r19\x1b"},
      {"delete answered no", "BACME\r\rN"},
      {"delete, other keys then no", "BACME\r\rqzn"},
      {"escape while finding", "B\x1b"},
      {"escape while stepping", "CBOLT\r\x1b"},
      {"amend left with escape", "CBOLT\r\rNEW NAME\r\x1b"},
      {"nothing found", "Bzzz\rk"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    const std::string catalogue = kAcme + "\r\n" + kBolt + "\r\n";
    dir.write("catalog.dat", catalogue);
    const ProgramRun run = runMenu(dir, c.keys);
    EXPECT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << run.result.standardError;
    EXPECT_EQ(dir.read("catalog.dat"), catalogue) << c.label;
  }
}

TEST(RecordEditor, DeleteAndAmendTheRecordChosenByName) {
  const std::string odd = "lower case line";
  const std::string other = record("ACME TOOLS", "HAMMERS", "0", "JUNE.....", "2010");
  const std::string catalogue = kAcme + "\r\n" + odd + "\n" + kBolt + "\r\n" + other;
  const struct {
    const char* label;
    std::string keys;
    std::string after;
  } cases[] = {
      {"delete the first match", "Bacme\r\rY", odd + "\n" + kBolt + "\r\n" + other},
      {"delete the second match, the last line", "BACME\r \ry", kAcme + "\r\n" + odd + "\n" + kBolt + "\r\n"},
      {"stepping past the last comes back to the first", "BACME\r  \rY", odd + "\n" + kBolt + "\r\n" + other},
      {"amend the telephone and the year",
       "Cbolt\r\r\r\r\x7f\x7f\x7f" "999\r\r2024\r",
       kAcme + "\r\n" + odd + "\n" + record("BOLT & NUT CO", "FASTENERS", "01632 960 999", "?????????", "2024") +
           "\r\n" + other},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", catalogue);
    const ProgramRun run = runMenu(dir, c.keys);
    EXPECT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << run.result.standardError;
    EXPECT_EQ(dir.read("catalog.dat"), c.after) << c.label;
  }
}

// The records of a catalogue that someone else changes while the editor shows one of them.
const std::string kAlfa = record("ALFA ONE", "A", "1", "JANUARY..", "2001");
const std::string kEcho = record("ECHO FIVE", "E", "5", "MAY......", "2005");
const std::string kFoxtrot = record("FOXTROT SIX", "F", "6", "JUNE.....", "2006");
const std::string kGolf = record("GOLF SEVEN", "G", "7", "JULY.....", "2007");

// The files the menu run leaves in its folder, the catalogue's temporary files among them.
std::vector<std::string> namesIn(const ScratchDirectory& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The text of rows 12 to 17, where the editor's messages stand, at the last wait of the run.
std::string lastMessage(const ScratchDirectory& dir, const ScreenFile& last) {
  const ScreenFile message = historyScreen(dir, static_cast<int>(last.waits - 1));
  std::string shown;
  for (int row = 12; row <= 17; ++row) shown += message.row(row);
  return shown;
}

TEST(RecordEditor, AChangeHitsOnlyTheRecordShownOrNothing) {
  const std::string catalogue = kAlfa + "\r\n" + kEcho + "\r\n" + kFoxtrot + "\r\n" + kGolf + "\r\n";
  const std::string foxtrotChanged = record("FOXTROT SIX", "F", "66", "JUNE.....", "2006");
  const struct {
    const char* label;
    std::string find;       // the keys up to the record shown
    std::string meanwhile;  // the catalogue as someone else left it while the record was shown
    std::string keys;       // the rest: taking the record and the change
  } cases[] = {
      {"amend after an earlier record was deleted", "CFOX\r", kEcho + "\r\n" + kFoxtrot + "\r\n" + kGolf + "\r\n",
       "\rFOXTROT 6\r\r\r\r\r"},
      {"delete after an earlier record was deleted", "BFOX\r", kEcho + "\r\n" + kFoxtrot + "\r\n" + kGolf + "\r\n",
       "\rY"},
      {"amend after the record itself was changed", "CFOX\r",
       kAlfa + "\r\n" + kEcho + "\r\n" + foxtrotChanged + "\r\n" + kGolf + "\r\n", "\rFOXTROT 6\r\r\r\r\r"},
      {"delete after the catalogue was cut short", "BFOX\r", kAlfa + "\r\n" + kEcho + "\r\n", "\rY"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", catalogue);
    writeStub(dir, "kiv-e");
    RunningProgram menu(dir, "catalog", {.keys = c.find, .keepHistory = true});
    // The menu, the name typed, the first match shown.
    ASSERT_TRUE(menu.waitForWait(3)) << c.label;
    ASSERT_EQ(loadScreen(dir).textAt(15, 34, 11), "FOXTROT SIX") << c.label;
    dir.write("catalog.dat", c.meanwhile);
    menu.type(c.keys + "kG");
    const RunResult result = menu.finish();
    ASSERT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << result.standardError;
    EXPECT_EQ(dir.read("catalog.dat"), c.meanwhile) << c.label;
    EXPECT_EQ(namesIn(dir),
              (std::vector<std::string>{"catalog.dat", "catalog.lck", "history", "kiv-e", "screen.txt", "started.log"}))
        << c.label;
    const std::string shown = lastMessage(dir, loadScreen(dir));
    EXPECT_NE(shown.find("THE RECORD WAS CHANGED MEANWHILE"), std::string::npos) << c.label << shown;
    EXPECT_NE(shown.find("NOTHING WAS SAVED"), std::string::npos) << c.label << shown;
  }
}

TEST(RecordEditor, StepsThroughMatchesThatWentMeanwhileEndWithAMessage) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kAlfa + "\r\n" + kFoxtrot + "\r\n" + kGolf + "\r\n");
  writeStub(dir, "kiv-e");
  RunningProgram menu(dir, "catalog", {.keys = "CFOX\r", .keepHistory = true});
  ASSERT_TRUE(menu.waitForWait(3));
  dir.write("catalog.dat", kAlfa + "\r\n" + kGolf + "\r\n");
  // The next match is looked for in vain: the editor says so and waits, instead of looking on.
  menu.type(" ");
  ASSERT_TRUE(menu.waitForWait(4)) << "the editor did not wait for a key";
  const ScreenFile screen = loadScreen(dir);
  std::string shown;
  for (int row = 12; row <= 17; ++row) shown += screen.row(row);
  EXPECT_NE(shown.find("NO RECORDS FOUND"), std::string::npos) << shown;
  menu.type("kG");
  const RunResult result = menu.finish();
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(dir.read("started.log"), "kiv-e\n");
  EXPECT_EQ(dir.read("catalog.dat"), kAlfa + "\r\n" + kGolf + "\r\n");
}

TEST(RecordEditor, FailedSaveLeavesTheCatalogueAndTheMenuWorks) {
  ScratchDirectory dir(false);
  std::string catalogue;
  for (int i = 0; i < 1000; ++i) catalogue += kAcme + "\r\n";  // about 100 KB
  dir.write("catalog.dat", catalogue);
  const ProgramRun run = runMenu(dir, "ANEW\rT\rP\r1\r2000\rk", 64 * 1024);
  EXPECT_EQ(dir.read("started.log"), "kiv-e\n") << run.result.standardError;
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  // catalog.dat, catalog.lck, kiv-e, screen, history, log
  EXPECT_EQ(entries, 6u) << "a temporary file was left behind";
  // The message, as it stood while the key was awaited.
  const ScreenFile message = historyScreen(dir, static_cast<int>(run.screen.waits - 1));
  std::string shown;
  for (int row = 12; row <= 17; ++row) shown += message.row(row);
  EXPECT_NE(shown.find("THE CATALOGUE COULD NOT BE SAVED AND IS UNCHANGED"), std::string::npos) << shown;
  EXPECT_NE(shown.find("catalog.dat: cannot write: File too large"), std::string::npos) << shown;
}

}  // namespace
}  // namespace kiv::testing
