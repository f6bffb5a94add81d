#include "frame.h"

#include <optional>

#include "error.h"

namespace kiv {

Frame::Frame(std::string moduleName, Platform platform, FileSystem& fileSystem)
    : moduleName_(std::move(moduleName)),
      platform_(platform),
      console_(platform.display, platform.keyboard),
      files_(fileSystem),
      printer_(files_.steps(), platform.printers) {
  // Long passes over the files write nothing to the screen for a while: each block read or
  // written lets the terminal catch up with what was drawn before.
  files_.setProgressHook([this] { console_.keepUp(); });
}

void Frame::moduleStartup() { closeAll(); }

void Frame::startProgram(std::string_view name) {
  // exec runs no destructors: a work file's draft that was not put in place goes now.
  files_.dropDrafts();
  closeAll();
  console_.present(Moment::kExec);
  platform_.launcher.startProgram(name);
  // A launcher returns only by throwing; this keeps the promise of [[noreturn]] all the same.
  throw Error(ErrorKind::kProgramStart, name, "start", "");
}

void Frame::exitToSystem() {
  console_.setColour(7, 8);
  files_.dropDrafts();
  endModule();
}

void Frame::endModule() {
  if (ended_) return;
  closeAll();
  console_.present(Moment::kExit);
  ended_ = true;
}

}  // namespace kiv

namespace kiv {

void Frame::closeAll() {
  std::optional<Error> failure;
  try {
    files_.closeAll();
  } catch (const Error& e) {
    failure = e;
  }
  try {
    // Closing the printer is a step like the others: armed, a failure shows the prompt.
    printer_.close();
  } catch (const Error& e) {
    if (!failure) failure = e;
  }
  if (failure) throw *failure;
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
