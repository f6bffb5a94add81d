// The product types as the menu's entry "LIST PRODUCT TYPES" gives them: kiv-h, then kiv-j, then
// the menu (a stand-in), run as one chain of programs in a scratch directory.
#include <gtest/gtest.h>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

const std::string kTitleBlock = reportTitleBlock(" PRODUCT TYPES IN ALPHABETICAL ORDER ");

RunResult listProductTypes(const ScratchDirectory& dir, const std::string& keys, RunOptions options = {}) {
  writeStub(dir, "catalog");
  options.keys = keys;
  options.keepHistory = true;
  options.environment.emplace_back("KIV_LPT1", dir.file("lpt1.txt"));
  return runProgram(dir, "kiv-h", options);
}

TEST(ProductTypes, TheChainBuildsThinsShowsAndPrintsTheWholeAlphabet) {
  ScratchDirectory dir(false);
  const std::string cat = catalogueFile({
      catalogueRecord("ZENITH PLASTICS", "ZIPS AND FASTENERS"),
      catalogueRecord("ACME ENGINEERING", "VALVES"),
      catalogueRecord("BRIGHT LIGHTS", "BULBS"),
      catalogueRecord("ACME ENGINEERING", "ABRASIVES"),
      catalogueRecord("PETERS & SON", "PUMPS"),
      catalogueRecord("OAKLEY", "OILS"),
      catalogueRecord("ABBOT", "ABRASIVES"),
      catalogueRecord("BRIGHT LIGHTS", "BATTERIES"),
      catalogueRecord("lower case ltd", "lamps"),
      catalogueRecord("PETERS & SON", "PUMPS"),
      catalogueRecord("NUMBERS LTD", "4-WAY VALVES"),
      catalogueRecord("ACME ENGINEERING", "ABRASIVES"),
      catalogueRecord("PETERS & SON", "PAINTS"),
      "",
      catalogueRecord("BRIGHT LIGHTS", "BULBS"),
      catalogueRecord("PRINT SHOP", "3D PRINTERS"),
      catalogueRecord("PAPER MILL", "A4 PAPER"),
      catalogueRecord("TILERS", "tiles"),
  });
  dir.write("catalog.dat", cat);
  dir.write("records.hlp", "A LIST OF AN EARLIER RUN\r\n");
  dir.write("setup.dat", "LPT1Y\r\n");
  // Seventeen lines are built and fourteen are left: two pages, then the answer.
  const RunResult result = listProductTypes(dir, "kky");
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  // The fields that begin with no letter come first, in catalogue order; a field without a second
  // letter before the others of its letter; a lower-case one with its capital. The two BULBS, far
  // apart in the catalogue, stand together in their group and become one; of the three ABRASIVES
  // two are left, since after the first merge the other two never stand in one pair.
  const std::string list = helpLine("4-WAY VALVES") + helpLine("3D PRINTERS") + helpLine("A4 PAPER") +
                           helpLine("ABRASIVES") + helpLine("ABRASIVES") + helpLine("BATTERIES") + helpLine("BULBS") +
                           helpLine("lamps") + helpLine("OILS") + helpLine("PAINTS") + helpLine("PUMPS") +
                           helpLine("tiles") + helpLine("VALVES") + helpLine("ZIPS AND FASTENERS");
  EXPECT_EQ(dir.read("records.hlp"), list);
  EXPECT_EQ(dir.read("output.prn"), kTitleBlock + list);
  EXPECT_EQ(dir.read("lpt1.txt"), kTitleBlock + list + "\f\r\n");
  EXPECT_FALSE(dir.exists("temp.dat"));
  EXPECT_EQ(dir.read("catalog.dat"), cat);

  // Ten lines on the first page, four on the second, then the question.
  const ScreenFile page = historyScreen(dir, 1);
  EXPECT_EQ(page.textAt(8, 20, 41), "║  VIEW PRODUCT TYPES ALPHABETICALLY    ║");
  EXPECT_EQ(page.textAt(10, 23, 35), padded("4-WAY VALVES", 35));
  EXPECT_EQ(page.textAt(19, 23, 35), padded("PAINTS", 35));
  EXPECT_EQ(page.textAt(20, 20, 41), "╚═══════Press Any Key to Continue═══════╝");
  // Nothing of kiv-h's title box is left.
  EXPECT_EQ(page.textAt(11, 16, 4), "    ");
  EXPECT_EQ(page.coloursAt(11, 16, 4), "4/3");
  const ScreenFile last = historyScreen(dir, 2);
  EXPECT_EQ(last.textAt(10, 23, 35), padded("PUMPS", 35));
  EXPECT_EQ(last.textAt(13, 23, 35), padded("ZIPS AND FASTENERS", 35));
  EXPECT_EQ(last.textAt(14, 23, 35), std::string(35, ' '));
  EXPECT_EQ(historyScreen(dir, 3).textAt(13, 26, 28), "║ Print Selected Records ? ║");
}

