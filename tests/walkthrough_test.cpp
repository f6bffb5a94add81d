// The whole suite as a user first meets it: the menu program on the demo data in a real
// terminal, every job of the menu in turn, the printer mapped to a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue_fixtures.h"
#include "harness.h"
#include "scratch_directory.h"
#include "tmux_session.h"

namespace kiv::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long lineCount(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

class Walkthrough : public ::testing::Test {
 protected:
  Walkthrough() {
    dir.write("catalog.dat", slurp(std::string(KIV_SOURCE_DIR) + "/demo-data/catalog.dat"));
  }

  std::string file(const std::string& name) { return slurp(dir.file(name)); }

  // Sends the key and waits until what follows has printed: the printer file has grown by a
  // printout, which ends with a form feed.
  std::string printAfter(TmuxSession& tmux, const std::function<void()>& keys) {
    const std::size_t before = file("printer.txt").size();
    keys();
    EXPECT_TRUE(waitUntil([&] {
      const std::string printed = file("printer.txt");
      return printed.size() > before && printed.ends_with("\f\r\n");
    })) << tmux.text();
    return file("printer.txt").substr(before);
  }

  // The menu's word of the printout of output.prn to the printer file.
  std::string printedNotice(const std::string& what) {
    return what + " WENT TO LPT1 = printer.txt : " + std::to_string(lineCount(file("output.prn"))) + " LINES";
  }

  // The menu is drawn anew (see showsTheMainMenu), the prompt saying the text.
  void backAtTheMenu(TmuxSession& tmux, const std::string& prompt = kMenuPrompt) {
    ASSERT_TRUE(waitUntil([&] { return tmux.showsTheMainMenu(prompt); })) << tmux.text();
  }

  // Presses the menu key, types the text where the question asks for it and waits until the
  // first record found is shown.
  void lookFor(TmuxSession& tmux, const std::string& key, const std::string& question, const std::string& text,
               const std::string& shown = "RECORD :") {
    tmux.sendKeys(key);
    ASSERT_TRUE(tmux.waitForText(question));
    tmux.type(text);
    tmux.sendKeys("Enter");
    ASSERT_TRUE(tmux.waitForText(shown));
  }

  // The bells the programs have sent since the output began to be recorded.
  long bells() {
    const std::string output = file("output.log");
    return static_cast<long>(std::count(output.begin(), output.end(), '\a'));
  }

  void countShows(TmuxSession& tmux, const std::string& figure) {
    tmux.sendKeys("G");
    ASSERT_TRUE(tmux.waitForText("Press Any Key")) << tmux.text();
    EXPECT_NE(tmux.rowText(13).find("= " + figure), std::string::npos) << tmux.rowText(13);
    tmux.sendKeys("k");
    backAtTheMenu(tmux);
  }

  ScratchDirectory dir{false};
};

TEST_F(Walkthrough, TheWholeSuiteFromTheDemoData) {
  const std::string bin = binDirectory();
  TmuxSession tmux("cd '" + dir.path() + "' && stty -g > stty-before.txt && KIV_LPT1=printer.txt '" + bin +
                   "/catalog' 2> stderr.txt; stty -g > stty-after.txt; echo done > status.txt; sleep 600");
  backAtTheMenu(tmux);

  // Count the records.
  countShows(tmux, " 40 ");

  // Set the printer port and the help mode.
  tmux.sendKeys("I");
  ASSERT_TRUE(tmux.waitForText("PROGRAM SETUP"));
  ASSERT_TRUE(choosePrinterPort(tmux, "A")) << tmux.text();
  tmux.sendKeys("b");
  ASSERT_TRUE(tmux.waitForText("PRODUCT HELP MODE ON"));
  tmux.sendKeys("a");
  ASSERT_TRUE(tmux.waitForText("RETURN TO MAIN MENU"));
  tmux.sendKeys("x");
  backAtTheMenu(tmux);
  // The menu's prompt stays on the screen under the setup's panels, so the menu may seem back
  // before the setup has saved: wait for the file rather than the screen.
  EXPECT_TRUE(waitUntil([&] { return file("setup.dat") == "LPT1Y\r\n"; })) << file("setup.dat");

  // The date-order list and the alphabetical list, each printed as it was written.
  const std::string byDate = printAfter(tmux, [&] { tmux.sendKeys("F"); });
  backAtTheMenu(tmux, printedNotice("DATE ORDER LIST"));
  EXPECT_EQ(byDate, file("output.prn") + "\f\r\n");
  EXPECT_NE(byDate.find(" MANUFACTURERS CATALOGUES IN DATE ORDER "), std::string::npos);
  const std::string byName = printAfter(tmux, [&] { tmux.sendKeys("E"); });
  backAtTheMenu(tmux, printedNotice("ALPHABETICAL LIST"));
  EXPECT_EQ(byName, file("output.prn") + "\f\r\n");
  EXPECT_NE(byName.find(" MANUFACTURERS IN ALPHABETICAL ORDER "), std::string::npos);
  EXPECT_FALSE(dir.exists("a.d"));
  // Both lists hold every record of the demo data, the name that begins with a digit included.
  const long records = lineCount(file("catalog.dat"));
  EXPECT_EQ(lineCount(byDate), 6 + 5 * records + 1);
  EXPECT_EQ(lineCount(byName), 6 + 5 * records + 1);
  EXPECT_NE(byName.find("3D PRINTWORKS"), std::string::npos);

  // Search for a word and print the selection.
  const std::string catalogue = file("catalog.dat");
  long matches = 0;
  for (std::size_t at = 0; (at = catalogue.find("PUMPS", at)) != std::string::npos; ++matches) {
    at = catalogue.find('\n', at);
  }
  ASSERT_GT(matches, 0);
  const std::string selection = printAfter(tmux, [&] {
    ASSERT_NO_FATAL_FAILURE(lookFor(tmux, "D", "SEARCH FOR", "pumps"));
    for (long i = 0; i < matches; ++i) tmux.sendKeys("k");  // one key for each record shown
    ASSERT_TRUE(tmux.waitForText("Print Selected Records ?"));
    tmux.sendKeys("y");
  });
  backAtTheMenu(tmux, printedNotice("SELECTED RECORDS"));
  EXPECT_EQ(selection, file("output.prn") + "\f\r\n");
  EXPECT_EQ(lineCount(file("output.prn")), 6 + 5 * matches);

  // List the product types and print them.
  const std::string types = printAfter(tmux, [&] {
    tmux.sendKeys("H");
    ASSERT_TRUE(tmux.waitForText("Press Any Key to Continue")) << tmux.text();
    // The list is final once the first page shows: one key for each page, the last one's
    // closing prompt included. Keys typed ahead wait for their page.
    const long lines = lineCount(file("records.hlp"));
    for (long page = 0; page < std::max(1L, (lines + 9) / 10); ++page) tmux.sendKeys("k");
    ASSERT_TRUE(tmux.waitForText("Print Selected Records ?")) << tmux.text();
    tmux.sendKeys("Y");
  });
  backAtTheMenu(tmux, printedNotice("PRODUCT TYPE LIST"));
  EXPECT_EQ(types, file("output.prn") + "\f\r\n");
  EXPECT_NE(types.find(" PRODUCT TYPES IN ALPHABETICAL ORDER "), std::string::npos);

  // Create a record: the count grows by one and the search finds it.
  tmux.sendKeys("A");
  ASSERT_TRUE(tmux.waitForText("CREATE NEW REFERENCE"));
  for (const char* value : {"quillon test works", "testing rigs", "0100 000 000", "may", "2026"}) {
    tmux.type(value);
    tmux.sendKeys("Enter");
  }
  backAtTheMenu(tmux, "THE NEW RECORD IS SAVED : PRESS THE KEY OF A MENU ENTRY");
  EXPECT_EQ(lineCount(file("catalog.dat")), 41);
  countShows(tmux, " 41 ");
  ASSERT_NO_FATAL_FAILURE(lookFor(tmux, "D", "SEARCH FOR", "QUILLON"));
  // The record's rows come after the line that counts it.
  EXPECT_TRUE(tmux.waitForText("QUILLON TEST WORKS")) << tmux.text();
  tmux.sendKeys("k");
  ASSERT_TRUE(tmux.waitForText("Print Selected Records ?"));
  tmux.sendKeys("n");
  backAtTheMenu(tmux);

  // Amend it, then delete it.
  ASSERT_NO_FATAL_FAILURE(lookFor(tmux, "C", "FIND NAME", "QUILLON"));
  tmux.sendKeys("Enter");
  tmux.sendKeys("Enter");                                     // the name stays
  tmux.sendKeys("BSpace BSpace BSpace BSpace");              // "RIGS" goes
  tmux.type("BENCHES");
  tmux.sendKeys("Enter");
  tmux.sendKeys("Enter Enter Enter");                          // telephone, month and year stay
  ASSERT_TRUE(waitUntil([&] { return file("catalog.dat").find("TESTING BENCHES") != std::string::npos; }));
  backAtTheMenu(tmux, "THE RECORD IS AMENDED : PRESS THE KEY OF A MENU ENTRY");
  ASSERT_NO_FATAL_FAILURE(lookFor(tmux, "B", "FIND NAME", "QUILLON"));
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("Delete This Reference ?"));
  tmux.sendKeys("Y");
  ASSERT_TRUE(waitUntil([&] { return lineCount(file("catalog.dat")) == 40; }));
  backAtTheMenu(tmux, "THE RECORD IS DELETED : PRESS THE KEY OF A MENU ENTRY");
  EXPECT_EQ(file("catalog.dat"), catalogue);

  // Leave: the backup equals the catalogue and the terminal is as it was.
  tmux.sendKeys("X");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(file("stderr.txt"), "");
  EXPECT_EQ(file("catalog.bak"), file("catalog.dat"));
  EXPECT_EQ(file("stty-after.txt"), file("stty-before.txt"));
}

