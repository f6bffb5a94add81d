// Fakes of the platform interfaces for in-process tests of the common library.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "error.h"
#include "files.h"
#include "menu_notice.h"
#include "platform_api.h"
#include "system_file_system.h"

namespace kiv::testing {

// A writer that appends lines to a file of the folder, outside every new version, for the tests of
// what any open file does (closeAll flushes it, a failed write is reported at the latest on
// close); no program writes a file so.
inline LineWriter appendingWriter(Files& files, const std::string& name) {
  const int fd = files.fileSystem().open(name, Open::kWrite | Open::kAppend | Open::kCreate, 0666);
  if (fd < 0) throwSystemError(name, "open for appending", errno);
  return LineWriter(files, name, fd);
}

// Records each moment it was shown the screen, with a copy of the screen at waits.
class FakeDisplay final : public Display {
 public:
  Screen start{};
  std::vector<Moment> moments;
  std::vector<Screen> waits;
  bool keepEveryChange = false;
  std::vector<Screen> changes;  // with keepEveryChange: the screen after every change

  Screen initialScreen() override { return start; }
  void present(Screen& screen, Moment moment) override {
    if (moment != Moment::kBusy) moments.push_back(moment);
    if (moment == Moment::kWait) waits.push_back(screen);
    if (keepEveryChange && moment == Moment::kBusy) changes.push_back(screen);
    screen.dirty.reset();
  }
};

// Gives the keys it was loaded with, then reports the end of input. A key comes when a wait asks
// for it, as a user answers what the screen shows, unless it is among the first typedAhead keys:
// only those can be looked at before (pollKey).
class FakeKeyboard final : public Keyboard {
 public:
  std::deque<Key> keys;
  std::size_t typedAhead = 0;

  void type(std::string_view text) {
    for (char c : text) keys.push_back(Key{true, static_cast<std::uint8_t>(c)});
  }
  void pressKeyWithoutCharacter() { keys.push_back(Key{false, 0}); }
  std::optional<Key> readKey() override {
    if (keys.empty()) return std::nullopt;
    Key key = keys.front();
    keys.pop_front();
    if (typedAhead > 0) --typedAhead;
    return key;
  }
  std::optional<Key> pollKey() override {
    if (keys.empty() || typedAhead == 0) return std::nullopt;
    return keys.front();
  }
};

// Thrown by FakeLauncher where the real one would exec.
struct ProgramStarted {
  std::string name;
};

class FakeLauncher final : public Launcher {
 public:
  std::vector<std::string> known{"catalog"};

  bool programExists(std::string_view name) override {
    for (const std::string& k : known) {
      if (k == name) return true;
    }
    return false;
  }
  [[noreturn]] void startProgram(std::string_view name) override {
    if (!programExists(name)) throw Error(ErrorKind::kProgramStart, name, "start", "");
    throw ProgramStarted{std::string(name)};
  }
  // The menu's notice handed down last, as the menu would say it.
  std::string notice;
  void handDownMenuNotice(std::string_view words) override { notice = words.substr(0, kMenuNoticeWidth); }
};

// A printer whose sends can be made to fail: everything that arrived is kept in received.
class FakePrinter final : public PrinterDevice {
 public:
  FakePrinter(std::string* received, std::vector<int>* failing, int* sends, std::size_t* takenBeforeFailing,
              const PrinterResume* resume, int* handOversToFail, std::vector<std::string>* handedOver)
      : received_(received),
        failing_(failing),
        sends_(sends),
        takenBeforeFailing_(takenBeforeFailing),
        resume_(resume),
        handOversToFail_(handOversToFail),
        handedOver_(handedOver) {}
  void send(std::string_view bytes, PrintoutProgress& progress) override {
    const int number = ++*sends_;
    for (int f : *failing_) {
      if (f == number) {
        // Switched off in the middle of the send: what went before stays printed.
        const std::size_t taken = std::min(*takenBeforeFailing_, bytes.size());
        take(bytes.substr(0, taken), progress);
        throw PrinterFailure(Error(ErrorKind::kPrinter, "LPT1", "write", "printer off"), {}, taken, *resume_);
      }
    }
    take(bytes, progress);
  }
  // A printout ends: what arrived since the last one is handed over, unless the hand-over fails.
  void finishPrintout(PrintoutProgress&) override {
    if (*handOversToFail_ > 0) {
      --*handOversToFail_;
      throw Error(ErrorKind::kPrintService, "LPT1", "submit the job", "refused");
    }
    handedOver_->push_back(received_->substr(handedUpTo_));
    handedUpTo_ = received_->size();
  }
  void close() override {}

 private:
  void take(std::string_view bytes, PrintoutProgress& progress) {
    received_->append(bytes);
    progress.tookLines(std::count(bytes.begin(), bytes.end(), '\n'));
  }

  std::size_t handedUpTo_ = 0;
  std::string* received_;
  std::vector<int>* failing_;
  int* sends_;
  std::size_t* takenBeforeFailing_;
  const PrinterResume* resume_;
  int* handOversToFail_;
  std::vector<std::string>* handedOver_;
};

// A printout's progress that keeps what the printer tells it, and says to go on until the ask it
// is to stop at.
class RecordingProgress final : public PrintoutProgress {
 public:
  long long lines = 0;
  int asked = 0;
  int stopAtAsk = 0;  // the ask, from 1, that is answered no; 0 for none
  std::vector<std::string> words;

  void tookLines(long long taken) noexcept override { lines += taken; }
  bool goOn() noexcept override {
    ++asked;
    return stopAtAsk == 0 || asked < stopAtAsk;
  }
  void tell(std::string_view told) noexcept override { words.emplace_back(told); }
};

// The ports of the fake machine: every port prints into one string.
class FakePrinterPorts final : public PrinterPorts {
 public:
  std::string received;
  std::string lastPort;
  std::vector<int> failingSends;  // the numbers (from 1) of sends that fail
  std::size_t takenBeforeFailing = 0;  // bytes a failing send still takes
  PrinterResume resume = PrinterResume::kFromLine;  // where a failing send says to go on
  int handOversToFail = 0;                          // printouts whose hand-over fails first
  std::vector<std::string> handedOver;              // each printout handed over
  int sends = 0;

  std::unique_ptr<PrinterDevice> open(std::string_view port) override {
    lastPort = std::string(port);
    return std::make_unique<FakePrinter>(&received, &failingSends, &sends, &takenBeforeFailing, &resume,
                                         &handOversToFail, &handedOver);
  }
};

class FakeClock final : public Clock {
 public:
  int year = 2026;
  // The machine's time, as far on as the test has moved it.
  Steady::duration ahead{};
  int currentYear() override { return year; }
  Steady::time_point now() override { return Steady::now() + ahead; }
};

// The fakes together, ready to build a Frame from.
struct FakePlatform {
  FakeDisplay display;
  FakeKeyboard keyboard;
  FakeLauncher launcher;
  FakeClock clock;
  FakePrinterPorts printers;

  // The unit tests' files are real ones, in the scratch folder they work in.
  FileSystem& files = systemFileSystem();

  Platform platform() { return Platform{display, keyboard, launcher, clock, printers, files}; }
};

}  // namespace kiv::testing
