// Undo through the menu program's key U as its user meets it: each change of the record editor
// (and of an import) undone byte for byte, one after the other, refused when catalog.dat was
// changed outside the suite, and the journal keeping the last 100 changes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

const std::string kAcme = catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS");
const std::string kBolt = catalogueRecord("BOLT & NUT CO", "FASTENERS", "01632 960 111", "?????????", "????");
// A catalogue whose last line has no line end, and a line longer than a record.
const std::string kCatalogue = kAcme + "\r\n" + kBolt + "XTRA\r\n" + catalogueRecord("ZINC WORKS", "ZINC SHEET");

// The screen at the last wait that showed the text on the hint line, if any.
std::optional<ScreenFile> lastScreenShowing(const ScratchDirectory& dir, long waits, const std::string& text) {
  std::optional<ScreenFile> found;
  for (int wait = 1; wait <= waits; ++wait) {
    ScreenFile screen = historyScreen(dir, wait);
    if (hintLineText(screen).find(text) != std::string::npos) found = screen;
  }
  return found;
}

TEST(Undo, EachChangeOfTheEditorIsUndoneByteForByte) {
  const struct {
    const char* label;
    std::string keys;
    std::string description;  // on row 21 while the change is shown
    std::string after;        // the name in the box of the record as the change left it
    std::string before;       // in the box of the record as undo puts it back
  } cases[] = {
      {"an add, to a last line without its end", "Anew\r\r\r\r\r", "THE LAST CHANGE ADDED RECORD 4", "NEW", "..."},
      {"an amendment of a line longer than a record", "Cbolt\r\r\r\r\r\r2024\r", "THE LAST CHANGE AMENDED RECORD 2",
       "BOLT & NUT CO", "BOLT & NUT CO"},
      {"a delete", "Bacme\r\rY", "THE LAST CHANGE DELETED RECORD 1", "...", "ACME ENGINEERING LTD"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    const ProgramRun run = runMenu(dir, c.keys + "UY");
    ASSERT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << run.result.standardError;
    EXPECT_EQ(dir.read("catalog.dat"), kCatalogue) << c.label;
    const std::optional<ScreenFile> asked = lastScreenShowing(dir, run.screen.waits, "UNDO THIS CHANGE ? (Y/N)");
    ASSERT_TRUE(asked) << c.label;
    EXPECT_NE(asked->row(21).find(c.description), std::string::npos) << c.label << "\n" << asked->row(21);
    EXPECT_EQ(asked->textAt(8, 34, static_cast<int>(c.after.size())), c.after) << c.label << "\n" << asked->row(8);
    EXPECT_EQ(asked->textAt(15, 34, static_cast<int>(c.before.size())), c.before) << c.label << "\n" << asked->row(15);
    EXPECT_EQ(asked->textAt(12, 30, 23), " AS THE CHANGE LEFT IT ") << c.label;
    EXPECT_EQ(asked->textAt(19, 30, 22), " AS UNDO PUTS IT BACK ") << c.label;
    EXPECT_TRUE(lastScreenShowing(dir, run.screen.waits, "THE CHANGE IS UNDONE : PRESS THE KEY OF A MENU ENTRY"))
        << c.label;
  }
}

TEST(Undo, UAgainGoesFurtherBackUntilThereIsNothingToUndo) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  // Three changes in one run, and in a second run the first two undone and then the third.
  runMenu(dir, "Anew\r\r\r\r\rCbolt\r\r\r\r\r\r2024\rBacme\r\rY");
  const std::string changed = dir.read("catalog.dat");
  ASSERT_NE(changed, kCatalogue);
  ProgramRun run = runMenu(dir, "UYUY");
  EXPECT_EQ(dir.read("catalog.dat"), kCatalogue + "\r\n" + catalogueRecord("NEW", "", "", "?????????", "????") + "\r\n")
      << run.result.standardError;
  run = runMenu(dir, "UYU");
  EXPECT_EQ(dir.read("catalog.dat"), kCatalogue) << run.result.standardError;
  EXPECT_TRUE(lastScreenShowing(dir, run.screen.waits, "NOTHING TO UNDO : PRESS THE KEY OF A MENU ENTRY"));
  // N keeps the change.
  runMenu(dir, "Anew\r\r\r\r\rUN");
  EXPECT_NE(dir.read("catalog.dat"), kCatalogue);
}

