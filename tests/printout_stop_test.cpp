// Stopping a printout with Escape or X, as a user meets it: the printing modules on a slow printer
// behind a named pipe, a queue of the tests' own print server and a PDF folder, the menu program
// that comes next telling that the printout was stopped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "catalogue_fixtures.h"
#include "harness.h"
#include "print_server.h"
#include "slow_reader.h"

namespace kiv::testing {
namespace {

constexpr const char* kStopped = "THE PRINTOUT WAS STOPPED : PRESS THE KEY OF A MENU ENTRY";

// The menu program's prompt at its key wait, the last one of the run.
std::string menuPrompt(const ScratchDirectory& dir) {
  return historyScreen(dir, static_cast<int>(loadScreen(dir).waits)).row(23);
}

TEST(PrintoutStop, EscapeAtATenthOfASlowPrinterEndsTheLineBeingSentThenTheFormFeed) {
  ScratchDirectory dir(false);
  ASSERT_EQ(::mkfifo(dir.file("printer").c_str(), 0666), 0);
  // About a megabyte, far more than the pipe holds, so most of it is still to come at the stop.
  std::string report;
  for (int i = 1; i <= 4000; ++i) report += padded("LINE " + std::to_string(i) + " OF THE REPORT", 250) + "\r\n";
  saveScreen(dir, reportTitleBoxScreen(padded("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER", 49)));
  dir.write("setup.dat", "LPT1Y\r\n");
  dir.write("output.prn", report);
  // The menu program is the suite's own; the exit it starts is a stand-in.
  writeStub(dir, "kiv-f");

  SlowReader printer(dir.file("printer"));
  RunningProgram program(dir, "kiv-c", {.environment = {{"KIV_LPT1", dir.file("printer")}}, .keepHistory = true});
  ASSERT_TRUE(waitUntil([&] { return printer.received() >= report.size() / 10 || printer.ended(); }));
  program.type("\x1b");
  const auto typed = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil([&] { return printer.ended(); }));
  const auto ended = std::chrono::steady_clock::now();
  const bool menuShown = program.waitForWait(1);
  program.type("X");
  const RunResult result = program.finish();
  ASSERT_TRUE(menuShown);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;

  const std::string& got = printer.bytes();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.substr(got.size() - 3), "\f\r\n") << "the form feed comes last";
  const std::string lines = got.substr(0, got.size() - 3);
  EXPECT_EQ(lines, report.substr(0, lines.size())) << "the lines as they stand in the report";
  EXPECT_TRUE(lines.ends_with("\r\n")) << "the line being sent is finished";
  EXPECT_LT(lines.size(), report.size() / 2) << "nothing more after the stop than the pipe held";
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(ended - typed).count(), 10);
  EXPECT_NE(menuPrompt(dir).find(kStopped), std::string::npos) << menuPrompt(dir);
  EXPECT_EQ(dir.read("started.log"), "kiv-f\n");
  EXPECT_EQ(dir.read("output.prn"), report);
}

