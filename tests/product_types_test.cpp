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
  });
  dir.write("catalog.dat", cat);
  dir.write("records.hlp", "A LIST OF AN EARLIER RUN\r\n");
  dir.write("setup.dat", "LPT1Y\r\n");
  // Twelve lines are built and eight are left: one page, then the answer.
  const RunResult result = listProductTypes(dir, "ky");
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  // The three ABRASIVES take two passes; the two BULBS, far apart in the catalogue, stand
  // together in their group.
  const std::string list = helpLine("ABRASIVES") + helpLine("BATTERIES") + helpLine("BULBS") + helpLine("OILS") +
                           helpLine("PAINTS") + helpLine("PUMPS") + helpLine("VALVES") + helpLine("ZIPS AND FASTENERS");
  EXPECT_EQ(dir.read("records.hlp"), list);
  EXPECT_EQ(dir.read("output.prn"), kTitleBlock + list);
  EXPECT_EQ(dir.read("lpt1.txt"), kTitleBlock + list + "\f\r\n");
  EXPECT_FALSE(dir.exists("temp.dat"));
  EXPECT_EQ(dir.read("catalog.dat"), cat);

  // Eight lines on one page, then the question.
  const ScreenFile page = historyScreen(dir, 1);
  EXPECT_EQ(page.textAt(8, 20, 41), "║  VIEW PRODUCT TYPES ALPHABETICALLY    ║");
  EXPECT_EQ(page.textAt(10, 23, 35), padded("ABRASIVES", 35));
  EXPECT_EQ(page.textAt(17, 23, 35), padded("ZIPS AND FASTENERS", 35));
  EXPECT_EQ(page.textAt(18, 23, 35), std::string(35, ' '));
  EXPECT_EQ(page.textAt(20, 20, 41), "╚═══════Press Any Key to Continue═══════╝");
  // Nothing of kiv-h's title box is left.
  EXPECT_EQ(page.textAt(11, 16, 4), "    ");
  EXPECT_EQ(page.coloursAt(11, 16, 4), "4/3");
  EXPECT_EQ(historyScreen(dir, 2).textAt(13, 26, 28), "║ Print Selected Records ? ║");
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

TEST(ProductTypes, RecordsWithoutACapitalGiveAnEmptyListAndNoCrash) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", catalogueFile({catalogueRecord("lower case ltd", "lamps"),
                                          catalogueRecord("NUMBERS LTD", "4-WAY VALVES")}));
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

}  // namespace
}  // namespace kiv::testing
