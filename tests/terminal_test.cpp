// The programs in a real terminal: tmux runs them in an 80 x 25 window, and what it shows is
// compared with what the user must see, characters and colours.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "scratch_directory.h"
#include "tmux_session.h"

namespace kiv::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string kRecord =
    "ACME ENGINEERING LTD               VALVES, PUMPS                      0121 496 0000  MARCH....1994";

// A stand-in menu that notes it ran and what the terminal was like, then ends the chain with a
// program of the suite, which must restore the settings the chain started with.
void writeMenuStub(const ScratchDirectory& dir) {
  dir.write("catalog", "#!/bin/sh\necho catalog >> started.log\nstty -a > stty-in-menu.txt\nexec '" +
                           binDirectory() + "/kiv-test-end'\n");
  ::chmod(dir.file("catalog").c_str(), 0755);
}

std::string shellFor(const ScratchDirectory& dir, const std::string& program) {
  // The shell traps Ctrl-C, so that it lives on to note how the program ended.
  return "trap : INT; export KIV_PROGRAM_PATH='" + dir.path() + "'; cd '" + dir.path() +
         "' && stty -g > stty-before.txt && '" + binDirectory() + "/" + program +
         "' 2> stderr.txt; status=$?; stty -g > stty-after.txt; echo $status > status.txt; sleep 600";
}

struct Expected {
  int row, column;
  const char* text;
  int foreground, background;
};

TEST(RealTerminal, RecordCounterShowsItsBoxAndHandsTheTerminalOn) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kRecord + "\r\n" + kRecord + "\r\n\r\n");
  writeMenuStub(dir);
  TmuxSession tmux(shellFor(dir, "kiv-e"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key")) << slurp(dir.file("stderr.txt"));
  const auto cells = tmux.capture();
  const Expected expected[] = {
      {10, 28, "╔═════════════════════╗", 0, 6}, {11, 28, "║  NUMBER OF RECORDS  ║", 0, 6},
      {13, 28, "║  =", 0, 6},                   {13, 32, " ", 0, 6},
      {13, 33, " 3 ", 1, 6},                    {13, 36, "              ║", 0, 6},
      {15, 28, "╚════Press Any Key════╝", 0, 6}, {16, 29, "                       ", 8, 0},
      {12, 51, " ", 8, 0},                      {8, 4, "║  A   CREATE NEW REFERENCE", 1, 2},
      {12, 52, "NAMES", 1, 2},
  };
  for (const Expected& e : expected) {
    const std::u32string wanted = decodeUtf8Text(e.text);
    std::u32string got;
    bool coloursRight = true;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      const ShownCell& cell = cells[static_cast<std::size_t>(e.row - 1)][static_cast<std::size_t>(e.column - 1) + k];
      got.push_back(cell.character);
      if (cell.foreground != e.foreground || cell.background != e.background || cell.blink || cell.bold) {
        coloursRight = false;
      }
    }
    EXPECT_EQ(utf8(got), e.text) << "row " << e.row << " column " << e.column;
    EXPECT_TRUE(coloursRight) << "colours at row " << e.row << " column " << e.column;
  }
  tmux.sendKeys("k");
  ASSERT_TRUE(waitForFile(dir.file("status.txt")));
  EXPECT_EQ(slurp(dir.file("status.txt")), "0\n") << slurp(dir.file("stderr.txt"));
  EXPECT_EQ(slurp(dir.file("started.log")), "catalog\n");
  // Raw across the chain: the menu found no echo and no line editing...
  const std::string inMenu = slurp(dir.file("stty-in-menu.txt"));
  EXPECT_NE(inMenu.find("-icanon"), std::string::npos) << inMenu;
  EXPECT_NE(inMenu.find("-echo "), std::string::npos) << inMenu;
  // ...and the end of the chain put back exactly what the first program found.
  EXPECT_EQ(slurp(dir.file("stty-after.txt")), slurp(dir.file("stty-before.txt")));
}

