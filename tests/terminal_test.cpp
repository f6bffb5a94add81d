// The programs in a real terminal: tmux runs them in a window (80 x 25 unless told), and what it
// shows is compared with what the user must see, characters and colours; on every way out the
// shell must get its screen and settings back as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "harness.h"
#include "hex.h"
#include "print_server.h"
#include "scratch_directory.h"
#include "tmux_session.h"

namespace kiv::testing {
namespace {

const std::string kRecord =
    "ACME ENGINEERING LTD               VALVES, PUMPS                      0121 496 0000  MARCH....1994";

// A stand-in menu that notes it ran and what the terminal was like, then ends the chain with a
// program of the suite, which must restore the settings the chain started with.
void writeMenuStub(const ScratchDirectory& dir) {
  dir.write("catalog", "#!/bin/sh\necho catalog >> started.log\nstty -a > stty-in-menu.txt\nexec '" +
                           binDirectory() + "/kiv-test-end'\n");
  ::chmod(dir.file("catalog").c_str(), 0755);
}

// What the shell shows before the suite starts.
const std::vector<std::string> kShellText = {"shell text from before the suite", "  and its second line"};

// A shell that shows kShellText, notes the terminal settings, runs the command line, notes the
// settings and the exit status again and stays. The shell traps Ctrl-C, so that it lives on to
// note how the program ended.
std::string shellRunning(const ScratchDirectory& dir, const std::string& commandLine) {
  std::string shell =
      "trap : INT; export KIV_PROGRAM_PATH='" + dir.path() + "'; cd '" + dir.path() + "' && printf '%s\\n'";
  for (const std::string& line : kShellText) shell += " '" + line + "'";
  return shell + " && stty -g > stty-before.txt && stty -a >> stty-before.txt && " + commandLine +
         "; status=$?; stty -g > stty-after.txt; stty -a >> stty-after.txt; echo $status > status.txt; sleep 600";
}

std::string shellFor(const ScratchDirectory& dir, const std::string& program) {
  return shellRunning(dir, "'" + binDirectory() + "/" + program + "' 2> stderr.txt");
}

// The pane as the shell left it, kShellText and then the lines given, the rest of its rows blank.
std::string shellPane(const std::vector<std::string>& more = {}, int rows = 25) {
  std::vector<std::string> lines = kShellText;
  lines.insert(lines.end(), more.begin(), more.end());
  std::string pane;
  for (int row = 0; row < rows; ++row) {
    pane += (row < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(row)] : "") + "\n";
  }
  return pane;
}

// Once the program has ended: the shell's screen is back as it was, the cursor below its text,
// and the terminal settings are those from before.
// The status file is written once the program has ended, but tmux may not have read the
// program's last output yet: the pane is awaited.
void expectTheShellBack(TmuxSession& tmux, const ScratchDirectory& dir, const std::vector<std::string>& more = {},
                        int rows = 25) {
  const int cursorRow = static_cast<int>(kShellText.size() + more.size()) + 1;
  // The shell's screen begins in the window's corner, whatever its size.
  waitUntil([&] {
    const ScreenFile shown = tmux.screenAt(0, 0);
    return tmux.text() == shellPane(more, rows) && shown.cursorRow == cursorRow && shown.cursorShown;
  });
  EXPECT_EQ(tmux.text(), shellPane(more, rows));
  const ScreenFile shown = tmux.screenAt(0, 0);
  EXPECT_EQ(shown.cursorRow, cursorRow);
  EXPECT_EQ(shown.cursorColumn, 1);
  EXPECT_TRUE(shown.cursorShown);
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
}

// The shell's screen is back in a window resized while the suite ran: the settings are those from
// before but for the window's size (sizeBefore, sizeAfter as stty -a tells them).
void expectTheShellBackInAResizedWindow(TmuxSession& tmux, const ScratchDirectory& dir, const std::string& sizeBefore,
                                        const std::string& sizeAfter) {
  waitUntil([&] { return tmux.text() == shellPane(); });
  EXPECT_EQ(tmux.text(), shellPane());
  std::string before = readWholeFile(dir.file("stty-before.txt"));
  before.replace(before.find(sizeBefore), sizeBefore.size(), sizeAfter);
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), before);
}

// The counter's screen on a catalogue of one record as the scripted console keeps it at the key
// wait. A real terminal shows it once its last cells (the shadow below the prompt) and the cursor
// have reached tmux, which the tests await before they take it for their reference.
ScreenFile countedScreen() {
  ScratchDirectory scripted(false);
  scripted.write("catalog.dat", kRecord + "\r\n");
  writeStub(scripted, "catalog");
  runProgram(scripted, "kiv-e", {.keys = "k", .keepHistory = true});
  return historyScreen(scripted, 1);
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
  ASSERT_TRUE(tmux.waitForText("Press Any Key")) << readWholeFile(dir.file("stderr.txt"));
  const Expected expected[] = {
      {10, 28, "╔═════════════════════╗", 0, 6}, {11, 28, "║  NUMBER OF RECORDS  ║", 0, 6},
      {13, 28, "║  =", 0, 6},                   {13, 32, " ", 0, 6},
      {13, 33, " 3 ", 1, 6},                    {13, 36, "              ║", 0, 6},
      {15, 28, "╚════Press Any Key════╝", 0, 6}, {16, 29, "                       ", 8, 0},
      {12, 51, " ", 8, 0},                      {8, 4, "║  A   CREATE NEW REFERENCE", 1, 2},
      {12, 52, "NAMES", 1, 2},
  };
  // What differs from the expected cells, text and colours; the screen the prompt belongs to
  // may still be on its way to tmux (the shadow below the prompt comes after it), so it is
  // awaited.
  const auto wrongCells = [&] {
    const auto cells = tmux.capture();
    std::string wrong;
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
      const std::string where = " at row " + std::to_string(e.row) + " column " + std::to_string(e.column) + "\n";
      if (utf8(got) != e.text) wrong += "\"" + utf8(got) + "\" instead of \"" + e.text + "\"" + where;
      if (!coloursRight) wrong += "colours" + where;
    }
    return wrong;
  };
  waitUntil([&] { return wrongCells().empty(); });
  EXPECT_EQ(wrongCells(), "");
  tmux.sendKeys("k");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
  EXPECT_EQ(readWholeFile(dir.file("started.log")), "catalog\n");
  // Raw across the chain: the menu found no echo and no line editing...
  const std::string inMenu = readWholeFile(dir.file("stty-in-menu.txt"));
  EXPECT_NE(inMenu.find("-icanon"), std::string::npos) << inMenu;
  EXPECT_NE(inMenu.find("-echo "), std::string::npos) << inMenu;
  // ...and the end of the chain put back exactly what the first program found.
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
  expectTheShellBack(tmux, dir);
}

