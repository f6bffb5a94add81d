// kiv-i, setup, as its user meets it: the menus, the keys, and the setup.dat it leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

// Runs the setup program with a scripted string of keys and checks what is left behind: the
// setup.dat it writes, the stub it starts on leaving, and the screens saved while it waited. Each
// run gets its own scratch directory, where a setup.dat may be placed beforehand. The helper here
// writes the catalog stub first, so that its start is recorded in started.log, and then runs with
// screen history on. That history numbers the screens from 0001, one for each key wait, and so the
// layout and hint tests can look at a menu that a later key has closed.
ProgramRun runSetup(const ScratchDirectory& dir, const std::string& keys) {
  writeStub(dir, "catalog");
  return runAndLoadScreen(dir, "kiv-i", {.keys = keys, .keepHistory = true});
}

// A choice replaces only its own half of the line. With COM2N and the keys ABX, A opens the port
// menu, B takes LPT2 and returns to the setup menu, and X leaves; the old N is kept, giving LPT2N.
TEST(Setup, WritesWhatWasChosenAndCarriesOverTheRest) {
  const struct {
    const char* label;
    // No value means that no setup.dat exists at the start, which differs from a file holding an
    // empty line: leaving at once gives a bare line end in the first case and LPT1Y in the second.
    std::optional<std::string> before;
    // Each key goes to the menu open at that moment, so the same letter changes its meaning: in
    // ADBBX the first B opens the help menu and the second turns help off.
    std::string keys;
    std::string after;
  } cases[] = {
      {"new port, old help mode", "COM2N\r\n", "ABX", "LPT2N\r\n"},
      {"new help mode, old port", "COM2N\r\n", "BAX", "COM2Y\r\n"},
      {"both chosen", "COM2N\r\n", "ADBBX", "COM2N\r\n"},
      {"the later port choice counts", "LPT1Y\r\n", "ACAAX", "LPT1Y\r\n"},
      {"the later port choice counts, other order", "LPT1Y\r\n", "AAACX", "COM1Y\r\n"},
      {"no file, leaving at once", std::nullopt, "X", "\r\n"},
      {"no file, only a port", std::nullopt, "ABX", "LPT2\r\n"},
      {"no file, only help off", std::nullopt, "BBX", "N\r\n"},
      {"an empty line reads as LPT1 with help on", "\r\n", "X", "LPT1Y\r\n"},
      {"the last line decides", "COM1N\r\nLPT2Y\r\n", "X", "LPT2Y\r\n"},
      {"a port-only line keeps its last character as help mode", "LPT2\r\n", "X", "LPT22\r\n"},
      {"lower-case keys work", "COM2N\r\n", "bax", "COM2Y\r\n"},
      {"X in the port menu keeps the port chosen before", "LPT1Y\r\n", "ABAXX", "LPT2Y\r\n"},
      {"X in the help menu keeps the choice before", "LPT1Y\r\n", "BBBXX", "LPT1N\r\n"},
      {"keys not offered are ignored", "LPT1Y\r\n", "QAQ9DB?XX", "COM2Y\r\n"},
  };
  for (const auto& c : cases) {
    // A new directory for each case keeps one case's setup.dat and started.log from reaching the
    // next.
    ScratchDirectory dir(false);
    if (c.before) dir.write("setup.dat", *c.before);
    const ProgramRun run = runSetup(dir, c.keys);
    // A failed ASSERT leaves the whole test, so the remaining cases do not run; the EXPECT lines
    // below let them go on.
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("setup.dat"), c.after) << c.label;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
  }
}

TEST(Setup, KeysNotOfferedBeepInEveryMenu) {
  ScratchDirectory dir(false);
  dir.write("setup.dat", "LPT1Y\r\n");
  // The string is split by menu. Q beeps in the setup menu, Z and 1 in the port menu and C in the
  // help menu, which makes the four beeps; each X closes the menu it is typed in.
  const ProgramRun run = runSetup(dir, "Q" "A" "Z1" "X" "B" "C" "X" "X");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(run.screen.beeps, 4);
  EXPECT_EQ(dir.read("setup.dat"), "LPT1Y\r\n");
}

