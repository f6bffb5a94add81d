// A file-size limit (ulimit -f) in a real terminal: writing past it is an error the program shows
// like a full disk, the old files stay as they were, and the terminal is given back as it was. A
// printer file that reaches the limit inside a line keeps what it took and, the limit lifted, gets
// the rest once.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>

#include "catalogue_fixtures.h"
#include "harness.h"
#include "tmux_session.h"

namespace kiv::testing {
namespace {

// The program under a limit of 64 KiB; the shell notes the terminal before and after, and how
// the program ended.
std::string limitedShell(const ScratchDirectory& dir, const std::string& program) {
  return "trap : INT; cd '" + dir.path() + "' && stty -g > stty-before.txt && (ulimit -f 64; exec '" +
         binDirectory() + "/" + program + "'); status=$?; stty -g > stty-after.txt; echo $status > status.txt; sleep 600";
}

bool leftTemporaryFiles(const ScratchDirectory& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().find("~kiv-") != std::string::npos) return true;
  }
  return false;
}

std::string largeCatalogue() {
  std::string catalogue;
  const std::string record = catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS");
  for (int i = 0; i < 1000; ++i) catalogue += record + "\r\n";  // about 100 KB
  return catalogue;
}

TEST(FileSizeLimit, TheBackupSaysTheFileIsTooLargeAndKeepsTheOldOne) {
  ScratchDirectory dir(false);
  const std::string catalogue = largeCatalogue();
  dir.write("catalog.dat", catalogue);
  dir.write("catalog.bak", "AN OLD BACKUP\r\n");
  TmuxSession tmux(limitedShell(dir, "kiv-f"));
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_TRUE(tmux.waitForText("kiv-f: catalog.bak: cannot write: File too large")) << tmux.text();
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "1\n");
  EXPECT_EQ(dir.read("catalog.bak"), "AN OLD BACKUP\r\n");
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
  EXPECT_FALSE(leftTemporaryFiles(dir));
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
}

TEST(FileSizeLimit, TheEditorShowsTheFailedSaveAndTheMenuGoesOn) {
  ScratchDirectory dir(false);
  const std::string catalogue = largeCatalogue();
  dir.write("catalog.dat", catalogue);
  TmuxSession tmux(limitedShell(dir, "catalog"));
  ASSERT_TRUE(tmux.waitForText("PRESS THE KEY OF A MENU ENTRY"));
  tmux.type("ANEW\rT\rP\r1\r2000\r");
  ASSERT_TRUE(tmux.waitForText("THE CATALOGUE COULD NOT BE SAVED AND IS UNCHANGED")) << tmux.text();
  EXPECT_TRUE(tmux.waitForText("catalog.dat: cannot write: File too large")) << tmux.text();
  tmux.type("k");
  ASSERT_TRUE(waitUntil([&] { return tmux.showsTheMainMenu(); })) << tmux.text();
  EXPECT_EQ(tmux.text().find("COULD NOT BE SAVED"), std::string::npos) << tmux.text();
  tmux.sendKeys("C-c");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "130\n");
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
  EXPECT_FALSE(leftTemporaryFiles(dir));
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
}

// Where a printer stream may be cut inside a line: ten characters into the first line of at least
// twenty that begins past the middle.
std::size_t insideALine(const std::string& stream) {
  for (std::size_t start = stream.find('\n', stream.size() / 2) + 1; start < stream.size();) {
    const std::size_t end = stream.find('\r', start);
    if (end == std::string::npos) break;
    if (end - start >= 20) return start + 10;
    start = end + 2;
  }
  return std::string::npos;
}

