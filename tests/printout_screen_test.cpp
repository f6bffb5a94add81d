// A printout as a real terminal shows it (tmux): the panel and its figure keep up with a printer
// that takes its bytes slowly, and Escape stops the making of a large PDF document, for a folder
// or a print queue, in its last tenth.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <vector>

#include "catalogue_fixtures.h"
#include "harness.h"
#include "print_server.h"
#include "scratch_directory.h"
#include "slow_reader.h"
#include "tmux_session.h"

namespace kiv::testing {
namespace {

constexpr const char* kStopHint = "ESC OR X STOPS THE PRINTOUT";
constexpr const char* kStopped = "THE PRINTOUT WAS STOPPED : PRESS THE KEY OF A MENU ENTRY";

// A printer at 10 KB a second: a kilobyte, then a tenth of a second.
constexpr std::size_t kSlowBlock = 1024;
constexpr std::chrono::milliseconds kSlowPause{100};

// A report of that many lines of the width, each ended by CR LF.
std::string report(int lines, std::size_t width) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * (width + 2));
  for (int i = 1; i <= lines; ++i) text += padded("LINE " + std::to_string(i) + " OF THE REPORT", width) + "\r\n";
  return text;
}

// kiv-c printing output.prn on LPT1 in a terminal of its own, the environment's settings before
// it; then the shell notes the exit status and stays.
std::string spooler(const ScratchDirectory& dir, const std::string& environment) {
  return "cd '" + dir.path() + "' && KIV_PROGRAM_PATH='" + dir.path() + "' " + environment + " '" + binDirectory() +
         "/kiv-c' 2> stderr.txt; echo $? > status.txt; sleep 600";
}

// The figure the panel's status row shows while the lines go ("Printing...  45 % Complete"),
// nothing before it runs or when the row says something else.
std::optional<int> figureShown(TmuxSession& tmux) {
  const std::string row = tmux.rowText(13);
  const std::size_t label = row.find("Printing...");
  const std::size_t percent = row.find(" % Complete");
  if (label == std::string::npos || percent == std::string::npos) return std::nullopt;
  const std::size_t digits = row.find_last_not_of("0123456789", percent - 1);
  if (digits == percent - 1) return std::nullopt;
  return std::stoi(row.substr(digits + 1, percent - digits - 1));
}

class SlowPrinterScreen : public ::testing::Test {
 protected:
  SlowPrinterScreen() {
    ::mkfifo(dir.file("printer").c_str(), 0666);
    writeStub(dir, "catalog");
    dir.write("setup.dat", "LPT1Y\r\n");
  }
  // Stops the printout and lets the printer take the rest of what it was sent at once.
  void stop(TmuxSession& tmux, SlowReader& printer) {
    tmux.sendKeys("Escape");
    printer.hurry();
    EXPECT_TRUE(waitForLines(dir.file("status.txt")));
    EXPECT_EQ(dir.read("status.txt"), "0\n") << dir.read("stderr.txt");
    EXPECT_EQ(dir.read("started.log"), "catalog\n");
  }
  std::string printerVariable() { return "KIV_LPT1='" + dir.file("printer") + "'"; }

  ScratchDirectory dir{false};
};

TEST_F(SlowPrinterScreen, ThePanelAndItsHintAreOnTheTerminalBeforeThePrinterHasTakenMuch) {
  // Some seven megabytes: a hundredth of it more than the longest run of lines the printer is
  // sent at once, so that nothing but the start of the printout itself can bring the panel up.
  dir.write("output.prn", report(50000, 138));
  SlowReader printer(dir.file("printer"), kSlowBlock, kSlowPause);
  TmuxSession tmux(spooler(dir, printerVariable()));
  ASSERT_TRUE(waitUntil([&] {
    return tmux.rowText(13).find("Printing...") != std::string::npos &&
           tmux.rowText(23).find(kStopHint) != std::string::npos;
  }));
  const std::size_t taken = printer.received();
  ::testing::Test::RecordProperty("printer_had_bytes", static_cast<int>(taken));
  // Three seconds of the printer's; the printer is sent a pipe's worth at once, and the next run
  // would have had it take 64 KB.
  EXPECT_LT(taken, 32u * 1024) << "the panel came only once the printer had taken that much";
  stop(tmux, printer);
}

