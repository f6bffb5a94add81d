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

// The scripted console reads the byte after an Escape to tell it from a cursor key; when that
// Escape was the last key of a program, the byte still reaches the next one.
TEST(MainMenu, TheKeyAfterAnEscapeThatEndsAProgramReachesTheNext) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kAcme + "\r\n");
  const ProgramRun run = runAndLoadScreen(dir, "catalog", {.keys = "G\x1bGk"});
  EXPECT_NE(run.result.standardError.find("catalog: no more keys"), std::string::npos) << run.result.standardError;
  // The menu, the count, the menu again (taking G), the count (taking k), the menu.
  EXPECT_EQ(run.screen.waits, 5);
  EXPECT_EQ(run.screen.beeps, 0);
}

// A key "read ahead" that no program of this chain handed down (a value left in the shell, or
// one for another process) is no key: the menu waits for the user's own.
TEST(MainMenu, AKeyHandedDownByNoProgramOfTheChainIsIgnored) {
  for (const char* forged : {"58", "1:58", "58:"}) {
    ScratchDirectory dir(false);
    writeStub(dir, "kiv-e");
    writeStub(dir, "kiv-f");
    const RunResult result = runProgram(dir, "catalog", {.keys = "G", .environment = {{"KIV_TYPED_AHEAD", forged}}});
    ASSERT_EQ(result.exitStatus, 0) << forged << result.standardError;
    EXPECT_EQ(dir.read("started.log"), "kiv-e\n") << forged << ": X, the backup and exit, was not typed";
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
      {"fields at their widths and beyond",
       longName + "\r" + std::string(36, 't') + "\r" + std::string(16, '9') + "\r\r\r",
       record(std::string(35, 'N'), std::string(35, 'T'), std::string(15, '9'), "?????????", "????"), 5 + 1 + 1},
      {"month by number, question marks for the year", "A\rB\rC\r12\r????\r",
       record("A", "B", "C", "DECEMBER.", "????"), 0},
      {"a month word in full", "A\rB\rC\rseptember\r2001\r", record("A", "B", "C", "SEPTEMBER", "2001"), 0},
      {"a month that is ambiguous, then one that is not", "A\rB\rC\rju\rl\r2001\r",
       record("A", "B", "C", "JULY.....", "2001"), 1},
      {"a month of question marks", "A\rB\rC\r?????????\r2001\r", record("A", "B", "C", "?????????", "2001"), 0},
      {"a year of letters is refused",
       "A\rB\rC\rmay\rabcd\r\x7f\x7f\x7f\x7f"
       "19\r99\r",
       record("A", "B", "C", "MAY......", "1999"), 2},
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

// Whether the text stood on the row at any key wait of the run.
bool shownAtSomeWait(const ScratchDirectory& dir, long waits, int row, const std::string& text) {
  for (int wait = 1; wait <= waits; ++wait) {
    if (historyScreen(dir, wait).row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The editor's fields as the user meets them: the editing keys at the start, in the middle and at
// the end of a field, a full field, the refusals and what they say, the capitals of code page 437,
// the line end of a new record, and the menu's word on what was changed.
TEST(RecordEditor, FieldsEditLineEndsAndConfirmations) {
  const std::string left = "\x1b[D", right = "\x1b[C", home = "\x1b[H", end = "\x1b[F", del = "\x1b[3~", bs = "\x7f";
  const std::string rest = "\rT\rP\r1\r2000\r";  // the fields after the name
  auto created = [](const std::string& name) { return record(name, "T", "P", "JANUARY..", "2000"); };
  const std::string before = kAcme + "\r\n";
  const std::string saved = "THE NEW RECORD IS SAVED : PRESS THE KEY OF A MENU ENTRY";
  const std::string usual = kMenuPrompt;
  const std::string muller = record("M\x9aLLER GMBH", "T", "P", "JANUARY..", "2000");
  const struct {
    const char* label;
    std::string catalogue;
    std::string keys;
    std::string after;
    long beeps;
    std::string hint;    // stands on the hint line at some wait
    std::string prompt;  // stands in the menu's prompt while the next key is awaited
  } cases[] = {
      {"Home, then a character at the start", before, "Abolt" + home + "x" + rest, before + created("XBOLT") + "\r\n",
       0, "", saved},
      {"Delete at the start", before, "Aabc" + home + del + rest, before + created("BC") + "\r\n", 0, "", saved},
      {"Backspace and Left at the start do nothing", before, "Aabc" + home + bs + left + "<" + rest,
       before + created("<ABC") + "\r\n", 0, "", saved},
      {"a character put in the middle", before, "Aacme" + left + left + "x" + rest, before + created("ACXME") + "\r\n",
       0, "", saved},
      {"Backspace and Delete in the middle", before, "Aabcde" + left + left + bs + del + rest,
       before + created("ABE") + "\r\n", 0, "", saved},
      {"Right and Delete at the end do nothing", before, "Aab" + right + del + "c" + rest,
       before + created("ABC") + "\r\n", 0, "", saved},
      {"End after Home", before, "Aacme" + home + end + "s" + rest, before + created("ACMES") + "\r\n", 0, "", saved},
      {"Home and End as the Linux console and the application mode send them", before,
       "Abc\x1b[1~a\x1b[4~d\x1bOH<\x1bOF>" + rest, before + created("<ABCD>") + "\r\n", 0, "", saved},
      {"a full field refuses a character at the start, takes one after a Delete", before,
       "A" + std::string(35, 'n') + home + "x" + del + "z" + end + "y" + rest,
       before + created("Z" + std::string(34, 'N')) + "\r\n", 2, "", saved},
      {"a full year refuses a fifth digit", before, "Aa\rT\rP\r1\r19999\r",
       before + record("A", "T", "P", "JANUARY..", "1999") + "\r\n", 1, "", saved},
      {"the capitals of code page 437; a letter without one stays", before,
       "Am\x81ller \x82\x84\x94\xa4\x86\x91\x87 \x85\xff" + rest,
       before + created("M\x9aLLER \x90\x8e\x99\xa5\x8f\x92\x80 \x85\xff") + "\r\n", 0, "", saved},
      {"a month that is no month is kept to correct", before, "Aa\rT\rP\rsmarch\r" + home + del + "\r2000\r",
       before + record("A", "T", "P", "MARCH....", "2000") + "\r\n", 1,
       " NO MONTH IS CALLED SMARCH : TYPE 1 TO 12 OR THE START OF ITS NAME ", saved},
      {"a month number past 12", before, "Aa\rT\rP\r13\r" + bs + "\r2000\r",
       before + record("A", "T", "P", "JANUARY..", "2000") + "\r\n", 1,
       " THERE IS NO MONTH 13 : TYPE 1 TO 12 OR THE START OF ITS NAME ", saved},
      {"the start of two months' names", before, "Aa\rT\rP\rju\rne\r2000\r",
       before + record("A", "T", "P", "JUNE.....", "2000") + "\r\n", 1,
       " JU COULD BE JUNE OR JULY : TYPE MORE OF THE NAME ", saved},
      {"a year of two digits", before, "Aa\rT\rP\r1\r24\r" + home + "20\r",
       before + record("A", "T", "P", "JANUARY..", "2024") + "\r\n", 1,
       " 24 IS NO YEAR : TYPE ITS FOUR DIGITS, OR ???? WHEN IT IS NOT KNOWN ", saved},
      {"lines ended by a line feed", "X\nY\n", "Aa" + rest, "X\nY\n" + created("A") + "\n", 0, "", saved},
      {"the last line without its end takes the end of the line before", "X\nY", "Aa" + rest,
       "X\nY\n" + created("A") + "\n", 0, "", saved},
      {"mixed ends: the last line's counts", "X\nY\r\n", "Aa" + rest, "X\nY\r\n" + created("A") + "\r\n", 0, "", saved},
      {"one line without its end", "X", "Aa" + rest, "X\r\n" + created("A") + "\r\n", 0, "", saved},
      {"an empty catalogue", "", "Aa" + rest, created("A") + "\r\n", 0, "", saved},
      {"an amended line keeps its end; the cursor starts behind the old text", kAcme + "\n" + kBolt + "\n",
       "Cbolt\r\r" + home + "the \r\r\r\r\r", kAcme + "\n" + "THE " + kBolt.substr(0, 31) + kBolt.substr(35) + "\n", 0,
       "", "THE RECORD IS AMENDED : PRESS THE KEY OF A MENU ENTRY"},
      {"a name found by its small letters, accent included", before + muller + "\r\n", "Bm\x81l\r\ry", before, 0,
       " Y DELETES THE RECORD SHOWN : N KEEPS IT ", "THE RECORD IS DELETED : PRESS THE KEY OF A MENU ENTRY"},
      {"no change, no word", before, "Aab\x1b", before, 0, "", usual},
      {"a deletion answered No, no word", before, "Bacme\r\rn", before, 0, "", usual},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", c.catalogue);
    const ProgramRun run = runMenu(dir, c.keys);
    ASSERT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << run.result.standardError;
    EXPECT_EQ(dir.read("catalog.dat"), c.after) << c.label;
    EXPECT_EQ(run.screen.beeps, c.beeps) << c.label;
    if (!c.hint.empty()) {
      EXPECT_TRUE(shownAtSomeWait(dir, run.screen.waits, 21, c.hint)) << c.label;
    }
    // The word stands until the next key, which then does its usual job.
    EXPECT_NE(historyScreen(dir, static_cast<int>(run.screen.waits)).row(23).find(c.prompt), std::string::npos)
        << c.label << "\n"
        << historyScreen(dir, static_cast<int>(run.screen.waits)).row(23);
    EXPECT_NE(run.screen.row(23).find("   " + usual + "   "), std::string::npos) << c.label;
  }
}

// The question stands over the title box, so the record to be deleted stays readable below it,
// its frame and the hint line whole.
TEST(RecordEditor, TheDeleteQuestionLeavesTheRecordReadable) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kAcme + "\r\n" + kBolt + "\r\n");
  const ProgramRun run = runMenu(dir, "Bbolt\r\rn");
  const ScreenFile question = historyScreen(dir, static_cast<int>(run.screen.waits - 1));
  EXPECT_EQ(question.textAt(7, 27, 28), "╔══════════════════════════╗");
  EXPECT_EQ(question.textAt(8, 27, 28), "║ Delete This Reference ?  ║");
  EXPECT_EQ(question.textAt(10, 31, 20), "Yes               No");
  EXPECT_EQ(question.coloursAt(12, 28, 28), "8/0");  // its shadow
  EXPECT_EQ(question.coloursAt(7, 16, 11), "4/3");   // the title box is gone
  EXPECT_EQ(question.textAt(14, 12, 59), "╔" + repeat("═", 57) + "╗");
  EXPECT_EQ(question.textAt(15, 34, 35), "BOLT & NUT CO                      ");
  EXPECT_EQ(question.textAt(16, 34, 35), "FASTENERS                          ");
  EXPECT_EQ(question.textAt(17, 34, 15), "01632 960 111  ");
  EXPECT_EQ(question.textAt(18, 40, 9), "?????????");
  EXPECT_EQ(question.coloursAt(15, 34, 35), "1/6");
  EXPECT_EQ(question.coloursAt(19, 12, 59), "0/6");
  EXPECT_NE(question.row(21).find(" Y DELETES THE RECORD SHOWN : N KEEPS IT "), std::string::npos);
}

// The menu says when the folder holds no catalogue, or an empty one, and creates nothing itself.
TEST(MainMenu, SaysWhenThereIsNoCatalogueYet) {
  const struct {
    const char* label;
    std::optional<std::string> catalogue;
    std::string prompt;
  } cases[] = {
      {"no catalog.dat", std::nullopt, "NO CATALOGUE IN THIS FOLDER YET : PRESS A TO CREATE THE FIRST RECORD"},
      {"an empty catalog.dat", "", "THE CATALOGUE HOLDS NO RECORD YET : PRESS A TO CREATE THE FIRST ONE"},
      {"a catalogue of one record", kAcme + "\r\n", kMenuPrompt},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    if (c.catalogue) dir.write("catalog.dat", *c.catalogue);
    const ProgramRun run = runMenu(dir, "q");
    const ScreenFile menu = historyScreen(dir, 1);
    EXPECT_NE(menu.row(23).find(c.prompt), std::string::npos) << c.label << "\n" << menu.row(23);
    EXPECT_EQ(menu.textAt(22, 4, 2), "╔═") << c.label;
    EXPECT_EQ(menu.textAt(24, 75, 2), "═╝") << c.label;
    EXPECT_EQ(menu.coloursAt(25, 5, 73), "8/0") << c.label;
    // A key that is no entry leaves the notice standing.
    EXPECT_EQ(historyScreen(dir, 2).row(23), menu.row(23)) << c.label;
    EXPECT_EQ(dir.exists("catalog.dat"), c.catalogue.has_value()) << c.label;
  }
  // The first record, then the usual prompt.
  ScratchDirectory dir(false);
  const ProgramRun run = runMenu(dir, "Aacme\rT\rP\r1\r2000\r");
  EXPECT_EQ(dir.read("catalog.dat"), record("ACME", "T", "P", "JANUARY..", "2000") + "\r\n");
  EXPECT_NE(run.screen.row(23).find(std::string("   ") + kMenuPrompt + "   "), std::string::npos) << run.screen.row(23);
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
  // The last line gets the end of the line before it, and so does the new record.
  EXPECT_EQ(dir.read("catalog.dat"), odd + "\n" + record("NEW", "T", "P", "JANUARY..", "2000") + "\n");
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
    // The menu, one wait for each key of the name typed, the first match shown.
    ASSERT_TRUE(menu.waitForWait(static_cast<long>(c.find.size()) + 1)) << c.label;
    ASSERT_EQ(loadScreen(dir).textAt(15, 34, 11), "FOXTROT SIX") << c.label;
    dir.write("catalog.dat", c.meanwhile);
    menu.type(c.keys + "kG");
    const RunResult result = menu.finish();
    ASSERT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << result.standardError;
    EXPECT_EQ(dir.read("catalog.dat"), c.meanwhile) << c.label;
    EXPECT_EQ(namesInFolder(dir.path()),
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
  // The menu, one wait for each key of the name typed, the first match shown.
  ASSERT_TRUE(menu.waitForWait(6));
  dir.write("catalog.dat", kAlfa + "\r\n" + kGolf + "\r\n");
  // The next match is looked for in vain: the editor says so and waits, instead of looking on.
  menu.type(" ");
  ASSERT_TRUE(menu.waitForWait(7)) << "the editor did not wait for a key";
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

// A catalogue that cannot be read while the user steps through the matches is said in the
// pop-up, and the menu goes on; the end of the keys while a match is shown still ends the program.
TEST(RecordEditor, ACatalogueUnreadableBetweenKeysIsSaidAndTheMenuGoesOn) {
  for (const char* entry : {"B", "C"}) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kAlfa + "\r\n" + kFoxtrot + "\r\n" + kGolf + "\r\n");
    writeStub(dir, "kiv-e");
    RunningProgram menu(dir, "catalog", {.keys = std::string(entry) + "FOX\r", .keepHistory = true});
    ASSERT_TRUE(menu.waitForWait(6)) << entry;
    // The next pass over the catalogue finds a folder in its place.
    std::filesystem::remove(dir.file("catalog.dat"));
    std::filesystem::create_directory(dir.file("catalog.dat"));
    menu.type(" ");
    ASSERT_TRUE(menu.waitForWait(7)) << entry << ": the editor did not wait for a key";
    const ScreenFile screen = loadScreen(dir);
    std::string shown;
    for (int row = 12; row <= 17; ++row) shown += screen.row(row);
    EXPECT_NE(shown.find("THE CATALOGUE COULD NOT BE READ"), std::string::npos) << entry << shown;
    EXPECT_NE(shown.find("catalog.dat: cannot open for reading: it is a folder"), std::string::npos) << entry << shown;
    menu.type("kG");
    const RunResult result = menu.finish();
    EXPECT_EQ(result.exitStatus, 0) << entry << result.standardError;
    EXPECT_EQ(dir.read("started.log"), "kiv-e\n") << entry;
  }
  for (const char* entry : {"B", "C"}) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kAlfa + "\r\n" + kFoxtrot + "\r\n" + kGolf + "\r\n");
    const ProgramRun run = runAndLoadScreen(dir, "catalog", {.keys = std::string(entry) + "FOX\r"});
    EXPECT_EQ(run.result.exitStatus, 1) << entry;
    EXPECT_EQ(run.result.standardError, "catalog: no more keys\n") << entry;
    EXPECT_EQ(run.screen.textAt(15, 34, 11), "FOXTROT SIX") << entry;
  }
}

// Only the catalogue's failures become that pop-up: a screen that cannot be shown while a match
// is shown (its copy for the history has no folder any more) ends the program with its report.
TEST(RecordEditor, AScreenThatCannotBeShownBetweenKeysEndsTheProgram) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kAlfa + "\r\n" + kFoxtrot + "\r\n" + kGolf + "\r\n");
  RunningProgram menu(dir, "catalog", {.keys = "BFOX\r", .keepHistory = true});
  ASSERT_TRUE(menu.waitForWait(6));
  std::filesystem::remove_all(dir.file("history"));
  menu.type(" ");
  const RunResult result = menu.finish();
  EXPECT_EQ(result.exitStatus, 1);
  // The message names the screen's file, never the scratch name it is written under.
  EXPECT_EQ(result.standardError, "catalog: " + dir.file("history") +
                                      "/0007.screen: cannot open for writing: No such file or directory\n");
  const ScreenFile screen = loadScreen(dir);
  EXPECT_EQ(screen.textAt(15, 34, 11), "FOXTROT SIX");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.row(row).find("COULD NOT BE READ"), std::string::npos) << row;
}

TEST(RecordEditor, FailedSaveLeavesTheCatalogueAndTheMenuWorks) {
  ScratchDirectory dir(false);
  std::string catalogue;
  for (int i = 0; i < 1000; ++i) catalogue += kAcme + "\r\n";  // about 100 KB
  dir.write("catalog.dat", catalogue);
  const ProgramRun run = runMenu(dir, "ANEW\rT\rP\r1\r2000\rk", 64 * 1024);
  EXPECT_EQ(dir.read("started.log"), "kiv-e\n") << run.result.standardError;
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
  // catalog.dat, catalog.lck, kiv-e, screen, history, log
  EXPECT_EQ(namesInFolder(dir.path()).size(), 6u) << "a temporary file was left behind";
  // The message, as it stood while the key was awaited.
  const std::string shown = lastMessage(dir, run.screen);
  EXPECT_NE(shown.find("THE CATALOGUE COULD NOT BE SAVED AND IS UNCHANGED"), std::string::npos) << shown;
  EXPECT_NE(shown.find("catalog.dat: cannot write: File too large"), std::string::npos) << shown;
}

}  // namespace
}  // namespace kiv::testing
