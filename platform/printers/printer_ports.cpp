#include "printer_ports.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cups_printers.h"
#include "error.h"
#include "pdf_printer.h"
#include "text.h"

namespace kiv {
namespace {

// A port on its default, or on a PDF folder of the user's settings: where it leads is found when
// the first bytes of a printout are sent, so that making the ports asks nothing of the machine or
// the print service, and a PDF folder missing is made then, only for a printout that goes there
// (as a new folder of the data folder is likely to lack it).
class FoundWhenSentPrinter final : public PrinterDevice {
 public:
  // Without a destination, the port's default.
  FoundWhenSentPrinter(const DevicePrinterPorts& ports, std::string port, std::chrono::milliseconds answerLimit,
                       std::string destination = {})
      : ports_(ports), port_(std::move(port)), answerLimit_(answerLimit), destination_(std::move(destination)) {}

  void send(std::string_view bytes, PrintoutProgress& progress) override {
    if (!printer_) {
      std::string destination = destination_;
      if (destination.empty())
        destination = routeOf(port_, {}, [this] { return defaultPrintQueue(answerLimit_); }).destination;
      if (const DestinationForm form = formOf(destination); form.kind == DestinationKind::kPdfFolder) {
        makeFolder(std::string(form.name));
      }
      printer_ = ports_.printerOn(port_, destination);
    }
    printer_->send(bytes, progress);
  }
  void finishPrintout(PrintoutProgress& progress) override {
    if (printer_) printer_->finishPrintout(progress);
  }
  bool dropPrintout() noexcept override { return printer_ ? printer_->dropPrintout() : true; }
  void close() override {
    if (printer_) printer_->close();
  }
  PrintoutReceipt receipt() const override { return printer_ ? printer_->receipt() : PrintoutReceipt{}; }
  // Before it is known where the port leads, nothing has been printed.
  bool printsAsItComes() const override { return printer_ && printer_->printsAsItComes(); }

 private:
  void makeFolder(const std::string& folder) const {
    FileSystem& fs = processFileSystem(FilePart::kPdf);
    FileStatus st;
    if (fs.status(folder, st) == 0) return;
    if (fs.makeFolder(folder, 0777) != 0 && errno != EEXIST) {
      throwPrinterFailure(port_ + " (PDF folder " + folder + ")", port_,
                          destinationOf(spelledDestination(DestinationKind::kPdfFolder, folder)), "make the folder",
                          errno);
    }
  }

