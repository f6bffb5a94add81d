#include "printer_channel.h"

#include <algorithm>
#include <string>

#include "error.h"

namespace kiv {
namespace {

long long lineCount(std::string_view text) {
  return static_cast<long long>(std::count(text.begin(), text.end(), '\n'));
}

// The setup line begins with the text named, which is none of the port names.
PrinterFailure noPortSetUp(std::string_view named) {
  std::string names;
  for (std::string_view name : kPrinterPortNames) names.append(names.empty() ? "" : ", ").append(name);
  return PrinterFailure(
      Error(ErrorKind::kPrinter, "printer: no port is set up (the setup names none of " + names + ")"),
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

Sent PrinterChannel::sendLines(std::string_view lines, const std::function<void(long long)>& told) {
  bool lost = false;
  begun_ = true;
  const auto taken = [&](long long count) {
    linesTaken_ += count;
    told(count);
  };
  steps_.attempt([&] {
    // The retry after a lost printout sends nothing here: the caller starts the printout again.
    if (lost) return;
    if (!device_) throw noPortSetUp(named_);
    try {
      device_->send(lines);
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
      // The lines the printer took whole are told as taken once they are off the list, so
      // nothing is sent twice whatever the telling does.
      if (const long long whole = lineCount(went); whole > 0) taken(whole);
      throw;
    }
  });
  if (lost) {
    linesTaken_ = 0;
    return Sent::kPrintoutLost;
  }
  taken(lineCount(lines));
  return Sent::kTaken;
}

Sent PrinterChannel::endPrintout() {
  if (sendLines("\f\r\n", [](long long) {}) == Sent::kPrintoutLost) return Sent::kPrintoutLost;
  steps_.attempt([&] { device_->finishPrintout(); });
  begun_ = false;
  // The form feed's line end is no line of the printout.
  linesTaken_ = 0;
  receipt_ = device_->receipt();
  return Sent::kTaken;
}

void PrinterChannel::stopPrintout() {
  const bool begun = begun_;
  begun_ = false;
  if (!device_ || !begun || device_->dropPrintout()) return;
  // When the printer lost what it had taken, of a stopped printout nothing is to be sent again.
  static_cast<void>(sendLines("\f\r\n", [](long long) {}));
  begun_ = false;
}

void PrinterChannel::close() {
  if (device_) steps_.attempt([&] { device_->close(); });
}

}  // namespace kiv