// The record editor and the long lists as a user meets them on the demo data: the editing keys,
// capitals of code page 437, a character it lacks, the refusals and the confirmations, Escape in
// the long lists.
TEST_F(Walkthrough, TheEditorAndTheLongLists) {
  const std::string bin = binDirectory();
  const std::string catalogue = file("catalog.dat");
  TmuxSession tmux("cd '" + dir.path() + "' && '" + bin + "/catalog' 2> stderr.txt; echo done > status.txt; sleep 600");
  backAtTheMenu(tmux);
  tmux.recordOutput(dir.file("output.log"));

  // A name typed with the cursor keys; 日 has no form in the code page and is refused with a bell.
  tmux.sendKeys("A");
  ASSERT_TRUE(tmux.waitForText("CREATE NEW REFERENCE"));
  tmux.type("müler gmbh日");
  tmux.sendKeys("Home");
  tmux.type("the ");
  tmux.sendKeys("Right Right");
  tmux.type("l");
  tmux.sendKeys("End");
  tmux.type("x");
  tmux.sendKeys("BSpace DC Home DC");
  tmux.type("T");
  ASSERT_TRUE(tmux.waitForText("THE MÜLLER GMBH..")) << tmux.text();
  EXPECT_TRUE(waitUntil([&] { return bells() == 1; })) << bells();
  tmux.sendKeys("Enter");
  tmux.type("gears");
  tmux.sendKeys("Enter Enter");
  // A month and a year that are refused say why and stay to be corrected.
  tmux.type("smarch");
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("NO MONTH IS CALLED SMARCH : TYPE 1 TO 12 OR THE START OF ITS NAME")) << tmux.text();
  tmux.sendKeys("Home DC Enter");
  tmux.type("24");
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("24 IS NO YEAR")) << tmux.text();
  EXPECT_NE(tmux.rowText(18).find("Month MARCH....       Year 24.."), std::string::npos) << tmux.rowText(18);
  tmux.sendKeys("Home");
  tmux.type("20");
  tmux.sendKeys("Enter");
  backAtTheMenu(tmux, "THE NEW RECORD IS SAVED : PRESS THE KEY OF A MENU ENTRY");
  // Every bell went out before the menu, but tmux hands the output to the recording on its own
  // time: the count is awaited, then it must be exactly three.
  waitUntil([&] { return bells() >= 3; });
  EXPECT_EQ(bells(), 3);
  const std::string added = catalogueRecord("THE M\x9aLLER GMBH", "GEARS", "", "MARCH....", "2024");
  EXPECT_EQ(file("catalog.dat"), catalogue + added + "\r\n");

  // The next key does its usual job: the search finds the new record by its small letters, and
  // Escape at the first of many records goes straight to the print question.
  ASSERT_NO_FATAL_FAILURE(lookFor(tmux, "D", "SEARCH FOR", "E", "RECORD :  1  of"));
  tmux.sendKeys("Escape");
  ASSERT_TRUE(tmux.waitForText("Print Selected Records ?")) << tmux.text();
  tmux.sendKeys("n");
  backAtTheMenu(tmux);

  // The product types: Escape on the first page goes to the print question.
  tmux.sendKeys("H");
  ASSERT_TRUE(tmux.waitForText("Press Any Key to Continue")) << tmux.text();
  tmux.sendKeys("Escape");
  ASSERT_TRUE(tmux.waitForText("Print Selected Records ?")) << tmux.text();
  EXPECT_NE(tmux.text().find("VIEW PRODUCT TYPES ALPHABETICALLY"), std::string::npos);
  tmux.sendKeys("n");
  backAtTheMenu(tmux);

  // Found by the small letters of its name, accent included, and deleted with the record in view.
  ASSERT_NO_FATAL_FAILURE(lookFor(tmux, "B", "FIND NAME", "the mü", "RECORD :  1  of  1"));
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("Delete This Reference ?"));
  EXPECT_NE(tmux.rowText(15).find("MANUFACTURER'S NAME THE MÜLLER GMBH"), std::string::npos) << tmux.text();
  tmux.sendKeys("Y");
  backAtTheMenu(tmux, "THE RECORD IS DELETED : PRESS THE KEY OF A MENU ENTRY");
  EXPECT_EQ(file("catalog.dat"), catalogue);
  tmux.sendKeys("X");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(file("stderr.txt"), "");
}