// Escape and a letter typed at once are two keys: the Escape ends the counter's wait, and the
// letter, read with it, reaches the next program of the chain, where it ends the wait again.
TEST(RealTerminal, AKeyReadAheadOfAnEscapeSurvivesTheStartOfTheNextProgram) {
  ScratchDirectory dir(false);
  // The stand-in notes the bytes handed down to it (those for its own process, which exec keeps).
  dir.write("catalog",
            "#!/bin/sh\ncase \"$KIV_TYPED_AHEAD\" in \"$$:\"*) ahead=${KIV_TYPED_AHEAD#*:} ;; *) ahead= ;; esac\n"
            "echo \"catalog $ahead\" >> started.log\nif [ ! -e again ]; then touch again; exec '" +
                binDirectory() + "/kiv-e'; fi\nexec '" + binDirectory() + "/kiv-test-end'\n");
  ::chmod(dir.file("catalog").c_str(), 0755);
  TmuxSession tmux(shellFor(dir, "kiv-e"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key"));
  tmux.sendKeys("-H 1b 78");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
  EXPECT_EQ(readWholeFile(dir.file("started.log")), "catalog 78\ncatalog \n");
}

TEST(RealTerminal, InterruptRestoresTheTerminal) {
  ScratchDirectory dir(false);
  writeMenuStub(dir);
  TmuxSession tmux(shellFor(dir, "kiv-e"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key"));
  tmux.sendKeys("C-c");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "130\n");
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
  expectTheShellBack(tmux, dir);
}

TEST(RealTerminal, SettingsHandedDownThatAreNotThisTerminalsAreNeverPutOnIt) {
  // The value as the chain hands it down: the settings, then the device and inode of the terminal.
  struct HandedDown {
    struct termios settings;
    dev_t device;
    ino_t inode;
  };
  const std::string zeros(2 * sizeof(struct termios), '0');
  const std::string zerosBesideNoTerminal(2 * sizeof(HandedDown), '0');
  const struct {
    const char* label;
    std::string before;  // run in the shell before the program
    std::string value;
  } cases[] = {
      {"all-zero settings", "", zeros},
      {"all-zero settings beside a terminal that is none", "", zerosBesideNoTerminal},
      {"no hex at all", "", "settings"},
      {"a raw terminal and all-zero settings", "stty raw -echo; ", zerosBesideNoTerminal},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kRecord + "\r\n");
    writeMenuStub(dir);
    TmuxSession tmux(shellRunning(
        dir, c.before + "KIV_TERMINAL_SETTINGS='" + c.value + "' '" + binDirectory() + "/kiv-e' 2> stderr.txt"));
    ASSERT_TRUE(tmux.waitForText("Press Any Key")) << c.label;
    tmux.sendKeys("k");
    ASSERT_TRUE(waitForLines(dir.file("status.txt"))) << c.label;
    EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << c.label << readWholeFile(dir.file("stderr.txt"));
    EXPECT_EQ(readWholeFile(dir.file("started.log")), "catalog\n") << c.label;
    if (c.before.empty()) {
      expectTheShellBack(tmux, dir);
      continue;
    }
    // A terminal the chain found raw is left sane, as `stty sane` leaves it.
    const std::string after = readWholeFile(dir.file("stty-after.txt"));
    std::istringstream words(after);
    std::vector<std::string> settings{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    for (const char* flag : {"icanon", "isig", "echo", "opost", "icrnl", "onlcr", "cread"}) {
      EXPECT_NE(std::find(settings.begin(), settings.end(), flag), settings.end()) << c.label << ": " << flag << "\n"
                                                                                   << after;
    }
  }
}

// Settings made up for this very terminal, sane in every flag but with another interrupt key
// and no end-of-file key: whether in the form of old or bound to the process as the chain binds
// them, the chain does not take them, and the shell ends with the keys it had.
TEST(RealTerminal, MadeUpSettingsWithOtherControlCharactersAreNeverPutOnTheTerminal) {
  struct HandedDown {
    struct termios settings;
    dev_t device;
    ino_t inode;
  };
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kRecord + "\r\n");
  writeMenuStub(dir);
  const std::string kivE = "'" + binDirectory() + "/kiv-e'";
  TmuxSession tmux(shellRunning(
      dir, "until [ -e go ]; do sleep 0.02; done; KIV_TERMINAL_SETTINGS=\"$(cat forged)\" " + kivE +
               " 2> stderr.txt; touch first.done; sh -c 'KIV_TERMINAL_SETTINGS=\"$$:$(cat forged)\" exec " + kivE +
               "' 2>> stderr.txt"));
  const int tty = ::open(tmux.paneTty().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(tty, 0);
  HandedDown forged;
  std::memset(&forged, 0, sizeof forged);
  struct stat st;
  ASSERT_EQ(::tcgetattr(tty, &forged.settings), 0);
  ASSERT_EQ(::fstat(tty, &st), 0);
  ::close(tty);
  forged.settings.c_cc[VINTR] = 'q';
  forged.settings.c_cc[VEOF] = 0;
  forged.device = st.st_dev;
  forged.inode = st.st_ino;
  dir.write("forged", toHex(&forged, sizeof forged));
  dir.write("go", "");
  ASSERT_TRUE(tmux.waitForText("Press Any Key"));
  tmux.sendKeys("k");
  ASSERT_TRUE(waitUntil([&] { return dir.exists("first.done"); })) << readWholeFile(dir.file("stderr.txt"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key"));
  tmux.sendKeys("k");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
  expectTheShellBack(tmux, dir);
}

TEST(RealTerminal, AScreenFileCutShortUnderARunningProgramIsNoFailure) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kRecord + "\r\n");
  writeMenuStub(dir);
  TmuxSession tmux(shellFor(dir, "kiv-e"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key"));
  // Anyone holding the chain's memory file can cut it short.
  const std::string pid = commandOutput("pgrep -P " + tmux.panePid() + " -x kiv-e");
  ASSERT_FALSE(pid.empty());
  const std::string fds = "/proc/" + pid.substr(0, pid.find('\n')) + "/fd";
  int cut = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fds)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored).string().rfind("/memfd:kiv-screen", 0) != 0) continue;
    std::filesystem::resize_file(entry.path(), 100);
    ++cut;
  }
  ASSERT_EQ(cut, 1);
  tmux.sendKeys("k");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
  EXPECT_EQ(readWholeFile(dir.file("started.log")), "catalog\n");
  expectTheShellBack(tmux, dir);
}

constexpr const char* kEnlargeNotice = "Please enlarge the window to 80 x 25 (it is 70 x 20).";

TEST(RealTerminal, ASmallWindowAtStartShowsANoticeAndKeepsTheKeysTypedMeanwhile) {
  // Enlarged, the program goes on with the key typed while the notice showed; Ctrl-C leaves.
  for (const bool interrupt : {false, true}) {
    SCOPED_TRACE(interrupt ? "Ctrl-C at the notice" : "enlarged");
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kRecord + "\r\n");
    writeMenuStub(dir);
    TmuxSession tmux(shellFor(dir, "kiv-e"), 70, 20);
    ASSERT_TRUE(tmux.waitForText(kEnlargeNotice)) << tmux.text();
    if (interrupt) {
      tmux.sendKeys("C-c");
      ASSERT_TRUE(waitForLines(dir.file("status.txt")));
      EXPECT_EQ(readWholeFile(dir.file("status.txt")), "130\n");
      EXPECT_FALSE(dir.exists("started.log"));
      expectTheShellBack(tmux, dir, {}, 20);
      continue;
    }
    tmux.sendKeys("k");
    tmux.resize(80, 25);
    ASSERT_TRUE(waitForLines(dir.file("status.txt"))) << tmux.text();
    EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
    EXPECT_EQ(readWholeFile(dir.file("started.log")), "catalog\n");
    expectTheShellBackInAResizedWindow(tmux, dir, "rows 20; columns 70", "rows 25; columns 80");
  }
}

