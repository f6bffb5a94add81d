// Every program that writes, with each of its file operations failed in turn: the first run fails
// the first operation, the next run the second, and so on until a run ends before the operation
// to fail (KIV_FAULT_AT, a hook of the test builds). A failed operation fails once, so where the
// printer-error prompt is armed the key after the keys retries it and the retry succeeds. After
// every run: the user's files (catalog.dat, catalog.bak, setup.dat) are the old ones byte for byte
// or the new ones whole, no temporary file is left, the program ended, and a run that did not
// come out as the clean one told the user. The work files (letter files, output.prn, records.hlp,
// temp.dat) are held to the same rule as the user's: each is built where it cannot be seen and
// takes the old one's place only when complete, so every file is the old one or the new one
// whole. The record editor shows its failures in a pop-up and the menu goes on: none ends it.
// Besides the data folder's files (KIV_FAULT_IN unset), the operations of one other part are
// failed in turn in a row of their own: a printer file, a PDF folder, the folder lock, the
// screen file and the launcher's look-ups of the next program (each question a step there). The
// printer file and the PDF folder then count among the files compared (a PDF document by its
// name's form and by being whole, as its name holds the time), and the screen file must be a
// whole screen after every run (or none, when the run ended before its first). On a real
// terminal, the screen memory file handed down the chain is failed in turn too: the chain goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "catalogue_fixtures.h"
#include "harness.h"
#include "tmux_session.h"

