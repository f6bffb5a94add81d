// The whole suite as a user first meets it: the menu program on the demo data in a real
// terminal, every job of the menu in turn, the printer mapped to a file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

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

  void backAtTheMenu(TmuxSession& tmux) {
    ASSERT_TRUE(waitUntil([&] {
      const std::string screen = tmux.text();
      return screen.find("PRESS THE KEY OF A MENU ENTRY") != std::string::npos &&
             screen.find("MANUFACTURERS' CATALOGUE DATABASE") != std::string::npos &&
             screen.find("NUMBER OF RECORDS  ║") == std::string::npos;
    })) << tmux.text();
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
  TmuxSession tmux("cd '" + dir.path() + "' && stty -g > stty-before.txt && KIV_LPT1='" + dir.file("printer.txt") +
                   "' '" + bin + "/catalog' 2> stderr.txt; stty -g > stty-after.txt; echo done > status.txt; sleep 600");
  backAtTheMenu(tmux);

  // Count the records.
  countShows(tmux, " 40 ");

  // Set the printer port and the help mode.
  tmux.sendKeys("I");
  ASSERT_TRUE(tmux.waitForText("PROGRAM SETUP"));
  tmux.sendKeys("A");
  ASSERT_TRUE(tmux.waitForText("SELECT PRINTER PORT "));
  tmux.sendKeys("A");
  ASSERT_TRUE(tmux.waitForText("RETURN TO MAIN MENU"));
  tmux.sendKeys("b");
  ASSERT_TRUE(tmux.waitForText("PRODUCT HELP MODE ON"));
  tmux.sendKeys("a");
  ASSERT_TRUE(tmux.waitForText("RETURN TO MAIN MENU"));
  tmux.sendKeys("x");
  backAtTheMenu(tmux);
  EXPECT_EQ(file("setup.dat"), "LPT1Y\r\n");

  // The date-order list and the alphabetical list, each printed as it was written.
  const std::string byDate = printAfter(tmux, [&] { tmux.sendKeys("F"); });
  backAtTheMenu(tmux);
  EXPECT_EQ(byDate, file("output.prn") + "\f\r\n");
  EXPECT_NE(byDate.find(" MANUFACTURERS CATALOGUES IN DATE ORDER "), std::string::npos);
  const std::string byName = printAfter(tmux, [&] { tmux.sendKeys("E"); });
  backAtTheMenu(tmux);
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
    tmux.sendKeys("D");
    ASSERT_TRUE(tmux.waitForText("SEARCH FOR"));
    tmux.type("pumps");
    tmux.sendKeys("Enter");
    ASSERT_TRUE(tmux.waitForText("RECORD :"));
    for (long i = 0; i < matches; ++i) tmux.sendKeys("k");  // one key for each record shown
    ASSERT_TRUE(tmux.waitForText("Print Selected Records ?"));
    tmux.sendKeys("y");
  });
  backAtTheMenu(tmux);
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
  backAtTheMenu(tmux);
  EXPECT_EQ(types, file("output.prn") + "\f\r\n");
  EXPECT_NE(types.find(" PRODUCT TYPES IN ALPHABETICAL ORDER "), std::string::npos);

  // Create a record: the count grows by one and the search finds it.
  tmux.sendKeys("A");
  ASSERT_TRUE(tmux.waitForText("CREATE NEW REFERENCE"));
  for (const char* value : {"quillon test works", "testing rigs", "0100 000 000", "may", "2026"}) {
    tmux.type(value);
    tmux.sendKeys("Enter");
  }
  backAtTheMenu(tmux);
  EXPECT_EQ(lineCount(file("catalog.dat")), 41);
  countShows(tmux, " 41 ");
  tmux.sendKeys("D");
  ASSERT_TRUE(tmux.waitForText("SEARCH FOR"));
  tmux.type("QUILLON");
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("RECORD :"));
  EXPECT_NE(tmux.text().find("QUILLON TEST WORKS"), std::string::npos) << tmux.text();
  tmux.sendKeys("k");
  ASSERT_TRUE(tmux.waitForText("Print Selected Records ?"));
  tmux.sendKeys("n");
  backAtTheMenu(tmux);

  // Amend it, then delete it.
  tmux.sendKeys("C");
  ASSERT_TRUE(tmux.waitForText("FIND NAME"));
  tmux.type("QUILLON");
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("RECORD :"));
  tmux.sendKeys("Enter");
  tmux.sendKeys("Enter");                                     // the name stays
  tmux.sendKeys("BSpace BSpace BSpace BSpace");              // "RIGS" goes
  tmux.type("BENCHES");
  tmux.sendKeys("Enter");
  tmux.sendKeys("Enter Enter Enter");                          // telephone, month and year stay
  ASSERT_TRUE(waitUntil([&] { return file("catalog.dat").find("TESTING BENCHES") != std::string::npos; }));
  backAtTheMenu(tmux);
  tmux.sendKeys("B");
  ASSERT_TRUE(tmux.waitForText("FIND NAME"));
  tmux.type("QUILLON");
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("RECORD :"));
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("Delete This Reference ?"));
  tmux.sendKeys("Y");
  ASSERT_TRUE(waitUntil([&] { return lineCount(file("catalog.dat")) == 40; }));
  backAtTheMenu(tmux);
  EXPECT_EQ(file("catalog.dat"), catalogue);

  // Leave: the backup equals the catalogue and the terminal is as it was.
  tmux.sendKeys("X");
  ASSERT_TRUE(waitForFile(dir.file("status.txt")));
  EXPECT_EQ(file("stderr.txt"), "");
  EXPECT_EQ(file("catalog.bak"), file("catalog.dat"));
  EXPECT_EQ(file("stty-after.txt"), file("stty-before.txt"));
}

}  // namespace
}  // namespace kiv::testing