TEST(ProductTypes, EveryRunRebuildsTheListFromTheCatalogue) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", catalogueFile({catalogueRecord("A", "ANVILS"), catalogueRecord("B", "PISTONS")}));
  for (int run = 1; run <= 2; ++run) {
    const RunResult result = listProductTypes(dir, "kn");
    ASSERT_EQ(result.exitStatus, 0) << run << ": " << result.standardError;
    EXPECT_EQ(dir.read("records.hlp"), helpLine("ANVILS") + helpLine("PISTONS")) << run;
    EXPECT_FALSE(dir.exists("temp.dat")) << run;
  }
}

TEST(ProductTypes, RecordsWithoutProductTypesGiveAnEmptyListAndNoCrash) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat",
            catalogueFile({catalogueRecord("NO TYPES LTD", ""), "SHORT LINE", std::string(70, ' ') + "0121"}));
  const RunResult result = listProductTypes(dir, "kn");
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(dir.read("records.hlp"), "");
  EXPECT_FALSE(dir.exists("temp.dat"));
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  const ScreenFile page = historyScreen(dir, 1);
  for (int row = 10; row <= 19; ++row) EXPECT_EQ(page.textAt(row, 21, 39), std::string(39, ' ')) << row;
  EXPECT_EQ(page.waits, 1);
}

// No key is awaited while the bar grows; a kiv-j that cannot close records.hlp after its last
// letter ends with the bar as its redraws left it: kiv-h's 300 lines and its own 60 of 400.
TEST(ProductTypes, KivJCarriesOnTheBarFromWhereKivHLeftIt) {
  std::vector<std::string> lines(300, catalogueRecord("ACME", "ABRASIVES"));
  for (int i = 0; i < 60; ++i) lines.push_back(catalogueRecord("PETERS", "PAINTS"));
  for (int i = 0; i < 40; ++i) lines.push_back(catalogueRecord("ZENITH", "ZZ TOP"));
  ScratchDirectory dir(false);
  dir.write("catalog.dat", catalogueFile(lines));
  // kiv-h's records.hlp just fits; kiv-j's lines do not.
  const RunResult result = listProductTypes(dir, "", {.fileSizeLimit = 300 * 37 + 10});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "kiv-j: records.hlp: cannot write: File too large\n");
  EXPECT_FALSE(dir.exists("started.log"));
  const ScreenFile screen = loadScreen(dir);
  // 360 / 400 of 29 cells is 26.1; kiv-h alone had 300 / 400, 21.75, shown as 22.
  EXPECT_EQ(screen.textAt(13, 16, 51), "║ Sorting...  0%" + repeat("░", 26) + "   100% ║");
  EXPECT_EQ(screen.coloursAt(13, 32, 26), "1/6");
}

// T counts every field that is not all blanks, so the bar that kiv-j's redraws leave is full once
// every field is written, whatever its first characters.
TEST(ProductTypes, TheBarEndsFullWhenEveryFieldIsWritten) {
  std::vector<std::string> lines(300, catalogueRecord("PRINT SHOP", "3D PRINTERS"));
  for (int i = 0; i < 60; ++i) lines.push_back(catalogueRecord("PAPER MILL", "a4 paper"));
  for (int i = 0; i < 40; ++i) lines.push_back(catalogueRecord("TILERS", "tiles"));
  ScratchDirectory dir(false);
  dir.write("catalog.dat", catalogueFile(lines));
  // kiv-h's records.hlp just fits; kiv-j's lines do not, and the close after its last letter
  // fails before the last redraw: the one after Y has done 400 of 400.
  const RunResult result = listProductTypes(dir, "", {.fileSizeLimit = 360 * 37 + 10});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "kiv-j: records.hlp: cannot write: File too large\n");
  EXPECT_EQ(loadScreen(dir).textAt(13, 16, 51), "║ Sorting...  0%" + repeat("░", 29) + "100% ║");
}

}  // namespace
}  // namespace kiv::testing