TEST_F(SlowPrinterScreen, TheFigureFollowsWhatThePrinterTakes) {
  // 700 KB: the figure goes up by one for every 7 KB the printer takes, some 0.7 s.
  dir.write("output.prn", report(5000, 138));
  SlowReader printer(dir.file("printer"), kSlowBlock, kSlowPause);
  TmuxSession tmux(spooler(dir, printerVariable()));
  ASSERT_TRUE(waitUntil([&] { return figureShown(tmux).has_value(); }));
  // Sampled until the printer has taken 48 KB past the first figure: the bytes it had taken at
  // each change of the figure shown.
  const std::size_t first = printer.received();
  std::vector<std::size_t> changes = {first};
  std::optional<int> shown = figureShown(tmux);
  const auto began = std::chrono::steady_clock::now();
  long longestMs = 0;
  auto lastChange = began;
  while (printer.received() < first + 48 * 1024 && !printer.ended() &&
         std::chrono::steady_clock::now() - began < std::chrono::seconds(60)) {
    const std::optional<int> figure = figureShown(tmux);
    if (figure && figure != shown) {
      const auto now = std::chrono::steady_clock::now();
      longestMs =
          std::max(longestMs,
                   static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastChange).count()));
      lastChange = now;
      changes.push_back(printer.received());
      shown = figure;
    }
  }
  changes.push_back(printer.received());
  ::testing::Test::RecordProperty("longest_ms_without_change", static_cast<int>(longestMs));
  std::size_t widest = 0;
  for (std::size_t i = 1; i < changes.size(); ++i) widest = std::max(widest, changes[i] - changes[i - 1]);
  // Two steps of the figure with a page of the pipe on top: the figure went up at least every
  // 1.6 s of the printer's, whatever the machine's load did to the sampling.
  EXPECT_LE(widest, 16u * 1024) << changes.size() - 2 << " changes seen";
  EXPECT_GE(changes.size(), 5u);
  stop(tmux, printer);
}

// Escape once the figure of the making of some 2,500 pages stands at 90 or more: the menu comes
// with the stopped notice, and there is no document and no job.
TEST(PrintoutMakingStop, EscapeInTheLastTenthLeavesNoDocumentAndNoJob) {
  PrintServer server;
  server.addQueue("office");
  for (const bool queue : {false, true}) {
    const std::string label = queue ? "cups:" : "pdf:";
    ScratchDirectory dir(false);
    ::mkdir(dir.file("printouts").c_str(), 0777);
    writeStub(dir, "kiv-f");
    dir.write("setup.dat", "LPT1Y\r\n");
    dir.write("output.prn", report(163000, 20));
    const std::string port = queue ? "cups:office" : "pdf:" + dir.file("printouts");
    TmuxSession tmux(spooler(dir, "PAPERSIZE=a4 CUPS_SERVER='" + server.socket() + "' KIV_LPT1='" + port + "'"));
    std::optional<int> figure;
    ASSERT_TRUE(waitUntil([&] {
      figure = figureShown(tmux);
      return figure && *figure >= 90;
    })) << label;
    tmux.sendKeys("Escape");
    const auto typed = std::chrono::steady_clock::now();
    EXPECT_LT(*figure, 100) << label << ": the document was made before the key";
    const bool told = tmux.waitForText(kStopped);
    ::testing::Test::RecordProperty(
        queue ? "queue_stopped_after_ms" : "folder_stopped_after_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - typed).count()));
    EXPECT_TRUE(told) << label << ": " << tmux.text();
    EXPECT_EQ(namesInFolder(dir.file("printouts")), std::vector<std::string>{}) << label;
    EXPECT_EQ(server.jobsWaiting("office"), 0) << label;
    EXPECT_TRUE(server.printed("office").empty()) << label;
    tmux.sendKeys("X");
    EXPECT_TRUE(waitForLines(dir.file("status.txt"))) << label;
    EXPECT_EQ(dir.read("started.log"), "kiv-f\n") << label;
    EXPECT_EQ(dir.read("stderr.txt"), "") << label;
  }
}

}  // namespace
}  // namespace kiv::testing
