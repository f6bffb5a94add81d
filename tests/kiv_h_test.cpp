// kiv-h, the product help file builder, as its user meets it: the built program in a scratch
// directory with a stand-in kiv-j, then the screen it leaves for kiv-j, records.hlp and temp.dat.
#include <gtest/gtest.h>

#include "harness.h"

namespace kiv::testing {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// A catalogue line of full width with the product types given.
std::string record(const std::string& productTypes) {
  return padded("ACME ENGINEERING LTD", 35) + padded(productTypes, 35) + padded("0121 496 0000", 15) + "MARCH....1994";
}

// The product-type field of a record as records.hlp holds it: 35 characters, then CR LF.
std::string helpLine(const std::string& productTypes) { return padded(productTypes, 35) + "\r\n"; }

std::string catalogue(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// The title box of kiv-h over its panel, with "Searching..." or the bar's scale, "Sorting..." and
// the cells of the bar.
ScreenFile builderScreen(std::optional<int> barCells) {
  ScreenFile s = blankScreen();
  for (int row = 7; row <= 20; ++row) s.put(row, 4, std::string(74, ' '), 4, 11);
  s.put(10, 16, "╔" + repeat("═", 49) + "╗", 0, 6);
  s.put(11, 16, "║ UPDATING PRODUCT HELP FILE" + std::string(22, ' ') + "║", 0, 6);
  for (int row = 12; row <= 14; ++row) s.put(row, 16, "║" + std::string(49, ' ') + "║", 0, 6);
  s.put(15, 16, "╚" + repeat("═", 49) + "╝", 0, 6);
  for (int row = 11; row <= 15; ++row) s.put(row, 67, " ", 8, 8);
  s.put(16, 17, std::string(51, ' '), 8, 8);
  if (!barCells) {
    s.put(13, 18, "Searching...", 1, 6);
    return s;
  }
  s.put(13, 16, "║" + std::string(13, ' ') + "0%" + std::string(29, ' ') + "100% ║", 0, 6);
  s.put(13, 18, "Sorting...", 1, 6);
  if (*barCells > 0) s.put(13, 32, repeat("░", *barCells), 1, 6);
  return s;
}

struct BuildRun {
  RunResult result;
  ScreenFile screen;
};

BuildRun build(const ScratchDirectory& dir, const RunOptions& options = {}) {
  writeStub(dir, "kiv-j");
  writeStub(dir, "catalog");
  BuildRun run;
  run.result = runProgram(dir, "kiv-h", options);
  run.screen = loadScreen(dir);
  return run;
}

TEST(ProductHelpBuilder, WritesTheGroupsAToOInOrderAndHandsTheCountToTheViewer) {
  const struct {
    const char* label;
    std::string catalogue;
    std::string help;     // records.hlp afterwards
    const char* handoff;  // temp.dat afterwards
    int bar;              // cells of the bar as kiv-h leaves it
  } cases[] = {
      {"AD, PA, AB, lower-case ad, A4 and a blank: T is 4, W is 2",
       catalogue({record("ADHESIVES"), record("PAINTS"), record("ABRASIVES"), record("adhesives"), record("A4 PAPER"),
                  record("")}),
       helpLine("ABRASIVES") + helpLine("ADHESIVES"), " 2 \r\n", 14},
      {"two identical product types both give a line",
       catalogue({record("ANCHORS, CHAINS"), record("ANCHORS, CHAINS")}),
       helpLine("ANCHORS, CHAINS") + helpLine("ANCHORS, CHAINS"), " 2 \r\n", 29},
      {"O is kiv-h's, P is left to kiv-j", catalogue({record("PUMPS"), record("OILS")}), helpLine("OILS"), " 1 \r\n",
       14},
      {"by the first two letters only, then in catalogue order",
       catalogue({record("BATTERIES"), record("ABRASIVES"), record("AZO DYES"), record("ABACUS"), record("AA CELLS"),
                  record("BA")}),
       helpLine("AA CELLS") + helpLine("ABRASIVES") + helpLine("ABACUS") + helpLine("AZO DYES") +
           helpLine("BATTERIES") + helpLine("BA"),
       " 6 \r\n", 29},
      {"a line of 50 characters gives 15", catalogue({std::string(35, 'M') + "ABCDEFGHIJKLMNO"}), "ABCDEFGHIJKLMNO\r\n",
       " 1 \r\n", 29},
      {"a line of 37 characters gives 2; one of 36 counts but has no group",
       catalogue({std::string(35, 'M') + "AB", std::string(35, 'M') + "A"}), "AB\r\n", " 1 \r\n", 14},
      {"characters past 70 belong to no field", catalogue({record("ABC") + "EXTRA"}), helpLine("ABC"), " 1 \r\n", 29},
      {"bytes are copied as they stand", catalogue({record("AB\x1B[2J\xC9\xCD caf\x82")}),
       helpLine("AB\x1B[2J\xC9\xCD caf\x82"), " 1 \r\n", 29},
      {"lines ended by a line feed alone, the last one by nothing", record("ACIDS") + "\n" + record("ALKALIS"),
       helpLine("ACIDS") + helpLine("ALKALIS"), " 2 \r\n", 29},
      {"no capital as character 36: nothing written, the count says 1",
       catalogue({record("pumps"), record(" VALVES"), record("4-WAY VALVES"), "SHORT LINE"}), "", " 1 \r\n", 0},
      {"an empty line is a record too", "\r\n", "", " 1 \r\n", 0},
      {"only P to Z: the bar is drawn fourteen times with no cells", catalogue({record("PUMPS"), record("ZINC")}), "",
       " 1 \r\n", 0},
      {"an O group after OM is written but no redraw follows it",
       catalogue({record("ANCHORS"), record("ANVILS"), record("OZONE"), record("OZONE KITS")}),
       helpLine("ANCHORS") + helpLine("ANVILS") + helpLine("OZONE") + helpLine("OZONE KITS"), " 4 \r\n", 14},
      {"an O group up to OM is shown by the redraw after OM",
       catalogue({record("ANCHORS"), record("ANVILS"), record("OAKUM"), record("OAK")}),
       helpLine("ANCHORS") + helpLine("ANVILS") + helpLine("OAKUM") + helpLine("OAK"), " 4 \r\n", 29},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", c.catalogue);
    // Both files are rebuilt from nothing.
    dir.write("records.hlp", "OLD LIST\r\n");
    dir.write("temp.dat", " 99 \r\n");
    const BuildRun run = build(dir);
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("records.hlp"), c.help) << c.label;
    EXPECT_EQ(dir.read("temp.dat"), c.handoff) << c.label;
    EXPECT_EQ(dir.read("started.log"), "kiv-j\n") << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), c.catalogue) << c.label;
    EXPECT_EQ(differences(builderScreen(c.bar), run.screen), "") << c.label;
    EXPECT_EQ(run.screen.waits, 0) << c.label;
    EXPECT_EQ(run.screen.beeps, 0) << c.label;
  }
}

