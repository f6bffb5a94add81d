// The printer ports on real paths: plain files, named pipes, missing folders.
#include "printer_ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "error.h"
#include "fakes.h"
#include "scratch_directory.h"
#include "slow_reader.h"

namespace kiv {
namespace {

using testing::RecordingProgress;
using testing::ScratchDirectory;

class PortVariable {
 public:
  PortVariable(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~PortVariable() { ::unsetenv(name_); }

 private:
  const char* name_;
};

// A send whose progress nobody follows.
void send(PrinterDevice& printer, std::string_view bytes) {
  RecordingProgress progress;
  printer.send(bytes, progress);
}

// The reason a send failed with; empty when it did not fail.
PrinterReason reasonOfSend(PrinterDevice& printer) {
  try {
    send(printer, "LINE\r\n");
  } catch (const PrinterFailure& failure) {
    EXPECT_EQ(failure.kind(), ErrorKind::kPrinter) << failure.what();
    return failure.reason();
  }
  return {};
}

TEST(PrinterPorts, TheVariableWinsOverTheSettingAndTheSettingOverTheDefault) {
  EXPECT_EQ(defaultDevice("LPT1"), "/dev/lp0");
  EXPECT_EQ(defaultDevice("LPT2"), "/dev/lp1");
  EXPECT_EQ(defaultDevice("COM1"), "/dev/ttyS0");
  EXPECT_EQ(defaultDevice("COM2"), "/dev/ttyS1");
  EXPECT_EQ(defaultDevice("lpt1"), "");
  if (deviceIsThere("/dev/lp1")) GTEST_SKIP() << "this machine has a parallel port /dev/lp1";
  PrinterSettings settings = parsePrinterSettings("LPT2 = cups:office\nCOM2 = printer-com2.txt\n", "");
  PortVariable com2("KIV_COM2", "/tmp/com2.txt");
  int asked = 0;
  const std::optional<std::string> noQueue;
  const auto question = [&](std::optional<std::string> answer) -> DefaultQueueQuestion {
    return [&asked, answer] {
      ++asked;
      return answer;
    };
  };
  const struct {
    const char* label;
    std::string port;
    std::optional<std::string> defaultQueue;
    std::string destination;
    RouteSource source;
    bool asks;
  } cases[] = {
      {"the variable", "COM2", noQueue, "/tmp/com2.txt", RouteSource::kVariable, false},
      {"the setting", "LPT2", noQueue, "cups:office", RouteSource::kSettings, false},
      {"the default queue", "LPT1", "Office_Laser", "cups:Office_Laser", RouteSource::kDefault, true},
      {"the PDF folder", "LPT1", noQueue, "pdf:printouts", RouteSource::kDefault, true},
  };
  for (const auto& c : cases) {
    if (c.port == "LPT1" && deviceIsThere("/dev/lp0")) continue;
    asked = 0;
    const PortRoute route = routeOf(c.port, settings, question(c.defaultQueue));
    EXPECT_EQ(route.destination, c.destination) << c.label;
    EXPECT_EQ(route.source, c.source) << c.label;
    EXPECT_EQ(asked, c.asks ? 1 : 0) << c.label;
  }
  // An empty variable counts as none.
  PortVariable lpt2("KIV_LPT2", "");
  EXPECT_EQ(routeOf("LPT2", settings, {}).destination, "cups:office");
}

// A printer device is there for the user when a character device at the path opens for writing;
// a named pipe, a plain file or nothing at all is none, and neither is a device the user may
// not write to.
TEST(PrinterPorts, ADeviceIsThereWhenACharacterDeviceOpensForWriting) {
  ScratchDirectory dir;
  dir.write("plain", "");
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
  EXPECT_TRUE(deviceIsThere("/dev/null"));
  EXPECT_FALSE(deviceIsThere(dir.file("plain")));
  EXPECT_FALSE(deviceIsThere(dir.file("pipe")));
  EXPECT_FALSE(deviceIsThere(dir.file("missing")));
  EXPECT_FALSE(deviceIsThere(""));
}

TEST(PrinterPorts, PlainFileIsCreatedAndAppendedTo) {
  ScratchDirectory dir;
  dir.write("printer.txt", "EARLIER\r\n");
  PortVariable lpt1("KIV_LPT1", dir.file("printer.txt"));
  DevicePrinterPorts ports;
  std::unique_ptr<PrinterDevice> printer = ports.open("LPT1");
  send(*printer, "LINE\r\n");
  send(*printer, "\f\r\n");
  printer->close();
  EXPECT_EQ(dir.read("printer.txt"), "EARLIER\r\nLINE\r\n\f\r\n");
  PortVariable lpt2("KIV_LPT2", dir.file("new.txt"));
  std::unique_ptr<PrinterDevice> fresh = ports.open("LPT2");
  EXPECT_FALSE(dir.exists("new.txt")) << "opening a port opens nothing yet";
  send(*fresh, "X\r\n");
  EXPECT_EQ(dir.read("new.txt"), "X\r\n");
}

TEST(PrinterPorts, MissingOrRefusingPrintersFailTheSendAndTheNextSendTriesAgain) {
  ScratchDirectory dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
  const struct {
    const char* label;
    std::string path;
    const char* cause;  // of the reason the user is told
  } cases[] = {
      {"a folder that does not exist", dir.file("missing/printer.txt"), "NO SUCH FOLDER"},
      {"a named pipe with no reader", dir.file("pipe"), "THE PRINTER IS OFF OR NOTHING READS FROM IT"},
      {"a device path that does not exist", "/dev/kiv-no-such-printer", "NO SUCH DEVICE"},
      {"a full disk", "/dev/full", "NO SPACE LEFT ON THE DISK"},
  };
  for (const auto& c : cases) {
    PathPrinter printer("LPT1", c.path, std::chrono::milliseconds(200));
    EXPECT_THROW(send(printer, "LINE\r\n"), Error) << c.label;
    const PrinterReason reason = reasonOfSend(printer);
    EXPECT_EQ(reason.port, "LPT1") << c.label;
    EXPECT_EQ(reason.destination.kind, "") << c.label;
    EXPECT_EQ(reason.destination.name, c.path) << c.label;
    EXPECT_EQ(reason.cause, c.cause) << c.label;
  }
  EXPECT_FALSE(std::filesystem::exists("/dev/kiv-no-such-printer"));
  // The printer is switched on: a reader at the pipe. The next send goes through.
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(dir.file("pipe").c_str(), O_RDONLY);
    char block[64];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0) received.append(block, static_cast<std::size_t>(n));
    ::close(fd);
  });
  PathPrinter printer("LPT1", dir.file("pipe"), std::chrono::milliseconds(2000));
  for (;;) {
    try {
      send(printer, "LINE\r\n");
      break;
    } catch (const Error&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // until the reader has opened it
    }
  }
  printer.close();
  reader.join();
  EXPECT_EQ(received, "LINE\r\n");
}