TEST(Setup, SetupMenuStandsOverTheMainMenu) {
  ScratchDirectory dir(false);
  const ProgramRun run = runSetup(dir, "X");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  // The first wait is the one at which X is typed, so this is the setup menu before it closes.
  const ScreenFile s = loadScreen(dir, "history/0001.screen");
  const char* rows[] = {"╔═══════════════════════════╗", "║  PROGRAM SETUP            ║", "║                           ║",
                        "║  A   SELECT PRINTER PORT  ║", "║  B   SELECT HELP MODE     ║", "║                           ║",
                        "║  X   RETURN TO MAIN MENU  ║", "║                           ║", "╚═══════════════════════════╝"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s.textAt(9 + i, 25, 29), rows[i]) << "row " << 9 + i;
  EXPECT_EQ(s.coloursAt(10, 25, 3), "0/6");
  // These are the rows with a choice on them. The key letter stands three columns inside the box's
  // left edge, at 25 + 3 = 28, and has a colour of its own.
  for (int row : {12, 13, 15}) {
    EXPECT_EQ(s.coloursAt(row, 28, 1), "14/6") << row;
    EXPECT_EQ(s.coloursAt(row, 29, 24), "0/6") << row;
  }
  // The box covers rows 9 to 17 and columns 25 to 53. Its shadow lies one column to the right and
  // one row below, starting one cell late on each side, so the cells at (18, 25) and (9, 54) keep
  // the background colours.
  for (int row = 10; row <= 17; ++row) EXPECT_EQ(s.coloursAt(row, 54, 1), "8/0") << row;
  EXPECT_EQ(s.coloursAt(18, 26, 29), "8/0");
  EXPECT_EQ(s.coloursAt(18, 25, 1), "1/2");
  EXPECT_EQ(s.coloursAt(9, 54, 1), "1/2");
  EXPECT_EQ(s.textAt(8, 4, 27), "║  A   CREATE NEW REFERENCE");
  EXPECT_FALSE(s.cursorShown);
}