// Started in a folder without a catalogue, the menu says so and creates nothing until the first
// record is saved.
TEST(WalkthroughFromNothing, TheMenuSaysThereIsNoCatalogueYet) {
  ScratchDirectory dir(false);
  TmuxSession tmux("cd '" + dir.path() + "' && '" + binDirectory() + "/catalog' 2> stderr.txt; sleep 600");
  ASSERT_TRUE(tmux.waitForText("NO CATALOGUE IN THIS FOLDER YET : PRESS A TO CREATE THE FIRST RECORD")) << tmux.text();
  EXPECT_FALSE(dir.exists("catalog.dat"));
  tmux.sendKeys("A");
  ASSERT_TRUE(tmux.waitForText("CREATE NEW REFERENCE"));
  tmux.type("first");
  tmux.sendKeys("Enter Enter Enter Enter Enter");
  ASSERT_TRUE(tmux.waitForText("THE NEW RECORD IS SAVED : PRESS THE KEY OF A MENU ENTRY")) << tmux.text();
  EXPECT_EQ(dir.read("catalog.dat"), catalogueRecord("FIRST", "", "", "?????????", "????") + "\r\n");
}

// With product help on, the arrow keys of a real terminal choose from the list records.hlp holds.
TEST(WalkthroughFromNothing, ProductHelpTakesTheTypeChosenWithTheArrowKeys) {
  ScratchDirectory dir(false);
  dir.write("setup.dat", "LPT1Y\r\n");
  dir.write("records.hlp", helpLine("BEARINGS") + helpLine("BOLTS") + helpLine("BOLT CUTTERS"));
  TmuxSession tmux("cd '" + dir.path() + "' && '" + binDirectory() + "/catalog' 2> stderr.txt; sleep 600");
  ASSERT_TRUE(tmux.waitForText("NO CATALOGUE IN THIS FOLDER YET")) << tmux.text();
  tmux.sendKeys("A");
  ASSERT_TRUE(tmux.waitForText("CREATE NEW REFERENCE"));
  tmux.type("acme");
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("PRODUCT HELP")) << tmux.text();
  tmux.type("bo");
  // The box lists the two types that begin with BO, right above the record box, the name in sight.
  ASSERT_TRUE(waitUntil([&] { return tmux.rowText(11).find("BOLTS") != std::string::npos; })) << tmux.text();
  EXPECT_NE(tmux.rowText(12).find("BOLT CUTTERS"), std::string::npos) << tmux.text();
  EXPECT_NE(tmux.rowText(15).find("ACME"), std::string::npos) << tmux.text();
  EXPECT_EQ(tmux.text().find("BEARINGS"), std::string::npos) << tmux.text();
  tmux.sendKeys("Down");
  ASSERT_TRUE(waitUntil([&] { return tmux.capture()[10][33].background == 1; })) << tmux.text();
  tmux.sendKeys("Enter");
  ASSERT_TRUE(waitUntil([&] { return tmux.text().find("PRODUCT HELP") == std::string::npos; })) << tmux.text();
  tmux.sendKeys("Enter Enter Enter");
  ASSERT_TRUE(tmux.waitForText("THE NEW RECORD IS SAVED : PRESS THE KEY OF A MENU ENTRY")) << tmux.text();
  EXPECT_EQ(dir.read("catalog.dat"), catalogueRecord("ACME", "BOLTS", "", "?????????", "????") + "\r\n");
}

