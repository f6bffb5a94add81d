// The menu's own boxes under the modules. The menu draws, besides the main-menu lines that every
// module knows, its title box and its prompt box. Every screen of every module started from the
// menu must hold each of the two whole or not at all: compared with the same module started over
// the main-menu lines alone, a box is either untouched or wholly drawn over, never cut.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

// The main-menu lines alone, as drawMenuBackdrop leaves them on a blank screen.
ScreenFile backdropScreen() {
  ScreenFile s = blankScreen();
  int row = 8;
  for (const std::string& line : mainMenuLines()) s.put(row++, 4, line, 1, 2);
  return s;
}

using Cells = std::vector<std::pair<int, int>>;

// A box and its shadow: one column to the right from its second row, one row below from its
// second column.
Cells popupCells(int top, int left, int height, int width) {
  Cells cells;
  for (int row = top; row < top + height; ++row) {
    for (int column = left; column < left + width; ++column) cells.emplace_back(row, column);
  }
  for (int row = top + 1; row < top + height; ++row) cells.emplace_back(row, left + width);
  for (int column = left + 1; column <= left + width; ++column) cells.emplace_back(top + height, column);
  return cells;
}

struct Addition {
  const char* name;
  Cells cells;
};

const std::vector<Addition>& menuAdditions() {
  static const std::vector<Addition> additions = {{"the title box", popupCells(2, 16, 3, 51)},
                                                  {"the prompt box", popupCells(22, 4, 3, 73)}};
  return additions;
}

bool sameCell(const ScreenFile& a, const ScreenFile& b, int row, int column) {
  return a.text[row - 1][column - 1] == b.text[row - 1][column - 1] &&
         a.foregroundAt(row, column) == b.foregroundAt(row, column) &&
         a.backgroundAt(row, column) == b.backgroundAt(row, column);
}

// What is wrong with the module's screen over the menu, compared with the same screen over the
// backdrop alone; empty when nothing is.
std::string compare(const ScreenFile& menu, const ScreenFile& overMenu, const ScreenFile& backdrop,
                    const ScreenFile& overBackdrop) {
  std::string faults;
  for (const Addition& addition : menuAdditions()) {
    bool whole = true;
    bool gone = true;
    for (const auto& [row, column] : addition.cells) {
      whole = whole && sameCell(overMenu, menu, row, column);
      gone = gone && sameCell(overMenu, overBackdrop, row, column);
    }
    if (!whole && !gone) faults += std::string(addition.name) + " is cut; ";
  }
  // Everywhere else the two screens agree, but where the module left what each started with.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (sameCell(overMenu, overBackdrop, row, column)) continue;
      if (sameCell(overMenu, menu, row, column) && sameCell(overBackdrop, backdrop, row, column)) continue;
      faults += "(" + std::to_string(row) + "," + std::to_string(column) + ") differs; ";
    }
  }
  return faults.substr(0, 400);
}

struct Journey {
  const char* label;
  char menuKey;
  const char* module;  // the program the menu starts
  std::string keys;    // after the menu key
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::pair<std::string, std::string>> environment;
};

std::string catalogue() {
  std::vector<std::string> lines = {catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS"),
                                    catalogueRecord("ACME TOOLS", "HAMMERS", "0161 496 0000", "JUNE.....", "2001")};
  for (int i = 1; i <= 12; ++i) lines.push_back(distinctRecord("MAKER " + std::to_string(100 + i)));
  return catalogueFile(lines);
}

std::string startedLog(const ScratchDirectory& dir) { return dir.exists("started.log") ? dir.read("started.log") : ""; }

void lay(const ScratchDirectory& dir, const Journey& journey) {
  dir.write("catalog.dat", catalogue());
  for (const auto& [name, contents] : journey.files) dir.write(name, contents);
  writeStub(dir, "catalog");
}