TEST(RealTerminal, AProgramFindingASmallWindowInTheMiddleOfAChainWaitsAndRepaintsTheChainsScreen) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kRecord + "\r\n");
  // The menu stand-in narrows the window and starts the counter once more: the second kiv-e shows
  // the notice, and once the window is large enough, the screen the first one left, then its own.
  dir.write("catalog", "#!/bin/sh\necho catalog >> started.log\nif [ -e again ]; then exec '" + binDirectory() +
                           "/kiv-test-end'; fi\ntouch again\nstty cols 70 rows 20\nexec '" + binDirectory() +
                           "/kiv-e'\n");
  ::chmod(dir.file("catalog").c_str(), 0755);
  TmuxSession tmux(shellFor(dir, "kiv-e"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key"));
  const ScreenFile counted = countedScreen();
  ASSERT_TRUE(waitUntil([&] { return differences(counted, tmux.screen()).empty(); }))
      << differences(counted, tmux.screen());
  tmux.sendKeys("k");
  ASSERT_TRUE(tmux.waitForText(kEnlargeNotice)) << tmux.text();
  tmux.resize(90, 25);
  ASSERT_TRUE(waitUntil([&] { return differences(counted, tmux.screen()).empty(); })) << tmux.text();
  EXPECT_EQ(tmux.outsideTheScreen(), "");
  tmux.sendKeys("k");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
  EXPECT_EQ(readWholeFile(dir.file("started.log")), "catalog\ncatalog\n");
  expectTheShellBackInAResizedWindow(tmux, dir, "rows 25; columns 80", "rows 25; columns 90");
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
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_NE(readWholeFile(dir.file("status.txt")), "0\n");
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
  expectTheShellBack(tmux, dir);
}

// One handler undoes everything on an ending signal: during a save on a real terminal, the
// temporary file goes, the old file stays and the shell gets its screen and settings back.
TEST(RealTerminal, AnEndingSignalDuringASaveLeavesTheOldFileNoTemporaryOneAndTheTerminalRestored) {
  std::string large;
  for (int i = 0; i < 500000; ++i) large += std::string(98, 'A') + "\r\n";  // about 50 MB
  ScratchDirectory dir(false);
  dir.write("catalog.dat", large);
  dir.write("catalog.bak", "AN OLD BACKUP\r\n");
  writeMenuStub(dir);
  TmuxSession tmux(shellFor(dir, "kiv-f"));
  const std::string shell = tmux.panePid();
  ASSERT_FALSE(shell.empty());
  // The backup is held still the moment its temporary file is seen, so that a busy machine
  // cannot let it finish before the signal comes; the signal then waits for it to go on.
  pid_t backup = 0;
  ASSERT_TRUE(waitUntil([&] {
    backup = static_cast<pid_t>(std::atol(commandOutput("pgrep -P " + shell + " -x kiv-f").c_str()));
    return backup > 0;
  }));
  waitForTemporaryFile(dir.path());
  ASSERT_EQ(::kill(backup, SIGSTOP), 0) << "the backup ended before its temporary file was seen";
  ASSERT_FALSE(temporaryFiles(dir.path()).empty()) << "the backup was done before it could be held";
  ASSERT_EQ(::kill(backup, SIGTERM), 0);
  ASSERT_EQ(::kill(backup, SIGCONT), 0);
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "143\n");
  EXPECT_EQ(dir.read("catalog.bak"), "AN OLD BACKUP\r\n");
  EXPECT_TRUE(temporaryFiles(dir.path()).empty());
  EXPECT_FALSE(dir.exists("started.log"));
  // The shell says how its command ended, on the line where the program began.
  expectTheShellBack(tmux, dir, {"Terminated"});
}

TEST(RealTerminal, SetupKeepsTheOldFileWhenTheDiskIsFull) {
  ScratchDirectory dir(false);
  writeMenuStub(dir);
  dir.write("setup.dat", "COM2N\r\n");
  // No file may grow at all; the report goes through a pipe, which the limit does not touch.
  dir.write("limited", "#!/bin/sh\ntrap '' XFSZ\nulimit -f 0\nexec \"$@\"\n");
  ::chmod(dir.file("limited").c_str(), 0755);
  TmuxSession tmux(
      shellRunning(dir, "{ ./limited '" + binDirectory() + "/kiv-i' 2>&1 >/dev/tty | cat > stderr.txt; }"));
  ASSERT_TRUE(tmux.waitForText("PROGRAM SETUP"));
  tmux.sendKeys("A");
  ASSERT_TRUE(tmux.waitForText("LPT 1"));  // the setup menu itself says "SELECT PRINTER PORT"
  tmux.sendKeys("B");
  tmux.sendKeys("X");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("stderr.txt")), "kiv-i: setup.dat: cannot write: File too large\n");
  EXPECT_EQ(readWholeFile(dir.file("setup.dat")), "COM2N\r\n");
  EXPECT_FALSE(dir.exists("started.log"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 8u) << "a temporary file was left behind";
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
  expectTheShellBack(tmux, dir);
}

// The real menu on the demo data, every program found beside it.
std::string menuShell(const ScratchDirectory& dir) { return shellFor(dir, "catalog"); }

void writeDemoCatalogue(const ScratchDirectory& dir) {
  dir.write("catalog.dat", readWholeFile(std::string(KIV_SOURCE_DIR) + "/demo-data/catalog.dat"));
}