// What a port leads to, as the user is told it: the kind of destination and its name as screen
// text, a character the code page lacks (or a byte of no UTF-8) as "?", a control character as its
// visible escape, so that nothing of the name can drive the terminal.
TEST(PrinterPorts, DestinationsAreToldInTheUsersWords) {
  const struct {
    const char* destination;
    const char* kind;
    const char* name;
  } cases[] = {
      {"/dev/lp0", "", "/dev/lp0"},
      {"printer-lpt1.txt", "", "printer-lpt1.txt"},
      {"cups:office", "THE PRINT QUEUE", "office"},
      {"cups:", "THE DEFAULT PRINT QUEUE", ""},
      {"cups-raw:plotter", "THE PRINT QUEUE FOR RAW BYTES", "plotter"},
      {"cups-raw:", "THE DEFAULT PRINT QUEUE FOR RAW BYTES", ""},
      {"cups-text:office", "THE PRINT QUEUE FOR TEXT", "office"},
      {"pdf:/home/me/printouts", "THE PDF FOLDER", "/home/me/printouts"},
      {"/tmp/M\xC3\xBCller \xE2\x82\xAC.txt", "", "/tmp/M\x81ller ?.txt"},
      {"/tmp/\xFF.txt", "", "/tmp/?.txt"},
      {"pdf:/tmp/\x1b]0;PWNED\x07\x1b[2J", "THE PDF FOLDER", "/tmp/\\e]0;PWNED\\x07\\e[2J"},
      {"cups:\xC2\x9B"
       "2J\t",
       "THE PRINT QUEUE", "\\xc2\\x9b2J\\x09"},
      {"cups:\xC2\x9B"
       "2J\t\xFF\x1b",
       "THE PRINT QUEUE", "??2J\\x09?\\e"},
  };
  for (const auto& c : cases) {
    const PortDestination destination = destinationOf(c.destination);
    EXPECT_EQ(destination.kind, c.kind) << c.destination;
    EXPECT_EQ(destination.name, c.name) << c.destination;
  }
}

