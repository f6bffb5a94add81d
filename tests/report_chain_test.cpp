// The two catalogue reports from end to end, as the menu starts them: kiv-a, kiv-b and kiv-c for
// the alphabetical list, kiv-d and kiv-c for the date order, with the printer on a file; then the
// report, what the printer received and the screen that the chain leaves for the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

std::string record(const std::string& name, const std::string& month, const std::string& year) {
  return distinctRecord(name, month, year);
}

// The report title box as kiv-c leaves it when the whole report is printed.
ScreenFile printedScreen(const std::string& title) {
  ScreenFile s = reportTitleBoxScreen(title);
  s.put(13, 18, "Printing...", 1, 6);
  s.put(13, 37, "100 % Complete", 0, 6);
  putHintLine(s, "ESC OR X STOPS THE PRINTOUT");
  return s;
}

bool anyLetterFile(const ScratchDirectory& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 3 && name.substr(1) == ".d") return true;
  }
  return false;
}

RunResult runChain(const ScratchDirectory& dir, const std::string& first, const std::string& keys = "") {
  writeMenuStubKeepingKeys(dir);
  dir.write("setup.dat", "LPT1Y\r\n");
  return runProgram(dir, first,
                    {.keys = keys, .environment = {{"KIV_LPT1", dir.file("printer.txt")}, {"KIV_YEAR", "1993"}}});
}

TEST(ReportChain, TheAlphabeticalListGoesFromTheCatalogueToThePrinter) {
  ScratchDirectory dir(false);
  const std::vector<std::string> c = {
      record("BOLT & NUT CO", "MAY......", "1993"), record("ABC LTD", "JUNE.....", "1992"),
      record("acme tools", "JULY.....", "1991"),    record("ZENITH", "?????????", "????"),
      record("ABACUS", "MARCH....", "1990"),        record("AB CO", "MAY......", "1993"),
      record("AXE BROS", "APRIL....", "1989"),      record("9 LIVES", "MAY......", "1993")};
  dir.write("catalog.dat", catalogueFile(c));
  const RunResult result = runChain(dir, "kiv-a", "EX");
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n");

  // Every record is listed: the name that begins with a digit first, then A to Z, a two-letter
  // word before the longer names of its letters and a lower-case name with its capitals.
  const std::string report = reportTitleBlock(" MANUFACTURERS IN ALPHABETICAL ORDER ") +
                             reportEntries({c[7], c[5], c[4], c[1], c[2], c[6], c[0], c[3]});
  EXPECT_EQ(dir.read("output.prn"), report);
  EXPECT_EQ(dir.read("printer.txt"), report + "\f\r\n");
  EXPECT_FALSE(anyLetterFile(dir));
  EXPECT_EQ(dir.read("catalog.dat"), catalogueFile(c));

  const ScreenFile screen = loadScreen(dir);
  EXPECT_EQ(differences(printedScreen(" PRINT MANUFACTURER'S CATALOGUES ALPHABETICALLY  "), screen), "");
  EXPECT_EQ(screen.waits, 0);
  // No program of the chain waits for a key: what was typed ahead reaches the menu.
  EXPECT_EQ(dir.read("menu-keys.txt"), "EX");
}

TEST(ReportChain, TheDateOrderListGoesFromTheCatalogueToThePrinter) {
  ScratchDirectory dir(false);
  const std::vector<std::string> c = dateOrderWorkedExample();
  dir.write("catalog.dat", catalogueFile(c));
  const RunResult result = runChain(dir, "kiv-d", "F");
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n");

  std::string report = reportTitleBlock(" MANUFACTURERS CATALOGUES IN DATE ORDER ");
  for (int i : {5, 2, 4, 9, 7, 3, 8, 0, 1, 6}) report += reportEntry(c[static_cast<std::size_t>(i)]);
  EXPECT_EQ(dir.read("output.prn"), report);
  EXPECT_EQ(dir.read("printer.txt"), report + "\f\r\n");

  const ScreenFile screen = loadScreen(dir);
  EXPECT_EQ(differences(printedScreen(" PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER   "), screen), "");
  EXPECT_EQ(dir.read("menu-keys.txt"), "F");
}

TEST(ReportChain, EachPrintoutIsAddedToThePrinterFileAndTheReportIsWrittenAfresh) {
  ScratchDirectory dir(false);
  const std::string line = record("ACME", "MAY......", "1993");
  dir.write("catalog.dat", catalogueFile({line}));
  ASSERT_EQ(runChain(dir, "kiv-a").exitStatus, 0);
  ASSERT_EQ(runChain(dir, "kiv-d").exitStatus, 0);
  const std::string alphabetical = reportTitleBlock(" MANUFACTURERS IN ALPHABETICAL ORDER ") + reportEntry(line);
  const std::string dated = reportTitleBlock(" MANUFACTURERS CATALOGUES IN DATE ORDER ") + reportEntry(line);
  EXPECT_EQ(dir.read("output.prn"), dated);
  EXPECT_EQ(dir.read("printer.txt"), alphabetical + "\f\r\n" + dated + "\f\r\n");
  EXPECT_EQ(dir.read("started.log"), "catalog\ncatalog\n");
}

}  // namespace
}  // namespace kiv::testing
