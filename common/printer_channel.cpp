#include "printer_channel.h"

#include <algorithm>
#include <string>

#include "error.h"

namespace kiv {
namespace {

// What the form feed of a printout, and the one after a stopped printout, tell the figure: nothing,
// since they end a page and are no line of the printout; they are not stopped either.
class FormFeedProgress final : public PrintoutProgress {
 public:
  explicit FormFeedProgress(PrintoutProgress* printout = nullptr) : printout_(printout) {}
  void tookLines(long long) noexcept override {}
  bool goOn() noexcept override { return true; }
  void tell(std::string_view words) noexcept override {
    if (printout_ != nullptr) printout_->tell(words);
  }

 private:
  PrintoutProgress* printout_;
};

// The printout's progress, the lines the printer takes counted on the way.
class CountingProgress final : public PrintoutProgress {
 public:
  CountingProgress(PrintoutProgress& printout, long long& count) : printout_(printout), count_(count) {}
  void tookLines(long long lines) noexcept override {
    count_ += lines;
    printout_.tookLines(lines);
  }
  bool goOn() noexcept override { return printout_.goOn(); }
  void tell(std::string_view words) noexcept override { printout_.tell(words); }

 private:
  PrintoutProgress& printout_;
  long long& count_;
};

// The setup line begins with the text named, which is none of the port names.
PrinterFailure noPortSetUp(std::string_view named) {
  std::string names;
  for (std::string_view name : kPrinterPortNames) names.append(names.empty() ? "" : ", ").append(name);
  return PrinterFailure(
      Error(ErrorKind::kPrinter, "printer", {}, "no port is set up (the setup names none of " + names + ")"),
      PrinterReason{.port = "",
                    .destination = {},
                    .cause = "setup.dat NAMES NO PORT (\"" + std::string(named) + "\") : I IN THE MENU CHOOSES ONE"});
}

}  // namespace

void PrinterChannel::open(std::string_view port) {
  if (device_) device_->close();
  device_.reset();
  begun_ = false;
  linesTaken_ = 0;
  receipt_.reset();
  named_ = port;
  if (isPrinterPortName(port)) device_ = ports_.open(port);
}

Sent PrinterChannel::sendLines(std::string_view lines, PrintoutProgress& printout) {
  bool lost = false;
  begun_ = true;
  CountingProgress progress(printout, linesTaken_);
  try {
    steps_.attempt([&] {
      // The retry after a lost printout sends nothing here: the caller starts the printout again.
      if (lost) return;
      if (!device_) throw noPortSetUp(named_);
      try {
        device_->send(lines, progress);
      } catch (const PrinterFailure& failure) {
        const std::string_view went = lines.substr(0, std::min(failure.accepted(), lines.size()));
        switch (failure.resume()) {
          case PrinterResume::kFromStart:
            lost = true;
            throw;
          case PrinterResume::kFromNextByte:
            // The printer holds the bytes it took: sending them again would print them twice.
            lines.remove_prefix(went.size());
            break;
          case PrinterResume::kFromLine: {
            const std::size_t lastEnd = went.rfind('\n');
            lines.remove_prefix(lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
            break;
          }
        }
        throw;
      }
    });
  } catch (const PrintoutStopped&) {
    return Sent::kStopped;
  }
  if (lost) {
    linesTaken_ = 0;
    return Sent::kPrintoutLost;
  }
  return Sent::kTaken;
}

Sent PrinterChannel::endPrintout(PrintoutProgress& progress) {
  FormFeedProgress formFeed(&progress);
  if (sendLines("\f\r\n", formFeed) == Sent::kPrintoutLost) return Sent::kPrintoutLost;
  try {
    CountingProgress counting(progress, linesTaken_);
    steps_.attempt([&] { device_->finishPrintout(counting); });
  } catch (const PrintoutStopped&) {
    return Sent::kStopped;
  }
  begun_ = false;
  linesTaken_ = 0;
  receipt_ = device_->receipt();
  return Sent::kTaken;
}

void PrinterChannel::stopPrintout() {
  const bool begun = begun_;
  begun_ = false;
  if (!device_ || !begun || device_->dropPrintout()) return;
  // When the printer lost what it had taken, of a stopped printout nothing is to be sent again.
  FormFeedProgress formFeed;
  static_cast<void>(sendLines("\f\r\n", formFeed));
  begun_ = false;
}

void PrinterChannel::close() {
  if (device_) steps_.attempt([&] { device_->close(); });
}

}  // namespace kiv