TEST(RealTerminal, EveryWayOutOfTheMenuGivesTheShellItsScreenAndSettingsBack) {
  const struct {
    const char* name;
    int columns, rows;
    std::function<void(TmuxSession&)> leave;
    const char* status;
  } cases[] = {
      {"X", 80, 25, [](TmuxSession& tmux) { tmux.sendKeys("X"); }, "0\n"},
      {"X in a larger window", 120, 40, [](TmuxSession& tmux) { tmux.sendKeys("X"); }, "0\n"},
      {"Ctrl-C inside a module", 80, 25,
       [](TmuxSession& tmux) {
         tmux.sendKeys("G");
         ASSERT_TRUE(tmux.waitForText("Press Any Key"));
         tmux.sendKeys("C-c");
       },
       "130\n"},
      {"Ctrl-C inside a module in a larger window", 120, 40,
       [](TmuxSession& tmux) {
         tmux.sendKeys("D");
         ASSERT_TRUE(tmux.waitForText("SEARCH FOR"));
         tmux.type("pum");
         tmux.sendKeys("C-c");
       },
       "130\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir(false);
    writeDemoCatalogue(dir);
    TmuxSession tmux(menuShell(dir), c.columns, c.rows);
    ASSERT_TRUE(tmux.waitForText("PRESS THE KEY OF A MENU ENTRY")) << tmux.text();
    // A larger window shows the screen in its middle and nothing else.
    EXPECT_EQ(tmux.outsideTheScreen(), "");
    c.leave(tmux);
    ASSERT_TRUE(waitForLines(dir.file("status.txt"))) << tmux.text();
    EXPECT_EQ(readWholeFile(dir.file("status.txt")), c.status) << readWholeFile(dir.file("stderr.txt"));
    expectTheShellBack(tmux, dir, {}, c.rows);
  }
}

TEST(RealTerminal, AFatalErrorIsReportedInTheShellOnceItsScreenIsBack) {
  const std::string alone = "alone";  // a folder where kiv-e finds no menu program to start
  const struct {
    const char* name;
    std::function<void(const ScratchDirectory&)> prepare;
    std::string commandLine;
    const char* keys;
    std::string report;
  } cases[] = {
      {"an error of the data files",
       [](const ScratchDirectory& dir) { std::filesystem::create_directory(dir.file("catalog.dat")); },
       "'" + binDirectory() + "/kiv-e'", nullptr, "kiv-e: catalog.dat: cannot open: it is a folder, not a plain file"},
      {"a program that cannot start",
       [&](const ScratchDirectory& dir) {
         std::filesystem::create_directory(dir.file(alone));
         std::filesystem::copy_file(binDirectory() + "/kiv-e", dir.file(alone + "/kiv-e"));
       },
       "'./" + alone + "/kiv-e'", "k", "kiv-e: catalog: cannot start: no such program in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir(false);
    c.prepare(dir);
    TmuxSession tmux(shellRunning(dir, c.commandLine));
    if (c.keys != nullptr) {
      ASSERT_TRUE(tmux.waitForText("Press Any Key"));
      tmux.sendKeys(c.keys);
    }
    ASSERT_TRUE(waitForLines(dir.file("status.txt"))) << tmux.text();
    EXPECT_EQ(readWholeFile(dir.file("status.txt")), "1\n");
    std::string report = c.report;
    if (c.keys != nullptr) report += dir.path() + ", " + std::filesystem::canonical(dir.file(alone)).string();
    // The report as the shell shows it, in rows of 80.
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < report.size(); at += 80) rows.push_back(report.substr(at, 80));
    expectTheShellBack(tmux, dir, rows);
  }
}

// In a window of the screen's size and in a larger one, where the screen comes back in the middle.
TEST(RealTerminal, CtrlZThenFgBringsTheSearchScreenBackWithoutAKey) {
  // The screen the scripted console keeps at the same wait.
  ScratchDirectory scripted(false);
  writeDemoCatalogue(scripted);
  RunOptions options;
  options.keys = "pum";
  options.keepHistory = true;
  runProgram(scripted, "kiv-g", options);
  const ScreenFile expected = loadScreen(scripted);
  ASSERT_NE(expected.row(10).find("SEARCH FOR pum"), std::string::npos) << expected.row(10);

  for (const auto& [columns, rows] : {std::pair(80, 25), std::pair(120, 40)}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    ScratchDirectory dir(false);
    writeDemoCatalogue(dir);
    // A shell with job control, as a user has it.
    TmuxSession tmux("cd '" + dir.path() + "' && PS1='$ ' HISTFILE=/dev/null exec bash --norc --noprofile -i", columns,
                     rows);
    ASSERT_TRUE(tmux.waitForText("$"));
    const std::string command = "'" + binDirectory() + "/kiv-g'";
    tmux.type(command);
    tmux.sendKeys("Enter");
    ASSERT_TRUE(tmux.waitForText("SEARCH FOR"));
    tmux.type("pum");
    ASSERT_TRUE(tmux.waitForText("SEARCH FOR pum"));
    tmux.sendKeys("C-z");
    // The shell's own screen is back: its command line and the note of the stopped job.
    ASSERT_TRUE(tmux.waitForText("Stopped")) << tmux.text();
    EXPECT_EQ(tmux.text().find("SEARCH FOR"), std::string::npos) << tmux.text();
    EXPECT_EQ(tmux.text().rfind("$ " + command.substr(0, 60), 0), 0u) << tmux.text();
    tmux.type("fg");
    tmux.sendKeys("Enter");
    // Back without a key, cell for cell, the cursor where the search text goes on, and the
    // shell's text around the screen gone.
    EXPECT_TRUE(waitUntil([&] {
      return differences(expected, tmux.screen()).empty() && tmux.outsideTheScreen().empty();
    })) << differences(expected, tmux.screen())
        << tmux.text();
    const ScreenFile shown = tmux.screen();
    EXPECT_EQ(std::make_pair(shown.cursorRow, shown.cursorColumn),
              std::make_pair(expected.cursorRow, expected.cursorColumn));
    EXPECT_TRUE(shown.cursorShown);
    // The search goes on from where it was.
    tmux.type("ps");
    tmux.sendKeys("Enter");
    EXPECT_TRUE(tmux.waitForText("RECORDS FOUND:")) << tmux.text();
  }
}

// The search field echoes its editing at once: after Left and Backspace the terminal shows the
// text over the field's dots, the dot back where the line was shorter, and the cursor where the
// next character goes, cell for cell as the scripted console keeps the same line.
TEST(RealTerminal, TheSearchFieldShowsEachEditAsItIsTyped) {
  ScratchDirectory dir(false);
  writeDemoCatalogue(dir);
  ScratchDirectory scripted(false);
  writeDemoCatalogue(scripted);
  runProgram(scripted, "kiv-g", {.keys = "pumxs\x1b[D\x7f"});
  const ScreenFile expected = loadScreen(scripted);
  ASSERT_NE(expected.row(10).find("SEARCH FOR pums" + std::string(31, '.') + " ║"), std::string::npos)
      << expected.row(10);
  ASSERT_EQ(std::make_pair(expected.cursorRow, expected.cursorColumn), std::make_pair(10, 32));

  writeMenuStub(dir);
  TmuxSession tmux(shellFor(dir, "kiv-g"));
  ASSERT_TRUE(tmux.waitForText("SEARCH FOR")) << readWholeFile(dir.file("stderr.txt"));
  tmux.type("pumxs");
  tmux.sendKeys("Left");
  tmux.sendKeys("BSpace");
  EXPECT_TRUE(waitUntil([&] {
    const ScreenFile shown = tmux.screen();
    return differences(expected, shown).empty() && shown.cursorColumn == 32;
  })) << differences(expected, tmux.screen())
      << tmux.text();
  EXPECT_TRUE(tmux.screen().cursorShown);
  tmux.type("p");
  tmux.sendKeys("Enter");
  EXPECT_TRUE(tmux.waitForText("RECORDS FOUND:")) << tmux.text();
  EXPECT_NE(tmux.rowText(10).find("SEARCH FOR PUMPS..."), std::string::npos) << tmux.rowText(10);
}

TEST(RealTerminal, AProgramContinuedAfterAStopThatCtrlZDidNotBringRepaintsItsScreen) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kRecord + "\r\n");
  writeMenuStub(dir);
  TmuxSession tmux(shellFor(dir, "kiv-e"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key"));
  const ScreenFile counted = countedScreen();
  ASSERT_TRUE(waitUntil([&] { return differences(counted, tmux.screen()).empty(); }))
      << differences(counted, tmux.screen());
  const std::string signal = "pkill -P " + tmux.panePid() + " -x kiv-e -";
  ASSERT_EQ(std::system((signal + "STOP").c_str()), 0);
  // Meanwhile something else writes over the screen.
  std::ofstream(tmux.paneTty()) << "\x1b[12;30HWRITTEN OVER" << std::flush;
  ASSERT_TRUE(tmux.waitForText("WRITTEN OVER"));
  ASSERT_EQ(std::system((signal + "CONT").c_str()), 0);
  EXPECT_TRUE(waitUntil([&] { return differences(counted, tmux.screen()).empty(); }))
      << differences(counted, tmux.screen());
  tmux.sendKeys("k");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n");
  expectTheShellBack(tmux, dir);
}

TEST(RealTerminal, AResizeDuringTheMenuShowsTheNoticeThenTheSameScreenAndTheSuiteGoesOn) {
  // The menu as the scripted console keeps it at its first key wait.
  ScratchDirectory scripted(false);
  writeDemoCatalogue(scripted);
  writeStub(scripted, "kiv-e");
  runProgram(scripted, "catalog", {.keys = "G", .keepHistory = true});
  const ScreenFile menu = historyScreen(scripted, 1);
  ASSERT_NE(menu.row(23).find("PRESS THE KEY OF A MENU ENTRY"), std::string::npos) << menu.row(23);

  ScratchDirectory dir(false);
  writeDemoCatalogue(dir);
  TmuxSession tmux(menuShell(dir));
  // The whole menu, the rows below its prompt and the cursor included, before the window changes.
  ASSERT_TRUE(waitUntil([&] { return differences(menu, tmux.screen()).empty(); })) << differences(menu, tmux.screen());
  tmux.resize(70, 20);
  ASSERT_TRUE(tmux.waitForText(kEnlargeNotice)) << tmux.text();
  EXPECT_EQ(tmux.text().find("MENU ENTRY"), std::string::npos) << tmux.text();
  tmux.resize(80, 25);
  EXPECT_TRUE(waitUntil([&] { return differences(menu, tmux.screen()).empty(); })) << differences(menu, tmux.screen());
  // Larger: the same screen in the middle, nothing around it.
  tmux.resize(100, 30);
  EXPECT_TRUE(waitUntil([&] { return differences(menu, tmux.screen()).empty() && tmux.outsideTheScreen().empty(); }))
      << differences(menu, tmux.screen()) << tmux.outsideTheScreen();
  tmux.resize(80, 25);
  tmux.sendKeys("G");
  ASSERT_TRUE(tmux.waitForText("Press Any Key")) << tmux.text();
  EXPECT_NE(tmux.rowText(13).find("=  40 "), std::string::npos) << tmux.rowText(13);
  tmux.sendKeys("k");
  EXPECT_TRUE(waitUntil([&] { return differences(menu, tmux.screen()).empty(); })) << differences(menu, tmux.screen());
}

// In a window larger than the screen, the screen lies in its middle (with KIV_SCREEN_PLACE=
// top-left in its corner), cell for cell as the scripted console keeps it, through a chain of
// programs and after the window is resized; nothing else of the window is written.
TEST(RealTerminal, ALargerWindowShowsTheScreenInItsMiddleThroughAChainAndAfterResizes) {
  // The menu, the count and the menu again, as the scripted console keeps them.
  ScratchDirectory scripted(false);
  writeDemoCatalogue(scripted);
  runProgram(scripted, "catalog", {.keys = "GkX", .keepHistory = true, .stubsFound = false});
  const ScreenFile menu = historyScreen(scripted, 1);
  const ScreenFile counted = historyScreen(scripted, 2);
  const ScreenFile menuAgain = historyScreen(scripted, 3);
  ASSERT_NE(counted.row(13).find("=  40 "), std::string::npos) << counted.row(13);
  const struct {
    const char* environment;
    int columns, rows;
    int top, left;  // where the screen lies in that window
  } cases[] = {
      {"", 120, 40, 7, 20},
      {"", 81, 26, 0, 0},  // the row and the column to spare go below and to the right
      {"KIV_SCREEN_PLACE=top-left ", 120, 40, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.environment) + std::to_string(c.columns) + " x " + std::to_string(c.rows));
    ScratchDirectory dir(false);
    writeDemoCatalogue(dir);
    TmuxSession tmux(shellRunning(dir, std::string(c.environment) + "'" + binDirectory() + "/catalog' 2> stderr.txt"),
                     c.columns, c.rows);
    // The cells there are the screen's, and no other cell shows anything; else what differs.
    const auto wrong = [&](const ScreenFile& expected, int top, int left) {
      return differences(expected, tmux.screenAt(top, left)) + tmux.outsideTheScreenAt(top, left);
    };
    const auto shows = [&](const ScreenFile& expected, int top, int left) {
      return waitUntil([&] { return wrong(expected, top, left).empty(); });
    };
    ASSERT_TRUE(shows(menu, c.top, c.left)) << wrong(menu, c.top, c.left);
    tmux.sendKeys("G");
    ASSERT_TRUE(shows(counted, c.top, c.left)) << wrong(counted, c.top, c.left);
    // The window made as small as the screen, then large again, while the count waits.
    tmux.resize(80, 25);
    EXPECT_TRUE(shows(counted, 0, 0)) << wrong(counted, 0, 0);
    tmux.resize(c.columns, c.rows);
    EXPECT_TRUE(shows(counted, c.top, c.left)) << wrong(counted, c.top, c.left);
    tmux.sendKeys("k");
    EXPECT_TRUE(shows(menuAgain, c.top, c.left)) << wrong(menuAgain, c.top, c.left);
    tmux.sendKeys("X");
    ASSERT_TRUE(waitForLines(dir.file("status.txt"))) << tmux.text();
    EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
    expectTheShellBack(tmux, dir, {}, c.rows);
  }
}

