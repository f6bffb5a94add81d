#include "frame.h"

#include <algorithm>

#include "error.h"

namespace kiv {

Frame::Frame(std::string moduleName, Platform platform, FileSystem& fileSystem)
    : moduleName_(std::move(moduleName)),
      platform_(platform),
      console_(platform.display, platform.keyboard),
      files_(fileSystem) {
  // Long passes over the files write nothing to the screen for a while: each block read or
  // written lets the terminal catch up with what was drawn before.
  files_.setProgressHook([this] { console_.keepUp(); });
}

void Frame::moduleStartup() { closeAll(); }

void Frame::startProgram(std::string_view name) {
  closeAll();
  console_.present(Moment::kExec);
  platform_.launcher.startProgram(name);
  // A launcher returns only by throwing; this keeps the promise of [[noreturn]] all the same.
  throw Error(std::string(name) + ": cannot start");
}

void Frame::exitToSystem() {
  console_.setColour(7, 8);
  closeAll();
  console_.present(Moment::kExit);
  throw ExitToSystem{0};
}

}  // namespace kiv

namespace kiv {

void Frame::openPrinter(std::string_view port) {
  if (printer_) printer_->close();
  printer_.reset();
  if (isPrinterPortName(port)) printer_ = platform_.printers.open(port);
}

void Frame::sendLinesToPrinter(std::string_view lines, const std::function<void(long long)>& taken) {
  const auto lineCount = [](std::string_view text) {
    return static_cast<long long>(std::count(text.begin(), text.end(), '\n'));
  };
  long long lastRun = 0;
  files_.attempt([&] {
    if (!printer_) throw Error("printer: no port is set up (the setup names none of LPT1, LPT2, COM1, COM2)");
    try {
      printer_->send(lines);
    } catch (const PrinterFailure& failure) {
      const std::string_view went = lines.substr(0, failure.accepted());
      const std::size_t lastEnd = went.rfind('\n');
      const std::size_t whole = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
      // The retry starts with the line that failed; the lines before it are told as taken once
      // they are off the list, so nothing is sent twice whatever the telling does.
      lines.remove_prefix(whole);
      if (whole > 0) taken(lineCount(went.substr(0, whole)));
      throw;
    }
    lastRun = lineCount(lines);
  });
  taken(lastRun);
}

void Frame::closeAll() {
  std::string failure;
  try {
    files_.closeAll();
  } catch (const Error& e) {
    failure = e.what();
  }
  if (printer_) {
    try {
      // Closing the printer is a step like the others: armed, a failure shows the prompt.
      files_.attempt([&] { printer_->close(); });
    } catch (const Error& e) {
      if (failure.empty()) failure = e.what();
    }
  }
  if (!failure.empty()) throw Error(failure);
}

void Frame::closeAllQuietly() noexcept {
  // New versions of files begun before the failure are abandoned: the old files stay.
  files_.closeAllQuietly();
  try {
    closeAll();
  } catch (...) {
  }
}

void Frame::setFailurePolicy(std::unique_ptr<FailurePolicy> policy) {
  policy_ = std::move(policy);
  files_.setFailurePolicy(policy_.get());
}

}  // namespace kiv
