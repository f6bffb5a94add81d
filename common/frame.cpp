#include "frame.h"

#include "error.h"

namespace kiv {

Frame::Frame(std::string moduleName, Platform platform)
    : moduleName_(std::move(moduleName)), platform_(platform), console_(platform.display, platform.keyboard) {}

void Frame::moduleStartup() { files_.closeAll(); }

void Frame::startProgram(std::string_view name) {
  files_.closeAll();
  console_.present(Moment::kExec);
  platform_.launcher.startProgram(name);
  // A launcher returns only by throwing; this keeps the promise of [[noreturn]] all the same.
  throw Error(std::string(name) + ": cannot start");
}

void Frame::exitToSystem() {
  console_.setColour(7, 8);
  files_.closeAll();
  console_.present(Moment::kExit);
  throw ExitToSystem{0};
}

}  // namespace kiv
