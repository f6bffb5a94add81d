// kiv-c on a printer behind a named pipe whose reader stalls or goes away in mid-printout: what
// the reader gets, byte for byte, after the prompt and a retry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

// A report larger than a pipe holds, in runs longer than a pipe takes at once (4096 bytes), so
// that the printer stalls in mid-line.
std::string longReport() {
  std::string report;
  for (int i = 1; i <= 2000; ++i) report += padded("LINE " + std::to_string(i) + " OF THE REPORT", 250) + "\r\n";
  return report;
}

// Reads the pipe, opened without blocking, until its writer has come and closed it.
std::string readToTheEnd(int fd, std::size_t stopAfter = std::string::npos) {
  std::string received;
  char block[8192];
  for (;;) {
    const ssize_t n = ::read(fd, block, std::min(sizeof block, stopAfter - received.size()));
    if (n > 0) {
      received.append(block, static_cast<std::size_t>(n));
      if (received.size() >= stopAfter) break;
    } else if (n == 0 && !received.empty()) {
      break;
    } else {
      // No writer yet, or nothing written yet.
      struct pollfd wait {
        fd, POLLIN, 0
      };
      ::poll(&wait, 1, 20);
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return received;
}

class StalledPrinter : public ::testing::Test {
 protected:
  StalledPrinter() {
    ::mkfifo(dir.file("printer").c_str(), 0666);
    writeStub(dir, "catalog");
    saveScreen(dir, reportTitleBoxScreen(padded("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER", 49)));
    dir.write("setup.dat", "LPT1Y\r\n");
    dir.write("output.prn", report);
  }
  int openReader() { return ::open(dir.file("printer").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
  RunOptions options() { return {.environment = {{"KIV_LPT1", dir.file("printer")}}, .keepHistory = true}; }

  ScratchDirectory dir{false};
  const std::string report = longReport();
  const std::string stream = report + "\f\r\n";
};

TEST_F(StalledPrinter, AReaderThatReadsNothingUntilThePromptGetsEveryByteOnce) {
  // The reader is there from the start but takes nothing: the pipe fills, the printer times out
  // with part of a line taken, and the prompt shows. Then it reads all.
  const int reader = openReader();
  ASSERT_GE(reader, 0);
  std::string received;
  std::thread reading;
  RunOptions run = options();
  RunningProgram program(dir, "kiv-c", run);
  if (program.waitForWait(1)) {
    reading = std::thread([&] { received = readToTheEnd(reader); });
    program.type("k");
  }
  const RunResult result = program.finish();
  if (reading.joinable()) reading.join();
  ::close(reader);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(historyScreen(dir, 1).textAt(14, 18, 13), "PRINTER ERROR");
  EXPECT_EQ(loadScreen(dir).waits, 1);
  EXPECT_TRUE(received == stream) << "received " << received.size() << " bytes of " << stream.size();
  EXPECT_EQ(loadScreen(dir).textAt(13, 36, 15), " 100 % Complete");
}

TEST_F(StalledPrinter, ANewReaderAfterOneThatWentAwayGetsTheWholePrintout) {
  // The first reader takes a part and leaves; what sat unread in the pipe went with it. A new
  // reader and a key: the printout again from its first line.
  const int first = openReader();
  ASSERT_GE(first, 0);
  std::string firstReceived;
  std::thread firstReading([&] {
    firstReceived = readToTheEnd(first, 30000);
    ::close(first);
  });
  std::string received;
  std::thread reading;
  RunOptions run = options();
  RunningProgram program(dir, "kiv-c", run);
  if (program.waitForWait(1)) {
    const int second = openReader();
    reading = std::thread([&, second] {
      received = readToTheEnd(second);
      ::close(second);
    });
    program.type("k");
  }
  const RunResult result = program.finish();
  firstReading.join();
  if (reading.joinable()) reading.join();
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(firstReceived, stream.substr(0, 30000));
  EXPECT_EQ(loadScreen(dir).waits, 1);
  EXPECT_TRUE(received == stream) << "received " << received.size() << " bytes of " << stream.size();
  EXPECT_EQ(loadScreen(dir).textAt(13, 36, 15), " 100 % Complete");
}

}  // namespace
}  // namespace kiv::testing
