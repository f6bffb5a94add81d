// Where the printer ports lead, as a user meets it: the menu's printers screen against a print
// server the tests start of their own, the settings file it writes, the printouts of kiv-c, kiv-g
// and kiv-j that follow it, the variables that win over it, a settings file the suite cannot
// take; each default of a port; and the menu's word of every printout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "catalogue_fixtures.h"
#include "harness.h"
#include "print_server.h"

namespace kiv::testing {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

const std::vector<std::string> kRecords = {catalogueRecord("ACME TOOLS", "SPANNERS"),
                                           catalogueRecord("BOLTON BOLTS", "BOLTS"),
                                           catalogueRecord("CRANE HIRE", "CRANES")};

// The settings file of a user whose home is the directory.
constexpr const char* kSettings = ".config/catalogue-suite/printers";

void writeSettings(const ScratchDirectory& dir, const std::string& text) {
  std::filesystem::create_directories(dir.file(".config/catalogue-suite"));
  dir.write(kSettings, text);
}

// The text of a row of one of the screen's boxes (the ports' box from column 6, the choices' from
// column 10): the frame's row from its left edge, or an inner row from the column, blanks at its
// end off.
std::string rowFrom(const ScreenFile& screen, int row, int column) {
  const int right = column == 6 ? 74 : column == 7 ? 73 : column == 10 ? 70 : 69;
  std::string text = screen.textAt(row, column, right - column + 1);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// How a printing module is started as its chain starts it: the files it needs, and the keys that
// bring it to its printout (all typed ahead, none left over for the printout to look at).
struct Printing {
  const char* program;
  std::function<std::string(const ScratchDirectory&)> prepare;  // gives the keys
};

const Printing kSpooler{
    "kiv-c", [](const ScratchDirectory& dir) {
      saveScreen(dir, reportTitleBoxScreen(padded("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER", 49)));
      dir.write("output.prn", reportTitleBlock(" MANUFACTURERS CATALOGUES IN DATE ORDER ") + reportEntries(kRecords));
      return std::string();
    }};
const Printing kSearch{"kiv-g", [](const ScratchDirectory& dir) {
                         dir.write("catalog.dat", catalogueFile(kRecords));
                         return "\r" + std::string(kRecords.size(), 'k') + "Y";
                       }};
const Printing kProductTypes{"kiv-j", [](const ScratchDirectory& dir) {
                               saveScreen(dir, helpBuilderScreen(10));
                               dir.write("records.hlp", helpLine("BOLTS") + helpLine("CRANES") + helpLine("SPANNERS"));
                               return std::string("ky");
                             }};

// Runs the module on the setup; the menu program after it is a stand-in.
RunResult print(const ScratchDirectory& dir, const Printing& printing, const std::string& setup,
                Environment environment) {
  writeStub(dir, "catalog");
  dir.write("setup.dat", setup);
  const std::string keys = printing.prepare(dir);
  environment.emplace_back("HOME", dir.path());
  return runProgram(dir, printing.program, {.keys = keys, .environment = environment});
}

// The menu program on the directory, its keys typed ahead and then G, which a stand-in kiv-e
// answers; the screens of its waits kept.
RunResult runMenuWith(const ScratchDirectory& dir, const std::string& keys, Environment environment,
                      bool unprivileged = false) {
  writeStub(dir, "kiv-e");
  environment.emplace_back("HOME", dir.path());
  return runProgram(
      dir, "catalog",
      {.keys = keys + "G", .environment = environment, .keepHistory = true, .unprivileged = unprivileged});
}

std::vector<std::string> documents(const ScratchDirectory& dir, const std::string& folder = "printouts") {
  if (!dir.exists(folder)) return {};
  std::vector<std::string> names;
  for (const std::string& name : namesInFolder(dir.file(folder))) {
    if (!name.starts_with(".")) names.push_back(name);
  }
  return names;
}

// With two queues on the print service, the second its default: the screen lists both, the
// default marked; the second for LPT2 as a PDF job and the PDF folder proposed for COM1 are
// written to the settings file; the next printouts of kiv-c, kiv-g and kiv-j go there.
TEST(PrintersScreen, ListsTheQueuesAndTheNextPrintoutsGoWhereItWasTold) {
  PrintServer server;
  server.addQueue("Office_Laser");
  server.addQueue("Plotter");
  server.admin("lpadmin -d Office_Laser");
  ScratchDirectory dir(false);
  dir.write("catalog.dat", catalogueFile(kRecords));
  dir.write("setup.dat", "LPT2Y\r\n");
  // P, B (LPT2), 2 (Plotter), J (a PDF job); C (COM1), F (a PDF folder), Enter (printouts); X.
  const RunResult menu = runMenuWith(dir, "PB2JCF\rX", {server.clientVariable()});
  ASSERT_EQ(menu.exitStatus, 0) << menu.standardError;
  EXPECT_EQ(dir.read("started.log"), "kiv-e\n") << "back at the menu, which goes on";
  EXPECT_EQ(dir.read(kSettings), "LPT2 = cups:Plotter\nCOM1 = pdf:printouts\n");

  const ScreenFile ports = historyScreen(dir, 2);
  EXPECT_EQ(rowFrom(ports, 6, 6), "╔" + repeat("═", 67) + "╗");
  EXPECT_EQ(rowFrom(ports, 7, 6), "║" + padded("  PRINTERS : WHERE EACH PORT LEADS", 47) + "SETUP CHOOSES LPT2  ║");
  EXPECT_EQ(rowFrom(ports, 18, 6), "║  X   BACK TO THE MAIN MENU" + std::string(40, ' ') + "║");
  EXPECT_EQ(rowFrom(ports, 19, 6), "╚" + repeat("═", 67) + "╝");
  EXPECT_EQ(ports.coloursAt(7, 6, 69), "0/6");
  for (int row = 7; row <= 19; ++row) EXPECT_EQ(ports.coloursAt(row, 75, 1), "8/0") << row;
  EXPECT_EQ(ports.coloursAt(20, 7, 69), "8/0");
  for (int row : {9, 11, 13, 15, 18}) EXPECT_EQ(ports.coloursAt(row, 9, 1), "14/6") << row;
  // With no device on LPT2, its default is the service's default queue.
  if (!std::filesystem::exists("/dev/lp1")) {
    EXPECT_EQ(rowFrom(ports, 11, 7), "  B   LPT2  THE PRINT QUEUE Office_Laser");
    EXPECT_EQ(ports.coloursAt(11, 19, 28), "1/6");
    EXPECT_EQ(rowFrom(ports, 12, 7), "            THE DEFAULT : THE PRINT SERVICE'S DEFAULT QUEUE");
  }
  EXPECT_EQ(hintLineText(ports), "A TO D CHOOSE WHERE A PORT LEADS : X BACK TO THE MENU");

  const ScreenFile choices = historyScreen(dir, 3);
  EXPECT_EQ(rowFrom(choices, 10, 10), "║" + padded("  LPT2 : CHOOSE WHERE IT LEADS", 59) + "║");
  EXPECT_EQ(rowFrom(choices, 12, 11), "  1   Office_Laser  (THE DEFAULT QUEUE)");
  EXPECT_EQ(rowFrom(choices, 13, 11), "  2   Plotter");
  EXPECT_EQ(rowFrom(choices, 18, 11), "  F   A PDF FOLDER        P   A FILE OR DEVICE");
  EXPECT_EQ(rowFrom(choices, 19, 11), "  D   THE DEFAULT         X   NO CHANGE");
  EXPECT_EQ(choices.coloursAt(12, 13, 1), "14/6");
  EXPECT_EQ(hintLineText(choices), "1 TO 2 CHOOSE A QUEUE : F FOLDER : P PATH : D DEFAULT : X NO CHANGE");
  EXPECT_EQ(hintLineText(historyScreen(dir, 4)), "Plotter : J PDF JOB : T TEXT JOB : R RAW STREAM : X BACK");

  const ScreenFile chosen = historyScreen(dir, 5);
  EXPECT_EQ(rowFrom(chosen, 11, 7), "  B   LPT2  THE PRINT QUEUE Plotter");
  EXPECT_EQ(rowFrom(chosen, 12, 7), "            SET ON THIS SCREEN");
  EXPECT_EQ(hintLineText(chosen), "LPT2 NOW LEADS TO THE PRINT QUEUE Plotter");
  // The folder is proposed on the screen's line, the cursor behind it.
  const ScreenFile typing = historyScreen(dir, 7);
  EXPECT_EQ(typing.textAt(17, 11, 15), "  PDF FOLDER : ");
  EXPECT_EQ(typing.textAt(17, 26, 9), "printouts");
  EXPECT_EQ(typing.coloursAt(17, 26, 9), "1/6");
  EXPECT_EQ(typing.textAt(17, 35, 33), std::string(33, '.')) << "the rest of the line's mask";
  EXPECT_EQ(typing.cursorRow, 17);
  EXPECT_EQ(typing.cursorColumn, 35);
  EXPECT_TRUE(typing.cursorShown);
  EXPECT_EQ(rowFrom(historyScreen(dir, 8), 13, 7), "  C   COM1  THE PDF FOLDER printouts");

  // The next printouts follow the settings: LPT2 a PDF job on Plotter, COM1 a document in the
  // data folder's printouts, made for it.
  const struct {
    const Printing& printing;
    const char* setup;
  } printouts[] = {{kSpooler, "LPT2Y\r\n"}, {kSearch, "COM1Y\r\n"}, {kProductTypes, "LPT2N\r\n"}};
  std::size_t jobs = 0;
  for (const auto& p : printouts) {
    ScratchDirectory folder(false);
    writeSettings(folder, dir.read(kSettings));
    const RunResult result = print(folder, p.printing, p.setup, {server.clientVariable()});
    ASSERT_EQ(result.exitStatus, 0) << p.printing.program << ": " << result.standardError;
    EXPECT_EQ(folder.read("started.log"), "catalog\n") << p.printing.program;
    if (std::string(p.setup).starts_with("LPT2")) {
      ASSERT_TRUE(server.waitForJobs("Plotter", ++jobs)) << p.printing.program;
      EXPECT_EQ(server.formats("Plotter").back(), "application/pdf") << p.printing.program;
      EXPECT_EQ(documents(folder).size(), 0u) << p.printing.program;
    } else {
      EXPECT_EQ(documents(folder).size(), 1u) << p.printing.program;
    }
  }
  EXPECT_EQ(server.printed("Office_Laser").size(), 0u);
}

// A variable set for one run wins over the screen's setting, and the screen says so; the choice
// made meanwhile is kept for the runs without it.
TEST(PrintersScreen, AVariableWinsForItsRunAndTheScreenSaysSo) {
  ScratchDirectory dir(false);
  writeSettings(dir, "# mine\nLPT2 = pdf:printouts\n");
  dir.write("catalog.dat", catalogueFile(kRecords));
  // P, B (LPT2), P (a path), the path, Enter; X.
  const RunResult menu = runMenuWith(dir, "PBPprinter-b.txt\rX", {{"KIV_LPT2", "printer-lpt2.txt"}});
  ASSERT_EQ(menu.exitStatus, 0) << menu.standardError;
  const ScreenFile ports = historyScreen(dir, 2);
  EXPECT_EQ(rowFrom(ports, 11, 7), "  B   LPT2  printer-lpt2.txt");
  EXPECT_EQ(rowFrom(ports, 12, 7), "            KIV_LPT2 SETS IT FOR THIS RUN, OVER THIS SCREEN");
  EXPECT_EQ(rowFrom(ports, 7, 6), "║" + padded("  PRINTERS : WHERE EACH PORT LEADS", 44) + "SETUP CHOOSES NO PORT  ║");
  // No print service answers: the queues go, the other choices stay.
  const ScreenFile choices = historyScreen(dir, 3);
  EXPECT_EQ(rowFrom(choices, 12, 11), "      THE PRINT SERVICE CANNOT BE REACHED");
  EXPECT_EQ(hintLineText(choices), "THE PRINT SERVICE CANNOT BE REACHED : F, P AND D STILL CHOOSE");
  // Each key typed on the line is a key wait: the ports' box comes back at the one before the menu's.
  EXPECT_EQ(hintLineText(historyScreen(dir, static_cast<int>(loadScreen(dir).waits) - 1)),
            "KEPT : BUT KIV_LPT2 STILL WINS FOR THIS RUN");
  EXPECT_EQ(dir.read(kSettings), "# mine\nLPT2 = printer-b.txt\n");

  ScratchDirectory folder(false);
  writeSettings(folder, dir.read(kSettings));
  ASSERT_EQ(print(folder, kSpooler, "LPT2Y\r\n", {{"KIV_LPT2", "printer-lpt2.txt"}}).exitStatus, 0);
  EXPECT_TRUE(folder.exists("printer-lpt2.txt"));
  EXPECT_FALSE(folder.exists("printer-b.txt"));
  ASSERT_EQ(print(folder, kSpooler, "LPT2Y\r\n", {}).exitStatus, 0);
  EXPECT_EQ(folder.read("printer-b.txt"), folder.read("printer-lpt2.txt"));
}

// A line the suite does not understand, or a file it cannot read: the printers screen and the
// printing module's hint line name the file and the line, that port keeps its default, the rest
// go on, and nothing ends.
TEST(PrintersScreen, ASettingsFileTheSuiteCannotTakeIsNamedAndTheDefaultsStay) {
  if (std::filesystem::exists("/dev/lp1")) GTEST_SKIP() << "LPT2's default is this machine's parallel port";
  ScratchDirectory dir(false);
  writeSettings(dir, "LPT1 = printer-lpt1.txt\nLPT2 cups:office\n");
  dir.write("catalog.dat", catalogueFile(kRecords));
  const RunResult menu = runMenuWith(dir, "PX", {});
  ASSERT_EQ(menu.exitStatus, 0) << menu.standardError;
  const ScreenFile ports = historyScreen(dir, 2);
  EXPECT_EQ(hintLineText(ports), "~/.config/catalogue-suite/printers LINE 2 IS NOT UNDERSTOOD");
  EXPECT_EQ(rowFrom(ports, 9, 7), "  A   LPT1  printer-lpt1.txt");
  EXPECT_EQ(rowFrom(ports, 11, 7), "  B   LPT2  THE PDF FOLDER printouts");
  EXPECT_EQ(rowFrom(ports, 12, 7), "            THE DEFAULT : NO /dev/lp1, NO DEFAULT QUEUE");

  // The printing module says it beside its stop keys, and LPT2 prints to its default.
  ScratchDirectory folder(false);
  writeSettings(folder, dir.read(kSettings));
  const RunResult printed = print(folder, kSpooler, "LPT2Y\r\n", {});
  ASSERT_EQ(printed.exitStatus, 0) << printed.standardError;
  EXPECT_EQ(hintLineText(loadScreen(folder)),
            "ESC OR X STOPS : ...g/catalogue-suite/printers LINE 2 IS NOT UNDERSTOOD");
  EXPECT_EQ(documents(folder).size(), 1u);

  // A file that cannot be read sets nothing and is never written over.
  ScratchDirectory locked(false);
  writeSettings(locked, "LPT1 = printer-lpt1.txt\n");
  locked.write("catalog.dat", catalogueFile(kRecords));
  ::chmod(locked.file(kSettings).c_str(), 0);
  const RunResult refused = runMenuWith(locked,
                                        "PA"
                                        "D"
                                        "X",
                                        {}, true);
  ::chmod(locked.file(kSettings).c_str(), 0600);
  ASSERT_EQ(refused.exitStatus, 0) << refused.standardError;
  EXPECT_EQ(hintLineText(historyScreen(locked, 2)),
            "~/.config/catalogue-suite/printers CANNOT BE READ : PERMISSION DENIED");
  EXPECT_EQ(rowFrom(historyScreen(locked, 2), 9, 7).substr(0, 12), "  A   LPT1  ");
  EXPECT_NE(rowFrom(historyScreen(locked, 2), 9, 7), "  A   LPT1  printer-lpt1.txt");
  EXPECT_NE(hintLineText(historyScreen(locked, 4)).find("cannot be changed: it cannot be read"), std::string::npos)
      << hintLineText(historyScreen(locked, 4));
  EXPECT_EQ(locked.read(kSettings), "LPT1 = printer-lpt1.txt\n");
}

// A port with no setting and no variable: the print service's default queue gets one PDF job; with
// no print service, a document in printouts/ of the data folder, made for it.
TEST(DefaultPorts, TheDefaultQueueElseThePrintoutsFolder) {
  if (std::filesystem::exists("/dev/lp1")) GTEST_SKIP() << "LPT2's default is this machine's parallel port";
  PrintServer server;
  server.addQueue("office");
  server.admin("lpadmin -d office");
  ScratchDirectory queued(false);
  RunResult result = print(queued, kSpooler, "LPT2Y\r\n", {server.clientVariable()});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  ASSERT_TRUE(server.waitForJobs("office", 1));
  EXPECT_EQ(server.formats("office"), std::vector<std::string>{"application/pdf"});
  EXPECT_FALSE(queued.exists("printouts"));

  ScratchDirectory alone(false);
  result = print(alone, kSpooler, "LPT2Y\r\n", {});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  ASSERT_EQ(documents(alone).size(), 1u);
  EXPECT_TRUE(documents(alone)[0].ends_with(".pdf"));
}

// A printer device on the port: the device gets the stream. The test gives the program a /dev of
// its own (a private mount namespace, so nothing changes for the rest of the machine) in which
// /dev/lp0 is the character device of a pseudo-terminal the test reads from; no variable and no
// setting name it.
TEST(DefaultPorts, TheDeviceOfThePortGetsTheStreamWhereItIsThere) {
  if (::geteuid() != 0 || std::system("unshare --mount true 2>/dev/null") != 0) {
    GTEST_SKIP() << "a /dev of the test's own needs root and mount namespaces";
  }
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // The slave stays open here too, so the master reads on after the program closes it.
  const int held = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  std::string received;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char block[4096];
    while (!done.load()) {
      struct pollfd wait = {master, POLLIN, 0};
      if (::poll(&wait, 1, 50) <= 0) continue;
      const ssize_t n = ::read(master, block, sizeof block);
      if (n > 0) received.append(block, static_cast<std::size_t>(n));
      if (received.ends_with("\f\r\n")) done.store(true);
    }
  });

