// kiv-h, the product help file builder, as its user meets it: the built program in a scratch
// directory with a stand-in kiv-j, then the screen it leaves for kiv-j, records.hlp and temp.dat.
#include <gtest/gtest.h>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

// A catalogue line of full width with the product types given.
std::string record(const std::string& productTypes) { return catalogueRecord("ACME ENGINEERING LTD", productTypes); }

ProgramRun build(const ScratchDirectory& dir, const RunOptions& options = {}) {
  writeStub(dir, "kiv-j");
  writeStub(dir, "catalog");
  return runAndLoadScreen(dir, "kiv-h", options);
}

// The order rests on the first two characters, without regard to case. A digit or blank in first
// place goes before A, and a second character that is no letter goes before the letters, so A4
// PAPER precedes ABRASIVES. Lines that agree in both letters keep their catalogue order: ABRASIVES
// stays ahead of ABACUS when it came first. P to Z are counted for the bar but not written.
TEST(ProductHelpBuilder, WritesTheGroupsAToOInOrderAndHandsTheCountToTheViewer) {
  const struct {
    const char* label;
    std::string catalogue;
    // The product types start at character 36 of a catalogue line and take at most 35, so a line
    // of 37 characters gives 2 and one of 35 gives none. A line cut short is not padded, as "A"
    // and "AB" show.
    std::string help;     // records.hlp afterwards
    // The number stands between two blanks. It is 1 both for one line written and for none, so it
    // cannot tell an empty list from a list of one.
    const char* handoff;  // temp.dat afterwards
    // Cells are 29 x lines written / lines with product types, as of the last redraw: 4 of 5 is
    // 23.2, shown as 23, and 2 of 3 is 19.33, shown as 19. An exact half goes to the even number,
    // so 1 of 2, 14.5, is 14. With the OZONE lines the last redraw still counts 2 of 4, hence 14
    // again.
    int bar;              // cells of the bar as kiv-h leaves it
  } cases[] = {
      {"AD, PA, AB, lower-case ad, A4 and a blank: T is 5, W is 4",
       catalogueFile({record("ADHESIVES"), record("PAINTS"), record("ABRASIVES"), record("adhesives"),
                      record("A4 PAPER"), record("")}),
       helpLine("A4 PAPER") + helpLine("ABRASIVES") + helpLine("ADHESIVES") + helpLine("adhesives"), " 4 \r\n", 23},
      {"a digit first before A, a lower-case letter with its capital, t left to kiv-j",
       catalogueFile(
           {record("tiles"), record("abrasives"), record("A4 PAPER"), record("3D PRINTERS"), record("ABRASIVES")}),
       helpLine("3D PRINTERS") + helpLine("A4 PAPER") + helpLine("abrasives") + helpLine("ABRASIVES"), " 4 \r\n", 23},
      {"two identical product types both give a line",
       catalogueFile({record("ANCHORS, CHAINS"), record("ANCHORS, CHAINS")}),
       helpLine("ANCHORS, CHAINS") + helpLine("ANCHORS, CHAINS"), " 2 \r\n", 29},
      {"O is kiv-h's, P is left to kiv-j", catalogueFile({record("PUMPS"), record("OILS")}), helpLine("OILS"),
       " 1 \r\n", 14},
      {"by the first two letters only, then in catalogue order",
       catalogueFile({record("BATTERIES"), record("ABRASIVES"), record("AZO DYES"), record("ABACUS"),
                      record("AA CELLS"), record("BA")}),
       helpLine("AA CELLS") + helpLine("ABRASIVES") + helpLine("ABACUS") + helpLine("AZO DYES") +
           helpLine("BATTERIES") + helpLine("BA"),
       " 6 \r\n", 29},
      {"a line of 50 characters gives 15", catalogueFile({std::string(35, 'M') + "ABCDEFGHIJKLMNO"}),
       "ABCDEFGHIJKLMNO\r\n", " 1 \r\n", 29},
      {"a line of 37 characters gives 2; one of 36 gives 1, before AB",
       catalogueFile({std::string(35, 'M') + "AB", std::string(35, 'M') + "A", std::string(35, 'M')}), "A\r\nAB\r\n",
       " 2 \r\n", 29},
      {"characters past 70 belong to no field", catalogueFile({record("ABC") + "EXTRA"}), helpLine("ABC"), " 1 \r\n",
       29},
      {"bytes are copied as they stand", catalogueFile({record("AB\x1B[2J\xC9\xCD caf\x82")}),
       helpLine("AB\x1B[2J\xC9\xCD caf\x82"), " 1 \r\n", 29},
      {"lines ended by a line feed alone, the last one by nothing", record("ACIDS") + "\n" + record("ALKALIS"),
       helpLine("ACIDS") + helpLine("ALKALIS"), " 2 \r\n", 29},
      {"a blank or a digit first comes before A, in catalogue order; lower-case p is kiv-j's",
       catalogueFile({record("pumps"), record(" VALVES"), record("4-WAY VALVES"), "SHORT LINE"}),
       helpLine(" VALVES") + helpLine("4-WAY VALVES"), " 2 \r\n", 19},
      {"no product types: nothing written, the count says 1",
       catalogueFile({record(""), "SHORT LINE", record("   "), std::string(70, ' ') + "0121"}), "", " 1 \r\n", 0},
      {"an empty line is a record too", "\r\n", "", " 1 \r\n", 0},
      {"only P to Z: the bar is drawn fourteen times with no cells", catalogueFile({record("PUMPS"), record("ZINC")}),
       "", " 1 \r\n", 0},
      {"an O group after OM is written but no redraw follows it",
       catalogueFile({record("ANCHORS"), record("ANVILS"), record("OZONE"), record("OZONE KITS")}),
       helpLine("ANCHORS") + helpLine("ANVILS") + helpLine("OZONE") + helpLine("OZONE KITS"), " 4 \r\n", 14},
      {"an O group up to OM is shown by the redraw after OM",
       catalogueFile({record("ANCHORS"), record("ANVILS"), record("OAKUM"), record("OAK")}),
       helpLine("ANCHORS") + helpLine("ANVILS") + helpLine("OAKUM") + helpLine("OAK"), " 4 \r\n", 29},
  };
  // Each case has a directory of its own, so no list, count or log carries over. A failed ASSERT
  // leaves the whole test, and the cases after it do not run.
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", c.catalogue);
    // Both files are rebuilt from nothing.
    dir.write("records.hlp", "OLD LIST\r\n");
    // A count no case expects, so a temp.dat left untouched cannot pass for a new one.
    dir.write("temp.dat", " 99 \r\n");
    const ProgramRun run = build(dir);
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("records.hlp"), c.help) << c.label;
    EXPECT_EQ(dir.read("temp.dat"), c.handoff) << c.label;
    EXPECT_EQ(dir.read("started.log"), "kiv-j\n") << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), c.catalogue) << c.label;
    EXPECT_EQ(differences(helpBuilderScreen(c.bar), run.screen), "") << c.label;
    // With records to list, the build runs through without asking for a key or sounding an alert.
    EXPECT_EQ(run.screen.waits, 0) << c.label;
    EXPECT_EQ(run.screen.beeps, 0) << c.label;
  }
}