  const DevicePrinterPorts& ports_;
  std::string port_;
  std::chrono::milliseconds answerLimit_;
  std::string destination_;
  std::unique_ptr<PrinterDevice> printer_;
};

}  // namespace

DevicePrinterPorts::DevicePrinterPorts(std::chrono::milliseconds blockedLimit, std::chrono::milliseconds answerLimit)
    : blockedLimit_(blockedLimit), answerLimit_(answerLimit), settings_(readPrinterSettings()) {}

std::unique_ptr<PrinterDevice> DevicePrinterPorts::open(std::string_view port) {
  const std::optional<PortRoute> chosen = chosenRouteOf(port, settings_);
  if (!chosen) return std::make_unique<FoundWhenSentPrinter>(*this, std::string(port), answerLimit_);
  // A folder a variable names is the user's to make.
  if (chosen->source == RouteSource::kSettings && formOf(chosen->destination).kind == DestinationKind::kPdfFolder) {
    return std::make_unique<FoundWhenSentPrinter>(*this, std::string(port), answerLimit_, chosen->destination);
  }
  return printerOn(port, chosen->destination);
}

std::unique_ptr<PrinterDevice> DevicePrinterPorts::printerOn(std::string_view port,
                                                             const std::string& destination) const {
  const DestinationForm form = formOf(destination);
  std::string name(form.name);
  switch (form.kind) {
    case DestinationKind::kPdfJobs:
      return std::make_unique<CupsPdfPrinter>(std::string(port), std::move(name), answerLimit_);
    case DestinationKind::kTextJobs:
      return std::make_unique<CupsTextPrinter>(std::string(port), std::move(name), answerLimit_);
    case DestinationKind::kRawJobs:
      return std::make_unique<CupsRawPrinter>(std::string(port), std::move(name), answerLimit_);
    case DestinationKind::kPdfFolder:
      return std::make_unique<PdfPrinter>(std::string(port), std::move(name));
    case DestinationKind::kPath:
      break;
  }
  return std::make_unique<PathPrinter>(std::string(port), destination, blockedLimit_);
}

PathPrinter::PathPrinter(std::string port, std::string path, std::chrono::milliseconds blockedLimit,
                         FileSystem& fileSystem)
    : port_(std::move(port)),
      path_(std::move(path)),
      destination_(destinationOf(path_)),
      blockedLimit_(blockedLimit),
      fs_(fileSystem) {}

PathPrinter::~PathPrinter() {
  if (fd_ >= 0) fs_.close(fd_);
}

void PathPrinter::fail(std::string_view operation, int errnoValue, std::size_t accepted) {
  // A printer that only took too long stays open: closing a pipe would end its reader, closing a
  // serial line could hang it up. Any other failure closes it, and the retry opens it again.
  if (errnoValue != ETIMEDOUT) {
    if (fd_ >= 0) fs_.close(fd_);
    fd_ = -1;
  }
  // A plain file keeps every byte it took, whatever stopped the rest (a full disk, a file-size
  // limit): the retry, appending, goes on from the first byte not written. A pipe whose reader
  // went away took with it whatever sat unread in the pipe: only the whole printout, sent again,
  // reaches the paper complete.
  const PrinterResume resume = errnoValue == ETIMEDOUT || plainFile_ ? PrinterResume::kFromNextByte
                               : errnoValue == EPIPE                 ? PrinterResume::kFromStart
                                                                     : PrinterResume::kFromLine;
  throwPrinterFailure(port_ + " (" + path_ + ")", port_, destination_, operation, errnoValue, accepted, resume);
}

void PathPrinter::open() {
  if (path_.empty()) fail("open", ENODEV, 0);
  FileStatus st;
  const bool exists = fs_.status(path_, st) == 0;
  const bool device = exists && (st.kind == FileKind::kCharacterDevice || st.kind == FileKind::kNamedPipe);
  plainFile_ = !device;
  unsigned flags = Open::kWrite | Open::kNoControllingTerminal | Open::kNonBlocking;
  if (!device) {
    // A plain file: every printout is added at its end. Under /dev nothing is created.
    if (!exists && path_.rfind("/dev/", 0) == 0) fail("open", ENOENT, 0);
    flags |= Open::kAppend | Open::kCreate;
  }
  const int fd = fs_.open(path_, flags, 0666);
  // A named pipe without a reader refuses at once (ENXIO): the printer is off.
  if (fd < 0) fail("open", errno, 0);
  fd_ = fd;
  // A port opened again after a failure is sent the line it failed in from its start.
  atLineStart_ = true;
  if (::isatty(fd_)) {
    // A printer on a serial line: bytes go out as they are, no newline translation; the line's
    // speed and parity stay as the system set them.
    struct termios settings;
    if (::tcgetattr(fd_, &settings) == 0) {
      settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      ::tcsetattr(fd_, TCSANOW, &settings);
    }
  }
}

namespace {

// How a printout's bytes go to a path. A printer that takes nothing for longer than the limit has
// failed; one that takes its bytes slowly has not. While it works, and while it waits, the
// printout is told the lines taken and asked every kPrintoutPace whether to go on; once it is
// stopped the bytes end at the end of the line being sent, so that the paper gets no half line.
class PrintoutWatch final : public WriteWatch {
 public:
  PrintoutWatch(std::string_view bytes, std::chrono::milliseconds limit, PrintoutProgress& progress, bool& atLineStart)
      : bytes_(bytes), limit_(limit), progress_(progress), atLineStart_(atLineStart) {}
  std::chrono::milliseconds blockedLimit() const override { return limit_; }
  std::chrono::milliseconds pace() const override { return kPrintoutPace; }
  std::size_t tick(std::size_t written, std::size_t end, bool due) noexcept override {
    const std::string_view went = bytes_.substr(told_, written - told_);
    told_ = written;
    // Judged by the last byte the printer took, not by where the send began, so that a send taken
    // up again in mid-line gets no half line.
    if (!went.empty()) atLineStart_ = went.back() == '\n';
    if (const auto lines = std::count(went.begin(), went.end(), '\n'); lines > 0) progress_.tookLines(lines);
    if (!due || stopped_ || progress_.goOn()) return end;
    stopped_ = true;
    if (atLineStart_) return written;
    const std::size_t lineEnd = bytes_.find('\n', written);
    return lineEnd == std::string_view::npos ? bytes_.size() : lineEnd + 1;
  }
  bool stopped() const { return stopped_; }

 private:
  std::string_view bytes_;
  std::chrono::milliseconds limit_;
  PrintoutProgress& progress_;
  bool& atLineStart_;
  std::size_t told_ = 0;
  bool stopped_ = false;
};

}  // namespace

void PathPrinter::send(std::string_view bytes, PrintoutProgress& progress) {
  if (fd_ < 0) open();
  PrintoutWatch watch(bytes, blockedLimit_, progress, atLineStart_);
  std::size_t written = 0;
  if (fs_.writeAll(fd_, bytes, written, &watch) != 0) fail("write", errno, written);
  if (watch.stopped()) throw PrintoutStopped{};
}

void PathPrinter::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (fs_.close(fd) != 0) throwPrinterFailureInItsWords(port_ + " (" + path_ + ")", "close", errno);
}

}  // namespace kiv