// A program of the chain that finds no screen it can read (a stand-in hands a foreign one down)
// leaves what the window shows and draws its own cells over it, in the middle where the menu put
// the screen: the menu's cells around the count's box stay as they were.
TEST(RealTerminal, AProgramThatCannotReadTheScreenHandedDownDrawsWhereTheChainPutIt) {
  ScratchDirectory scripted(false);
  writeDemoCatalogue(scripted);
  runProgram(scripted, "catalog", {.keys = "GkX", .keepHistory = true, .stubsFound = false});
  const ScreenFile counted = historyScreen(scripted, 2);

  ScratchDirectory dir(false);
  writeDemoCatalogue(dir);
  dir.write("kiv-e", "#!/bin/sh\nKIV_TERMINAL_SCREEN=foreign exec '" + binDirectory() + "/kiv-e'\n");
  ::chmod(dir.file("kiv-e").c_str(), 0755);
  TmuxSession tmux(menuShell(dir), 120, 40);
  ASSERT_TRUE(tmux.waitForText("PRESS THE KEY OF A MENU ENTRY")) << tmux.text();
  tmux.sendKeys("G");
  EXPECT_TRUE(waitUntil([&] {
    return differences(counted, tmux.screenAt(7, 20)).empty() && tmux.outsideTheScreenAt(7, 20).empty();
  })) << differences(counted, tmux.screenAt(7, 20))
      << tmux.outsideTheScreenAt(7, 20);
  tmux.sendKeys("k");
  ASSERT_TRUE(waitUntil([&] { return tmux.showsTheMainMenu(); })) << tmux.text();
  tmux.sendKeys("X");
  ASSERT_TRUE(waitForLines(dir.file("status.txt"))) << tmux.text();
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
}