namespace kiv::testing {
namespace {

using FileSet = std::map<std::string, std::string>;

struct Writer {
  const char* name;     // of the test case
  const char* program;  // started
  FileSet before;       // the data folder at the start
  std::string keys;
  std::vector<const char*> stubs;
  std::vector<std::pair<std::string, std::string>> environment = {};
  std::vector<std::string> arguments = {};
  // Keys the menu program is run with first, without a fault: the changes it makes are the files
  // the writer starts from.
  std::string setupKeys = {};
  // Whether the undo journal must agree with the catalogue after every run: an undo through the
  // menu then gives back the catalogue the writer's change (or the setup's) started from.
  bool undoAgrees = false;
  // Run from a folder of its own, so that a program not found in KIV_PROGRAM_PATH is not found
  // beside it either.
  bool runCopy = false;
};

const std::string kAcme = catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS");
const std::string kBolt = catalogueRecord("BOLT & NUT CO", "FASTENERS", "01632 960 111", "?????????", "????");
const std::string kZinc = catalogueRecord("ZINC WORKS", "ZINC SHEET", "0113 496 0999", "MAY......", "1991");
const std::string kCatalogue = catalogueFile({kAcme, kBolt, kZinc, catalogueRecord("ALPHA", "ADHESIVES")});

// The files a run leaves that are not the data's: the stand-ins, the screen, the logs, the
// folder's lock (which names the process that held it).
bool isUsersFile(const std::string& name) {
  return name == "catalog.dat" || name == "catalog.bak" || name == "setup.dat";
}

bool isHarnessFile(const std::string& name) {
  static const std::set<std::string> kNames = {"catalog.lck", "screen.txt", "history",  "started.log", "menu-keys.txt",
                                               "fault.log",   "lpt1.txt",   "lpt2.txt", "com1.txt",    "com2.txt",
                                               "catalog",     "kiv-b",      "kiv-c",    "kiv-e",       "kiv-j"};
  return kNames.count(name) != 0;
}

// A PDF document as the comparison sees it: its name without the time, and whole or not.
std::pair<std::string, std::string> documentEntry(const std::string& folder, const std::string& name,
                                                  const std::string& bytes) {
  static const std::regex kDocument(R"(printout-\d{4}-\d\d-\d\d-\d{6}(-\d+)?\.pdf)");
  if (!std::regex_match(name, kDocument)) return {folder + "/" + name, bytes};
  const bool whole = bytes.starts_with("%PDF-") && bytes.find("%%EOF", bytes.size() > 32 ? bytes.size() - 32 : 0) !=
                                                        std::string::npos;
  return {folder + "/printout.pdf", whole ? "a whole document" : bytes};
}

FileSet dataFiles(const ScratchDirectory& dir) {
  FileSet files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (isHarnessFile(name)) continue;
    if (!entry.is_directory()) {
      files[name] = dir.read(name);
      continue;
    }
    // A folder of the data (a PDF folder), by its files.
    files[name + "/"] = "";
    for (const auto& inner : std::filesystem::directory_iterator(entry.path())) {
      const std::string innerName = inner.path().filename().string();
      files.insert(documentEntry(name, innerName, dir.read(name + "/" + innerName)));
    }
  }
  return files;
}

struct Outcome {
  FileSet before;                     // the data folder as the writer found it
  std::optional<std::string> undone;  // catalog.dat after an undo that followed the run
  bool faulted = false;   // the operation to fail was reached
  bool ended = false;     // the program ended with its report
  bool prompted = false;  // the printer-error prompt was shown (and the step retried)
  bool popUp = false;     // the record editor's "could not be saved" or "could not be read"
  FileSet after;
  RunResult result;
  bool screenWhole = false;  // the screen file reads as a whole screen, or there is none yet
};

// Every row of every screen of the run's history, read once for all the texts looked for.
std::vector<std::string> historyRows(const ScratchDirectory& dir) {
  std::vector<std::string> rows;
  const std::string history = dir.file("history");
  if (!std::filesystem::exists(history)) return rows;
  for (const auto& entry : std::filesystem::directory_iterator(history)) {
    const ScreenFile screen = loadScreen(dir, "history/" + entry.path().filename().string());
    for (int row = 1; row <= 25; ++row) rows.push_back(screen.row(row));
  }
  return rows;
}

bool anyRowShows(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

Outcome run(const Writer& w, long faultAt) {
  ScratchDirectory dir(false);
  for (const auto& [name, bytes] : w.before) {
    // A name that ends in a slash is a folder.
    if (name.ends_with("/")) {
      ::mkdir(dir.file(name).c_str(), 0777);
    } else {
      dir.write(name, bytes);
    }
  }
  for (const char* stub : w.stubs) writeStub(dir, stub);
  Outcome outcome;
  if (!w.setupKeys.empty()) {
    writeStub(dir, "kiv-e");
    runProgram(dir, "catalog", {.keys = w.setupKeys + "G"});
    std::filesystem::remove_all(dir.file("history"));
  }
  outcome.before = dataFiles(dir);
  RunOptions options{.keys = w.keys,
                     .environment = w.environment,
                     .keepHistory = true,
                     .runCopy = w.runCopy,
                     .arguments = w.arguments};
  for (const auto& port : printerFiles(dir)) options.environment.push_back(port);
  if (faultAt > 0) {
    options.environment.push_back({"KIV_FAULT_AT", std::to_string(faultAt) + ":5"});  // EIO
    options.environment.push_back({"KIV_FAULT_LOG", dir.file("fault.log")});
  }
  outcome.result = runProgram(dir, w.program, options);
  outcome.faulted = dir.exists("fault.log");
  outcome.ended = outcome.result.exitStatus == 1 && !outcome.result.standardError.empty();
  const std::vector<std::string> rows = historyRows(dir);
  outcome.prompted = anyRowShows(rows, "ERROR : X");
  outcome.popUp = anyRowShows(rows, "COULD NOT BE SAVED") || anyRowShows(rows, "COULD NOT BE READ");
  outcome.after = dataFiles(dir);
  if (w.undoAgrees) {
    writeStub(dir, "kiv-e");
    const RunResult undo = runProgram(dir, "catalog", {.keys = "UYG"});
    if (undo.exitStatus == 0) outcome.undone = dir.read("catalog.dat");
  }
  // A run that ended before its first screen leaves none, as there was none before.
  outcome.screenWhole = true;
  if (dir.exists("screen.txt")) {
    try {
      loadScreen(dir, "screen.txt");
    } catch (...) {
      outcome.screenWhole = false;
    }
  }
  return outcome;
}

// The operations to fail: every one, 1 .. total. A writer that reads its files hundreds of times
// over (kiv-b reads a letter file once for each of its 601 keys) repeats the same few operations
// in the middle: there the first and last 150 are failed and every n-th of those between.
std::vector<long> schedule(long total) {
  constexpr long kEnds = 150, kMiddle = 100;
  std::vector<long> ks;
  for (long k = 1; k <= total; ++k) {
    const bool atAnEnd = k <= kEnds || k > total - kEnds;
    if (atAnEnd || total <= 2 * kEnds + kMiddle || (k - kEnds) % ((total - 2 * kEnds) / kMiddle + 1) == 0) {
      ks.push_back(k);
    }
  }
  return ks;
}

class FaultCountdown : public ::testing::TestWithParam<Writer> {};

void PrintTo(const Writer& w, std::ostream* out) { *out << w.program << " with keys of " << w.keys.size(); }

TEST_P(FaultCountdown, EveryFailedOperationKeepsOldOrNewFilesWholeAndTellsTheUser) {
  const Writer& w = GetParam();
  const Outcome clean = run(w, 0);
  ASSERT_EQ(clean.result.exitStatus, 0) << clean.result.standardError;
  const FileSet& before = clean.before;
  ASSERT_NE(clean.after, before) << "the clean run changed nothing";
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) names.insert(name);
  for (const auto& [name, bytes] : clean.after) names.insert(name);

  // The number of operations: the last k whose run reaches the fault.
  long reached = 0, beyond = 1;
  while (run(w, beyond).faulted) reached = beyond, beyond *= 2;
  while (beyond - reached > 1) {
    const long middle = (reached + beyond) / 2;
    (run(w, middle).faulted ? reached : beyond) = middle;
  }
  const Outcome past = run(w, reached + 1);
  EXPECT_EQ(past.after, clean.after) << "past the last operation the run is the clean one";

  long faulted = 0, ended = 0, prompted = 0, popUps = 0, wholeNew = 0, partWritten = 0;
  for (const long k : schedule(reached)) {
    const Outcome o = run(w, k);
    EXPECT_TRUE(o.faulted) << "k=" << k << " was not reached";
    ++faulted;
    const std::string at = "k=" + std::to_string(k) + " " + o.result.standardError;
    EXPECT_EQ(o.result.standardError.find("did not end"), std::string::npos) << at;
    for (const auto& [name, bytes] : o.after) {
      EXPECT_EQ(name.find("~kiv-"), std::string::npos) << at << ": a temporary file was left: " << name;
    }
    EXPECT_TRUE(o.screenWhole) << at << ": the screen file is not a whole screen";
    for (const std::string& name : names) {
      const auto old = before.find(name);
      const auto now = o.after.find(name);
      const auto fresh = clean.after.find(name);
      const bool asBefore =
          (old == before.end()) == (now == o.after.end()) && (now == o.after.end() || now->second == old->second);
      const bool asNew = (fresh == clean.after.end()) == (now == o.after.end()) &&
                         (now == o.after.end() || now->second == fresh->second);
      if (asBefore || asNew) continue;
      ++partWritten;
      ADD_FAILURE() << at << ": " << (isUsersFile(name) ? "" : "the work file ") << name
                    << " is neither the old file nor the new one";
    }
    if (std::string_view(w.program) == "catalog" && w.arguments.empty()) {
      EXPECT_FALSE(o.ended) << at << ": a failed file step ended the menu instead of showing the pop-up";
    }
    if (w.undoAgrees) {
      EXPECT_EQ(o.undone, w.before.at("catalog.dat")) << at << ": the undo journal and the catalogue disagree";
    }
    // A failure that changed nothing the user can see (a file only read that did not close)
    // needs no word; any other must have been told.
    const bool asClean = o.after == clean.after && o.result.exitStatus == 0;
    EXPECT_TRUE(asClean || o.ended || o.prompted || o.popUp) << at << ": the failure was not shown";
    ended += o.ended;
    prompted += o.prompted;
    popUps += o.popUp;
    wholeNew += o.after == clean.after;
  }
  std::printf(
      "%s: %ld operations, %ld of them faulted: %ld ended with the report, %ld prompts retried, %ld pop-ups; "
      "%ld runs came out as the clean one; %ld work files left neither old nor new\n",
      w.name, reached, faulted, ended, prompted, popUps, wholeNew, partWritten);
  EXPECT_GT(faulted, 0);
}

std::vector<Writer> writers() {
  const std::string help = helpLine("ABRASIVES") + helpLine("ABRASIVES") + helpLine("ADHESIVES");
  return {
      {"kiv_f", "kiv-f", {{"catalog.dat", kCatalogue}, {"catalog.bak", "AN OLD BACKUP\r\n"}}, "", {}},
      {"kiv_i", "kiv-i", {{"setup.dat", "LPT1Y\r\n"}}, "ABX", {"catalog"}},
      {"editor_add", "catalog", {{"catalog.dat", kCatalogue}}, "ANEW\rT\rP\r1\r2000\rkG", {"kiv-e"}, {}, {}, {}, true},
      {"editor_amend",
       "catalog",
       {{"catalog.dat", kCatalogue}},
       "Cbolt\r\r\r\r\r\r2024\rkG",
       {"kiv-e"},
       {},
       {},
       {},
       true},
      {"editor_delete", "catalog", {{"catalog.dat", kCatalogue}}, "Bacme\r\rYkG", {"kiv-e"}, {}, {}, {}, true},
      // The undo of the change the setup made.
      {"undo", "catalog", {{"catalog.dat", kCatalogue}}, "UYkG", {"kiv-e"}, {}, {}, "Cbolt\r\r\r\r\r\r2024\r", true},
      {"import",
       "catalog",
       {{"catalog.dat", kCatalogue}, {"rows.csv", "name,year\r\nNEW ONE,2001\r\nnew two,\r\n"}},
       "",
       {},
       {},
       {"import", "rows.csv"},
       {},
       true},
      {"kiv_a", "kiv-a", {{"catalog.dat", kCatalogue}}, "", {"kiv-b", "catalog"}},
      {"kiv_b",
       "kiv-b",
       {{"catalog.dat", catalogueFile({kAcme, catalogueRecord("ALPHA", "ADHESIVES")})},
        {"a.d", catalogueFile({kAcme, catalogueRecord("ALPHA", "ADHESIVES")})},
        {"output.prn", "AN EARLIER REPORT\r\n"}},
       "",
       {"kiv-c"}},
      {"kiv_d",
       "kiv-d",
       {{"catalog.dat", kCatalogue}, {"output.prn", "AN EARLIER REPORT\r\n"}},
       "",
       {"kiv-c", "catalog"},
       {{"KIV_YEAR", "1994"}}},
      {"kiv_g_save",
       "kiv-g",
       {{"catalog.dat", kCatalogue}, {"output.prn", "AN EARLIER REPORT\r\n"}},
       "acme\rkN",
       {"catalog"}},
      {"kiv_g_print_and_save",
       "kiv-g",
       {{"catalog.dat", kCatalogue}, {"output.prn", "AN EARLIER REPORT\r\n"}, {"setup.dat", "LPT1Y\r\n"}},
       "acme\rkY ",
       {"catalog"}},
      {"kiv_h", "kiv-h", {{"catalog.dat", kCatalogue}}, "", {"kiv-j", "catalog"}},
      {"kiv_j",
       "kiv-j",
       {{"catalog.dat", kCatalogue}, {"records.hlp", help}, {"temp.dat", " 3 \r\n"}, {"setup.dat", "LPT1Y\r\n"}},
       "ky ",
       {"catalog"}},
      // The other parts, each alone.
      {"printer_file",
       "kiv-j",
       {{"catalog.dat", kCatalogue},
        {"records.hlp", help},
        {"temp.dat", " 3 \r\n"},
        {"setup.dat", "LPT1Y\r\n"},
        {"printer.txt", "AN EARLIER PRINTOUT\r\n"}},
       "ky ",
       {"catalog"},
       {{"KIV_FAULT_IN", "printer"}, {"KIV_LPT1", "printer.txt"}}},
      {"pdf_destination",
       "kiv-j",
       {{"catalog.dat", kCatalogue},
        {"records.hlp", help},
        {"temp.dat", " 3 \r\n"},
        {"setup.dat", "LPT1Y\r\n"},
        {"documents/", ""}},
       "ky ",
       {"catalog"},
       {{"KIV_FAULT_IN", "pdf"}, {"KIV_LPT1", "pdf:documents"}}},
      {"folder_lock",
       "kiv-f",
       {{"catalog.dat", kCatalogue}, {"catalog.bak", "AN OLD BACKUP\r\n"}},
       "",
       {},
       {{"KIV_FAULT_IN", "lock"}}},
      {"screen_file", "kiv-i", {{"setup.dat", "LPT1Y\r\n"}}, "ABX", {"catalog"}, {{"KIV_FAULT_IN", "screen"}}},
      {.name = "launcher",
       .program = "kiv-i",
       .before = {{"setup.dat", "LPT1Y\r\n"}},
       .keys = "ABX",
       .stubs = {"catalog"},
       .environment = {{"KIV_FAULT_IN", "launcher"}},
       .runCopy = true},
  };
}

INSTANTIATE_TEST_SUITE_P(Writers, FaultCountdown, ::testing::ValuesIn(writers()),
                         [](const ::testing::TestParamInfo<Writer>& param) { return std::string(param.param.name); });

// How a chain on a real terminal ended: the first kiv-e with its k-th operation on the screen
// memory file failed, then the menu's stand-in, a second kiv-e that takes the screen handed down,
// and the end of the chain.
struct TerminalOutcome {
  bool faulted = false;
  std::string status;
  std::string started;
  std::string error;
  bool settingsBack = false;
  std::vector<std::string> names;
};

TerminalOutcome runOnTerminal(long faultAt) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  dir.write("catalog", "#!/bin/sh\necho catalog >> started.log\nif [ ! -e again ]; then touch again; exec '" +
                           binDirectory() + "/kiv-e'; fi\nexec '" + binDirectory() + "/kiv-test-end'\n");
  ::chmod(dir.file("catalog").c_str(), 0755);
  const std::string fault = "KIV_FAULT_IN=terminal-screen KIV_FAULT_AT=" + std::to_string(faultAt) +
                            ":5 KIV_FAULT_LOG='" + dir.file("fault.log") + "' ";
  TmuxSession tmux("export KIV_PROGRAM_PATH='" + dir.path() + "'; cd '" + dir.path() +
                   "' && stty -g > stty-before.txt && " + fault + "'" + binDirectory() +
                   "/kiv-e' 2> stderr.txt; echo $? > status.txt; stty -g > stty-after.txt; sleep 600");
  // The counter's key, and one typed ahead for the second counter.
  if (tmux.waitForText("Press Any Key")) tmux.type("kk");
  TerminalOutcome outcome;
  EXPECT_TRUE(waitUntil([&] { return readWholeFile(dir.file("stty-after.txt")).ends_with('\n'); })) << tmux.text();
  outcome.faulted = dir.exists("fault.log");
  outcome.status = readWholeFile(dir.file("status.txt"));
  outcome.started = readWholeFile(dir.file("started.log"));
  outcome.error = readWholeFile(dir.file("stderr.txt"));
  outcome.settingsBack = readWholeFile(dir.file("stty-after.txt")) == readWholeFile(dir.file("stty-before.txt"));
  outcome.names = namesInFolder(dir.path());
  return outcome;
}

// The screen handed down is a help to the next program, never a failure: whichever operation on
// it fails, the chain goes on to its end, the terminal is put back and nothing is left behind.
TEST(FaultCountdownOnATerminal, EveryFailedOperationOfTheScreenHandedDownLeavesTheChainGoingOn) {
  long faulted = 0;
  for (long k = 1; k <= 40; ++k) {
    const TerminalOutcome o = runOnTerminal(k);
    if (!o.faulted) break;
    ++faulted;
    const std::string at = "k=" + std::to_string(k) + " " + o.error;
    EXPECT_EQ(o.status, "0\n") << at;
    EXPECT_EQ(o.started, "catalog\ncatalog\n") << at;
    EXPECT_TRUE(o.settingsBack) << at;
    for (const std::string& name : o.names) EXPECT_EQ(name.find("~kiv-"), std::string::npos) << at << name;
  }
  std::printf("terminal screen: %ld operations faulted\n", faulted);
  EXPECT_GT(faulted, 0);
}

}  // namespace
}  // namespace kiv::testing