// Keys typed before printing began: Escape or X stops the printout, so a queue or a PDF folder
// gets no job or document at all and a plain file only the first line with the form feed; any
// other key is kept for the menu program (G starts the record count). The menu program after a
// stop says so.
TEST(PrintoutStop, AStopTypedAheadLeavesNoJobOrDocumentAndOtherKeysAreKept) {
  PrintServer server;
  server.addQueue("office");
  const std::string report = "FIRST LINE\r\nSECOND LINE\r\nLAST LINE\r\n";
  const std::vector<std::string> records = {catalogueRecord("ACME TOOLS", "SPANNERS"),
                                            catalogueRecord("BOLTON BOLTS", "BOLTS"),
                                            catalogueRecord("CRANE HIRE", "CRANES")};
  // Each module's files, and the keys that bring it to printing.
  const std::function<std::string(const ScratchDirectory&)> modules[] = {
      [&](const ScratchDirectory& dir) {
        saveScreen(dir, reportTitleBoxScreen(padded("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER", 49)));
        dir.write("output.prn", report);
        return std::string();
      },
      [&](const ScratchDirectory& dir) {
        dir.write("catalog.dat", catalogueFile(records));
        return "\rkkkY";
      },
      [&](const ScratchDirectory& dir) {
        saveScreen(dir, helpBuilderScreen(10));
        dir.write("records.hlp", helpLine("BOLTS") + helpLine("CRANES") + helpLine("SPANNERS"));
        return "ky";
      },
  };
  // kQueue takes the printer's bytes as they are (cups-raw:), kPdfQueue the printout as a PDF job
  // (cups:).
  enum Destination { kFile, kPdf, kQueue, kPdfQueue };
  const struct {
    const char* program;
    int module;  // in modules
    Destination destination;
    std::string typed;  // at once, before printing began
    bool stops;
  } cases[] = {
      {"kiv-c", 0, kPdf, "\x1bX", true},      {"kiv-c", 0, kQueue, "xX", true},    {"kiv-c", 0, kFile, "XX", true},
      {"kiv-g", 1, kPdf, "XX", true},         {"kiv-g", 1, kQueue, "\x1bX", true}, {"kiv-j", 2, kPdf, "xX", true},
      {"kiv-j", 2, kQueue, "\x1bX", true},    {"kiv-c", 0, kFile, "G", false},     {"kiv-j", 2, kQueue, "G", false},
      {"kiv-c", 0, kPdfQueue, "\x1bX", true}, {"kiv-g", 1, kPdfQueue, "xX", true}, {"kiv-j", 2, kPdfQueue, "XX", true},
      {"kiv-c", 0, kPdfQueue, "G", false},
  };
  std::size_t jobs = 0;
  for (const auto& c : cases) {
    const std::string label = std::string(c.program) + " " + std::to_string(c.destination) + " " + c.typed;
    ScratchDirectory dir(false);
    ::mkdir(dir.file("printouts").c_str(), 0777);
    writeStub(dir, "kiv-e");
    writeStub(dir, "kiv-f");
    dir.write("setup.dat", "LPT1Y\r\n");
    const std::string keys = modules[c.module](dir);
    const std::string port = c.destination == kFile    ? dir.file("printer.txt")
                             : c.destination == kPdf   ? "pdf:" + dir.file("printouts")
                             : c.destination == kQueue ? "cups-raw:office"
                                                       : "cups:office";
    const RunResult result = runProgram(
        dir, c.program,
        {.keys = keys + c.typed, .environment = {{"KIV_LPT1", port}, server.clientVariable()}, .keepHistory = true});
    ASSERT_EQ(result.exitStatus, 0) << label << ": " << result.standardError;
    EXPECT_EQ(dir.read("started.log"), c.stops ? "kiv-f\n" : "kiv-e\n") << label;
    EXPECT_EQ(menuPrompt(dir).find(kStopped) != std::string::npos, c.stops) << label << ": " << menuPrompt(dir);
    const std::string printed = dir.read("output.prn");
    switch (c.destination) {
      case kFile:
        EXPECT_EQ(dir.read("printer.txt"), c.stops ? "FIRST LINE\r\n\f\r\n" : report + "\f\r\n") << label;
        break;
      case kPdf:
        EXPECT_EQ(namesInFolder(dir.file("printouts")).size(), c.stops ? 0u : 1u) << label;
        break;
      case kQueue:
      case kPdfQueue:
        if (!c.stops) {
          ++jobs;
          EXPECT_TRUE(server.waitForJobs("office", jobs)) << label;
        }
        EXPECT_EQ(server.printed("office").size(), jobs) << label;
        EXPECT_EQ(server.jobsWaiting("office"), 0) << label;
        break;
    }
    if (c.module == 1) {
      // As after X at the printer-error prompt: the selection saved with its title.
      EXPECT_EQ(printed, reportTitleBlock(" SELECTED RECORDS ") + reportEntries(records)) << label;
    }
  }
}

// Keys of several bytes typed while printing, which do not stop it, reach the next program whole
// and in the order typed: a cursor key, a letter after it (code page 437 in the scripted console).
TEST(PrintoutStop, KeysOfSeveralBytesTypedWhilePrintingReachTheMenuWhole) {
  const struct {
    const char* label;
    std::string typed;
  } cases[] = {
      {"an arrow key, then a letter", "\x1b[A\x82G"},
      {"a function key", "\x1b[15~k"},
      {"a letter", "\x82\x1b[B"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    saveScreen(dir, reportTitleBoxScreen(padded("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER", 49)));
    dir.write("setup.dat", "LPT1Y\r\n");
    dir.write("output.prn", "FIRST LINE\r\nLAST LINE\r\n");
    writeMenuStubKeepingKeys(dir);
    const RunResult result =
        runProgram(dir, "kiv-c", {.keys = c.typed, .environment = {{"KIV_LPT1", dir.file("printer.txt")}}});
    ASSERT_EQ(result.exitStatus, 0) << c.label << ": " << result.standardError;
    EXPECT_EQ(dir.read("printer.txt"), "FIRST LINE\r\nLAST LINE\r\n\f\r\n") << c.label;
    EXPECT_EQ(dir.read("menu-keys.txt"), c.typed) << c.label;
  }
}

}  // namespace
}  // namespace kiv::testing
