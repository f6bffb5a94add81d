#include "printer_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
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

// The cause of a failed printer step in plain words; a device is a path under /dev.
std::string plainCause(int errnoValue, bool device) {
  switch (errnoValue) {
    case ENOENT:
      // A file is created when missing: what is missing is the folder it is to be in.
      return device ? "NO SUCH DEVICE" : "NO SUCH FOLDER";
    case ENODEV:
      return "NO SUCH DEVICE";
    case ENXIO:
      // A device whose printer is not there, or a named pipe that no program reads.
      return "THE PRINTER IS OFF OR NOTHING READS FROM IT";
    case EACCES:
    case EPERM:
      return "NO RIGHT TO WRITE THERE";
    case EROFS:
      return "THE DISK IS READ-ONLY";
    case ENOSPC:
      return "NO SPACE LEFT ON THE DISK";
    case EDQUOT:
      return "THE DISK QUOTA IS USED UP";
    case EFBIG:
      return "THE FILE SIZE LIMIT IS REACHED";
    case ETIMEDOUT:
      return "IT TAKES NOTHING : OFF LINE OR OUT OF PAPER?";
    case EPIPE:
      return "THE PROGRAM READING IT WENT AWAY";
    case EISDIR:
      return "IT IS A FOLDER";
    case ENOTDIR:
      return "A PART OF IT IS NOT A FOLDER";
    case EIO:
      return "THE DEVICE REPORTS A FAULT";
    case EBUSY:
      return "THE DEVICE IS BUSY";
    case ECONNREFUSED:
      return "NOTHING ANSWERS THERE";
    default:
      break;
  }
  return upperCase(systemCause(errnoValue));
}

}  // namespace

void throwPrinterFailure(std::string_view subject, std::string_view port, PortDestination destination,
                         std::string_view operation, int errnoValue, std::size_t accepted, PrinterResume resume) {
  const bool device = destination.kind.empty() && destination.name.starts_with("/dev/");
  PrinterReason reason{std::string(port), std::move(destination), plainCause(errnoValue, device)};
  throw PrinterFailure(systemError(subject, operation, errnoValue, ErrorKind::kPrinter), std::move(reason), accepted,
                       resume);
}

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
      if (destination.starts_with("pdf:")) makeFolder(destination.substr(4));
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
    struct stat st;
    if (fs.status(folder, st) == 0) return;
    if (fs.makeFolder(folder, 0777) != 0 && errno != EEXIST) {
      throwPrinterFailure(port_ + " (PDF folder " + folder + ")", port_, destinationOf("pdf:" + folder),
                          "make the folder", errno);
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
  if (chosen->source == RouteSource::kSettings && chosen->destination.starts_with("pdf:")) {
    return std::make_unique<FoundWhenSentPrinter>(*this, std::string(port), answerLimit_, chosen->destination);
  }
  return printerOn(port, chosen->destination);
}

std::unique_ptr<PrinterDevice> DevicePrinterPorts::printerOn(std::string_view port,
                                                             const std::string& destination) const {
  const std::string_view named(destination);
  const auto after = [&](std::string_view kind) { return std::string(named.substr(kind.size())); };
  if (named.starts_with("cups:")) {
    return std::make_unique<CupsPdfPrinter>(std::string(port), after("cups:"), answerLimit_);
  }
  if (named.starts_with("cups-text:")) {
    return std::make_unique<CupsTextPrinter>(std::string(port), after("cups-text:"), answerLimit_);
  }
  if (named.starts_with("cups-raw:")) {
    return std::make_unique<CupsRawPrinter>(std::string(port), after("cups-raw:"), answerLimit_);
  }
  if (named.starts_with("pdf:")) return std::make_unique<PdfPrinter>(std::string(port), after("pdf:"));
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
  struct stat st;
  const bool exists = fs_.status(path_, st) == 0;
  const bool device = exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
  plainFile_ = !device;
  int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK;
  if (!device) {
    // A plain file: every printout is added at its end. Under /dev nothing is created.
    if (!exists && path_.rfind("/dev/", 0) == 0) fail("open", ENOENT, 0);
    flags |= O_APPEND | O_CREAT;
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

void PathPrinter::send(std::string_view bytes, PrintoutProgress& progress) {
  if (fd_ < 0) open();
  using Steady = std::chrono::steady_clock;
  // A printer that takes nothing for longer than the limit has failed; one that takes its bytes
  // slowly has not.
  auto deadline = Steady::now() + blockedLimit_;
  // While it works, and while it waits, the printout is asked now and then whether to go on.
  auto nextAsk = Steady::now() + kPrintoutPace;
  std::size_t done = 0;
  // Where the bytes end: all of them, or once the printout is stopped the end of the line being
  // sent, so that the paper gets no half line.
  std::size_t end = bytes.size();
  bool stopped = false;
  const auto ask = [&] {
    nextAsk = Steady::now() + kPrintoutPace;
    if (stopped || progress.goOn()) return;
    stopped = true;
    if (atLineStart_) {
      end = done;
    } else {
      const std::size_t lineEnd = bytes.find('\n', done);
      end = lineEnd == std::string_view::npos ? bytes.size() : lineEnd + 1;
    }
  };
  bool saidReady = false;
  while (done < end) {
    const ssize_t n = fs_.write(fd_, bytes.data() + done, end - done);
    if (n >= 0) {
      const std::string_view went = bytes.substr(done, static_cast<std::size_t>(n));
      done += went.size();
      if (!went.empty()) atLineStart_ = went.back() == '\n';
      if (const auto lines = std::count(went.begin(), went.end(), '\n'); lines > 0) progress.tookLines(lines);
      deadline = Steady::now() + blockedLimit_;
      saidReady = false;
      if (Steady::now() >= nextAsk) ask();
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) fail("write", errno, done);
    // The parallel-port driver cannot be polled: it says ready at once while the printer is busy.
    // After a ready that took nothing, wait a little instead of spinning.
    if (saidReady) ::usleep(10000);
    // The printer takes no more for now: wait, but not for ever, and not past the next question.
    const auto now = Steady::now();
    if (now >= deadline) fail("write", ETIMEDOUT, done);
    if (now >= nextAsk) {
      ask();
      continue;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, nextAsk) - now);
    struct pollfd ready {
      fd_, POLLOUT, 0
    };
    const int answer = ::poll(&ready, 1, static_cast<int>(wait.count()));
    saidReady = answer > 0;
    if (answer > 0 && (ready.revents & (POLLERR | POLLHUP)) != 0 && (ready.revents & POLLOUT) == 0)
      fail("write", EPIPE, done);
  }
  if (stopped) throw PrintoutStopped{};
}

void PathPrinter::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (fs_.close(fd) != 0) throwSystemError(port_ + " (" + path_ + ")", "close", errno, ErrorKind::kPrinter);
}

}  // namespace kiv