TEST(Undo, IsRefusedWhenTheCatalogueWasChangedOutsideTheSuite) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  runMenu(dir, "Anew\r\r\r\r\r");
  const std::string edited = dir.read("catalog.dat") + "EDITED ELSEWHERE\r\n";
  dir.write("catalog.dat", edited);
  const ProgramRun run = runMenu(dir, "UYk");
  EXPECT_EQ(dir.read("catalog.dat"), edited) << run.result.standardError;
  EXPECT_TRUE(
      lastScreenShowing(dir, run.screen.waits, "catalog.dat CHANGED SINCE : THIS CHANGE CANNOT BE UNDONE : ANY KEY"));
  EXPECT_TRUE(lastScreenShowing(dir, run.screen.waits, "NOTHING WAS UNDONE : PRESS THE KEY OF A MENU ENTRY"));
}

TEST(Undo, TheJournalKeepsTheLast100Changes) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", "");
  std::string adds;
  for (int i = 0; i < 101; ++i) adds += "A" + std::to_string(i) + "\r\r\r\r\r";
  runMenu(dir, adds);
  std::string undos;
  for (int i = 0; i < 101; ++i) undos += "UY";
  const ProgramRun run = runMenu(dir, undos);
  // The first change is too old to undo: the 101st U finds nothing.
  EXPECT_EQ(dir.read("catalog.dat"), catalogueRecord("0", "", "", "?????????", "????") + "\r\n")
      << run.result.standardError;
  EXPECT_TRUE(lastScreenShowing(dir, run.screen.waits, "NOTHING TO UNDO : PRESS THE KEY OF A MENU ENTRY"));
}

// A kill at any moment of a save (while the new catalogue is written or synced, while the journal
// takes the change, around the renames) leaves the two agreeing: either the change was not taken
// and there is nothing of it to undo, or it was, and undoing it gives the catalogue back byte for
// byte. So after U and Y the catalogue is as before the change, whatever moment the kill came at.
TEST(Undo, AKillAtAnyMomentOfASaveLeavesTheJournalAndTheCatalogueAgreeing) {
  std::string large;
  for (int i = 0; i < 50000; ++i) large += kAcme + "\r\n";  // about 5 MB
  int taken = 0;
  int notTaken = 0;
  for (const int delayMs : {0, 5, 15, 45, 135, 405}) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", large);
    {
      RunningProgram editor(dir, "catalog", {.keys = "Bacme\r\rY", .stubsFound = false});
      ASSERT_TRUE(waitForTemporaryFile(dir.path())) << delayMs;
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ::kill(editor.pid(), SIGKILL);
      editor.finish();
    }
    const std::string after = dir.read("catalog.dat");
    ASSERT_TRUE(after == large || after == large.substr(kAcme.size() + 2)) << delayMs << ": the catalogue is torn";
    ++(after == large ? notTaken : taken);
    const ProgramRun run = runMenu(dir, "UY");
    EXPECT_EQ(dir.read("catalog.dat"), large) << delayMs << run.result.standardError;
    // The next start cleared what the kill left of the data files (the scripted console's own
    // screen file is the driver's, not the suite's data).
    for (const std::string& name : temporaryFiles(dir.path())) {
      EXPECT_TRUE(name.starts_with("screen.txt~")) << delayMs << ": " << name;
    }
  }
  ::testing::Test::RecordProperty("kills_after_the_change_was_taken", taken);
  ::testing::Test::RecordProperty("kills_before", notTaken);
}

}  // namespace
}  // namespace kiv::testing
