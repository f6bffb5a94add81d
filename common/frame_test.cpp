/*
 * Runs a Frame on fake devices and checks what a module's end leaves behind: files closed, then
 * the screen shown for the right moment. Starting a program surfaces as a thrown ProgramStarted,
 * because startProgram cannot return. The last test reads a large file to see that the frame's
 * progress hook reaches the display during the reading.
 */
#include "frame.h"

#include <gtest/gtest.h>

#include "error.h"
#include "fakes.h"
#include "scratch_directory.h"

namespace kiv {
namespace {

using testing::FakePlatform;
using testing::ProgramStarted;
using testing::ScratchDirectory;

TEST(Frame, StartProgramClosesEveryFileAndShowsTheScreenBeforeExec) {
  ScratchDirectory dir;
  FakePlatform fake;
  Frame frame("kiv-a", fake.platform());
  LineWriter letters = testing::appendingWriter(frame.files(), "a.d");
  letters.writeLine("ACME");
  try {
    frame.startProgram("catalog");
    FAIL() << "returned";
  } catch (const ProgramStarted& started) {
    EXPECT_EQ(started.name, "catalog");
  }
  // The line was never flushed by the test itself, so finding it here shows that closeAll ran
  // before the launcher was called.
  EXPECT_EQ(dir.read("a.d"), "ACME\r\n");
  EXPECT_FALSE(letters.isOpen());
  ASSERT_FALSE(fake.display.moments.empty());
  EXPECT_EQ(fake.display.moments.back(), Moment::kExec);
}

TEST(Frame, StartingAProgramThatIsMissingIsAnError) {
  FakePlatform fake;
  Frame frame("kiv-e", fake.platform());
  EXPECT_THROW(frame.startProgram("kiv-z"), Error);
}

TEST(Frame, ExitToSystemLeavesWhiteOnBlack) {
  ScratchDirectory dir;
  FakePlatform fake;
  Frame frame("kiv-f", fake.platform());
  // Colours other than 7 and 8, so the checks below can only pass if exitToSystem sets them.
  frame.console().setColour(14, 2);
  frame.exitToSystem();
  EXPECT_EQ(frame.console().screen().colours.foreground, 7);
  EXPECT_EQ(frame.console().screen().colours.background, 8);
  EXPECT_EQ(fake.display.moments.back(), Moment::kExit);
  // The entry point ends the steps after it: the screen is not shown for the end a second time.
  const std::size_t shown = fake.display.moments.size();
  // exitToSystem has already gone through endModule and set ended_, so this call returns at once.
  frame.endModule();
  EXPECT_EQ(fake.display.moments.size(), shown);
}

// A display that, like the terminal between its batches, lets changes wait.
class WaitingDisplay final : public Display {
 public:
  int busyWithChanges = 0;
  Screen initialScreen() override { return Screen{}; }
  void present(Screen& screen, Moment moment) override {
    // The dirty marks are left set here, so text written once can count again at each later busy
    // moment.
    if (moment == Moment::kBusy && screen.dirty.any()) ++busyWithChanges;
  }
};

TEST(Frame, LongPassesLetTheScreenCatchUp) {
  ScratchDirectory dir;
  // One line of 327,680 characters and its CR LF: five full 64 KiB blocks and two bytes more,
  // hence at least five reads.
  dir.write("big.dat", std::string(5 * 64 * 1024, 'X') + "\r\n");
  testing::FakeKeyboard keyboard;
  testing::FakeLauncher launcher;
  testing::FakeClock clock;
  testing::FakePrinterPorts printers;
  WaitingDisplay display;
  Frame frame("kiv-a", Platform{display, keyboard, launcher, clock, printers, systemFileSystem()});
  frame.console().writeText("Searching...");
  // Taken after the text is written, so only moments during the reading are counted.
  const int before = display.busyWithChanges;
  LineReader reader = frame.files().openForReading("big.dat");
  std::string_view line;
  while (reader.next(line)) {
  }
  EXPECT_GE(display.busyWithChanges - before, 5) << "one chance to catch up for every block read";
}

}  // namespace
}  // namespace kiv