TEST(PrinterPorts, PrinterWhoseReaderHasGoneFailsTheSend) {
  ScratchDirectory dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
  ::signal(SIGPIPE, SIG_IGN);  // as every program of the suite has it
  const int reader = ::open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PathPrinter printer("COM1", dir.file("pipe"), std::chrono::milliseconds(200));
  send(printer, "FIRST\r\n");
  ::close(reader);
  try {
    send(printer, "SECOND\r\n");
    FAIL() << "the send went through";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Broken pipe"), std::string::npos) << e.what();
  }
}

// A printer that takes its bytes slowly tells each line it took and asks now and then whether to
// go on; told no, it ends the line it is in and stops there. Asked while it has just ended a
// line, it stops at once.
TEST(PrinterPorts, SlowPrinterStoppedEndsTheLineItIsIn) {
  ScratchDirectory dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
  std::string lines;
  // Far more than the pipe holds, in lines of 100 bytes that a pipe's 4096-byte pages cut.
  for (int i = 0; i < 2000; ++i) lines += std::string(98, static_cast<char>('A' + i % 26)) + "\r\n";
  for (const int stopAt : {1, 3}) {
    testing::SlowReader reader(dir.file("pipe"), 1024, std::chrono::milliseconds(20));
    PathPrinter printer("LPT1", dir.file("pipe"), std::chrono::seconds(30));
    RecordingProgress progress;
    progress.stopAtAsk = stopAt;
    EXPECT_THROW(printer.send(lines, progress), PrintoutStopped) << stopAt;
    printer.close();
    reader.hurry();
    const std::string& got = reader.bytes();
    EXPECT_EQ(got, lines.substr(0, got.size())) << stopAt;
    EXPECT_TRUE(got.ends_with("\r\n")) << stopAt << ": " << got.size() << " bytes";
    EXPECT_EQ(progress.lines, static_cast<long long>(got.size() / 100)) << stopAt;
    EXPECT_LT(got.size(), lines.size()) << stopAt;
  }
  // A printer that has just ended a line when the stop comes sends nothing more: a pipe that
  // nothing reads, filled to the byte by lines of 64 bytes.
  const int reader = ::open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string fill;
  for (int i = 0; i < 65536 / 64; ++i) fill += std::string(62, 'F') + "\r\n";
  PathPrinter printer("LPT1", dir.file("pipe"), std::chrono::seconds(30));
  send(printer, fill);
  RecordingProgress progress;
  progress.stopAtAsk = 1;
  EXPECT_THROW(printer.send("ONE LINE MORE\r\n", progress), PrintoutStopped);
  printer.close();
  std::string left(70000, '\0');
  EXPECT_EQ(::read(reader, left.data(), left.size()), 65536);
  EXPECT_EQ(progress.lines, 0);
  ::close(reader);
}

TEST(PrinterPorts, PrinterThatTakesNothingFailsAfterTheLimit) {
  ScratchDirectory dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
  // A reader that never reads: the pipe fills and the write stays blocked.
  const int reader = ::open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PathPrinter printer("LPT1", dir.file("pipe"), std::chrono::milliseconds(100));
  const std::string line(4096, 'X');
  bool failed = false;
  for (int i = 0; i < 1000 && !failed; ++i) {
    try {
      send(printer, line);
    } catch (const Error& e) {
      failed = true;
      EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(failed);
  ::close(reader);
}

}  // namespace
}  // namespace kiv