TEST(ProductHelpBuilder, TheBarCountsTheWholeAlphabetAndGrowsLetterByLetter) {
  // 58 records: 31 with A to O as their first letter, 27 with P to Z. After kiv-h the bar
  // stands at 31 / 58 of 29 cells, 15.5, shown as 16.
  std::vector<std::string> lines;
  // i % 15 runs through A to O twice and then gives A once more, 31 lines. The second letter is A
  // throughout, so the O lines come before OM and the last redraw still counts them.
  for (int i = 0; i < 31; ++i) lines.push_back(record(std::string(1, static_cast<char>('A' + i % 15)) + "A TYPE"));
  // i % 11 stays within P to Z: two full rounds and five more lines, 27 in all. They raise only
  // the total the bar is measured against.
  for (int i = 0; i < 27; ++i) lines.push_back(record(std::string(1, static_cast<char>('P' + i % 11)) + "A TYPE"));
  ScratchDirectory dir(false);
  dir.write("catalog.dat", catalogueFile(lines));
  const ProgramRun run = build(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("temp.dat"), " 31 \r\n");
  EXPECT_EQ(differences(helpBuilderScreen(16), run.screen), "");
}

// A missing and an empty catalogue must end alike: alert, one key, back to the menu. The old list
// and count survive, so kiv-h has to find out that there are no records before it clears either
// file.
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
    // The single key answers the alert; the wait and the beep counted below both belong to it.
    const ProgramRun run = build(dir, {.keys = "k"});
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
    // No bar at all is expected here, unlike the 0 of the table above, which stands for a bar
    // drawn without cells.
    ScreenFile expected = helpBuilderScreen(std::nullopt);
    expected.put(14, 18, "NO RECORDS FOUND : PRESS ANY KEY", 18, 6);
    putHintLine(expected, "ANY KEY GOES BACK TO THE MENU");
    EXPECT_EQ(differences(expected, run.screen), "") << c.label;
    EXPECT_EQ(run.screen.beeps, 1) << c.label;
    EXPECT_EQ(run.screen.waits, 1) << c.label;
  }
}

// The limit applies to files being written, so the catalogue, 400 lines of 70 characters and thus
// larger than 12000 bytes, can still be read.
TEST(ProductHelpBuilder, AFullDiskEndsTheBuildWithAReportAndStartsNothing) {
  std::vector<std::string> lines(400, record("ABRASIVES"));
  ScratchDirectory dir(false);
  dir.write("catalog.dat", catalogueFile(lines));
  dir.write("temp.dat", " 7 \r\n");
  // records.hlp would take 400 x 37 bytes; the screen file fits.
  const ProgramRun run = build(dir, {.fileSizeLimit = 12000});
  EXPECT_EQ(run.result.exitStatus, 1);
  EXPECT_EQ(run.result.standardError, "kiv-h: records.hlp: cannot write: File too large\n");
  // Neither kiv-j nor the menu may start, since the viewer would otherwise show a list that is cut
  // short.
  EXPECT_FALSE(dir.exists("started.log"));
  // The old count is still there because temp.dat is not touched until records.hlp has been
  // written in full.
  EXPECT_EQ(dir.read("temp.dat"), " 7 \r\n");
  EXPECT_EQ(dir.read("catalog.dat"), catalogueFile(lines));
}

TEST(ProductHelpBuilder, TheCataloguesNameMatchesWithoutRegardToCase) {
  ScratchDirectory dir(false);
  dir.write("CATALOG.DAT", catalogueFile({record("ACIDS")}));
  dir.write("Records.Hlp", "OLD\r\n");
  const ProgramRun run = build(dir);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  // The old list goes whatever its spelling; the new one is written under the suite's name.
  EXPECT_EQ(dir.read("records.hlp"), helpLine("ACIDS"));
  EXPECT_FALSE(dir.exists("Records.Hlp"));
  // The catalogue is read under the spelling it has; a second, lower-case file must not appear
  // beside it.
  EXPECT_FALSE(dir.exists("catalog.dat"));
}

}  // namespace
}  // namespace kiv::testing
