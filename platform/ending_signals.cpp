#include "ending_signals.h"

#include <cerrno>

#include "files.h"
#include "system_file_system.h"

namespace kiv {
namespace {

struct sigaction gBefore[NSIG];
bool gInstalled = false;
void (*volatile gTerminalRestore)() noexcept = nullptr;

void onEndingSignal(int signal) {
  const int saved = errno;
  undoOnTheWayOut();
  // Die of the signal as the handler before would: re-raised while it is blocked here, it is
  // delivered as soon as this handler returns, a fault and a kill alike.
  ::sigaction(signal, &gBefore[signal], nullptr);
  ::raise(signal);
  errno = saved;
}

void install(int signal) {
  ::sigaction(signal, nullptr, &gBefore[signal]);
  if (gBefore[signal].sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void handleEndingSignals() {
  if (gInstalled) return;
  gInstalled = true;
  for (int signal : kEndingSignals) install(signal);
  for (int signal : kCrashSignals) install(signal);
}

void setTerminalRestore(void (*restore)() noexcept) { gTerminalRestore = restore; }

void undoOnTheWayOut() noexcept {
  removeTemporaryFilesInProgress(removeFileInSignalHandler);
  if (void (*const restore)() noexcept = gTerminalRestore) restore();
}

}  // namespace kiv