  ScratchDirectory dir(false);
  std::filesystem::create_directory(dir.file("wrapped"));
  // The pseudo-terminal's own node is bound to a file of the test first, as the /dev of the
  // program hides the machine's; a node made anew for its numbers would not open.
  dir.write("pty", "");
  dir.write("wrapped/kiv-c",
            "#!/bin/sh\nexec unshare --mount --propagation private sh -c '"
            "mount --bind \"$1\" \"$2\" && mount -t tmpfs -o mode=755 kivdev /dev && "
            "mknod -m 666 /dev/null c 1 3 && mknod -m 666 /dev/urandom c 1 9 && : > /dev/lp0 && "
            "mount --bind \"$2\" /dev/lp0 && exec \"$0\"' '" +
                binDirectory() + "/kiv-c' '" + ::ptsname(master) + "' '" + dir.file("pty") + "'\n");
  ::chmod(dir.file("wrapped/kiv-c").c_str(), 0755);
  writeStub(dir, "catalog");
  dir.write("setup.dat", "LPT1Y\r\n");
  kSpooler.prepare(dir);
  const RunResult result = runProgram(dir, "kiv-c", {.programFolder = dir.file("wrapped")});
  EXPECT_TRUE(waitUntil([&] { return done.load(); }));
  done.store(true);
  reader.join();
  ::close(held);
  ::close(master);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(received, readWholeFile(dir.file("output.prn")) + "\f\r\n");
  EXPECT_FALSE(dir.exists("printouts"));
}