TEST(RealTerminal, ARepaintInTheLastProgramOfAChainShowsWhatTheProgramsBeforeItDrew) {
  // kiv-a, kiv-b, then kiv-c, held at the printer-error prompt by a printer that is off (a named
  // pipe that nobody reads).
  const auto prepare = [](const ScratchDirectory& dir) {
    writeDemoCatalogue(dir);
    dir.write("setup.dat", "LPT1N\r\n");
    ASSERT_EQ(::mkfifo(dir.file("printer").c_str(), 0600), 0);
    writeStub(dir, "catalog");
  };
  ScratchDirectory scripted(false);
  prepare(scripted);
  // The pipe is named from the working folder, so that the printer's reason on the hint line is
  // the same in both folders.
  RunOptions options;
  options.environment = {{"KIV_LPT1", "printer"}};
  runProgram(scripted, "kiv-a", options);
  const ScreenFile expected = loadScreen(scripted);
  ASSERT_NE(expected.row(14).find("PRINTER ERROR"), std::string::npos) << expected.row(14);
  // kiv-a drew the title box; kiv-c wrote only its rows 13 and 14.
  ASSERT_NE(expected.row(11).find("PRINT MANUFACTURER'S CATALOGUES ALPHABETICALLY"), std::string::npos);

  ScratchDirectory dir(false);
  prepare(dir);
  writeMenuStub(dir);  // the chain ends in a program of the suite, which leaves the alternate screen
  TmuxSession tmux(shellRunning(dir, "KIV_LPT1=printer '" + binDirectory() + "/kiv-a' 2> stderr.txt"));
  ASSERT_TRUE(tmux.waitForText("PRINTER ERROR")) << tmux.text();
  // The rest of that screen and the cursor come after the prompt's text.
  waitUntil([&] { return differences(expected, tmux.screen()).empty(); });
  EXPECT_EQ(differences(expected, tmux.screen()), "");
  // The notice wipes the window; what comes back is the whole screen of the chain.
  tmux.resize(70, 20);
  ASSERT_TRUE(tmux.waitForText(kEnlargeNotice)) << tmux.text();
  tmux.resize(100, 30);
  EXPECT_TRUE(waitUntil([&] {
    return differences(expected, tmux.screen()).empty() && tmux.outsideTheScreen().empty();
  })) << differences(expected, tmux.screen())
      << tmux.outsideTheScreen();
  tmux.resize(80, 25);
  tmux.sendKeys("x");
  ASSERT_TRUE(waitForLines(dir.file("status.txt"))) << tmux.text();
  EXPECT_EQ(readWholeFile(dir.file("started.log")), "catalog\n");
  waitUntil([&] { return tmux.text() == shellPane(); });
  EXPECT_EQ(tmux.text(), shellPane());
}

TEST(RealTerminal, TerminalsThatCannotPlaceTheCursorAreRefused) {
  const struct {
    const char* environment;
    const char* report;
  } cases[] = {
      {"env -u TERM",
       "kiv-e: TERM is not set: the catalogue needs a terminal that can place the cursor (such as xterm), named in "
       "TERM\n"},
      {"TERM=dumb",
       "kiv-e: the terminal (TERM=dumb) cannot place the cursor: the catalogue needs one that can, such as xterm\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    ScratchDirectory dir(false);
    writeMenuStub(dir);
    TmuxSession tmux(shellRunning(dir, std::string(c.environment) + " '" + binDirectory() + "/kiv-e' 2> stderr.txt"));
    ASSERT_TRUE(waitForLines(dir.file("status.txt")));
    EXPECT_EQ(readWholeFile(dir.file("status.txt")), "1\n");
    EXPECT_EQ(readWholeFile(dir.file("stderr.txt")), c.report);
    EXPECT_FALSE(dir.exists("started.log"));
    expectTheShellBack(tmux, dir);
  }
}

// Where the terminal takes 24-bit colour, every cell comes in the old screen's own values (brown
// 170,85,0, where palettes have a dark yellow); elsewhere, or when told so, in the terminal's
// palette, without a single 24-bit colour. The cells are the same in both.
TEST(RealTerminal, TheOldScreensColoursGoAsTheirOwnValuesWhereTheTerminalTakes24BitColour) {
  ScratchDirectory scripted(false);
  writeDemoCatalogue(scripted);
  writeStub(scripted, "kiv-e");
  runProgram(scripted, "catalog", {.keys = "G", .keepHistory = true});
  const ScreenFile menu = historyScreen(scripted, 1);
  const struct {
    const char* environment;
    bool exact;
  } cases[] = {
      {"COLORTERM=truecolor", true},
      {"COLORTERM=24bit", true},
      {"KIV_COLOURS=exact", true},
      {"COLORTERM=256color", false},
      {"COLORTERM=truecolor KIV_COLOURS=terminal", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.environment ? c.environment : "neither set");
    ScratchDirectory dir(false);
    writeDemoCatalogue(dir);
    TmuxSession tmux(shellRunning(dir, std::string(c.environment) + " '" + binDirectory() + "/catalog' 2> stderr.txt"));
    ASSERT_TRUE(waitUntil([&] { return differences(menu, tmux.screen()).empty(); }))
        << differences(menu, tmux.screen()) << readWholeFile(dir.file("stderr.txt"));
    const auto cells = tmux.capture();
    // The backdrop, the title box and the menu box.
    const struct {
      int row, column;
      long background;
    } samples[] = {{1, 1, 0x00AAAA}, {3, 16, 0xAA5500}, {4, 40, 0xAA5500}, {8, 4, 0x00AA00}, {18, 76, 0x00AA00}};
    for (const auto& sample : samples) {
      const ShownCell& cell =
          cells[static_cast<std::size_t>(sample.row - 1)][static_cast<std::size_t>(sample.column - 1)];
      EXPECT_EQ(cell.backgroundRgb, c.exact ? sample.background : -1) << sample.row << "," << sample.column;
    }
    EXPECT_EQ(cells[7][6].foregroundRgb, c.exact ? 0x0000AA : -1) << "the blue A of the menu";
    std::string wrong;
    for (std::size_t row = 0; row < 25; ++row) {
      for (std::size_t column = 0; column < 80; ++column) {
        const ShownCell& cell = cells[row][column];
        if ((cell.foregroundRgb >= 0) != c.exact || (cell.backgroundRgb >= 0) != c.exact) {
          wrong += std::to_string(row + 1) + "," + std::to_string(column + 1) + " ";
        }
      }
    }
    EXPECT_EQ(wrong, "") << (c.exact ? "cells not in 24-bit colour" : "cells in 24-bit colour");
    // The next program of the chain paints in the same colours: the counter's brown box.
    tmux.sendKeys("G");
    ASSERT_TRUE(tmux.waitForText("Press Any Key"));
    ASSERT_TRUE(waitUntil([&] { return tmux.capture()[12][33].character == U'4'; })) << tmux.rowText(13);
    const ShownCell counted = tmux.capture()[12][33];
    EXPECT_EQ(std::make_pair(counted.foreground, counted.background), std::make_pair(1, 6));
    EXPECT_EQ(std::make_pair(counted.foregroundRgb, counted.backgroundRgb),
              c.exact ? std::make_pair(0x0000AAL, 0xAA5500L) : std::make_pair(-1L, -1L));
    tmux.sendKeys("k");
    ASSERT_TRUE(waitUntil([&] { return tmux.showsTheMainMenu(); })) << tmux.text();
    tmux.sendKeys("X");
    ASSERT_TRUE(waitForLines(dir.file("status.txt")));
    EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
    expectTheShellBack(tmux, dir);
  }
}

// A colour choice or a place for the screen that the suite does not know is refused before
// anything is drawn, by the first program or by one in the middle of a chain, which gives the shell
// its screen back.
TEST(RealTerminal, AnUnknownColourChoiceOrScreenPlaceIsRefused) {
  const struct {
    const char* setting;
    const char* report;
  } settings[] = {
      {"KIV_COLOURS=bright",
       "kiv-e: KIV_COLOURS=bright is not a colour choice: it may be exact (the old screen's colours), terminal (the "
       "terminal's own) or unset (exact where COLORTERM is truecolor or 24bit)\n"},
      {"KIV_SCREEN_PLACE=corner",
       "kiv-e: KIV_SCREEN_PLACE=corner is not a place for the screen: it may be centre (the middle of a larger "
       "window, as when unset) or top-left (its top-left corner)\n"},
  };
  for (const auto& setting : settings) {
    for (const bool inTheChain : {false, true}) {
      SCOPED_TRACE(std::string(setting.setting) + (inTheChain ? " in the middle of a chain" : " at the start"));
      ScratchDirectory dir(false);
      dir.write("catalog.dat", kRecord + "\r\n");
      if (inTheChain) {
        dir.write("catalog", "#!/bin/sh\necho catalog >> started.log\n" + std::string(setting.setting) + " exec '" +
                                 binDirectory() + "/kiv-e'\n");
        ::chmod(dir.file("catalog").c_str(), 0755);
      } else {
        writeMenuStub(dir);
      }
      TmuxSession tmux(shellRunning(dir, (inTheChain ? std::string() : std::string(setting.setting) + " ") + "'" +
                                             binDirectory() + "/kiv-e' 2> stderr.txt"));
      if (inTheChain) {
        ASSERT_TRUE(tmux.waitForText("Press Any Key"));
        tmux.sendKeys("k");
      }
      ASSERT_TRUE(waitForLines(dir.file("status.txt")));
      EXPECT_EQ(readWholeFile(dir.file("status.txt")), "1\n");
      EXPECT_EQ(readWholeFile(dir.file("stderr.txt")), setting.report);
      EXPECT_EQ(readWholeFile(dir.file("started.log")), inTheChain ? "catalog\n" : "");
      expectTheShellBack(tmux, dir);
    }
  }
}

TEST(RealTerminal, AColourChoiceHoldingEscapeCodesIsEchoedWithoutOneReachingTheTerminal) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kRecord + "\r\n");
  writeMenuStub(dir);
  // The report goes to the terminal itself this time, as from a user's shell.
  // It starts once every byte sent to the terminal is recorded.
  TmuxSession tmux(shellRunning(dir, "until [ -e go ]; do sleep 0.02; done; KIV_COLOURS=\"$(printf '\\033]0;PWNED\\007\\033[2J')\" '" +
                                         binDirectory() + "/kiv-e'"));
  tmux.recordOutput(dir.file("terminal.out"));
  dir.write("go", "");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "1\n");
  ASSERT_TRUE(tmux.waitForText("KIV_COLOURS=\\e]0;PWNED\\x07\\e[2J is not a colour choice"));
  // The shell's text stands (no screen cleared) and no bell or title reached the terminal.
  EXPECT_TRUE(tmux.text().starts_with(kShellText[0] + "\n" + kShellText[1] + "\n")) << tmux.text();
  const std::string sent = readWholeFile(dir.file("terminal.out"));
  EXPECT_EQ(sent.find("\x1b]"), std::string::npos) << sent;
  EXPECT_EQ(sent.find('\x07'), std::string::npos) << sent;
  EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos) << sent;
}