TEST(ProductHelpBuilder, TheBarCountsTheWholeAlphabetAndGrowsLetterByLetter) {
  // 58 records: 31 with A to O as their first letter, 27 with P to Z. After kiv-h the bar
  // stands at 31 / 58 of 29 cells, 15.5, shown as 16.
  std::vector<std::string> lines;
  for (int i = 0; i < 31; ++i) lines.push_back(record(std::string(1, static_cast<char>('A' + i % 15)) + "A TYPE"));
  for (int i = 0; i < 27; ++i) lines.push_back(record(std::string(1, static_cast<char>('P' + i % 11)) + "A TYPE"));
  ScratchDirectory dir(false);
  dir.write("catalog.dat", catalogue(lines));
  const BuildRun run = build(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("temp.dat"), " 31 \r\n");
  EXPECT_EQ(differences(builderScreen(16), run.screen), "");
}

TEST(ProductHelpBuilder, NoRecordsShowsTheAlertAndLeavesTheHelpFilesAlone) {
  const struct {
    const char* label;
    bool catalogueExists;
    bool helpFilesExist;
  } cases[] = {{"no catalog.dat", false, false}, {"an empty catalog.dat", true, true}};
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    if (c.catalogueExists) dir.write("catalog.dat", "");
    if (c.helpFilesExist) {
      dir.write("records.hlp", "EARLIER LIST\r\n");
      dir.write("temp.dat", " 7 \r\n");
    }
    const BuildRun run = build(dir, {.keys = "k"});
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), "") << c.label;
    if (c.helpFilesExist) {
      EXPECT_EQ(dir.read("records.hlp"), "EARLIER LIST\r\n") << c.label;
      EXPECT_EQ(dir.read("temp.dat"), " 7 \r\n") << c.label;
    } else {
      EXPECT_FALSE(dir.exists("records.hlp")) << c.label;
      EXPECT_FALSE(dir.exists("temp.dat")) << c.label;
    }
    ScreenFile expected = builderScreen(std::nullopt);
    expected.put(14, 18, "NO RECORDS FOUND : PRESS ANY KEY", 18, 6);
    EXPECT_EQ(differences(expected, run.screen), "") << c.label;
    EXPECT_EQ(run.screen.beeps, 1) << c.label;
    EXPECT_EQ(run.screen.waits, 1) << c.label;
  }
}

TEST(ProductHelpBuilder, AFullDiskEndsTheBuildWithAReportAndStartsNothing) {
  std::vector<std::string> lines(400, record("ABRASIVES"));
  ScratchDirectory dir(false);
  dir.write("catalog.dat", catalogue(lines));
  dir.write("temp.dat", " 7 \r\n");
  // records.hlp would take 400 x 37 bytes; the screen file fits.
  const BuildRun run = build(dir, {.fileSizeLimit = 12000});
  EXPECT_EQ(run.result.exitStatus, 1);
  EXPECT_EQ(run.result.standardError, "kiv-h: records.hlp: cannot write: File too large\n");
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_EQ(dir.read("temp.dat"), " 7 \r\n");
  EXPECT_EQ(dir.read("catalog.dat"), catalogue(lines));
}

TEST(ProductHelpBuilder, TheCataloguesNameMatchesWithoutRegardToCase) {
  ScratchDirectory dir(false);
  dir.write("CATALOG.DAT", catalogue({record("ACIDS")}));
  dir.write("Records.Hlp", "OLD\r\n");
  const BuildRun run = build(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  // The old list goes whatever its spelling; the new one is written under the suite's name.
  EXPECT_EQ(dir.read("records.hlp"), helpLine("ACIDS"));
  EXPECT_FALSE(dir.exists("Records.Hlp"));
  EXPECT_FALSE(dir.exists("catalog.dat"));
}

}  // namespace
}  // namespace kiv::testing