TEST(RealTerminal, InterruptRestoresTheTerminal) {
  ScratchDirectory dir(false);
  writeMenuStub(dir);
  TmuxSession tmux(shellFor(dir, "kiv-e"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key"));
  tmux.sendKeys("C-c");
  ASSERT_TRUE(waitForFile(dir.file("status.txt")));
  EXPECT_EQ(slurp(dir.file("status.txt")), "130\n");
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_EQ(slurp(dir.file("stty-after.txt")), slurp(dir.file("stty-before.txt")));
}

TEST(RealTerminal, SmallTerminalIsRefusedWithAClearMessage) {
  ScratchDirectory dir(false);
  writeMenuStub(dir);
  TmuxSession tmux(shellFor(dir, "kiv-e"), 70, 20);
  ASSERT_TRUE(waitForFile(dir.file("status.txt")));
  EXPECT_EQ(slurp(dir.file("status.txt")), "1\n");
  EXPECT_NE(slurp(dir.file("stderr.txt")).find("kiv-e: the terminal is 70 x 20; the catalogue needs at least 80 x 25"),
            std::string::npos)
      << slurp(dir.file("stderr.txt"));
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_EQ(slurp(dir.file("stty-after.txt")), slurp(dir.file("stty-before.txt")));
}

TEST(RealTerminal, AProgramRefusingASmallTerminalInTheMiddleOfAChainRestoresIt) {
  ScratchDirectory dir(false);
  // The menu stand-in narrows the window and starts the counter again: the second kiv-e finds the
  // terminal raw from the first and must put back what the chain started with.
  dir.write("catalog", "#!/bin/sh\necho catalog >> started.log\nstty cols 70\nexec '" + binDirectory() + "/kiv-e'\n");
  ::chmod(dir.file("catalog").c_str(), 0755);
  TmuxSession tmux(shellFor(dir, "kiv-e"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key"));
  tmux.sendKeys("k");
  ASSERT_TRUE(waitForFile(dir.file("status.txt")));
  EXPECT_EQ(slurp(dir.file("status.txt")), "1\n");
  EXPECT_NE(slurp(dir.file("stderr.txt")).find("kiv-e: the terminal is 70 x 25"), std::string::npos)
      << slurp(dir.file("stderr.txt"));
  EXPECT_EQ(slurp(dir.file("stty-after.txt")), slurp(dir.file("stty-before.txt")));
}

TEST(RealTerminal, ACrashSignalEndsTheModuleWithTheTerminalRestored) {
  ScratchDirectory dir(false);
  writeMenuStub(dir);
  TmuxSession tmux(shellFor(dir, "kiv-e"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key"));
  // The counter is the shell's child in the pane.
  const std::string shell = tmux.panePid();
  ASSERT_FALSE(shell.empty());
  ASSERT_EQ(std::system(("pkill -SEGV -P " + shell + " -x kiv-e").c_str()), 0);
  ASSERT_TRUE(waitForFile(dir.file("status.txt")));
  EXPECT_NE(slurp(dir.file("status.txt")), "0\n");
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_EQ(slurp(dir.file("stty-after.txt")), slurp(dir.file("stty-before.txt")));
}

TEST(RealTerminal, SetupKeepsTheOldFileWhenTheDiskIsFull) {
  ScratchDirectory dir(false);
  writeMenuStub(dir);
  dir.write("setup.dat", "COM2N\r\n");
  // No file may grow at all; the report goes through a pipe, which the limit does not touch.
  dir.write("limited", "#!/bin/sh\ntrap '' XFSZ\nulimit -f 0\nexec \"$@\"\n");
  ::chmod(dir.file("limited").c_str(), 0755);
  TmuxSession tmux("cd '" + dir.path() + "' && stty -g > stty-before.txt && ./limited '" + binDirectory() +
                   "/kiv-i' 2>&1 >/dev/tty | cat > stderr.txt; stty -g > stty-after.txt; echo done > status.txt; "
                   "sleep 600");
  ASSERT_TRUE(tmux.waitForText("PROGRAM SETUP"));
  tmux.sendKeys("A");
  ASSERT_TRUE(tmux.waitForText("SELECT PRINTER PORT "));
  tmux.sendKeys("B");
  tmux.sendKeys("X");
  ASSERT_TRUE(waitForFile(dir.file("status.txt")));
  EXPECT_EQ(slurp(dir.file("stderr.txt")), "kiv-i: setup.dat: cannot write: File too large\n");
  EXPECT_EQ(slurp(dir.file("setup.dat")), "COM2N\r\n");
  EXPECT_FALSE(dir.exists("started.log"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 8u) << "a temporary file was left behind";
  EXPECT_EQ(slurp(dir.file("stty-after.txt")), slurp(dir.file("stty-before.txt")));
}

TEST(RealTerminal, ASecondSuiteOnTheFolderIsRefusedAndTheFirstGoesOn) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kRecord + "\r\n" + kRecord + "\r\n");
  const std::string catalog = "'" + binDirectory() + "/catalog'";
  TmuxSession first("cd '" + dir.path() + "' && " + catalog + " 2> stderr-1.txt; echo $? > status-1.txt; sleep 600");
  ASSERT_TRUE(first.waitForText("PRESS THE KEY OF A MENU ENTRY"));
  first.sendKeys("G");
  ASSERT_TRUE(first.waitForText("NUMBER OF RECORDS"));
  const std::string catalogue = slurp(dir.file("catalog.dat"));

  TmuxSession second("cd '" + dir.path() + "' && stty -g > stty-before.txt && " + catalog +
                     " 2> stderr-2.txt; echo $? > status-2.txt; stty -g > stty-after.txt; sleep 600");
  ASSERT_TRUE(waitForFile(dir.file("stty-after.txt")));
  EXPECT_EQ(slurp(dir.file("status-2.txt")), "1\n");
  const std::string refused = slurp(dir.file("stderr-2.txt"));
  EXPECT_NE(refused.find("catalog: the catalogue in this folder is in use by process "), std::string::npos) << refused;
  EXPECT_NE(refused.find(" (kiv-e)\n"), std::string::npos) << refused;
  EXPECT_EQ(slurp(dir.file("stty-after.txt")), slurp(dir.file("stty-before.txt")));
  EXPECT_EQ(second.text().find("CATALOGUE DATABASE"), std::string::npos) << "the refused suite drew its menu";

  // The first goes on: back to the menu, then out.
  first.sendKeys("k");
  ASSERT_TRUE(first.waitForText("PRESS THE KEY OF A MENU ENTRY"));
  first.sendKeys("X");
  ASSERT_TRUE(waitForFile(dir.file("status-1.txt")));
  EXPECT_EQ(slurp(dir.file("status-1.txt")), "0\n") << slurp(dir.file("stderr-1.txt"));
  EXPECT_EQ(slurp(dir.file("catalog.dat")), catalogue);

  // Now a suite starts there.
  TmuxSession third("cd '" + dir.path() + "' && " + catalog + " 2> stderr-3.txt; echo $? > status-3.txt; sleep 600");
  EXPECT_TRUE(third.waitForText("PRESS THE KEY OF A MENU ENTRY")) << slurp(dir.file("stderr-3.txt"));
  third.sendKeys("X");
  ASSERT_TRUE(waitForFile(dir.file("status-3.txt")));
  EXPECT_EQ(slurp(dir.file("status-3.txt")), "0\n");
}

}  // namespace
}  // namespace kiv::testing