TEST(RealTerminal, ALocaleWithoutUtf8GetsPlainAsciiLookAlikes) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kRecord + "\r\n");
  writeMenuStub(dir);
  TmuxSession tmux(shellRunning(dir, "LANG=C '" + binDirectory() + "/kiv-e' 2> stderr.txt"));
  ASSERT_TRUE(tmux.waitForText("Press Any Key")) << tmux.text();
  EXPECT_EQ(tmux.rowText(10).substr(27, 23), "+---------------------+");
  EXPECT_EQ(tmux.rowText(11).substr(27, 23), "|  NUMBER OF RECORDS  |");
  EXPECT_EQ(tmux.rowText(15).substr(27, 23), "+----Press Any Key----+");
  EXPECT_EQ(tmux.rowText(8).substr(3, 27), "|  A   CREATE NEW REFERENCE");
  // Nothing beyond ASCII reached the terminal.
  const std::string text = tmux.text();
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      << text;
  tmux.sendKeys("k");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n");
}

TEST(RealTerminal, ASecondSuiteOnTheFolderIsRefusedAndTheFirstGoesOn) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kRecord + "\r\n" + kRecord + "\r\n");
  const std::string catalog = "'" + binDirectory() + "/catalog'";
  TmuxSession first("cd '" + dir.path() + "' && " + catalog + " 2> stderr-1.txt; echo $? > status-1.txt; sleep 600");
  ASSERT_TRUE(first.waitForText("PRESS THE KEY OF A MENU ENTRY"));
  first.sendKeys("G");
  ASSERT_TRUE(first.waitForText("NUMBER OF RECORDS"));
  const std::string catalogue = readWholeFile(dir.file("catalog.dat"));

  TmuxSession second("cd '" + dir.path() + "' && stty -g > stty-before.txt && " + catalog +
                     " 2> stderr-2.txt; echo $? > status-2.txt; stty -g > stty-after.txt; echo ended; sleep 600");
  ASSERT_TRUE(waitForLines(dir.file("stty-after.txt")));
  // What the refused suite sent to its terminal has reached tmux once the shell's word after it shows.
  ASSERT_TRUE(second.waitForText("ended")) << second.text();
  EXPECT_EQ(readWholeFile(dir.file("status-2.txt")), "1\n");
  const std::string refused = readWholeFile(dir.file("stderr-2.txt"));
  EXPECT_NE(refused.find("catalog: the catalogue in this folder is in use by process "), std::string::npos) << refused;
  EXPECT_NE(refused.find(" (kiv-e)\n"), std::string::npos) << refused;
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
  EXPECT_EQ(second.text().find("CATALOGUE DATABASE"), std::string::npos) << "the refused suite drew its menu";

  // The first goes on: back to the menu (whose prompt shows under the counter's box too), then out.
  first.sendKeys("k");
  ASSERT_TRUE(waitUntil([&] { return first.showsTheMainMenu(); })) << first.text();
  first.sendKeys("X");
  ASSERT_TRUE(waitForLines(dir.file("status-1.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status-1.txt")), "0\n") << readWholeFile(dir.file("stderr-1.txt"));
  EXPECT_EQ(readWholeFile(dir.file("catalog.dat")), catalogue);

  // Now a suite starts there.
  TmuxSession third("cd '" + dir.path() + "' && " + catalog + " 2> stderr-3.txt; echo $? > status-3.txt; sleep 600");
  EXPECT_TRUE(third.waitForText("PRESS THE KEY OF A MENU ENTRY")) << readWholeFile(dir.file("stderr-3.txt"));
  third.sendKeys("X");
  ASSERT_TRUE(waitForLines(dir.file("status-3.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status-3.txt")), "0\n");
}