// The menu's prompt line when the chain comes back: what was printed, where it went and how much,
// for the date-order and alphabetical lists (F and E), the product types (H) and the search (D),
// to a file, a PDF folder and queues; after X at a printer error, that nothing was.
TEST(PrintoutNotice, TheMenuSaysWhatWasPrintedWhereAndHowMuch) {
  PrintServer server;
  server.addQueue("office");
  const struct {
    const char* label;
    const char* program;
    std::function<std::string(const ScratchDirectory&)> prepare;
    std::string port;
    std::string notice;  // "<document>" stands for the document's name in printouts
  } cases[] = {
      {"F to a file", "kiv-d",
       [](const ScratchDirectory& d) {
         d.write("catalog.dat", catalogueFile(kRecords));
         return std::string();
       },
       "printer-lpt1.txt", "DATE ORDER LIST WENT TO LPT1 = printer-lpt1.txt : <lines> LINES"},
      {"E to a PDF folder", "kiv-a",
       [](const ScratchDirectory& d) {
         d.write("catalog.dat", catalogueFile(kRecords));
         return std::string();
       },
       "pdf:printouts", "ALPHABETICAL LIST WENT TO LPT1 = <document> : 1 PAGE"},
      {"H with print to a queue", "kiv-j", kProductTypes.prepare, "cups:office",
       "PRODUCT TYPE LIST WENT TO LPT1 = QUEUE office : 1 PAGE : JOB 1"},
      {"D with print to a text queue", "kiv-g", kSearch.prepare, "cups-text:office",
       "SELECTED RECORDS WENT TO LPT1 = TEXT QUEUE office : <lines> LINES : JOB 2"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    std::filesystem::create_directory(dir.file("printouts"));
    writeStub(dir, "kiv-f");
    dir.write("setup.dat", "LPT1Y\r\n");
    const std::string keys = c.prepare(dir);
    // The menu program is the suite's own; X at its prompt starts the stand-in exit.
    const long menuWait = static_cast<long>(keys.size()) + 1;
    const RunResult result = runProgram(dir, c.program,
                                        {.keys = keys,
                                         .environment = {{"KIV_LPT1", c.port}, server.clientVariable()},
                                         .keepHistory = true,
                                         .answers = {{menuWait, "X"}}});
    ASSERT_EQ(result.exitStatus, 0) << c.label << ": " << result.standardError;
    EXPECT_EQ(dir.read("started.log"), "kiv-f\n") << c.label;
    std::string notice = c.notice;
    if (const std::size_t at = notice.find("<document>"); at != std::string::npos) {
      ASSERT_EQ(documents(dir).size(), 1u) << c.label;
      const std::string document = "printouts/" + documents(dir)[0];
      const std::size_t room = 71 - (notice.size() - 10);
      notice.replace(at, 10, "..." + document.substr(document.size() - (room - 3)));
    }
    const ScreenFile menu = historyScreen(dir, static_cast<int>(menuWait));
    if (const std::size_t at = notice.find("<lines>"); at != std::string::npos) {
      const std::string report = dir.read("output.prn");
      notice.replace(at, 7, std::to_string(std::count(report.begin(), report.end(), '\n')));
    }
    EXPECT_EQ(hintLineText(menu), notice) << c.label;
  }

  // X at a printer error: nothing was printed.
  ScratchDirectory dir(false);
  writeStub(dir, "kiv-f");
  dir.write("setup.dat", "LPT1Y\r\n");
  kSpooler.prepare(dir);
  const RunResult result = runProgram(dir, "kiv-c",
                                      {.environment = {{"KIV_LPT1", dir.file("no-such-folder/printer.txt")}},
                                       .keepHistory = true,
                                       .answers = {{1, "X"}, {2, "X"}}});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(hintLineText(historyScreen(dir, 2)), "NOTHING WAS PRINTED : PRESS THE KEY OF A MENU ENTRY");
}

}  // namespace
}  // namespace kiv::testing
