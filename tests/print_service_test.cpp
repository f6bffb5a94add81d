// Printing to queues of the print service, as a user meets it: the printing modules with a port
// mapped to cups:QUEUE, cups-text:QUEUE or cups-raw:QUEUE, against a print server the tests start
// of their own, whose printers write each job's bytes to a file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "catalogue_fixtures.h"
#include "harness.h"
#include "pdf_reading.h"
#include "print_server.h"

namespace kiv::testing {
namespace {

// What the printer receives for a printout of the file: each line with CR LF, then the form
// feed with its CR LF.
std::string printerStream(const std::string& file) {
  std::string stream;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    stream += line + "\r\n";
    at = end + 1;
  }
  return stream + "\f\r\n";
}

// kiv-c on the screen a report leaves, the menu program a stand-in.
RunOptions spoolerRun(const ScratchDirectory& dir, const std::string& setup, const std::string& report,
                      std::vector<std::pair<std::string, std::string>> environment) {
  writeStub(dir, "catalog");
  saveScreen(dir, reportTitleBoxScreen(padded("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER", 49)));
  dir.write("setup.dat", setup);
  dir.write("output.prn", report);
  return {.environment = std::move(environment), .keepHistory = true};
}

const std::string kBoxReport = "\xC9\xCD\xCD\xBB\r\n\xBA ACME \x1B\x07 \xBA\r\n\xC8\xCD\xCD\xBC\r\n\r\nLAST";

TEST(PrintService, RawQueueGetsThePrinterStreamOfEachPrintingModuleByteForByte) {
  PrintServer server;
  server.addQueue("office");
  const std::vector<std::pair<std::string, std::string>> ports = {{"KIV_LPT1", "cups-raw:office"},
                                                                  server.clientVariable()};
  const std::vector<std::string> records = {catalogueRecord("ACME \xC9TOOLS", "SPANNERS"),
                                            catalogueRecord("BOLTON BOLTS", "BOLTS \xB0\xB1\xB2"),
                                            catalogueRecord("CRANE HIRE", "CRANES")};
  const struct {
    const char* program;
    std::function<RunOptions(const ScratchDirectory&)> prepare;
  } cases[] = {
      {"kiv-c", [&](const ScratchDirectory& dir) { return spoolerRun(dir, "LPT1Y\r\n", kBoxReport, ports); }},
      {"kiv-g",
       [&](const ScratchDirectory& dir) {
         writeStub(dir, "catalog");
         dir.write("catalog.dat", catalogueFile(records));
         dir.write("setup.dat", "LPT1Y\r\n");
         return RunOptions{.keys = "\r" + std::string(records.size(), 'k') + "Y", .environment = ports};
       }},
      {"kiv-j",
       [&](const ScratchDirectory& dir) {
         writeStub(dir, "catalog");
         saveScreen(dir, helpBuilderScreen(10));
         dir.write("records.hlp", helpLine("BOLTS \xB0\xB1\xB2") + helpLine("CRANES") + helpLine("SPANNERS"));
         dir.write("setup.dat", "LPT1N\r\n");
         return RunOptions{.keys = "ky", .environment = ports};
       }},
  };
  std::size_t jobs = 0;
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    const RunResult result = runProgram(dir, c.program, c.prepare(dir));
    ASSERT_EQ(result.exitStatus, 0) << c.program << ": " << result.standardError;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.program;
    ASSERT_TRUE(server.waitForJobs("office", ++jobs)) << c.program;
    EXPECT_EQ(server.printed("office").back(), printerStream(dir.read("output.prn"))) << c.program;
    EXPECT_EQ(server.formats("office").back(), "application/vnd.cups-raw") << c.program;
  }
}