// Letters the code page lacks, typed in a real terminal, are stored as their nearest ones and the
// hint row says so; a character with no such form is refused and the hint row says that.
TEST(WalkthroughFromNothing, LettersOutsideTheCodePageAreStoredAsTheirNearestOnes) {
  ScratchDirectory dir(false);
  TmuxSession tmux("cd '" + dir.path() + "' && '" + binDirectory() + "/catalog' 2> stderr.txt; sleep 600");
  ASSERT_TRUE(tmux.waitForText("NO CATALOGUE IN THIS FOLDER YET")) << tmux.text();
  tmux.sendKeys("A");
  ASSERT_TRUE(tmux.waitForText("CREATE NEW REFERENCE"));
  tmux.type("Ł");
  ASSERT_TRUE(tmux.waitForText("U+0141 IS STORED AS L")) << tmux.text();
  tmux.type("ódź €");
  ASSERT_TRUE(tmux.waitForText("U+20AC IS STORED AS EUR")) << tmux.text();
  tmux.type("uro 日");
  ASSERT_TRUE(tmux.waitForText("U+65E5 CANNOT BE STORED IN THIS CATALOGUE")) << tmux.text();
  // The next key puts the hint back.
  tmux.type("本 ñandú");
  ASSERT_TRUE(tmux.waitForText("TYPE EACH FIELD AND PRESS ENTER")) << tmux.text();
  EXPECT_NE(tmux.rowText(15).find("LóDZ EURURO  ÑANDú"), std::string::npos) << tmux.text();
  // A field transliteration would make too long takes nothing more.
  tmux.sendKeys("Enter");
  tmux.type(std::string(33, 'x') + "€");
  tmux.sendKeys("Enter Enter Enter Enter");
  ASSERT_TRUE(tmux.waitForText("THE NEW RECORD IS SAVED : PRESS THE KEY OF A MENU ENTRY")) << tmux.text();
  EXPECT_EQ(dir.read("catalog.dat"), catalogueRecord("L\xA2"
                                                     "DZ EURURO  \xA5"
                                                     "AND\xA3",
                                                     std::string(33, 'X'), "", "?????????", "????") +
                                         "\r\n");
}

}  // namespace
}  // namespace kiv::testing