TEST(MenuScreens, EveryModuleScreenHoldsTheMenusBoxesWholeOrNotAtAll) {
  const std::vector<std::pair<std::string, std::string>> setup = {{"setup.dat", "LPT1Y\r\n"}};
  const std::vector<std::pair<std::string, std::string>> printer = {{"KIV_LPT1", "printer.txt"}};
  const std::vector<std::pair<std::string, std::string>> noPrinter = {{"KIV_LPT1", "/nonexistent/printer.txt"}};
  const Journey journeys[] = {
      {"count", 'G', "kiv-e", "k", {}, {}},
      {"setup", 'I', "kiv-i", "AAbax", {}, printer},
      {"exit", 'X', "kiv-f", "", {}, {}},
      {"search, not printed", 'D', "kiv-g", "acme\rkkN", {}, {}},
      {"search, left with Escape and printed", 'D', "kiv-g", "maker\r\x1bY", setup, printer},
      {"search, nothing found", 'D', "kiv-g", "zzz\rk", {}, {}},
      {"search, bad setup", 'D', "kiv-g", "acme\rkkYk", {}, printer},
      {"search, printer error", 'D', "kiv-g", "acme\rkkYaX", setup, noPrinter},
      {"alphabetical list", 'E', "kiv-a", "", setup, printer},
      {"alphabetical list, printer error", 'E', "kiv-a", "aX", setup, noPrinter},
      {"alphabetical list, bad setup", 'E', "kiv-a", "k", {}, printer},
      {"date-order list", 'F', "kiv-d", "", setup, printer},
      {"product types, not printed", 'H', "kiv-h", "kkN", {}, {}},
      {"product types, left with Escape and printed", 'H', "kiv-h", "\x1bY", setup, printer},
      {"product types, printer error", 'H', "kiv-h", "kkYaX", setup, noPrinter},
      {"product types, bad setup", 'H', "kiv-h", "kkYk", {}, printer},
  };
  const ScreenFile backdrop = backdropScreen();
  for (const Journey& journey : journeys) {
    std::vector<std::pair<std::string, std::string>> environment = journey.environment;
    environment.emplace_back("KIV_YEAR", "2024");

    ScratchDirectory fromMenu(false);
    lay(fromMenu, journey);
    const ProgramRun overMenu = runAndLoadScreen(
        fromMenu, "catalog", {.keys = journey.menuKey + journey.keys, .environment = environment, .keepHistory = true});
    // Every journey ends at the menu again but the exit, which goes back to the system.
    const std::string ending = journey.menuKey == 'X' ? "" : "catalog\n";
    ASSERT_EQ(startedLog(fromMenu), ending) << journey.label << overMenu.result.standardError;
    const ScreenFile menu = historyScreen(fromMenu, 1);

    ScratchDirectory alone(false);
    lay(alone, journey);
    saveScreen(alone, backdrop);
    const ProgramRun overBackdrop = runAndLoadScreen(
        alone, journey.module, {.keys = journey.keys, .environment = environment, .keepHistory = true});
    ASSERT_EQ(startedLog(alone), ending) << journey.label << overBackdrop.result.standardError;

    ASSERT_EQ(overMenu.screen.waits, overBackdrop.screen.waits + 1) << journey.label;
    EXPECT_EQ(hintLineText(menu), kMenuPrompt) << journey.label;
    for (int wait = 1; wait <= overBackdrop.screen.waits; ++wait) {
      const ScreenFile screen = historyScreen(fromMenu, wait + 1);
      EXPECT_EQ(compare(menu, screen, backdrop, historyScreen(alone, wait)), "") << journey.label << ", wait " << wait;
      // Under a module the hint line says what the module's keys do, never what the menu's do.
      EXPECT_EQ(hintLineText(screen).find("MENU ENTRY"), std::string::npos)
          << journey.label << ", wait " << wait << ": " << hintLineText(screen);
    }
    if (journey.module == std::string("kiv-i")) {
      EXPECT_EQ(hintLineText(historyScreen(fromMenu, 2)), "NO PORT CHOSEN YET : PRODUCT HELP OFF");
      EXPECT_EQ(hintLineText(overMenu.screen), "LPT1 = printer.txt : PRODUCT HELP ON");
    }
    EXPECT_EQ(compare(menu, overMenu.screen, backdrop, overBackdrop.screen), "") << journey.label << ", last screen";
    EXPECT_EQ(hintLineText(overMenu.screen).find("MENU ENTRY"), std::string::npos) << journey.label << ", last screen";
    EXPECT_EQ(fromMenu.read("catalog.dat"), alone.read("catalog.dat")) << journey.label;
  }
}

}  // namespace
}  // namespace kiv::testing