TEST(FileSizeLimit, APrinterFileCutInsideALineGetsTheRestOnceWhenTheLimitIsLifted) {
  // The printer file holds earlier printouts and reaches the limit inside a line of this one:
  // the prompt shows, the file keeps what it took; the limit lifted, a key, and the file holds
  // every byte of the printout once. What a run without the limit prints is what is expected.
  std::string records;
  for (int i = 1; i <= 30; ++i) records += distinctRecord("MAKER " + std::to_string(i)) + "\r\n";
  std::string typesList;
  for (int i = 1; i <= 60; ++i) typesList += helpLine("PRODUCT TYPE " + std::to_string(i));
  std::string report;
  for (int i = 1; i <= 400; ++i) report += padded("LINE " + std::to_string(i) + " OF THE REPORT", 250) + "\r\n";
  const struct {
    const char* program;
    std::function<void(const ScratchDirectory&)> make;
    std::string keys;  // up to the printing
    int prompt;        // the key wait of the printer-error prompt
  } cases[] = {
      {"kiv-c",
       [&](const ScratchDirectory& dir) {
         saveScreen(dir, reportTitleBoxScreen(padded("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER", 49)));
         dir.write("output.prn", report);
       },
       "", 1},
      // The empty text finds every record; a key for each, then the answer.
      {"kiv-g", [&](const ScratchDirectory& dir) { dir.write("catalog.dat", records); },
       "\r" + std::string(30, 'k') + "Y", 33},
      {"kiv-j",
       [&](const ScratchDirectory& dir) {
         saveScreen(dir, helpBuilderScreen(10));
         dir.write("records.hlp", typesList);
       },
       "\x1by", 3},
  };
  const std::string earlier = repeat(padded("AN EARLIER PRINTOUT", 98) + "\r\n", 500) + "\f\r\n";
  for (const auto& c : cases) {
    const auto prepare = [&](const ScratchDirectory& dir) {
      writeStub(dir, "catalog");
      dir.write("setup.dat", "LPT1Y\r\n");
      dir.write("printer.txt", earlier);
      c.make(dir);
    };
    ScratchDirectory clean(false);
    prepare(clean);
    const RunResult cleanRun =
        runProgram(clean, c.program, {.keys = c.keys, .environment = {{"KIV_LPT1", clean.file("printer.txt")}}});
    ASSERT_EQ(cleanRun.exitStatus, 0) << c.program << ": " << cleanRun.standardError;
    const std::string stream = clean.read("printer.txt").substr(earlier.size());
    ASSERT_TRUE(stream.ends_with("\f\r\n")) << c.program;
    const std::size_t cut = insideALine(stream);
    ASSERT_NE(cut, std::string::npos) << c.program;

    ScratchDirectory dir(false);
    prepare(dir);
    RunningProgram program(dir, c.program,
                           {.environment = {{"KIV_LPT1", dir.file("printer.txt")}},
                            .keepHistory = true,
                            .fileSizeLimit = static_cast<long>(earlier.size() + cut),
                            .liftableLimit = true});
    program.type(c.keys);
    // Generous: the files put in place on the way are synced, which a disk busy with other runs
    // can make slow.
    ASSERT_TRUE(program.waitForWait(c.prompt, std::chrono::seconds(60))) << c.program;
    const ScreenFile atPrompt = historyScreen(dir, c.prompt);
    bool promptShown = false;
    for (int row = 1; row <= 25; ++row)
      promptShown = promptShown || atPrompt.row(row).find("ERROR") != std::string::npos;
    EXPECT_TRUE(promptShown) << c.program;
    EXPECT_TRUE(dir.read("printer.txt") == earlier + stream.substr(0, cut)) << c.program;
    const struct rlimit lifted { RLIM_INFINITY, RLIM_INFINITY };
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_FSIZE, &lifted, nullptr), 0) << c.program;
    program.type("k");
    const RunResult result = program.finish();
    ASSERT_EQ(result.exitStatus, 0) << c.program << ": " << result.standardError;
    const std::string printed = dir.read("printer.txt");
    EXPECT_TRUE(printed == earlier + stream)
        << c.program << ": " << printed.size() << " bytes, " << earlier.size() + stream.size() << " expected";
    EXPECT_EQ(loadScreen(dir).waits, c.prompt) << c.program;
  }
}

}  // namespace
}  // namespace kiv::testing
