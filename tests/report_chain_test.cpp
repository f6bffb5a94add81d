// The two catalogue reports from end to end, as the menu starts them: kiv-a, kiv-b and kiv-c for
// the alphabetical list, kiv-d and kiv-c for the date order, with the printer on a file; then the
// report, what the printer received and the screen that the chain leaves for the menu.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "harness.h"

namespace kiv::testing {
namespace {

const std::string kEnd = "\r\n";

std::string padded(const std::string& text, std::size_t width) {
  return (text + std::string(width, ' ')).substr(0, width);
}

std::string record(const std::string& name, const std::string& month, const std::string& year) {
  return padded(name, 35) + padded("TYPES OF " + name, 35) + padded("TEL " + name, 15) + month + year;
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string titleBlock(const std::string& title) {
  const int n = static_cast<int>(title.size());
  return "\xC9" + repeat("\xCD", n) + "\xBB" + kEnd + "\xBA" + title + "\xBA" + kEnd + "\xC8" + repeat("\xCD", n) +
         "\xBC" + kEnd + kEnd + kEnd + kEnd;
}

std::string entry(const std::string& line) {
  return line.substr(0, 35) + kEnd + line.substr(35, 35) + kEnd + line.substr(70, 15) + kEnd + line.substr(85, 9) +
         " " + line.substr(94, 4) + kEnd + kEnd;
}

std::string catalogueFile(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + kEnd;
  return out;
}

// The report title box as kiv-c leaves it when the whole report is printed.
ScreenFile printedScreen(const std::string& title) {
  ScreenFile s = blankScreen();
  for (int row = 7; row <= 20; ++row) s.put(row, 4, std::string(74, ' '), 4, 11);
  s.put(10, 16, "╔" + repeat("═", 49) + "╗", 0, 6);
  s.put(11, 16, "║" + title + "║", 0, 6);
  for (int row = 12; row <= 14; ++row) s.put(row, 16, "║" + std::string(49, ' ') + "║", 0, 6);
  s.put(15, 16, "╚" + repeat("═", 49) + "╝", 0, 6);
  for (int row = 11; row <= 15; ++row) s.put(row, 67, " ", 8, 8);
  s.put(16, 17, std::string(51, ' '), 8, 8);
  s.put(13, 18, "Printing...", 1, 6);
  s.put(13, 37, "100 % Complete", 0, 6);
  return s;
}

bool anyLetterFile(const ScratchDirectory& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 3 && name.substr(1) == ".d") return true;
  }
  return false;
}

// The menu stand-in keeps the keys that no program of the chain took.
void writeMenu(const ScratchDirectory& dir) {
  dir.write("catalog", "#!/bin/sh\necho catalog >> started.log\ncat > menu-keys.txt\n");
  ::chmod(dir.file("catalog").c_str(), 0755);
}

RunResult runChain(const ScratchDirectory& dir, const std::string& first, const std::string& keys = "") {
  writeMenu(dir);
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

  const std::string report = titleBlock(" MANUFACTURERS IN ALPHABETICAL ORDER ") + entry(c[4]) + entry(c[1]) +
                             entry(c[6]) + entry(c[0]) + entry(c[3]);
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
  const std::vector<std::string> c = {
      record("D 1993 MAY", "MAY......", "1993"), record("U1 UNKNOWN", "JUNE.....", "????"),
      record("A 1990 MAR", "MARCH....", "1990"), record("C 1992 DEC", "DECEMBER.", "1992"),
      record("B 1991 JAN", "JANUARY..", "1991"), record("A 1990 JAN", "JANUARY..", "1990"),
      record("U2 UNKNOWN", "?????????", "????"), record("C 1992 APR", "APRIL....", "1992"),
      record("D 1993 JAN", "JANUARY..", "1993"), record("B 1991 FEB", "FEBRUARY.", "1991")};
  dir.write("catalog.dat", catalogueFile(c));
  const RunResult result = runChain(dir, "kiv-d", "F");
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n");

  std::string report = titleBlock(" MANUFACTURERS CATALOGUES IN DATE ORDER ");
  for (int i : {5, 2, 4, 9, 7, 3, 8, 0, 1, 6}) report += entry(c[static_cast<std::size_t>(i)]);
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
  const std::string alphabetical = titleBlock(" MANUFACTURERS IN ALPHABETICAL ORDER ") + entry(line);
  const std::string dated = titleBlock(" MANUFACTURERS CATALOGUES IN DATE ORDER ") + entry(line);
  EXPECT_EQ(dir.read("output.prn"), dated);
  EXPECT_EQ(dir.read("printer.txt"), alphabetical + "\f\r\n" + dated + "\f\r\n");
  EXPECT_EQ(dir.read("started.log"), "catalog\ncatalog\n");
}

}  // namespace
}  // namespace kiv::testing