TEST(Setup, SubMenusAndTheRedrawnSetupScreen) {
  ScratchDirectory dir(false);
  // Five keys give five waits: 1 setup, 2 port menu, 3 setup again, 4 help menu, 5 setup again.
  const ProgramRun run = runSetup(dir, "AXBXX");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  const ScreenFile setup = loadScreen(dir, "history/0001.screen");
  const ScreenFile port = loadScreen(dir, "history/0002.screen");
  const ScreenFile help = loadScreen(dir, "history/0004.screen");
  // The port menu over the setup box; the setup menu's shadow stays.
  const char* portRows[] = {"║  SELECT PRINTER PORT      ║", "║                           ║", "║  A   LPT 1                ║",
                            "║  B   LPT 2                ║", "║  C   COM 1                ║", "║  D   COM 2                ║",
                            "║  X   SETUP MENU           ║"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(port.textAt(10 + i, 25, 29), portRows[i]) << "row " << 10 + i;
  for (int row = 12; row <= 16; ++row) EXPECT_EQ(port.coloursAt(row, 28, 1), "14/6") << row;
  EXPECT_EQ(port.coloursAt(18, 26, 29), "8/0");
  // The help-mode menu, wider, with a shadow of its own.
  EXPECT_EQ(help.textAt(9, 19, 43), "╔" + [] {
    std::string bar;
    // The bar character takes several bytes in UTF-8, so the std::string fill constructor cannot
    // repeat it. 41 bars and two corners make the width of 43.
    for (int i = 0; i < 41; ++i) bar += "═";
    return bar;
  }() + "╗");
  EXPECT_EQ(help.textAt(12, 19, 43), "║  A   PRODUCT HELP MODE ON               ║");
  EXPECT_EQ(help.textAt(14, 19, 43), "║  B   PRODUCT HELP MODE OFF              ║");
  EXPECT_EQ(help.textAt(16, 19, 43), "║  X   SETUP MENU                         ║");
  for (int row : {12, 14, 16}) EXPECT_EQ(help.coloursAt(row, 22, 1), "14/6") << row;
  for (int row = 10; row <= 17; ++row) EXPECT_EQ(help.coloursAt(row, 62, 1), "8/0") << row;
  EXPECT_EQ(help.coloursAt(18, 20, 43), "8/0");
  // Back in the setup menu, neither sub-menu leaves a trace.
  EXPECT_EQ(differences(setup, loadScreen(dir, "history/0003.screen")), "");
  // The help menu with its shadow reaches from column 19 to 62, beyond the setup box on both
  // sides, so the main menu around the box must be restored too.
  EXPECT_EQ(differences(setup, loadScreen(dir, "history/0005.screen")), "");
}

// The hint line under every menu shows the port that leaving now would keep, what it leads to
// (the variable's destination, the printer settings' one, the default and which; a long name
// shortened from its front) and the help mode.
TEST(Setup, TheHintLineShowsThePortWhatItLeadsToAndTheHelpMode) {
  // At 61 characters this is too long for the hint line. The case expects three dots and the last
  // 28 characters, "...epartment/for/the/whole/year", which brings the whole hint to 71
  // characters, the width checked below.
  const std::string longFolder = "/srv/printouts/of/the/catalogue/department/for/the/whole/year";
  const struct {
    const char* label;
    std::optional<std::string> before;
    // Variables for the program's environment. An empty one counts as not set: KIV_COM1 is empty
    // in the second case, so COM1 comes from the settings file, while KIV_LPT2 wins over that
    // file's LPT2 line.
    std::vector<std::pair<std::string, std::string>> ports;
    std::string keys;
    // There is one entry for each key, showing the state before that key acts. In ABBBX the port
    // chosen by the second key first appears in the third entry.
    std::vector<std::string> hints;  // at each wait
    std::string settings = {};       // the user's printer settings file, when there is one
  } cases[] = {
      {"a file, then another port, then help off",
       "LPT1Y\r\n",
       {{"KIV_LPT1", "printer-lpt1.txt"}, {"KIV_LPT2", "pdf:printouts"}},
       "ABBBX",
       {"LPT1 = printer-lpt1.txt : PRODUCT HELP ON", "LPT1 = printer-lpt1.txt : PRODUCT HELP ON",
        "LPT2 = THE PDF FOLDER printouts : PRODUCT HELP ON", "LPT2 = THE PDF FOLDER printouts : PRODUCT HELP ON",
        "LPT2 = THE PDF FOLDER printouts : PRODUCT HELP OFF"}},
      {"the printer settings when no variable is set",
       "COM1N\r\n",
       {{"KIV_COM1", ""}, {"KIV_LPT2", "printer-lpt2.txt"}},
       "AB"
       "X",
       {"COM1 = THE PRINT QUEUE FOR TEXT office : PRODUCT HELP OFF",
        "COM1 = THE PRINT QUEUE FOR TEXT office : PRODUCT HELP OFF", "LPT2 = printer-lpt2.txt : PRODUCT HELP OFF"},
       "# the office\nCOM1 = cups-text:office\nLPT2 = pdf:printouts\n"},
      {"the default, and which: no device, no print service",
       "LPT2N\r\n",
       {},
       "X",
       {"LPT2 = THE PDF FOLDER printouts BY DEFAULT : PRODUCT HELP OFF"}},
      {"queues of the print service",
       "LPT1Y\r\n",
       {{"KIV_LPT1", "cups:office"}, {"KIV_LPT2", "cups:"}, {"KIV_COM1", "cups-raw:plotter"}},
       "AXABAC"
       "X",
       {"LPT1 = THE PRINT QUEUE office : PRODUCT HELP ON", "LPT1 = THE PRINT QUEUE office : PRODUCT HELP ON",
        "LPT1 = THE PRINT QUEUE office : PRODUCT HELP ON", "LPT1 = THE PRINT QUEUE office : PRODUCT HELP ON",
        "LPT2 = THE DEFAULT PRINT QUEUE : PRODUCT HELP ON", "LPT2 = THE DEFAULT PRINT QUEUE : PRODUCT HELP ON",
        "COM1 = THE PRINT QUEUE FOR RAW BYTES plotter : PRODUCT HELP ON"}},
      {"a long name shortened from its front",
       "COM2Y\r\n",
       {{"KIV_COM2", "pdf:" + longFolder}},
       "X",
       {"COM2 = THE PDF FOLDER ..." + longFolder.substr(longFolder.size() - 28) + " : PRODUCT HELP ON"}},
      {"no setup.dat yet",
       std::nullopt,
       {{"KIV_LPT1", "printer-lpt1.txt"}},
       "AAX",
       {"NO PORT CHOSEN YET : PRODUCT HELP OFF", "NO PORT CHOSEN YET : PRODUCT HELP OFF",
        "LPT1 = printer-lpt1.txt : PRODUCT HELP OFF"}},
      {"a setup line that names no port", "N\r\n", {}, "X", {"setup.dat NAMES NO PORT (\"N\") : PRODUCT HELP OFF"}},
      {"an empty line stands for LPT1 with help on",
       "\r\n",
       {{"KIV_LPT1", "printer-lpt1.txt"}},
       "X",
       {"LPT1 = printer-lpt1.txt : PRODUCT HELP ON"}},
  };
  for (const auto& c : cases) {
    // A machine with a parallel port has that device as LPT2's default.
    if (c.ports.empty() && std::filesystem::exists("/dev/lp1")) continue;
    ScratchDirectory dir(false);
    if (c.before) dir.write("setup.dat", *c.before);
    // The helper above takes no environment, so this test writes the stub and starts the program
    // itself.
    writeStub(dir, "catalog");
    std::vector<std::pair<std::string, std::string>> environment = c.ports;
    if (!c.settings.empty()) {
      std::filesystem::create_directories(dir.file("config/catalogue-suite"));
      dir.write("config/catalogue-suite/printers", c.settings);
      // Pointing XDG_CONFIG_HOME into the scratch directory makes the program read this case's
      // printer settings.
      environment.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
    }
    const RunResult result =
        runProgram(dir, "kiv-i", {.keys = c.keys, .environment = environment, .keepHistory = true});
    ASSERT_EQ(result.exitStatus, 0) << c.label << ": " << result.standardError;
    // The count must match before the loop, which loads one saved screen for each expected hint.
    ASSERT_EQ(loadScreen(dir).waits, static_cast<long>(c.hints.size())) << c.label;
    for (std::size_t wait = 1; wait <= c.hints.size(); ++wait) {
      // Waits count from 1 and the hints from 0, hence the wait - 1 below.
      const ScreenFile screen = historyScreen(dir, static_cast<int>(wait));
      EXPECT_EQ(hintLineText(screen), c.hints[wait - 1]) << c.label << ", wait " << wait;
      EXPECT_EQ(screen.coloursAt(23, 5, 71), "0/6") << c.label << ", wait " << wait;
    }
    // Showing where a port leads must not create anything there; the first case names both this
    // file and the printouts folder.
    EXPECT_FALSE(dir.exists("printer-lpt1.txt")) << c.label << ": nothing is opened";
    EXPECT_FALSE(dir.exists("printouts")) << c.label << ": the default's folder is made only for a printout";
  }
}

}  // namespace
}  // namespace kiv::testing