// cups: sends the document a pdf: folder gets, laid out for the queue's default paper whatever
// the machine's own: the same pages, the same text on them.
TEST(PrintService, PdfQueueGetsEachPrintoutAsTheDocumentOfAPdfFolderOnTheQueuesPaper) {
  PrintServer server;
  server.addQueue("a4");
  server.admin("lpadmin -p a4 -o media-default=iso_a4_210x297mm");
  server.addQueue("letter");
  server.admin("lpadmin -p letter -o media-default=na_letter_8.5x11in");
  std::string report = reportTitleBlock(" MANUFACTURERS IN ALPHABETICAL ORDER ");
  for (int i = 1; i <= 30; ++i) report += reportEntry(distinctRecord("MAKER " + std::to_string(i)));
  const struct {
    const char* queue;
    const char* machinePaper;
    const char* size;
  } cases[] = {
      {"a4", "letter", "595.276 x 841.89 pts (A4)"},
      {"letter", "a4", "612 x 792 pts (letter)"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    const RunResult result = runProgram(
        dir, "kiv-c",
        spoolerRun(
            dir, "LPT1Y\r\n", report,
            {{"KIV_LPT1", std::string("cups:") + c.queue}, {"PAPERSIZE", c.machinePaper}, server.clientVariable()}));
    ASSERT_EQ(result.exitStatus, 0) << c.queue << ": " << result.standardError;
    ASSERT_TRUE(server.waitForJobs(c.queue, 1)) << c.queue;
    ASSERT_EQ(server.printed(c.queue).size(), 1u) << c.queue;
    EXPECT_EQ(server.formats(c.queue), std::vector<std::string>{"application/pdf"}) << c.queue;
    dir.write("job.pdf", server.printed(c.queue)[0]);
    const PdfReading job = readPdf(dir.file("job.pdf"));
    EXPECT_EQ(job.pageSize, c.size) << c.queue;
    EXPECT_EQ(job.complaints, "") << c.queue;
    EXPECT_TRUE(job.fontsEmbeddedWithUnicode) << c.queue;

    // The same printout to a PDF folder on a machine whose paper is the queue's.
    ::mkdir(dir.file("printouts").c_str(), 0777);
    const RunResult folder = runProgram(
        dir, "kiv-c",
        spoolerRun(dir, "LPT1Y\r\n", report, {{"KIV_LPT1", "pdf:" + dir.file("printouts")}, {"PAPERSIZE", c.queue}}));
    ASSERT_EQ(folder.exitStatus, 0) << c.queue << ": " << folder.standardError;
    const std::vector<std::string> names = namesInFolder(dir.file("printouts"));
    ASSERT_EQ(names.size(), 1u) << c.queue;
    const PdfReading document = readPdf(dir.file("printouts/" + names[0]));
    EXPECT_EQ(job.pages, document.pages) << c.queue;
    EXPECT_GT(job.pages, 1) << c.queue;
    EXPECT_EQ(job.pageSize, document.pageSize) << c.queue;
    EXPECT_EQ(job.pageLines, document.pageLines) << c.queue;
    EXPECT_EQ(job.numbers, document.numbers) << c.queue;
    EXPECT_EQ(job.fonts.size(), document.fonts.size()) << c.queue;
  }
}

TEST(PrintService, TextQueueGetsEachPrintoutAsOneJobOfUtf8Text) {
  PrintServer server;
  server.addQueue("office");
  server.addQueue("other");
  server.admin("lpadmin -d office");
  // cups-text: with no queue name prints on the default queue.
  const struct {
    const char* setup;
    const char* destination;
    std::string report;
    std::string text;
  } printouts[] = {
      {"LPT1Y\r\n", "cups-text:office", kBoxReport, "╔══╗\r\n║ ACME ←• ║\r\n╚══╝\r\n\r\nLAST\r\n\f"},
      {"LPT2Y\r\n", "cups-text:", "\xDA\xC4\xBF \xE1\x9C\xAB\r\n", "┌─┐ ß£½\r\n\f"},
  };
  for (const auto& p : printouts) {
    ScratchDirectory dir(false);
    const RunResult result =
        runProgram(dir, "kiv-c",
                   spoolerRun(dir, p.setup, p.report,
                              {{"KIV_LPT1", p.destination}, {"KIV_LPT2", p.destination}, server.clientVariable()}));
    ASSERT_EQ(result.exitStatus, 0) << p.destination << ": " << result.standardError;
  }
  ASSERT_TRUE(server.waitForJobs("office", 2));
  const std::vector<std::string> expected = {printouts[0].text, printouts[1].text};
  EXPECT_EQ(server.printed("office"), expected);
  EXPECT_EQ(server.formats("office"), std::vector<std::string>(2, "text/plain"));
  EXPECT_TRUE(server.printed("other").empty());
}

// The server or the queue fails in a different way in each case, before the first line: the
// prompt shows while the figure still stands at its start, and the hint line gives the reason.
// X gives up with nothing printed; a key once the cause is gone prints the whole report once,
// the hint line back to the keys of printing. Neither the suite nor the print service's library
// writes to standard error over the screen.
void failureCase(PrintServer& server, const char* label, const std::function<void()>& cause,
                 const std::function<void()>& remedy, bool retry, const std::string& reason) {
  const std::string what = std::string(label) + (retry ? ", then a retry" : ", then X");
  server.addQueue("office");
  cause();
  ScratchDirectory dir(false);
  const std::string report = "FIRST LINE\r\nSECOND LINE\r\n";
  RunOptions options =
      spoolerRun(dir, "LPT1Y\r\n", report, {{"KIV_LPT1", "cups-text:office"}, server.clientVariable()});
  RunningProgram program(dir, "kiv-c", options);
  // A server that does not answer fails the step after ten seconds.
  const bool prompted = program.waitForWait(1) || program.waitForWait(1);
  EXPECT_TRUE(prompted) << what;
  if (prompted) {
    if (retry) remedy();
    program.type(retry ? "k" : "X");
  }
  const RunResult result = program.finish();
  if (!retry) remedy();
  ASSERT_EQ(result.exitStatus, 0) << what << ": " << result.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n") << what;
  const ScreenFile prompt = historyScreen(dir, 1);
  EXPECT_EQ(prompt.textAt(14, 18, 47), "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE") << what;
  EXPECT_EQ(prompt.textAt(13, 18, 30), "Printing...        0% Complete") << what;
  EXPECT_EQ(hintLineText(prompt), reason) << what;
  EXPECT_EQ(result.standardError, "") << what;
  const ScreenFile last = loadScreen(dir);
  EXPECT_EQ(last.waits, 1) << what;
  if (retry) {
    ASSERT_TRUE(server.waitForJobs("office", 1)) << what;
    EXPECT_EQ(server.printed("office"), std::vector<std::string>{"FIRST LINE\r\nSECOND LINE\r\n\f"}) << what;
    EXPECT_EQ(last.textAt(13, 36, 15), " 100 % Complete") << what;
    EXPECT_EQ(last.textAt(14, 18, 47), std::string(47, ' ')) << what;
    EXPECT_EQ(hintLineText(last), "ESC OR X STOPS THE PRINTOUT") << what;
  } else {
    EXPECT_EQ(server.jobsWaiting("office"), 0) << what;
    EXPECT_TRUE(server.printed("office").empty()) << what;
  }
}

TEST(PrintService, FailuresShowThePromptAndARetryPrintsOnceTheCauseIsGone) {
  for (const bool retry : {false, true}) {
    {
      PrintServer server;
      failureCase(
          server, "server stopped", [&] { server.stop(); }, [&] { server.start(); }, retry,
          "LPT1 IS THE PRINT QUEUE office : THE PRINT SERVICE CANNOT BE REACHED");
    }
    {
      PrintServer server;
      failureCase(
          server, "queue removed", [&] { server.admin("lpadmin -x office"); }, [&] { server.addQueue("office"); },
          retry, "LPT1 IS THE PRINT QUEUE office : THE PRINT SERVICE HAS NO SUCH QUEUE");
    }
    {
      PrintServer server;
      failureCase(
          server, "queue rejecting jobs", [&] { server.admin("cupsreject office"); },
          [&] { server.admin("cupsaccept office"); }, retry,
          "LPT1 IS THE PRINT QUEUE office : THE QUEUE ACCEPTS NO JOBS NOW");
    }
  }
}

const std::string kFrozenReason = "LPT1 IS THE PRINT QUEUE office : THE PRINT SERVICE DOES NOT ANSWER";

// The server takes the connection but never answers: the step fails after the deadline of ten
// seconds instead of waiting for minutes.
TEST(PrintService, FrozenServerFailsTheStepAfterTheDeadlineThenX) {
  PrintServer server;
  failureCase(
      server, "server frozen", [&] { server.freeze(); }, [&] { server.thaw(); }, false, kFrozenReason);
}

TEST(PrintService, FrozenServerFailsTheStepAfterTheDeadlineThenARetry) {
  PrintServer server;
  failureCase(
      server, "server frozen", [&] { server.freeze(); }, [&] { server.thaw(); }, true, kFrozenReason);
}

// When the program came to its wait-th key wait, looked for every few milliseconds for up to
// half a minute; nothing when it did not.
std::optional<std::chrono::steady_clock::time_point> cameToWait(RunningProgram& program, long wait) {
  if (!program.waitForWait(wait, std::chrono::seconds(30))) return std::nullopt;
  return std::chrono::steady_clock::now();
}

double secondsSince(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

// The deadline of ten seconds holds from the request to the prompt: not less, and not a second
// deadline more (a wait begun anew, or one that leaves out the lookup of the server, would bring
// the prompt ten seconds or more late). The bound leaves two seconds for a loaded machine, on
// which a half-second bound was seen missed by a prompt drawn 10.55 s after the request.
constexpr double kDeadline = 10.0;
constexpr double kLatest = 12.0;

TEST(PrintService, AFrozenServerBringsThePromptTenSecondsAfterTheRequest) {
  PrintServer server;
  server.addQueue("office");
  AnswerHoldingRelay relay(server);
  server.freeze();
  ScratchDirectory dir(false);
  RunningProgram program(
      dir, "kiv-c", spoolerRun(dir, "LPT1Y\r\n", "A\r\nB\r\n", {{"KIV_LPT1", "cups:office"}, relay.clientVariable()}));
  const auto prompted = cameToWait(program, 1);
  ASSERT_TRUE(prompted);
  const double seconds = secondsSince(relay.lastRequest(), *prompted);
  ::testing::Test::RecordProperty("prompt_after_ms", static_cast<int>(seconds * 1000));
  EXPECT_GE(seconds, kDeadline - 0.05);
  EXPECT_LT(seconds, kLatest);
  EXPECT_EQ(historyScreen(dir, 1).textAt(14, 18, 47), "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE");
  server.thaw();
  program.type("X");
  EXPECT_EQ(program.finish().exitStatus, 0);
  EXPECT_EQ(server.jobsWaiting("office"), 0);
}

TEST(PrintService, AJobMadeByARequestWithoutAnAnswerIsCancelledAndEachPromptKeepsTheDeadline) {
  // The server makes the job but its answer never comes back: the prompt at the deadline. A key
  // with the server frozen: settling what the failed submission left waits too, and the prompt
  // comes at the deadline again. The server thawed, X or a key: the empty job is cancelled, and
  // on the retry the printout is one job.
  constexpr int kCreateJob = 0x0005;
  for (const bool retry : {false, true}) {
    PrintServer server;
    server.addQueue("office");
    AnswerHoldingRelay relay(server);
    relay.holdAnswersTo(kCreateJob);
    ScratchDirectory dir(false);
    RunningProgram program(
        dir, "kiv-c",
        spoolerRun(dir, "LPT1Y\r\n", "A\r\nB\r\n", {{"KIV_LPT1", "cups-raw:office"}, relay.clientVariable()}));
    const auto first = cameToWait(program, 1);
    ASSERT_TRUE(first) << retry;
    EXPECT_LT(secondsSince(relay.lastRequest(), *first), kLatest) << retry;
    EXPECT_EQ(historyScreen(dir, 1).textAt(13, 36, 15), " 100 % Complete") << retry;
    relay.holdAnswersTo(0);
    server.freeze();
    program.type("k");
    const auto second = cameToWait(program, 2);
    ASSERT_TRUE(second) << retry;
    const double seconds = secondsSince(relay.lastRequest(), *second);
    EXPECT_GE(seconds, kDeadline - 0.05) << retry;
    EXPECT_LT(seconds, kLatest) << retry;
    server.thaw();
    program.type(retry ? "k" : "X");
    const RunResult result = program.finish();
    ASSERT_EQ(result.exitStatus, 0) << retry << ": " << result.standardError;
    EXPECT_EQ(loadScreen(dir).waits, 2) << retry;
    if (retry) {
      ASSERT_TRUE(server.waitForJobs("office", 1)) << retry;
      EXPECT_EQ(server.printed("office"), std::vector<std::string>{"A\r\nB\r\n\f\r\n"});
    } else {
      EXPECT_TRUE(server.printed("office").empty());
    }
    EXPECT_EQ(server.jobsWaiting("office"), 0) << retry;
  }
}

// kiv-c printing "A" and "B" on LPT1, the port mapped to the destination on the server. At the
// printer-error prompt: on a retry the remedy, then a key; otherwise X.
RunResult printTwoLinesAnsweringThePrompt(const ScratchDirectory& dir, const PrintServer& server,
                                          const std::string& destination, bool retry,
                                          const std::function<void()>& remedy) {
  RunOptions options = spoolerRun(dir, "LPT1Y\r\n", "A\r\nB\r\n", {{"KIV_LPT1", destination}, server.clientVariable()});
  RunningProgram program(dir, "kiv-c", options);
  if (program.waitForWait(1)) {
    if (retry) remedy();
    program.type(retry ? "k" : "X");
  }
  return program.finish();
}

// The queue accepts jobs, but not from this user: the job of the printout is refused at its
// form feed, after the figure has run. X gives up; a retry once the user may print submits the
// whole job again.
TEST(PrintService, AJobRefusedAtTheFormFeedIsSubmittedWholeAgainOnARetry) {
  for (const bool retry : {false, true}) {
    PrintServer server;
    server.addQueue("office");
    server.admin("lpadmin -p office -u deny:" + std::string(::getpwuid(::getuid())->pw_name));
    ScratchDirectory dir(false);
    const RunResult result = printTwoLinesAnsweringThePrompt(dir, server, "cups-raw:office", retry,
                                                             [&] { server.admin("lpadmin -p office -u allow:all"); });
    ASSERT_EQ(result.exitStatus, 0) << retry << result.standardError;
    const ScreenFile prompt = historyScreen(dir, 1);
    EXPECT_EQ(prompt.textAt(14, 18, 47), "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE") << retry;
    EXPECT_EQ(prompt.textAt(13, 36, 15), " 100 % Complete") << retry;
    EXPECT_EQ(hintLineText(prompt), "LPT1 IS THE PRINT QUEUE office : YOU MAY NOT PRINT ON THIS QUEUE") << retry;
    EXPECT_EQ(loadScreen(dir).waits, 1) << retry;
    if (retry) {
      ASSERT_TRUE(server.waitForJobs("office", 1));
      EXPECT_EQ(server.printed("office"), std::vector<std::string>{"A\r\nB\r\n\f\r\n"});
    } else {
      EXPECT_EQ(server.jobsWaiting("office"), 0);
      EXPECT_TRUE(server.printed("office").empty());
    }
  }
}

// A printer description whose printer takes HP-GL alone, for which nothing converts text.
const char* const kHpglOnlyPrinter = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "HPGLONLY.PPD"
*Manufacturer: "Test"
*Product: "(HP-GL plotter)"
*ModelName: "HP-GL plotter"
*ShortNickName: "HP-GL plotter"
*NickName: "HP-GL plotter"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter2: "application/vnd.hp-HPGL application/vnd.hp-HPGL 0 -"
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: Letter
*ImageableArea Letter: "18 36 594 756"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
)ppd";

// The job is created, then its text refused: X cancels the job, so nothing is left waiting in
// the queue; a retry once the queue takes text cancels it too and submits the whole job anew.
TEST(PrintService, AJobWhoseDocumentIsRefusedIsCancelled) {
  for (const bool retry : {false, true}) {
    PrintServer server;
    ScratchDirectory dir(false);
    dir.write("plotter.ppd", kHpglOnlyPrinter);
    server.addQueue("office");
    server.admin("lpadmin -p office -P '" + dir.file("plotter.ppd") + "'");
    const RunResult result = printTwoLinesAnsweringThePrompt(dir, server, "cups-text:office", retry,
                                                             [&] { server.admin("lpadmin -p office -m raw"); });
    ASSERT_EQ(result.exitStatus, 0) << retry << result.standardError;
    EXPECT_EQ(historyScreen(dir, 1).textAt(13, 36, 15), " 100 % Complete") << retry;
    EXPECT_EQ(loadScreen(dir).waits, 1) << retry;
    if (retry) {
      ASSERT_TRUE(server.waitForJobs("office", 1));
      EXPECT_EQ(server.printed("office"), std::vector<std::string>{"A\r\nB\r\n\f"});
    }
    EXPECT_EQ(server.jobsWaiting("office"), 0) << retry;
  }
}

TEST(PrintService, PausedQueueHoldsTheJobAndPrintsItWhenResumed) {
  PrintServer server;
  server.addQueue("office");
  server.admin("cupsdisable office");
  ScratchDirectory dir(false);
  const RunResult result =
      runProgram(dir, "kiv-c",
                 spoolerRun(dir, "LPT1Y\r\n", "HELD\r\n", {{"KIV_LPT1", "cups-raw:office"}, server.clientVariable()}));
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(loadScreen(dir).waits, 0) << "a paused queue is no failure";
  EXPECT_EQ(loadScreen(dir).textAt(13, 36, 15), " 100 % Complete");
  EXPECT_EQ(server.jobsWaiting("office"), 1);
  EXPECT_TRUE(server.printed("office").empty());
  server.admin("cupsenable office");
  ASSERT_TRUE(server.waitForJobs("office", 1));
  EXPECT_EQ(server.printed("office"), std::vector<std::string>{"HELD\r\n\f\r\n"});
}

}  // namespace
}  // namespace kiv::testing