// The lock file removed by hand while a suite runs, then a second suite started on the folder or
// a folder made at the lock file's name: the first suite's next program cannot have the folder.
// It ends the chain, so it gives the shell its screen and settings back, as every program that
// ends a chain does, and reports after that.
TEST(RealTerminal, AProgramOfAChainRefusedTheFolderGivesTheShellItsScreenAndSettingsBack) {
  const struct {
    const char* name;
    std::function<void(const ScratchDirectory&, std::unique_ptr<TmuxSession>&)> cause;
    const char* report;
  } cases[] = {
      {"a second suite",
       [](const ScratchDirectory& dir, std::unique_ptr<TmuxSession>& second) {
         second = std::make_unique<TmuxSession>("cd '" + dir.path() + "' && '" + binDirectory() +
                                                "/catalog' 2> stderr-2.txt; sleep 600");
         ASSERT_TRUE(second->waitForText("PRESS THE KEY OF A MENU ENTRY")) << readWholeFile(dir.file("stderr-2.txt"));
       },
       "kiv-e: the catalogue in this folder is in use by process "},
      {"a folder at the lock file's name",
       [](const ScratchDirectory& dir, std::unique_ptr<TmuxSession>&) {
         ASSERT_EQ(::mkdir(dir.file("catalog.lck").c_str(), 0755), 0);
       },
       "kiv-e: catalog.lck: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir(false);
    writeDemoCatalogue(dir);
    TmuxSession first(menuShell(dir));
    ASSERT_TRUE(first.waitForText("PRESS THE KEY OF A MENU ENTRY")) << first.text();
    ASSERT_EQ(::unlink(dir.file("catalog.lck").c_str()), 0);
    std::unique_ptr<TmuxSession> second;
    c.cause(dir, second);
    first.sendKeys("G");
    ASSERT_TRUE(waitForLines(dir.file("status.txt"))) << first.text();
    EXPECT_EQ(readWholeFile(dir.file("status.txt")), "1\n");
    const std::string refused = readWholeFile(dir.file("stderr.txt"));
    EXPECT_EQ(refused.rfind(c.report, 0), 0u) << refused;
    expectTheShellBack(first, dir);
    if (second) second->sendKeys("X");
  }
}

// A queue that wants the user's password: the print library's own prompt would write over the
// screen and wait for a line typed on the terminal, with no deadline. The step fails instead,
// and X leaves for the menu with no job left behind.
TEST(RealTerminal, AQueueThatWantsAPasswordShowsThePrinterErrorAndAsksForNone) {
  PrintServer server(true);
  server.addQueue("secure");
  server.admin("lpadmin -p secure -o printer-op-policy=password");
  ScratchDirectory dir(false);
  writeMenuStub(dir);
  dir.write("setup.dat", "LPT1Y\r\n");
  dir.write("output.prn", "FIRST LINE\r\nSECOND LINE\r\n");
  TmuxSession tmux(shellRunning(dir, "KIV_LPT1=cups-raw:secure CUPS_SERVER='" + server.socket() + "' '" +
                                         binDirectory() + "/kiv-c' 2> stderr.txt"));
  EXPECT_TRUE(tmux.waitForText("PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE")) << tmux.text();
  EXPECT_EQ(tmux.text().find("Password"), std::string::npos) << tmux.text();
  tmux.sendKeys("X");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
  EXPECT_EQ(readWholeFile(dir.file("started.log")), "catalog\n");
  EXPECT_EQ(server.jobsWaiting("secure"), 0);
  EXPECT_TRUE(server.printed("secure").empty());
}

// In a real terminal, an Escape typed with the menu key that starts the alphabetical list waits in
// the terminal through kiv-a and kiv-b and stops kiv-c's printout as it begins: the PDF folder
// gets no document, and the menu says the printout was stopped.
TEST(RealTerminal, AnEscapeTypedAheadStopsThePrintoutAndTheMenuSaysSo) {
  ScratchDirectory dir(false);
  ::mkdir(dir.file("printouts").c_str(), 0777);
  dir.write("catalog.dat", kRecord + "\r\n");
  dir.write("setup.dat", "LPT1Y\r\n");
  TmuxSession tmux(shellRunning(dir, "KIV_LPT1='pdf:" + dir.file("printouts") + "' '" + binDirectory() +
                                         "/catalog' 2> stderr.txt"));
  ASSERT_TRUE(waitUntil([&] { return tmux.showsTheMainMenu(); })) << tmux.text();
  tmux.sendKeys("-H 45 1b");
  EXPECT_TRUE(waitUntil([&] {
    return tmux.showsTheMainMenu("THE PRINTOUT WAS STOPPED : PRESS THE KEY OF A MENU ENTRY");
  })) << tmux.text();
  tmux.sendKeys("X");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << readWholeFile(dir.file("stderr.txt"));
  EXPECT_TRUE(namesInFolder(dir.file("printouts")).empty());
  EXPECT_NE(readWholeFile(dir.file("output.prn")).find("ACME ENGINEERING LTD"), std::string::npos);
}

// A cursor key or a letter of several bytes in UTF-8, typed while the date list prints, is looked
// at by the printout (which stops only for Escape or X) and reaches the program after it whole.
TEST(RealTerminal, AKeyOfSeveralBytesTypedWhilePrintingReachesTheMenuWhole) {
  const struct {
    const char* label;
    const char* typed;   // after F, as tmux send-keys -H takes them
    const char* handed;  // the bytes the menu gets, in hex
  } cases[] = {
      {"an arrow key", "1b 5b 41", "1b5b41"},
      {"e with an acute accent", "c3 a9", "c3a9"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kRecord + "\r\n");
    dir.write("setup.dat", "LPT1Y\r\n");
    // The menu that the printout starts at its end notes what was handed down and ends the chain.
    dir.write("catalog",
              "#!/bin/sh\ncase \"$KIV_TYPED_AHEAD\" in \"$$:\"*) ahead=${KIV_TYPED_AHEAD#*:} ;; *) ahead= ;; esac\n"
              "echo \"$ahead\" > ahead.txt\nexec '" +
                  binDirectory() + "/kiv-test-end'\n");
    ::chmod(dir.file("catalog").c_str(), 0755);
    TmuxSession tmux(shellRunning(dir, "KIV_YEAR=1995 KIV_LPT1='" + dir.file("printer.txt") + "' '" + binDirectory() +
                                           "/catalog' 2> stderr.txt"));
    ASSERT_TRUE(waitUntil([&] { return tmux.showsTheMainMenu(); })) << c.label << tmux.text();
    // F and the key at once: the key is still unread when the printout looks at the keyboard.
    tmux.sendKeys(std::string("-H 46 ") + c.typed);
    ASSERT_TRUE(waitForLines(dir.file("status.txt"))) << c.label;
    EXPECT_EQ(readWholeFile(dir.file("status.txt")), "0\n") << c.label << readWholeFile(dir.file("stderr.txt"));
    EXPECT_EQ(readWholeFile(dir.file("ahead.txt")), std::string(c.handed) + "\n") << c.label;
    EXPECT_NE(readWholeFile(dir.file("printer.txt")).find("ACME ENGINEERING LTD"), std::string::npos) << c.label;
  }
}

}  // namespace
}  // namespace kiv::testing
